/*
 * Compiles a vertex and a fragment shader and links them into one program, giving up at the first
 * stage that fails. Failed shaders and programs are deleted before 0 is returned, and a program
 * that links is the caller's to delete.
 */
#include "platform/render/gl/GLProgram.h"

#include "platform/render/gl/GLApi.h"

namespace platform {

namespace {
GLuint Compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

unsigned BuildGLProgram(const GLShaderSource& src, bool es, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, GLShaderText(src.vertex, es), error);
    // Skipped after a vertex failure, so the vertex message in error is not overwritten.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, GLShaderText(src.fragment, es), error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL only marks attached shaders for deletion and frees them with the program, so no shader
    // handles need keeping.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace platform
