/*
 * Stands in for an OpenGL ES driver: Resolve maps a function name to a local function, and the
 * back end then calls that instead of a GPU. Two tables feed it. One is generated from the entry
 * point list and holds stubs that log the call and return zero; the other holds hand-written
 * versions for calls whose answers the caller depends on. Both work on one global Driver, where
 * tests set the answers beforehand and read the log afterwards. Call Reset before the first query,
 * since the integer limits are filled in only there.
 */
#include "Runtime/GfxBackends/opengles/Tests/FakeGLES.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace fake_gles
{
namespace
{
// The single state behind the free functions here. GL entry points carry no user pointer, so it
// has to be a global.
Driver s_Driver;
// Keeps the joined extension list alive after GetString returns a pointer into it.
std::string s_ExtensionText;
// 65536 bytes shared by all mappings, whatever the buffer or target.
unsigned char s_MappedBytes[1 << 16];

// Picks the text form from the static type, so GLenum and GLboolean (unsigned) print in hex and
// GLint in decimal: 16 gives "0x10" as a GLenum but "16" as a GLint. The pointer test comes first
// and hides the address, which would differ from run to run and spoil exact comparisons.
template <class T>
void AppendArg(std::string& out, T value)
{
    char text[48];
    if constexpr (std::is_pointer_v<T>)
        out += value != nullptr ? "ptr" : "null";
    else if constexpr (std::is_floating_point_v<T>)
    {
        std::snprintf(text, sizeof(text), "%g", double(value));
        out += text;
    }
    else if constexpr (std::is_unsigned_v<T>)
    {
        std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
        out += text;
    }
    else if constexpr (std::is_integral_v<T>)
        out += std::to_string(static_cast<long long>(value));
    else
        out += "?";
}

// Builds one log line, such as "glCreateShader(0x8B31)". The comma fold runs left to right, so
// arguments keep their order and the separator is skipped just for the first.
template <class... Args>
void Record(const char* name, Args... args)
{
    if (!s_Driver.recording)
        return;
    std::string line = name;
    line += '(';
    bool first = true;
    ((line += first ? "" : ", ", first = false, AppendArg(line, args)), ...);
    line += ')';
    s_Driver.calls.push_back(std::move(line));
}

// Left undefined, so a table type that is not a plain function pointer fails to compile instead of
// getting a wrong stub.
template <const char* Name, class Fn>
struct FakeEntry;

// Splits the function pointer type into result and arguments, giving Call the exact signature the
// back end calls through. The name is a template argument because Call has no other way to learn
// which entry it stands for.
template <const char* Name, class R, class... Args>
struct FakeEntry<Name, R (*)(Args...)>
{
    static R Call(Args... args)
    {
        // Output pointers are logged but not written, so a query that has to deliver a value needs
        // an override. The result is zero, null or GL_FALSE, depending on R.
        Record(Name, args...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// --- entries with behaviour ---------------------------------------------------------------

const GLubyte* GetString(GLenum name)
{
    Record("glGetString", name);
    switch (name)
    {
    case GL_VENDOR: return reinterpret_cast<const GLubyte*>(s_Driver.vendor.c_str());
    case GL_RENDERER: return reinterpret_cast<const GLubyte*>(s_Driver.renderer.c_str());
    case GL_VERSION: return reinterpret_cast<const GLubyte*>(s_Driver.version.c_str());
    case GL_EXTENSIONS:
        // Rebuilt at each query so that changes to the list show up; {"A", "B"} gives "A B". A
        // pointer from an earlier query must not be used after this.
        s_ExtensionText.clear();
        for (const std::string& extension : s_Driver.extensions)
            s_ExtensionText += (s_ExtensionText.empty() ? "" : " ") + extension;
        return reinterpret_cast<const GLubyte*>(s_ExtensionText.c_str());
    default: return nullptr;
    }
}

const GLubyte* GetStringi(GLenum name, GLuint index)
{
    Record("glGetStringi", name, index);
    // An index past the end gives null, matching the count GetIntegerv reports for
    // GL_NUM_EXTENSIONS.
    if (name != GL_EXTENSIONS || index >= s_Driver.extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(s_Driver.extensions[index].c_str());
}

void GetIntegerv(GLenum name, GLint* value)
{
    Record("glGetIntegerv", name);
    // Computed from the list and not looked up, so the count and GetStringi cannot disagree.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = GLint(s_Driver.extensions.size());
        return;
    }
    // A name missing from the map leaves the caller's variable as it was.
    auto found = s_Driver.integers.find(name);
    if (found != s_Driver.integers.end())
        *value = found->second;
}

// Looks up by query name alone: target and format are logged but do not change the answer. At most
// one value is written, even for a larger count.
void GetInternalformativ(GLenum target, GLenum internalFormat, GLenum name, GLsizei count, GLint* values)
{
    Record("glGetInternalformativ", target, internalFormat, name, count);
    auto found = s_Driver.integers.find(name);
    if (found != s_Driver.integers.end() && count > 0)
        values[0] = found->second;
}

// Texture parameters answer from the driver's integers (sparse levels, ...).
void GetTexParameteriv(GLenum target, GLenum name, GLint* values)
{
    Record("glGetTexParameteriv", target, name, values);
    auto found = s_Driver.integers.find(name);
    if (found != s_Driver.integers.end())
        values[0] = found->second;
}

// Hands out queued errors oldest first, one per call, then GL_NO_ERROR, so a loop that drains
// errors ends. It is not logged, which keeps error checks out of the compared call sequences.
GLenum GetError()
{
    if (s_Driver.errors.empty())
        return GL_NO_ERROR;
    const GLenum code = s_Driver.errors.front();
    s_Driver.errors.pop_front();
    return code;
}

// Names come from one counter shared with shaders, programs and fences, so no two objects get the
// same number whatever their kind. With nextName at 5, a count of 3 yields 5, 6, 7 and leaves 8.
// Only the count is logged.
template <const char* Name>
void GenNames(GLsizei count, GLuint* names)
{
    Record(Name, count);
    for (GLsizei i = 0; i < count; ++i)
        names[i] = s_Driver.nextName++;
}

GLuint CreateShader(GLenum type)
{
    Record("glCreateShader", type);
    return s_Driver.nextName++;
}

GLuint CreateProgram()
{
    Record("glCreateProgram");
    return s_Driver.nextName++;
}

GLenum CheckFramebufferStatus(GLenum target)
{
    Record("glCheckFramebufferStatus", target);
    return s_Driver.framebufferStatus;
}

// Any name except 0 and 0xFFFFFFFF counts as a vertex array, whether or not it was generated here.
GLboolean IsVertexArray(GLuint name)
{
    Record("glIsVertexArray", name);
    return name != 0 && name != 0xFFFFFFFFu ? GL_TRUE : GL_FALSE;
}

// Answers alike for all shaders. Lengths include the terminating zero as in GL, so a log of "abc"
// reports 4, while an empty one reports 0.
void GetShaderiv(GLuint shader, GLenum name, GLint* value)
{
    Record("glGetShaderiv", shader, name);
    if (name == GL_COMPILE_STATUS)
        *value = s_Driver.compileStatus;
    else if (name == GL_INFO_LOG_LENGTH)
        *value = s_Driver.infoLog.empty() ? 0 : GLint(s_Driver.infoLog.size() + 1);
    else if (name == GL_SHADER_SOURCE_LENGTH)
        *value = s_Driver.shaderSource.empty() ? 0 : GLint(s_Driver.shaderSource.size() + 1);
    else if (name == GL_SHADER_TYPE)
        *value = s_Driver.shaderType;
    else
        *value = 0;
}

void GetShaderSource(GLuint, GLsizei size, GLsizei* length, GLchar* source)
{
    // One byte is held back for the terminator: a size of 4 with "abcdef" copies "abc" and reports
    // length 3.
    const std::size_t count = std::min<std::size_t>(s_Driver.shaderSource.size(), size > 0 ? std::size_t(size - 1) : 0);
    std::memcpy(source, s_Driver.shaderSource.data(), count);
    source[count] = '\0';
    if (length != nullptr)
        *length = GLsizei(count);
}

// The uniform count given here bounds the indices that GetActiveUniform answers.
void GetProgramiv(GLuint program, GLenum name, GLint* value)
{
    Record("glGetProgramiv", program, name);
    if (name == GL_LINK_STATUS)
        *value = s_Driver.linkStatus;
    else if (name == GL_ACTIVE_UNIFORMS)
        *value = GLint(s_Driver.uniforms.size());
    else if (name == GL_INFO_LOG_LENGTH)
        *value = s_Driver.infoLog.empty() ? 0 : GLint(s_Driver.infoLog.size() + 1);
    else
        *value = 0;
}

// Serves both the shader and the program log, so the two return the same text. Not logged.
void GetInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log)
{
    const std::size_t count = std::min<std::size_t>(s_Driver.infoLog.size(), size > 0 ? std::size_t(size - 1) : 0);
    std::memcpy(log, s_Driver.infoLog.data(), count);
    log[count] = '\0';
    if (length != nullptr)
        *length = GLsizei(count);
}

GLsync FenceSync(GLenum condition, GLbitfield flags)
{
    Record("glFenceSync", condition, flags);
    // The handle is a plain number dressed as a pointer: non-null, but never to be dereferenced.
    return reinterpret_cast<GLsync>(std::uintptr_t(s_Driver.nextName++));
}

GLenum ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    Record("glClientWaitSync", sync, flags, timeout);
    // Fences count as passed at once, so code waiting on one does not block.
    return GL_ALREADY_SIGNALED;
}

void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    Record("glMapBufferRange", target, offset, length, access);
    // Refilled at each map, so bytes the caller did not write stay recognisable as 0xAB. This also
    // wipes what an earlier mapping wrote; read MappedBytes before the next map. The offset is
    // only logged, and the pointer is the start of the block.
    std::memset(s_MappedBytes, 0xAB, sizeof(s_MappedBytes));
    return s_MappedBytes;
}

void GetActiveUniform(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
                      GLchar* name)
{
    Record("glGetActiveUniform", program, index);
    // Outputs stay untouched for an index out of range.
    if (index >= s_Driver.uniforms.size() || bufSize <= 0)
        return;
    const Uniform& uniform = s_Driver.uniforms[index];
    const std::size_t count = std::min<std::size_t>(uniform.name.size(), std::size_t(bufSize - 1));
    std::memcpy(name, uniform.name.data(), count);
    name[count] = '\0';
    if (length != nullptr)
        *length = GLsizei(count);
    *size = uniform.size;
    *type = uniform.type;
}

// Names must match exactly: a uniform listed as "a[0]" is not found as "a". The log shows the
// program but not the name asked for.
GLint GetUniformLocation(GLuint program, const GLchar* name)
{
    Record("glGetUniformLocation", program);
    for (const Uniform& uniform : s_Driver.uniforms)
        if (uniform.name == name)
            return uniform.location;
    return -1;
}

// Vector uniforms log their first vector's values.
void Uniform4fv(GLint location, GLsizei count, const GLfloat* values)
{
    // Guards the reads of values[0] to values[3]; without a vector to read, the pointer itself is
    // logged.
    if (values == nullptr || count <= 0)
        Record("glUniform4fv", location, count, values);
    else
        Record("glUniform4fv", location, count, values[0], values[1], values[2], values[3]);
}

// Attribute pointers are buffer offsets: logged as numbers.
void VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                         const void* pointer)
{
    // The cast turns the pointer into an unsigned number, so an offset of 12 logs as "0xC" and not
    // as "ptr".
    Record("glVertexAttribPointer", index, size, type, normalized, stride, std::uintptr_t(pointer));
}

void VertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    Record("glVertexAttribIPointer", index, size, type, stride, std::uintptr_t(pointer));
}

void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    Record("glBufferSubData", target, offset, size, data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Replaces the previous upload instead of adding to it. Null data or a size of zero or less
    // leaves it empty.
    s_Driver.lastUpload.assign(bytes, bytes + (data != nullptr && size > 0 ? size : 0));
}

// Gives each entry point a named character array, because a string literal cannot be a template
// argument.
#define OMBRA_FAKE_NAME(name, type) constexpr char kName_##name[] = #name;
OMBRA_GLES_ENTRY_POINTS(OMBRA_FAKE_NAME)
#undef OMBRA_FAKE_NAME

struct Entry
{
    const char* name;
    void* function;
};

// Expands the same list again, so a new entry point gets its recording stub without any edit here.
const Entry kEntries[] = {
#define OMBRA_FAKE_ENTRY(name, type) {#name, reinterpret_cast<void*>(&FakeEntry<kName_##name, type>::Call)},
    OMBRA_GLES_ENTRY_POINTS(OMBRA_FAKE_ENTRY)
#undef OMBRA_FAKE_ENTRY
};

// Searched before the generated table, so these win for the same name. The casts to void* drop the
// types: the compiler will not notice a signature that differs from the real entry point, so keep
// them in step by hand.
const Entry kOverrides[] = {
    {"glGetString", reinterpret_cast<void*>(&GetString)},
    {"glGetStringi", reinterpret_cast<void*>(&GetStringi)},
    {"glGetIntegerv", reinterpret_cast<void*>(&GetIntegerv)},
    {"glGetError", reinterpret_cast<void*>(&GetError)},
    {"glGetInternalformativ", reinterpret_cast<void*>(&GetInternalformativ)},
    {"glGetTexParameteriv", reinterpret_cast<void*>(&GetTexParameteriv)},
    {"glGenBuffers", reinterpret_cast<void*>(&GenNames<kName_glGenBuffers>)},
    {"glGenFramebuffers", reinterpret_cast<void*>(&GenNames<kName_glGenFramebuffers>)},
    {"glGenRenderbuffers", reinterpret_cast<void*>(&GenNames<kName_glGenRenderbuffers>)},
    {"glGenTextures", reinterpret_cast<void*>(&GenNames<kName_glGenTextures>)},
    {"glGenVertexArrays", reinterpret_cast<void*>(&GenNames<kName_glGenVertexArrays>)},
    {"glGenSamplers", reinterpret_cast<void*>(&GenNames<kName_glGenSamplers>)},
    {"glGenQueries", reinterpret_cast<void*>(&GenNames<kName_glGenQueries>)},
    {"glCreateShader", reinterpret_cast<void*>(&CreateShader)},
    {"glCreateProgram", reinterpret_cast<void*>(&CreateProgram)},
    {"glCheckFramebufferStatus", reinterpret_cast<void*>(&CheckFramebufferStatus)},
    {"glIsVertexArray", reinterpret_cast<void*>(&IsVertexArray)},
    {"glGetShaderiv", reinterpret_cast<void*>(&GetShaderiv)},
    {"glGetProgramiv", reinterpret_cast<void*>(&GetProgramiv)},
    {"glGetShaderInfoLog", reinterpret_cast<void*>(&GetInfoLog)},
    {"glGetProgramInfoLog", reinterpret_cast<void*>(&GetInfoLog)},
    {"glGetShaderSource", reinterpret_cast<void*>(&GetShaderSource)},
    {"glFenceSync", reinterpret_cast<void*>(&FenceSync)},
    {"glClientWaitSync", reinterpret_cast<void*>(&ClientWaitSync)},
    {"glMapBufferRange", reinterpret_cast<void*>(&MapBufferRange)},
    {"glVertexAttribPointer", reinterpret_cast<void*>(&VertexAttribPointer)},
    {"glVertexAttribIPointer", reinterpret_cast<void*>(&VertexAttribIPointer)},
    {"glBufferSubData", reinterpret_cast<void*>(&BufferSubData)},
    {"glGetActiveUniform", reinterpret_cast<void*>(&GetActiveUniform)},
    {"glGetUniformLocation", reinterpret_cast<void*>(&GetUniformLocation)},
    {"glUniform4fv", reinterpret_cast<void*>(&Uniform4fv)},
};
}  // namespace

Driver& Get()
{
    return s_Driver;
}

void Reset()
{
    // Drops the log, queued errors, extensions and uniforms, starts names at 1 again and turns
    // recording back on.
    s_Driver = Driver();
    s_Driver.integers = {
        {GL_MAJOR_VERSION, 3},
        {GL_MINOR_VERSION, 0},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32},
        {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16},
        {GL_MAX_TEXTURE_SIZE, 4096},
        {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 4096},
        {GL_MAX_ARRAY_TEXTURE_LAYERS, 256},
        {GL_MAX_RENDERBUFFER_SIZE, 4096},
        {GL_MAX_COLOR_ATTACHMENTS, 4},
        {GL_MAX_VERTEX_ATTRIBS, 16},
        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024},
        {GL_MAX_UNIFORM_BLOCK_SIZE, 16384},
        {GL_MAX_UNIFORM_BUFFER_BINDINGS, 24},
        {GL_MAX_SAMPLES, 4},
        {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16},
        {GL_RED_BITS, 8},
        {GL_GREEN_BITS, 8},
        {GL_BLUE_BITS, 8},
    };
}

void* Resolve(const char* name)
{
    // Tested against the full name as asked for, so listing a base name does not hide its suffixed
    // forms.
    if (s_Driver.absent.count(name) != 0)
        return nullptr;
    for (const Entry& entry : kOverrides)
        if (std::strcmp(entry.name, name) == 0)
            return entry.function;
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.name, name) == 0)
            return entry.function;
    // Like a real driver, suffixed names resolve too (to the base entry).
    const std::string text = name;
    for (const char* suffix : {"EXT", "OES", "KHR", "ARB", "NV", "IMG", "APPLE"})
    {
        const std::size_t length = std::strlen(suffix);
        // The size test keeps the subtraction from wrapping on short names. "glFooOES" has 8
        // characters, so cutting 3 leaves "glFoo" for the lookup.
        if (text.size() > length && text.compare(text.size() - length, length, suffix) == 0)
        {
            const std::string base = text.substr(0, text.size() - length);
            for (const Entry& entry : kEntries)
                if (base == entry.name)
                    return entry.function;
        }
    }
    return nullptr;
}

void Mark(const std::string& text)
{
    // Written even while recording is off, unlike the GL calls.
    s_Driver.calls.push_back(text);
}

std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> result;
    // A plain prefix test: "glUniform" also finds glUniform4fv, so add the opening bracket to
    // select a single function. Log order is kept.
    for (const std::string& call : s_Driver.calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    return result;
}

void ClearCalls()
{
    // Empties only the log; object names keep counting and the last upload stays.
    s_Driver.calls.clear();
}

unsigned char* MappedBytes()
{
    return s_MappedBytes;
}
}  // namespace fake_gles
