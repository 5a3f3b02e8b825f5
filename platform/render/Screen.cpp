/*
 * Replaces the shared screen size only when width and height are both above zero, so a request for
 * 0x1344 changes neither and logs the size kept.
 */
#include "platform/render/Screen.h"

#include <string>

#include "platform/core/Log.h"

namespace platform {

void Screen::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Error("Screen.SetResolution: " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not a screen size (both must be positive); keeping " + std::to_string(width_) + "x" +
                   std::to_string(height_));
        return;
    }
    width_ = width;
    height_ = height;
}

}  // namespace platform
