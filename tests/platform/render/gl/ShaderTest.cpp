// The renderer's shaders compile and link both as desktop GL 3.3 core and as GLES 3.0, on a real
// driver (Mesa under xvfb-run where there is no display).
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/render/gl/GLProgram.h"
#include "tests/platform/render/gl/GLTestSupport.h"

namespace {

// Compiles and links one program with the renderer's own builder; empty when it worked, else the log.
std::string Build(const platform::GLShaderSource& src, bool es) {
    std::string log;
    if (unsigned prog = platform::BuildGLProgram(src, es, log)) glDeleteProgram(prog);
    return log;
}

}  // namespace

TEST(Shaders, CompileAsDesktopCoreAndAsES) {
    if (gl_test::RanUnderXvfb()) return;
    if (!gl_test::HaveDisplay()) GTEST_SKIP() << "no display and no xvfb-run";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Api {
        bool es;
        int profile, major, minor;
    } apis[] = {{false, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {true, SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    const std::pair<const char*, const platform::GLShaderSource*> programs[] = {
        {"lit", &platform::kLitShader}, {"shadow", &platform::kShadowShader}, {"billboard", &platform::kBillboardShader}};
    for (const Api& api : apis) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, api.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, api.minor);
        SDL_Window* w = SDL_CreateWindow("shaders", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(w, nullptr) << SDL_GetError();
        SDL_GLContext ctx = SDL_GL_CreateContext(w);
        ASSERT_NE(ctx, nullptr) << (api.es ? "GLES 3.0: " : "GL 3.3 core: ") << SDL_GetError();
        for (const auto& [name, src] : programs)
            EXPECT_EQ(Build(*src, api.es), "") << name << (api.es ? " as GLES 3.0" : " as GL 3.3 core");
        SDL_GL_DeleteContext(ctx);
        SDL_DestroyWindow(w);
    }
    SDL_Quit();
}
