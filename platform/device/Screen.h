#pragma once

namespace platform {

// The screen (or window) in pixels. Headless runs use a phone-like portrait size.
struct Screen {
    static inline int width = 624;
    static inline int height = 1344;
    static inline float dpi = 326;
};

}  // namespace platform
