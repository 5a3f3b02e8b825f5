#pragma once
// A hidden SDL window with an OpenGL 3.3 core context, for the drawing benchmarks (run them under
// xvfb-run where there is no display). `ok` is false when no context could be made.
#include <SDL.h>

namespace bench_render {

struct GLContext {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool ok = false;
    GLContext(int width, int height) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        gl = SDL_GL_CreateContext(window);
        ok = gl != nullptr;
        if (ok) SDL_GL_SetSwapInterval(0);
    }
    ~GLContext() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;
};

}  // namespace bench_render
