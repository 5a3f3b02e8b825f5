#pragma once
#include <string>

#include "platform/render/gl/GLShaders.h"

namespace platform {

// Compiles and links a shader program in the current GL context, as desktop GLSL 3.30 core or as GLSL
// ES 3.00. Returns the program (a GLuint), or 0 with the driver's log in `error`.
unsigned BuildGLProgram(const GLShaderSource& src, bool es, std::string& error);

}  // namespace platform
