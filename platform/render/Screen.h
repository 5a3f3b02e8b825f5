#pragma once

namespace platform {

// The size of the game's screen in pixels. Portrait, like the phones the game was made for: the
// default is a 1248x2688 phone screen at half size. The window (or the headless driver) sets it.
struct Screen {
    static constexpr int kDefaultWidth = 624;
    static constexpr int kDefaultHeight = 1344;

    static int width() { return width_; }
    static int height() { return height_; }
    // Both must be positive; anything else is refused with a logged error and the size is kept.
    static void SetResolution(int width, int height);
    static void Reset() { width_ = kDefaultWidth, height_ = kDefaultHeight; }

private:
    static inline int width_ = kDefaultWidth;
    static inline int height_ = kDefaultHeight;
};

}  // namespace platform
