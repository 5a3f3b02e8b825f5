#pragma once
#include <vector>

#include "platform/ui/UiRenderer.h"
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace horde {

// The game's window: an SDL2 window with an OpenGL 3.3 core context, the scene drawn by the GL
// renderer and the interface by ImGui; mouse and touch go to the interface (buttons, else the
// joystick), the arrow keys push the joystick as a second stick, Escape is the phone's back button
// (it closes the window when the back handler has nothing to close), F3 shows frame times.
// SDL and GL stay inside Window.cpp.
class Window {
public:
    // Opens the window (portrait, fitted to the display). Null with `error` set when there is no
    // display or no usable OpenGL 3.3 context.
    // `width` x `height` pixels when both are given (non-zero).
    static std::unique_ptr<Window> Open(std::string& error, int width = 0, int height = 0);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending input. False once the window was closed (close button or Escape).
    bool PollEvents();
    // Draws the engine's scene and interface and shows it.
    void Present(platform::Engine& engine);
    // Draws the engine's scene and interface, writes it to a PNG file, and shows it. False with
    // `error` naming the file and the problem.
    bool Screenshot(platform::Engine& engine, const std::string& file, std::string& error);

    // Seconds between two refreshes of the display (vertical sync paces Present to it).
    double refreshSeconds() const;
    // Reports the time a frame's update took, shown by the frame-time overlay (F3).
    void SetUpdateMilliseconds(double ms);
    bool overlayShown() const;
    void ShowOverlay(bool shown);

    // Where the last frame drew the button of that object name (window pixels, y down).
    bool ButtonRect(const std::string& objectName, float& x, float& y, float& w, float& h) const;
    // Every widget the last frame drew, with its rectangle.
    std::vector<platform::UiRenderer::WidgetRect> WidgetRects() const;
    int width() const;   // drawable size in pixels
    int height() const;
    // What Escape does before closing the window: true when it closed something (an overlay of the
    // game), and the window stays open.
    void SetBackHandler(std::function<bool()> back);
    // Feeds a pointer event as if it came from the mouse (tests, scripted input).
    void InjectPointer(int phase, float x, float y);  // 0 down, 1 drag, 2 up

    struct Impl;

private:
    Window();
    std::unique_ptr<Impl> impl_;
};

}  // namespace horde
