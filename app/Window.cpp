/*
 * Puts the game on screen through SDL, OpenGL and ImGui, and turns mouse, touch and keys into
 * pointer and stick input for the interface. Open builds everything in dependency order, and the
 * state then lives in one Impl, whose destructor takes it down. After that, PollEvents gathers
 * input, while Present and Screenshot both draw through DrawFrame and then swap. Sizes and pointer
 * positions are kept in drawable pixels, which can differ from SDL's window units, so input is
 * converted on the way in.
 */
#include "app/Window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/device/SystemDevice.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GLApi.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/render/gl/GLTextures.h"
#include "platform/render/gl/PngWriter.h"
#include "platform/scene/Engine.h"
#include "platform/ui/UiRenderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace horde {

#ifdef __EMSCRIPTEN__
// The canvas's size on the page in CSS pixels (SDL scales by the device pixel ratio itself).
static void WebCanvasSize(int& w, int& h) {
    double cw = 0, ch = 0;
    // On failure w and h keep what the caller put there: Open stays with its default size, and
    // PollEvents sees its zeros and leaves the window alone.
    if (emscripten_get_element_css_size("#canvas", &cw, &ch) == EMSCRIPTEN_RESULT_SUCCESS && cw > 0 && ch > 0) {
        w = static_cast<int>(cw);
        h = static_cast<int>(ch);
    }
}
#endif

using Clock = std::chrono::steady_clock;

// The handles and the two started flags record how far Open got, so the destructor can clean up
// after a partial start as well as a full one.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlStarted = false;
    bool imguiStarted = false;
    platform::GLRenderer renderer;
    platform::UiRenderer ui;
    int width = 0, height = 0;  // drawable size in pixels
    // Seconds per display frame; 1/60 stands when the display does not tell its rate.
    double refresh = 1.0 / 60.0;
    // Cleared by a close request and not set again, so PollEvents goes on returning false.
    bool open = true;
    std::function<bool()> back;  // what Escape does first (the phone's back button)
    bool overlay = false;
    bool fontsLoaded = false;
    std::vector<uint8_t> pixels, flipped;  // screenshot buffers, kept between shots

    // Frame-time overlay figures, smoothed.
    Clock::time_point lastPresent{};
    // Milliseconds; 0 means no sample yet, which Smooth relies on.
    double frameMs = 0, updateMs = 0, drawMs = 0, uiMs = 0;
    char overlayText[512] = {};

    // Undoes Open in reverse. The ImGui backends go first because they release OpenGL objects and
    // need the context; the window outlives the context made for it. Members are destroyed only
    // after this body, when the context is gone, hence the explicit clearing of the textures.
    ~Impl() {
        if (imguiStarted) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        platform::SystemDevice::Instance().SetInteractive(false);
        if (context) {
            renderer.textures().Clear();  // while their context is still there
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        // Stops only the video subsystem that Open started, not the whole of SDL.
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A window can have a drawable size of zero; that size is kept here but not passed to Screen,
    // which holds the last usable resolution.
    void UpdateSize() {
        SDL_GL_GetDrawableSize(window, &width, &height);
        if (width > 0 && height > 0) platform::Screen::SetResolution(width, height);
    }

    // The first sample is taken whole, so the figure does not creep up from zero. Later ones count
    // for a tenth: an average of 16 and a sample of 26 give 17.
    void Smooth(double& avg, double sample) { avg = avg == 0 ? sample : avg * 0.9 + sample * 0.1; }

    // Arrow keys as a second stick.
    void KeyStick() {
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        // Opposite keys held together cancel out to 0.
        float x = static_cast<float>((keys[SDL_SCANCODE_RIGHT] ? 1 : 0) - (keys[SDL_SCANCODE_LEFT] ? 1 : 0));
        float y = static_cast<float>((keys[SDL_SCANCODE_UP] ? 1 : 0) - (keys[SDL_SCANCODE_DOWN] ? 1 : 0));
        float len = std::sqrt(x * x + y * y);
        // Brings a diagonal to length 1, (1, 1) becoming about (0.71, 0.71), so it is no stronger
        // than a single key. With no key down the zero vector is still reported, which lets go of
        // the stick.
        if (len > 0) x /= len, y /= len;
        ui.KeyStick(x, y);
    }

    // Draws the scene and then the interface over it into the back buffer, without swapping:
    // Screenshot has to read the picture before it is shown. The times taken are those of the
    // processor issuing the work, not of the graphics device finishing it.
    void DrawFrame(platform::Engine& engine) {
        auto t0 = Clock::now();
        UpdateSize();
        // Without a render world the scene is skipped and the interface is still drawn.
        if (auto* world = engine.GetSystem<platform::RenderWorld>()) renderer.Render(*world, width, height);
        auto t1 = Clock::now();
        // At the first frame, once the game has chosen its content: the font may be the content's.
        if (!fontsLoaded) {
            // Has to come before ImGui::NewFrame, as ImGui locks its font atlas from there until
            // Render.
            ui.LoadFonts();
            fontsLoaded = true;
        }
        ImGui_ImplOpenGL3_NewFrame();
        // Fills in ImGui's time step and display size, so the corrections below must come after it
        // and before ImGui::NewFrame, which reads them.
        ImGui_ImplSDL2_NewFrame();
        // Two frames can carry one timestamp (a browser's coarse timer, virtual time in a test), and
        // ImGui refuses a step of zero.
        if (!(ImGui::GetIO().DeltaTime > 0)) ImGui::GetIO().DeltaTime = 1e-4f;
        // The interface lays itself out in drawable pixels; on a high-density screen (a phone's
        // browser, a Retina display) SDL's window units are larger, so ImGui must not scale again.
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1);
        ImGui::NewFrame();
        ui.Draw(engine.scene(), width, height);
        if (overlay) {
            // The times shown come from earlier frames, since this one is still being drawn; the
            // counts are the renderer's latest. A frame time of 20 ms shows as 50 fps, and 0 fps
            // stands in until there is one.
            const platform::RenderStats& s = renderer.stats();
            std::snprintf(overlayText, sizeof overlayText,
                          "frame %.2f ms (%.0f fps)\nupdate %.2f ms  scene %.2f ms  ui %.2f ms\n"
                          "meshes %d (faded %d, %d out of view)  shadows %d\nparticles %d  sprites %d  draw calls %d\nscene image %dx%d",
                          frameMs, frameMs > 0 ? 1000.0 / frameMs : 0.0, updateMs, drawMs, uiMs, s.meshes, s.transparent,
                          s.culled, s.shadows, s.particles, s.sprites, s.drawCalls, s.renderWidth, s.renderHeight);
            ui.DrawOverlay(overlayText);
        }
        ImGui::Render();
        glViewport(0, 0, width, height);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        auto t2 = Clock::now();
        Smooth(drawMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
        // The first sample also holds the font loading, so this figure starts high and settles
        // over the next frames.
        Smooth(uiMs, std::chrono::duration<double, std::milli>(t2 - t1).count());
    }

    // Measures from one swap to the next, so waiting for the display is included. The first swap
    // has no predecessor and gives no sample.
    void Swap() {
        SDL_GL_SwapWindow(window);
        auto now = Clock::now();
        if (lastPresent != Clock::time_point{}) Smooth(frameMs, std::chrono::duration<double, std::milli>(now - lastPresent).count());
        lastPresent = now;
    }
};

namespace {

// A core profile no longer offers one string of all extensions, so they are asked for one by one.
// The whole name must match, so a longer name that starts the same does not count.
bool HasGLExtension(const char* name) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i)
        if (const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))); e && std::strcmp(e, name) == 0)
            return true;
    return false;
}

// Megabytes of memory of the graphics device behind the current context; 0 when it does not say.
int GraphicsMemoryMegabytes() {
    // Mesa under X11 answers through GLX_MESA_query_renderer (its video memory, in megabytes).
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* driver = SDL_GetCurrentVideoDriver();
    // Both tests come before the lookup because GLX may return a non-null address even for a
    // function it does not support.
    if (version && std::strstr(version, "Mesa") && driver && std::strcmp(driver, "x11") == 0) {
        using Query = int (*)(int attribute, unsigned int* value);
        if (auto query = reinterpret_cast<Query>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"))) {
            unsigned int mb[1] = {0};
            constexpr int kVideoMemoryMesa = 0x8187;  // GLX_RENDERER_VIDEO_MEMORY_MESA
            if (query(kVideoMemoryMesa, mb) && mb[0] > 0) return static_cast<int>(mb[0]);
        }
    }
    if (HasGLExtension("GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        glGetIntegerv(0x9047, &kb);  // GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
        // The answer is in kilobytes: 8388608 becomes 8192 megabytes. Zero or less falls through
        // to the next source.
        if (kb > 0) return kb / 1024;
    }
    if (HasGLExtension("GL_ATI_meminfo")) {
        // This query writes four integers, so the array must have room for all of them, though
        // only the first is used.
        GLint kb[4] = {0, 0, 0, 0};
        glGetIntegerv(0x87FC, kb);  // TEXTURE_FREE_MEMORY_ATI
        if (kb[0] > 0) return kb[0] / 1024;
    }
    return 0;
}

// What the game's quality choice reads of the graphics device.
void ReportGraphicsDevice() {
    // Needs the context to be current, so Open calls it after making one.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    auto& device = platform::SystemDevice::Instance();
    device.ReportGraphics(GraphicsMemoryMegabytes(), platform::SystemDevice::ShaderLevelOfGL(major, minor));
    device.SetInteractive(true);
}

}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as unique_ptr needs in order to delete it.
Window::~Window() = default;

// Each step needs the one before it: video, window, context, ImGui, renderer. A failure fills
// `error` and returns null, and destroying `w` then undoes whatever was already started.
std::unique_ptr<Window> Window::Open(std::string& error, int width, int height) {
    std::unique_ptr<Window> w(new Window());
    Impl& g = *w->impl_;
#ifndef __EMSCRIPTEN__
    // With no display server to talk to, SDL falls back to an invisible offscreen window that runs in
    // real time and is never closed (over ssh the game would seem to hang): there is no display then,
    // unless a video driver was asked for by name.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // Set only after success, so the destructor's quit matches exactly one start.
    g.sdlStarted = true;
#ifdef __EMSCRIPTEN__
    // WebGL 2 is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    // These attributes, like the version above, affect only windows and contexts created
    // afterwards, so they must precede SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // Portrait like the phone the game was made for, as large as the display allows.
    int winW = platform::Screen::kDefaultWidth, winH = platform::Screen::kDefaultHeight;
#ifdef __EMSCRIPTEN__
    // In the browser the window is the page's canvas, sized by the page (the whole phone screen).
    WebCanvasSize(winW, winH);
#else
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        // The smaller ratio lets both sides fit and keeps the proportions; it may also enlarge the
        // default. If the default were 1000 x 2000 and the usable area 1900 x 1000, the ratios
        // would be about 1.8 and 0.46, giving roughly 460 x 920. The minimums below can break the
        // proportions on a very small display.
        float fit = std::min(usable.w * 0.95f / winW, usable.h * 0.92f / winH);
        winW = std::max(200, static_cast<int>(winW * fit));
        winH = std::max(400, static_cast<int>(winH * fit));
    }
#endif
    // A requested size wins over the fitted one, but only when both sides are positive: 0 x 800 is
    // ignored.
    if (width > 0 && height > 0) winW = width, winH = height;
    SDL_DisplayMode mode;
    // SDL reports a rate of 0 when it is unknown, and the default then stays.
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) g.refresh = 1.0 / mode.refresh_rate;

    // With high density allowed, the drawable can have more pixels than the window has units,
    // which is why UpdateSize asks for the drawable size and PollEvents scales the mouse.
    g.window = SDL_CreateWindow("Horde", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    g.context = SDL_GL_CreateContext(g.window);
    if (!g.context) {
        error = std::string("no OpenGL 3.3 core / WebGL 2 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(g.window, g.context);
    // Makes each swap wait for the display's refresh where the driver honours it.
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(g.window, g.context);
#ifdef __EMSCRIPTEN__
    ImGui_ImplOpenGL3_Init("#version 300 es");
#else
    ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
    // Set after both backends are up, since the destructor shuts down both.
    g.imguiStarted = true;

    std::string gl;
    if (!g.renderer.Init(gl)) {
        error = "cannot draw: " + gl;
        return nullptr;
    }
    // The pointer stays valid when `w` is returned: only the owning pointers move, while Impl,
    // which holds both the renderer and the interface using this lookup, stays where it is on the
    // heap.
    platform::GLRenderer* scene = &g.renderer;
    g.ui.SetTextureLookup([scene](const std::string& name) {
        const platform::GLTextures::Entry& e = scene->textures().Get(name);
        // The texture's number itself is carried in the pointer, not an address, and is widened
        // first to match a pointer's size.
        return platform::UiRenderer::Texture{reinterpret_cast<void*>(static_cast<intptr_t>(e.id)), e.width, e.height};
    });
    // Gives Screen the real resolution before the first frame is drawn.
    g.UpdateSize();
    ReportGraphicsDevice();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    platform::Log::Info(std::string("window ") + std::to_string(g.width) + "x" + std::to_string(g.height) + " on " +
                        (renderer ? renderer : "an unknown renderer"));
    return w;
}

// Empties the event queue, even after a close request, and returns false once the window should
// close.
bool Window::PollEvents() {
    Impl& g = *impl_;
    SDL_Event e;
#ifdef __EMSCRIPTEN__
    // The page resizes the canvas (rotation, browser bars): follow it.
    int cw = 0, ch = 0, ww = 0, wh = 0;
    WebCanvasSize(cw, ch);
    SDL_GetWindowSize(g.window, &ww, &wh);
    if (cw > 0 && ch > 0 && (cw != ww || ch != wh)) {
        SDL_SetWindowSize(g.window, cw, ch);
        g.UpdateSize();
    }
#endif
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: g.open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) g.open = false;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) g.UpdateSize();
                break;
            case SDL_KEYDOWN:
                // The handler is asked first, and the window closes only if there is none or it
                // returns false. Repeats are ignored, so holding the key acts once.
                if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat && !(g.back && g.back())) g.open = false;
                if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) g.overlay = !g.overlay;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION: {
                // Motion and button events share their layout up to `which`, so one test serves
                // both. Without it a touch would arrive twice, as SDL also imitates a mouse for
                // it.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as touch events below
                int ww = 1, wh = 1;
                SDL_GetWindowSize(g.window, &ww, &wh);
                // From window units to drawable pixels: with a window 400 wide and a drawable 800
                // wide, sx is 2 and a click at 150 lands on 300.
                float sx = static_cast<float>(g.width) / ww, sy = static_cast<float>(g.height) / wh;
                if (e.type == SDL_MOUSEMOTION) {
                    // Movement counts as a drag only while the left button is held.
                    if (e.motion.state & SDL_BUTTON_LMASK) g.ui.PointerDrag(e.motion.x * sx, e.motion.y * sy);
                } else if (e.button.button == SDL_BUTTON_LEFT) {
                    if (e.type == SDL_MOUSEBUTTONDOWN) g.ui.PointerDown(e.button.x * sx, e.button.y * sy);
                    else g.ui.PointerUp(e.button.x * sx, e.button.y * sy);
                }
                break;
            }
            // Touch positions run from 0 to 1 across the window, so 0.5 on a drawable 1080 wide is
            // 540.
            case SDL_FINGERDOWN: g.ui.PointerDown(e.tfinger.x * g.width, e.tfinger.y * g.height); break;
            case SDL_FINGERMOTION: g.ui.PointerDrag(e.tfinger.x * g.width, e.tfinger.y * g.height); break;
            case SDL_FINGERUP: g.ui.PointerUp(e.tfinger.x * g.width, e.tfinger.y * g.height); break;
            default: break;
        }
    }
    // Runs after the queue is emptied, when SDL's key state is up to date, and on every call, so a
    // released key is noticed too.
    g.KeyStick();
    return g.open;
}

void Window::Present(platform::Engine& engine) {
    impl_->DrawFrame(engine);
    impl_->Swap();
}

// Draws a fresh frame because the back buffer's content is undefined after a swap, and reads it
// back before swapping for the same reason.
bool Window::Screenshot(platform::Engine& engine, const std::string& file, std::string& error) {
    Impl& g = *impl_;
    g.DrawFrame(engine);
    // Widened before multiplying, so the product is not computed as int. A 1080 x 1920 window
    // needs 8,294,400 bytes.
    size_t bytes = static_cast<size_t>(g.width) * g.height * 4;
    // The buffers only grow; a smaller shot uses their beginning.
    if (g.pixels.size() < bytes) g.pixels.resize(bytes), g.flipped.resize(bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, g.pixels.data());
    // GL rows run bottom-up, PNG rows top-down; the window is opaque whatever alpha was drawn.
    size_t row = static_cast<size_t>(g.width) * 4;
    // With a height of 4, row 0 goes to row 3 and row 1 to row 2.
    for (int y = 0; y < g.height; ++y)
        std::copy(g.pixels.begin() + y * row, g.pixels.begin() + (y + 1) * row, g.flipped.begin() + (g.height - 1 - y) * row);
    // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on.
    for (size_t i = 3; i < bytes; i += 4) g.flipped[i] = 255;
    bool ok = platform::WritePng(file, g.flipped.data(), g.width, g.height, error);
    // The frame is shown even if writing failed, and the time spent writing counts in the
    // overlay's frame time.
    g.Swap();
    return ok;
}

std::vector<platform::UiRenderer::WidgetRect> Window::WidgetRects() const { return impl_->ui.Rects(); }
int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }

double Window::refreshSeconds() const { return impl_->refresh; }
// The update happens outside the window, so its time is handed in and smoothed like the others.
void Window::SetUpdateMilliseconds(double ms) { impl_->Smooth(impl_->updateMs, ms); }
bool Window::overlayShown() const { return impl_->overlay; }
void Window::ShowOverlay(bool shown) { impl_->overlay = shown; }

bool Window::ButtonRect(const std::string& objectName, float& x, float& y, float& w, float& h) const {
    return impl_->ui.ButtonRect(objectName, x, y, w, h);
}

void Window::SetBackHandler(std::function<bool()> back) { impl_->back = std::move(back); }

// Takes drawable pixels and calls the same pointer methods as real input, without scaling. Phase 0
// is down, 1 is drag, and any other value lifts the pointer.
void Window::InjectPointer(int phase, float x, float y) {
    if (phase == 0) impl_->ui.PointerDown(x, y);
    else if (phase == 1) impl_->ui.PointerDrag(x, y);
    else impl_->ui.PointerUp(x, y);
}

}  // namespace horde
