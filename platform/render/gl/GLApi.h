#pragma once
// The OpenGL entry points: desktop GL 3.3 core with its extension prototypes, or OpenGL ES 3.0 in
// the browser (WebGL 2). The renderer keeps to the calls both have.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
