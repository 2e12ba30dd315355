#pragma once
// A fake GL for tests of exact call sequences: a resolver that hands the back
// end recording functions for every entry point of its table. Each call is
// logged as "name(arg, arg, ...)" (unsigned values in hex, signed in decimal,
// floats with %g, pointers as "ptr" or "null", attribute
// pointers as the offsets they are); queries answer from the
// configurable driver below. Not thread-safe; one fake per process.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxBackends/opengles/Api/GLEntryPointsGLES.h"

namespace fake_gles
{
// An active uniform of every linked program.
struct Uniform
{
    std::string name;
    GLint size = 1;
    GLenum type = GL_FLOAT_VEC4;
    GLint location = 0;
};

struct Driver
{
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.0 Fake";
    std::vector<std::string> extensions;
    std::map<GLenum, GLint> integers;
    std::deque<GLenum> errors;
    std::set<std::string> absent;  // names the resolver answers null for
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    GLint compileStatus = GL_TRUE;
    GLint linkStatus = GL_TRUE;
    std::string infoLog;
    std::string shaderSource;
    GLint shaderType = GL_VERTEX_SHADER;
    GLuint nextName = 1;
    std::vector<unsigned char> lastUpload;
    std::vector<Uniform> uniforms;  // the bytes of the last glBufferSubData

    std::vector<std::string> calls;
    bool recording = true;
};

// The driver of the fake; Reset gives a fresh one (ES 3.0, the limits of a
// small ES 3 GPU).
Driver& Get();
void Reset();
void* Resolve(const char* name);

// Appends a marker line to the call log (tests use it to place other events
// among the GL calls).
void Mark(const std::string& text);
// Calls logged since the last ClearCalls whose text starts with the prefix.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
void ClearCalls();
// The memory glMapBufferRange hands out (filled with 0xAB at each map).
unsigned char* MappedBytes();
}  // namespace fake_gles
