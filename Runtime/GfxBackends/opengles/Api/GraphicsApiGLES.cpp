// The OpenGL ES API layer. Sections: entry-point loading, initialisation and
// the driver's strings and extensions; the cached state (enabled caps, the
// program, texture, sampler, buffer, vertex-array and framebuffer bindings,
// vertex attributes, raster and stencil state); uncached calls; buffers;
// shaders and programs; framebuffers and renderbuffers; errors.

#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GfxBackends/opengles/Api/CapsGLES.h"
#include "Runtime/GfxBackends/opengles/Api/ContextManagerGLES.h"
#include "Runtime/GfxBackends/opengles/GLESShellHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Init points this at the object it initialises. The destructor clears it only if it still points
// at that object, so destroying an older instance leaves a newer one in place.
GraphicsApiGLES* g_GraphicsApiGLES = nullptr;

namespace
{
// Marks a cache entry whose GL binding is unknown, and a handle whose object has been deleted. It
// also goes to GL in place of a name that belongs to another context, so that a same-numbered
// object of this context is not touched by mistake.
constexpr std::uint32_t kUnbound = 0xFFFFFFFFu;

std::uint64_t CurrentThreadKey()
{
    return std::uint64_t(CurrentThread::GetID());
}
}  // namespace

// Looks first among the symbols already loaded into the process and asks EGL only when dlsym finds
// nothing. call_once lets several threads make the first call together, and the handle is then
// kept for the life of the process.
void* GetGLProcAddress(const char* name)
{
    static void* s_Image = nullptr;
    static std::once_flag s_Once;
    // A null file name makes dlopen return a handle for the program itself and the libraries
    // loaded with it, so no library name is needed here.
    std::call_once(s_Once, [] { s_Image = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY); });
    if (s_Image != nullptr)
        if (void* symbol = dlsym(s_Image, name))
            return symbol;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void* GLESShellHooks::GetCurrentNativeContext()
{
    EGLContext context = eglGetCurrentContext();
    return context != EGL_NO_CONTEXT ? context : nullptr;
}

// Turns the hook's null into kNoContextGLES, the value that SetCurrentContext refuses and that
// deleted handles carry. g_GLESShellHooks must be set before the first call.
void* GetCurrentNativeContextGLES()
{
    void* context = g_GLESShellHooks->GetCurrentNativeContext();
    return context != nullptr ? context : kNoContextGLES;
}

// The table holds 13 names followed by the same 13 with a suffix, so the force-clamped argument
// adds 13 to the index: level 2 reads entry 2, the plain ES 3.0 name, or entry 15, the ES 3.0 name
// with the suffix. A level outside 0 to 12 is named as level 0.
const char* GetContextLevelName(int level)
{
    static const char* const kNames[26] = {" <OpenGL>",
                                           " <OpenGL ES 2.0>",
                                           " <OpenGL ES 3.0>",
                                           " <OpenGL ES 3.1>",
                                           " <OpenGL ES 3.1 AEP>",
                                           " <OpenGL 3.2>",
                                           " <OpenGL 3.3>",
                                           " <OpenGL 4.0>",
                                           " <OpenGL 4.1>",
                                           " <OpenGL 4.2>",
                                           " <OpenGL 4.3>",
                                           " <OpenGL 4.4>",
                                           " <OpenGL 4.5>",
                                           " <OpenGL>",
                                           " <OpenGL ES 2.0 (no extensions)>",
                                           " <OpenGL ES 3.0 (no extensions)>",
                                           " <OpenGL ES 3.1 (no extensions)>",
                                           " <OpenGL ES 3.1 AEP (no extensions)>",
                                           " <OpenGL 3.2 (no extensions)>",
                                           " <OpenGL 3.3 (no extensions)>",
                                           " <OpenGL 4.0 (no extensions)>",
                                           " <OpenGL 4.1 (no extensions)>",
                                           " <OpenGL 4.2 (no extensions)>",
                                           " <OpenGL 4.3 (no extensions)>",
                                           " <OpenGL 4.4 (no extensions)>",
                                           " <OpenGL 4.5 (no extensions)>"};
    if (level < 0 || level > 12)
        level = 0;
    return kNames[level + (HasCommandLineArgument("force-clamped") ? 13 : 0)];
}

// The entry points and the contents of the translation tables arrive with Init, so the object
// cannot issue GL calls before that. The tables belong to this object and are deleted in its
// destructor.
GraphicsApiGLES::GraphicsApiGLES(GLProcResolverGLES resolver)
    : m_Resolver(resolver), m_Translation(new TranslationTablesGLES()), m_Thread(CurrentThreadKey())
{
}

GraphicsApiGLES::~GraphicsApiGLES()
{
    if (g_GraphicsApiGLES == this)
        g_GraphicsApiGLES = nullptr;
    delete m_Translation;
}

// Writes only into an empty slot, and only when the name resolves, so the order of calls sets the
// priority: a function found by the core load beats a suffixed one, and of two suffixed names the
// first that resolves stays.
template <class Slot>
void GraphicsApiGLES::FillSlot(Slot& slot, const char* name)
{
    if (slot == nullptr)
        if (void* address = Resolve(name))
            slot = reinterpret_cast<Slot>(address);
}

void GraphicsApiGLES::LoadEntryPoints(int level)
{
    // QueryExtension chooses how to read the extension list by m_Level, so the level has to be
    // stored before the first query below.
    m_Level = level;
// Overwrites each listed slot, with null where Resolve finds nothing, so a second load keeps no
// pointer from the first in these slots. It has to run before the fallbacks, because
// QueryExtension answers false while glGetString is null.
#define OMBRA_GLES_LOAD(name, type) gl.name = reinterpret_cast<type>(Resolve(#name));
    OMBRA_GLES_CORE_ENTRY_POINTS(OMBRA_GLES_LOAD)
#undef OMBRA_GLES_LOAD

    // Suffixed fallbacks fill empty slots only, and only when the extension
    // that provides them is reported: drivers resolve any name to a stub.
    if (QueryExtension("GL_ARB_draw_buffers_blend"))
    {
        FillSlot(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        FillSlot(gl.glBlendEquationi, "glBlendEquationiARB");
        FillSlot(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    if (QueryExtension("GL_EXT_multisampled_render_to_texture"))
    {
        FillSlot(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
        FillSlot(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    }
    // On a driver that reports both the EXT and the IMG extension, the slots filled by the EXT
    // block stay as they are, because FillSlot skips them here.
    if (QueryExtension("GL_IMG_multisampled_render_to_texture"))
    {
        FillSlot(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
        FillSlot(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    }
    if (QueryExtension("GL_APPLE_framebuffer_multisample"))
    {
        FillSlot(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        FillSlot(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    }
    if (QueryExtension("GL_NV_framebuffer_multisample"))
        FillSlot(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // ES names these functions with a KHR suffix, while desktop GL has the plain names.
    // glObjectLabel is therefore looked up as glObjectLabelKHR on ES, and only with the extension;
    // on desktop it is looked up unsuffixed without a query, and its slot stays null if nothing
    // resolves.
    const bool es = level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
    if (es ? QueryExtension("GL_KHR_debug") : true)
    {
        const char* suffix = es ? "KHR" : "";
        auto fill = [&](auto& slot, const char* base) {
            core::string name = core::string(base) + suffix;
            FillSlot(slot, name.c_str());
        };
        fill(gl.glDebugMessageControl, "glDebugMessageControl");
        fill(gl.glDebugMessageCallback, "glDebugMessageCallback");
        fill(gl.glDebugMessageInsert, "glDebugMessageInsert");
        fill(gl.glObjectLabel, "glObjectLabel");
        fill(gl.glGetObjectLabel, "glGetObjectLabel");
        fill(gl.glPushDebugGroup, "glPushDebugGroup");
        fill(gl.glPopDebugGroup, "glPopDebugGroup");
    }
    if (QueryExtension("GL_EXT_debug_marker"))
    {
        FillSlot(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
        FillSlot(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    }
    if (QueryExtension("GL_EXT_debug_label"))
    {
        FillSlot(gl.glLabelObjectEXT, "glLabelObjectEXT");
        FillSlot(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT");
    }
    // Both extensions use the same EXT query functions, so either one is enough to create, begin
    // and end a query. Reading a 64-bit result needs a timer extension, which is asked for
    // separately below.
    if (QueryExtension("GL_EXT_disjoint_timer_query") || QueryExtension("GL_EXT_occlusion_query_boolean"))
    {
        FillSlot(gl.glGenQueries, "glGenQueriesEXT");
        FillSlot(gl.glDeleteQueries, "glDeleteQueriesEXT");
        FillSlot(gl.glBeginQuery, "glBeginQueryEXT");
        FillSlot(gl.glEndQuery, "glEndQueryEXT");
    }
    if (QueryExtension("GL_EXT_disjoint_timer_query"))
        FillSlot(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    if (QueryExtension("GL_NV_timer_query"))
        FillSlot(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV");

    // The two ES 3.1 levels take the suffixed function, and only with its extension. Levels from
    // GL 4.3 up try the plain name, and the remaining levels keep whatever the core load gave the
    // slot.
    if ((level == kGLContextLevelES31 || level == kGLContextLevelES31AEP) && QueryExtension("GL_EXT_texture_buffer"))
        FillSlot(gl.glTexBuffer, "glTexBufferEXT");
    else if (level >= kGLContextLevelGL43)
        FillSlot(gl.glTexBuffer, "glTexBuffer");

    if (QueryExtension("GL_OES_texture_3D"))
    {
        FillSlot(gl.glTexImage3D, "glTexImage3DOES");
        FillSlot(gl.glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (QueryExtension("GL_OES_vertex_array_object"))
    {
        FillSlot(gl.glBindVertexArray, "glBindVertexArrayOES");
        FillSlot(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
        FillSlot(gl.glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (QueryExtension("GL_EXT_draw_buffers"))
        FillSlot(gl.glDrawBuffers, "glDrawBuffersEXT");
    else if (QueryExtension("GL_NV_draw_buffers"))
        FillSlot(gl.glDrawBuffers, "glDrawBuffersNV");
    if (QueryExtension("GL_NV_read_buffer"))
        FillSlot(gl.glReadBuffer, "glReadBufferNV");
    if (QueryExtension("GL_NV_framebuffer_blit"))
        FillSlot(gl.glBlitFramebuffer, "glBlitFramebufferNV");
    // glDiscardFramebufferEXT takes the same arguments as glInvalidateFramebuffer (target, count,
    // attachment list), so callers can use one slot for both.
    if (QueryExtension("GL_EXT_discard_framebuffer"))
        FillSlot(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (QueryExtension("GL_EXT_map_buffer_range"))
    {
        FillSlot(gl.glMapBufferRange, "glMapBufferRangeEXT");
        FillSlot(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        FillSlot(gl.glUnmapBuffer, "glUnmapBufferOES");
        FillSlot(gl.glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (QueryExtension("GL_OES_mapbuffer"))
    {
        // glMapBufferOES maps a whole buffer and takes no offset or length, so it has a slot of
        // its own and cannot stand in for glMapBufferRange.
        FillSlot(gl.glMapBufferOES, "glMapBufferOES");
        FillSlot(gl.glUnmapBuffer, "glUnmapBufferOES");
    }
    if (QueryExtension("GL_OES_get_program_binary"))
    {
        FillSlot(gl.glGetProgramBinary, "glGetProgramBinaryOES");
        FillSlot(gl.glProgramBinary, "glProgramBinaryOES");
    }
    if (QueryExtension("GL_OES_copy_image"))
        FillSlot(gl.glCopyImageSubData, "glCopyImageSubDataOES");
    else if (QueryExtension("GL_EXT_copy_image"))
        FillSlot(gl.glCopyImageSubData, "glCopyImageSubDataEXT");
    if (QueryExtension("GL_OES_tessellation_shader"))
        FillSlot(gl.glPatchParameteri, "glPatchParameteriOES");
    else if (QueryExtension("GL_EXT_tessellation_shader"))
        FillSlot(gl.glPatchParameteri, "glPatchParameteriEXT");
    if (QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        FillSlot(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        FillSlot(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        FillSlot(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        FillSlot(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (QueryExtension("GL_ARB_sparse_texture"))
        FillSlot(gl.glTexPageCommitment, "glTexPageCommitmentARB");
    else if (QueryExtension("GL_EXT_sparse_texture"))
        FillSlot(gl.glTexPageCommitment, "glTexPageCommitmentEXT");
    if (QueryExtension("GL_EXT_texture_storage"))
    {
        FillSlot(gl.glTexStorage2D, "glTexStorage2DEXT");
        FillSlot(gl.glTexStorage3D, "glTexStorage3DEXT");
    }
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        FillSlot(gl.glBlendBarrier, "glBlendBarrierKHR");
    else if (QueryExtension("GL_NV_blend_equation_advanced"))
        FillSlot(gl.glBlendBarrier, "glBlendBarrierNV");
    // The multisampled variant is looked up only when plain multiview is present, since it is the
    // same kind of attachment with a sample count added.
    if (es && level >= kGLContextLevelES30 && QueryExtension("GL_OVR_multiview"))
    {
        FillSlot(gl.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (QueryExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            FillSlot(gl.glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    // Clearing the slot makes a null test on it equivalent to a test for the extension, even where
    // the core load resolved the name.
    if (!QueryExtension("GL_ARB_direct_state_access"))
        gl.glGetTextureParameteriv = nullptr;
}

// The context must already be current on the calling thread, because strings, limits and
// extensions are all read from it. Bringing the cached bindings into step with GL is the work of
// Invalidate.
void GraphicsApiGLES::Init(ContextManagerGLES* contextManager, int& level)
{
    (void)contextManager;
    m_CurrentContext = GetCurrentNativeContextGLES();
    g_GraphicsApiGLES = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.level = GLContextLevel(level);
    LoadEntryPoints(level);
    DetectGLCaps(*this, caps, level);
    // Until here m_Level holds the requested level stored by LoadEntryPoints. Detection may have
    // lowered it, and later branches such as those in SetWireframe and SetDrawBuffers must see the
    // level really in use.
    m_Level = level;
    m_Translation->Fill(caps, level);
    const std::uint32_t target2D = m_Translation->GetTextureTarget(2);
    for (std::uint32_t& target : m_UnitTarget)
        target = target2D;
    DetectRenderTextureFormats(*this, caps);
}

// Records the context without switching anything in the driver. kNoContextGLES is refused and the
// old value stays, so the ownership tests on handles go on comparing with the last real context.
bool GraphicsApiGLES::SetCurrentContext(void* context)
{
    if (context == kNoContextGLES)
        return false;
    m_CurrentContext = context;
    return true;
}

// Asks the driver on each call and keeps no list of its own, so the cost grows with the number of
// extensions; it suits start-up work better than per-draw code. A null name or a glGetString that
// is not loaded yet counts as "not present".
bool GraphicsApiGLES::QueryExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions") || name == nullptr || gl.glGetString == nullptr)
        return false;
    // ES 2.0 offers only one space-separated string. Other levels read the entries one at a time,
    // because a desktop core profile no longer returns the whole list from glGetString.
    if (m_Level == kGLContextLevelES20)
    {
        const char* list = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        if (list == nullptr)
            return false;
        const std::size_t length = std::strlen(name);
        // strstr finds an empty name at every position, so without this test the search could step
        // past the terminator of the list.
        if (length == 0)
            return false;
        // The match has to be a whole entry, because one extension name can begin another.
        // Searching for GL_EXT_draw_buffers in a list that holds only GL_EXT_draw_buffers_indexed
        // finds the text, but the character after it is '_', so the loop moves on and the answer
        // is false.
        for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
        {
            const bool startsEntry = at == list || at[-1] == ' ';
            const char end = at[length];
            if (startsEntry && (end == '\0' || end == ' '))
                return true;
        }
        return false;
    }
    if (gl.glGetStringi == nullptr)
        return false;
    const std::int32_t count = GetInteger(GL_NUM_EXTENSIONS);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// On levels other than ES 2.0 the list is rebuilt with a space before each entry, so the result
// starts with a space, while ES 2.0 returns the driver's string unchanged. The "no-extensions"
// argument has no effect here, unlike in QueryExtension.
core::string GraphicsApiGLES::GetExtensionString() const
{
    core::string result;
    if (m_Level == kGLContextLevelES20)
    {
        const char* list =
            gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        return list != nullptr ? core::string(list) : result;
    }
    if (gl.glGetStringi == nullptr)
        return result;
    const std::int32_t count = GetInteger(GL_NUM_EXTENSIONS);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        result += ' ';
        if (extension != nullptr)
            result += extension;
    }
    return result;
}

// GL numbers these names consecutively, so index 0 is the vendor, 1 the renderer, 2 the version
// and 3 the extension string. The result is never null: a bad index or a string the driver refuses
// gives "". The text belongs to the driver and must not be freed.
const char* GraphicsApiGLES::GetDriverString(int index) const
{
    if (gl.glGetString == nullptr || index < 0 || index > 3)
        return "";
    const char* text = reinterpret_cast<const char*>(gl.glGetString(GLenum(GL_VENDOR + index)));
    return text != nullptr ? text : "";
}

// Kind 0 only hands the queued commands to the GPU, while kind 1 also blocks until they have
// finished. Other values do nothing.
void GraphicsApiGLES::Submit(int kind)
{
    if (kind == 0)
        gl.glFlush();
    else if (kind == 1)
        gl.glFinish();
}

// GL leaves the variable untouched when it rejects a name, so an unsupported query yields 0 here.
// It also raises a GL error, which stays pending until CheckErrors or another glGetError call
// collects it. Only single-value names fit, since there is room for one integer.
std::int32_t GraphicsApiGLES::GetInteger(std::uint32_t name) const
{
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(name, &value);
    return value;
}

// --- cached state -----------------------------------------------------------------------

void GraphicsApiGLES::Enable(EnabledCapGLES cap)
{
    // Each cap owns one bit of m_EnabledCaps, so cap 3 has the mask 8, and the same number indexes
    // kEnabledCap for the GL constant. While m_CacheValid is false the call always reaches GL but
    // the bit is still recorded, which is how Invalidate rebuilds the mask.
    const std::uint32_t bit = 1u << cap;
    if (m_CacheValid && (m_EnabledCaps & bit) != 0)
        return;
    m_EnabledCaps |= bit;
    gl.glEnable(gles_tables::kEnabledCap[cap]);
}

void GraphicsApiGLES::Disable(EnabledCapGLES cap)
{
    const std::uint32_t bit = 1u << cap;
    if (m_CacheValid && (m_EnabledCaps & bit) == 0)
        return;
    m_EnabledCaps &= ~bit;
    gl.glDisable(gles_tables::kEnabledCap[cap]);
}

// The tessellation flag is kept with the program because GLDrawMode reads it on later draws.
// Binding the program that is already bound returns early and leaves the flag alone, so a program
// has to come with the same flag each time.
void GraphicsApiGLES::UseProgram(std::uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && m_Program == program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    gl.glUseProgram(program);
}

void GraphicsApiGLES::ActivateTextureUnit(int unit)
{
    if (m_CacheValid && m_ActiveUnit == unit)
        return;
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    m_ActiveUnit = unit;
}

// Works on the unit last chosen by ActivateTextureUnit and does nothing while that unit is unknown
// (-1) or lies beyond the cache array. Only names are compared, which is enough for a non-zero
// texture because GL fixes its target at the first bind.
void GraphicsApiGLES::BindTextureOnActiveUnit(std::uint32_t texture, std::uint32_t target)
{
    const int unit = m_ActiveUnit;
    if (unit < 0 || unit >= kMaxTextureUnitsGLES)
        return;
    if (m_CacheValid && m_UnitTexture[unit] == texture)
        return;
    gl.glBindTexture(target, texture);
    m_UnitTexture[unit] = texture;
    m_UnitTarget[unit] = target;
}

// The unit must be activated first, since glBindTexture acts on the active unit. The unit remains
// active afterwards even if the texture was already bound to it.
void GraphicsApiGLES::BindTexture(int unit, std::uint32_t texture, std::uint32_t target)
{
    ActivateTextureUnit(unit);
    BindTextureOnActiveUnit(texture, target);
}

// glBindSampler takes the plain unit number rather than GL_TEXTURE0 + unit and does not depend on
// the active unit, so m_ActiveUnit is neither read nor changed.
void GraphicsApiGLES::BindSampler(int unit, std::uint32_t sampler)
{
    if (unit < 0 || unit >= kMaxTextureUnitsGLES)
        return;
    if (m_CacheValid && m_UnitSampler[unit] == sampler)
        return;
    m_UnitSampler[unit] = sampler;
    gl.glBindSampler(GLuint(unit), sampler);
}

// In GL this binding is part of the bound vertex array object. A change made here, in BindBuffer
// or in DeleteBuffer is followed by MarkElementArrayDirty, and new code that binds this target has
// to keep to that.
void GraphicsApiGLES::BindElementArrayBuffer(std::uint32_t buffer)
{
    if (m_CacheValid && m_BufferBindings[kBindingElementArray] == buffer)
        return;
    m_BufferBindings[kBindingElementArray] = buffer;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    MarkElementArrayDirty();
}

// Binds the whole buffer to an indexed slot. The slot must be from 0 to 63, the range that
// DeleteBuffer scans when it looks for leftover bindings of a dying buffer.
void GraphicsApiGLES::BindUniformBuffer(int slot, std::uint32_t buffer)
{
    std::uint32_t& cached = m_BufferBindings[kBindingUniformFirst + slot];
    if (m_CacheValid && cached == buffer)
        return;
    cached = buffer;
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(slot), buffer);
}

// Storage slots have their own part of m_BufferBindings, as they are separate binding points in
// GL: slot 2 here and uniform slot 2 can hold different buffers. DeleteBuffer scans 24 of them, so
// slots run from 0 to 23.
void GraphicsApiGLES::BindShaderStorageBuffer(int slot, std::uint32_t buffer)
{
    std::uint32_t& cached = m_BufferBindings[kBindingStorageFirst + slot];
    if (m_CacheValid && cached == buffer)
        return;
    cached = buffer;
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(slot), buffer);
}

// Follows the same scheme with slots 0 to 7, the range that DeleteBuffer scans for atomic
// counters.
void GraphicsApiGLES::BindAtomicCounterBuffer(int slot, std::uint32_t buffer)
{
    std::uint32_t& cached = m_BufferBindings[kBindingAtomicFirst + slot];
    if (m_CacheValid && cached == buffer)
        return;
    cached = buffer;
    gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(slot), buffer);
}

// Binds a buffer for an update and returns the GL target that was really used, which the caller
// must pass to its next GL call. Unless isMaliGpu is set, the requested index is ignored: the
// buffer goes to the copy-write target when bufferUpdateMode is 2 and to the array target
// otherwise. An index buffer can then be filled without changing the element binding of the
// current vertex array object.
std::uint32_t GraphicsApiGLES::BindBuffer(std::uint32_t buffer, int targetIndex)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.gles.isMaliGpu)
        targetIndex = caps.gles.bufferUpdateMode == 2 ? kBindingCopyWrite : kBindingArray;
    const std::uint32_t target = m_Translation->GetBufferTarget(targetIndex);
    if (!(m_CacheValid && m_BufferBindings[targetIndex] == buffer))
    {
        m_BufferBindings[targetIndex] = buffer;
        gl.glBindBuffer(target, buffer);
        if (targetIndex == kBindingElementArray)
            MarkElementArrayDirty();
    }
    return target;
}

// Vertex array names are local to a context: name 3 of one context may be a different array, or
// none, in another. A handle from a foreign context is therefore sent as kUnbound, which GL
// rejects, instead of binding the wrong array. Two handles with name 0 count as equal whatever
// their contexts, because 0 means the same in each of them.
void GraphicsApiGLES::BindVertexArray(const ContextObjectGLES& object)
{
    if (m_CacheValid && ((object.name == 0 && m_VertexArray.name == 0) || m_VertexArray == object))
        return;
    m_VertexArray = object;
    const bool foreign = object.name != 0 && object.context != m_CurrentContext;
    gl.glBindVertexArray(foreign ? kUnbound : object.name);
}

// Index 0 is the draw binding and index 1 the read binding. Unlike the other binds, the comparison
// does not look at m_CacheValid, so a rebind can only be forced by first putting a value in the
// cache that matches no real handle, as Invalidate does.
void GraphicsApiGLES::BindFramebuffer(int index, const ContextObjectGLES& object)
{
    index &= 1;
    if ((object.name == 0 && m_Framebuffers[index].name == 0) || m_Framebuffers[index] == object)
        return;
    const std::uint32_t target = m_Translation->GetFramebufferTarget(index);
    // GL_FRAMEBUFFER sets the draw and the read binding together, so both entries must change.
    // With only one updated, a later bind to the other index would be compared with an outdated
    // handle and could be skipped.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = object;
    else
        m_Framebuffers[index] = object;
    const bool foreign = object.name != 0 && object.context != m_CurrentContext;
    gl.glBindFramebuffer(target, foreign ? kUnbound : object.name);
}

// Enables the attribute and describes its layout, leaving out whatever the cache shows as
// unchanged. Kind 2 keeps integers as integers in the shader; kinds 0 and 1 convert to float, and
// kind 1 also normalises, so an unsigned byte of 255 arrives as 1.0 with kind 1 and as 255.0 with
// kind 0.
void GraphicsApiGLES::SetVertexAttribute(int attribute, std::uint32_t buffer, int kind, int components,
                                         int vertexFormat, std::uint32_t stride, std::uintptr_t offset)
{
    if (attribute < 0 || attribute >= kMaxVertexAttributesGLES)
        return;
    const std::uint32_t bit = 1u << attribute;
    if (!m_CacheValid || (m_EnabledAttributes & bit) == 0)
    {
        gl.glEnableVertexAttribArray(GLuint(attribute));
        m_EnabledAttributes |= bit;
    }
    AttributeRecord record;
    record.offset = offset;
    record.stride = stride;
    record.buffer = buffer;
    // Kind, component count and format are packed into one byte, so comparing records takes only
    // this key with the buffer, stride and offset.
    record.key =
        std::uint8_t(gles_tables::kAttribKindCode[kind % 3] | gles_tables::kAttribComponentCode[components % 5] |
                     gles_tables::kAttribFormatCode[vertexFormat % 5]);
    if (m_CacheValid && m_Attributes[attribute] == record)
        return;
    m_Attributes[attribute] = record;
    // The pointer calls below capture the buffer bound to GL_ARRAY_BUFFER at that moment, so the
    // bind has to come first. The offset is then a byte position in that buffer, passed in pointer
    // form because the GL signature demands it.
    if (!(m_CacheValid && m_BufferBindings[kBindingArray] == buffer))
    {
        m_BufferBindings[kBindingArray] = buffer;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    const GLenum type = m_Translation->GetVertexComponentType(vertexFormat % 5);
    const void* pointer = reinterpret_cast<const void*>(offset);
    if (kind == 2)
        gl.glVertexAttribIPointer(GLuint(attribute), components, type, GLsizei(stride), pointer);
    else
        gl.glVertexAttribPointer(GLuint(attribute), components, type, kind == 1 ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                 pointer);
}

// The layout record is kept, as GL also keeps the pointer of a disabled attribute. Setting the
// same layout again then costs only the enable call.
void GraphicsApiGLES::DisableVertexAttribute(int attribute)
{
    const std::uint32_t bit = 1u << attribute;
    if (m_CacheValid && (m_EnabledAttributes & bit) == 0)
        return;
    m_EnabledAttributes &= ~bit;
    gl.glDisableVertexAttribArray(GLuint(attribute));
}

// Mode 0 switches culling off, 1 culls front faces and 2 back faces. The face is sent separately
// from the enable, so going from 1 to 2 issues glCullFace alone, because Enable finds culling
// already on.
void GraphicsApiGLES::SetCullMode(int mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGLCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
}

// glPolygonMode does not exist in ES, so levels below GL 3.2 return before the cache is touched.
// The line offset cap follows the mode because GL has separate polygon offset switches for filled
// and for line polygons.
void GraphicsApiGLES::SetWireframe(bool on)
{
    if (m_Level < kGLContextLevelGL32 || gl.glPolygonMode == nullptr)
        return;
    if (m_CacheValid && m_Wireframe == on)
        return;
    m_Wireframe = on;
    if (on)
        Enable(kGLCapPolygonOffsetLine);
    else
        Disable(kGLCapPolygonOffsetLine);
    gl.glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

void GraphicsApiGLES::EnableClipDistances(std::uint32_t mask)
{
    if (!GetGraphicsCaps().gles.hasClipDistance)
        return;
    if (m_CacheValid && m_ClipDistances == mask)
        return;
    // XOR leaves just the bits that differ. Going from mask 3 to mask 6 gives 5, so distance 0 is
    // disabled, distance 2 is enabled and distance 1 is left alone. Without a valid cache all
    // eight bits count as changed, which is how Invalidate switches them all off with mask 0.
    const std::uint32_t changed = m_CacheValid ? (m_ClipDistances ^ mask) : 0xFFu;
    for (int bit = 0; bit < 8; ++bit)
    {
        if ((changed & (1u << bit)) == 0)
            continue;
        const GLenum cap = GLenum(0x3000 + bit);  // GL_CLIP_DISTANCE0 + bit
        if (mask & (1u << bit))
            gl.glEnable(cap);
        else
            gl.glDisable(cap);
    }
    m_ClipDistances = mask;
}

void GraphicsApiGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// States are compared by address, not by content, so an edit to a state object that is already set
// goes unnoticed until another state or reference is set. The object must also outlive its use
// here, since the pointer is kept. A null state changes nothing.
void GraphicsApiGLES::SetStencilState(const StencilStateGLES* state, int reference)
{
    if (state == nullptr || (m_StencilState == state && m_StencilReference == reference))
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    if (state->source.enabled)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    // Front and back faces have their own compare function and operations but share the reference
    // and the masks. The reference is not part of the state object, so one state can be used with
    // many references.
    const GLuint readMask = state->source.readMask;
    gl.glStencilFuncSeparate(GL_FRONT, state->frontCompare, reference, readMask);
    gl.glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontDepthFail, state->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state->backCompare, reference, readMask);
    gl.glStencilOpSeparate(GL_BACK, state->backFail, state->backDepthFail, state->backPass);
    gl.glStencilMask(state->source.writeMask);
}

// Puts GL into a known state and rebuilds the cache to match. It is needed whenever GL may have
// been changed without this class knowing, for example by a switch of context. m_CacheValid stays
// false until the last line, so the helpers called in between send their GL calls instead of
// trusting old entries; an early return added here would leave the caching off.
void GraphicsApiGLES::Invalidate(ContextManagerGLES* contextManager)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool desktop = m_Level >= kGLContextLevelGL32;
    // The context has to be refreshed first, because BindFramebuffer, BindVertexArray and
    // IsVertexArray compare handles with it further down.
    m_CurrentContext = GetCurrentNativeContextGLES();
    m_Thread = CurrentThreadKey();
    m_CacheValid = false;
    m_EnabledCaps = 0;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    Enable(kGLCapDither);
    if (desktop && caps.hasMultiSample)
        Enable(kGLCapMultisample);
    if (caps.isDesktopGLContext)
        Enable(kGLCapTextureCubeMapSeamless);

    gl.glDepthMask(GL_FALSE);
    // The depth test was switched off above and is switched on here, so it ends up enabled. With
    // GL_ALWAYS and depth writes off, each fragment passes and the depth buffer keeps its
    // contents.
    Enable(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(1, 1, 1, 1);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    // SetStencilState compares pointers without looking at m_CacheValid, so null is what makes the
    // next state reach GL.
    m_StencilState = nullptr;

    // Mode 2 culls back faces and the next line makes clockwise the front winding, so triangles
    // that appear counter-clockwise on screen are dropped.
    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (desktop)
        SetWireframe(false);
    EnableClipDistances(0);

    // All entries become unknown first; then the units in use get 0 in the cache and in GL alike.
    // Where sampler objects are missing, or past unitCount, the entry stays kUnbound.
    for (std::uint32_t& sampler : m_UnitSampler)
        sampler = kUnbound;
    const int unitCount = std::min(caps.maxTextureImageUnits, kMaxTextureUnitsGLES);
    if (caps.gles.hasSamplerObject)
        for (int unit = 0; unit < unitCount; ++unit)
        {
            m_UnitSampler[unit] = 0;
            gl.glBindSampler(GLuint(unit), 0);
        }

    // The entries are marked unknown although most targets are bound to 0 right after. The first
    // bind on each target then goes through to GL, even a bind of buffer 0.
    for (int i = 0; i <= kBindingDrawIndirect; ++i)
        m_BufferBindings[i] = kUnbound;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (caps.gles.hasIndirectDraw)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (caps.gles.hasBufferCopy)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    // The driver's limit is capped at the 64 slots that the cache handles: with a limit of 84,
    // slots 0 to 63 are reset and the others are left alone.
    if (caps.gles.hasUniformBuffer)
        for (int i = 0; i < std::min(caps.gles.maxUniformBufferBindings, 64); ++i)
        {
            m_BufferBindings[kBindingUniformFirst + i] = kUnbound;
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), 0);
        }
    // No real patch size is -1, so the first SetPatchVertices afterwards reaches GL.
    m_PatchVertices = -1;
    if (caps.hasComputeShaders)
    {
        for (int i = 0; i < std::min(caps.gles.maxStorageBufferBindings, 24); ++i)
        {
            m_BufferBindings[kBindingStorageFirst + i] = kUnbound;
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(i), 0);
        }
        for (int i = 0; i < std::min(caps.gles.maxAtomicCounterBufferBindings, 8); ++i)
        {
            m_BufferBindings[kBindingAtomicFirst + i] = kUnbound;
            gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 0);
        }
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_Program = 0;
    m_ProgramHasTessellation = false;
    gl.glUseProgram(0);

    // Counting down leaves unit 0 active at the end: with a unitCount of 8, units 7 to 0 are each
    // bound to texture 0 in turn. The -1 marks the active unit as unknown until the first
    // activation.
    m_ActiveUnit = -1;
    for (int unit = unitCount - 1; unit >= 0; --unit)
    {
        m_UnitTexture[unit] = 0;
        BindTexture(unit, 0, GL_TEXTURE_2D);
    }

    // ES 2.0 has no GL_UNPACK_ROW_LENGTH, so setting it there would raise a GL error.
    if (m_Level >= kGLContextLevelES30)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // An alignment of 1 means that rows follow each other without padding. A row of three RGB
    // pixels takes 9 bytes, where the GL default of 4 would make GL expect 12 and read the
    // following rows from the wrong place.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // This handle equals no real one, so the bind on the next line is not skipped as redundant.
    m_Framebuffers[0] = {kUnbound, kNoContextGLES};
    BindFramebuffer(0, contextManager != nullptr ? contextManager->GetDefaultFramebuffer() : ContextObjectGLES{});
    m_Framebuffers[1] = {kUnbound, kNoContextGLES};
    BindFramebuffer(1, ContextObjectGLES{});

    // The context manager may create a new array here through CreateVertexArray, which tags it
    // with m_CurrentContext; that is a further reason to refresh the context at the top.
    m_DefaultVertexArray =
        contextManager != nullptr ? contextManager->GetDefaultVertexArray(this) : ContextObjectGLES{};
    if (caps.gles.hasVertexArrayObject)
    {
        m_VertexArray = {kUnbound, kNoContextGLES};
        BindVertexArray(m_DefaultVertexArray);
    }

    // Attribute enables are stored in the bound vertex array object, so the default array has to
    // be bound before this loop for the loop to clean the right one.
    for (int i = 0; i < std::min(caps.gles.maxVertexAttributes, kMaxVertexAttributesGLES); ++i)
        gl.glDisableVertexAttribArray(GLuint(i));
    m_EnabledAttributes = 0;
    for (AttributeRecord& record : m_Attributes)
        record = AttributeRecord();

    m_CacheValid = true;
}

// --- uncached ---------------------------------------------------------------------------

void GraphicsApiGLES::Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    // The arguments count work groups, not shader invocations: with a local size of 8 by 8,
    // covering a 64 by 64 image takes 8, 8 and 1. The compute program and its buffers must be
    // bound beforehand.
    gl.glDispatchCompute(x, y, z);
}

// ES has no glDrawBuffer, so it takes the list form even for a single buffer. Other levels use the
// single form for one buffer when that function was loaded.
void GraphicsApiGLES::SetDrawBuffers(int count, const std::uint32_t* buffers)
{
    if (count > 1 || (m_Level >= kGLContextLevelES20 && m_Level <= kGLContextLevelES31AEP))
        gl.glDrawBuffers(count, buffers);
    else if (gl.glDrawBuffer != nullptr)
        gl.glDrawBuffer(buffers[0]);
}

// Sets only the clear values whose flags are present. glClear obeys the write masks, so depth or
// stencil is cleared only where the caller has left writing enabled. alphaOnly narrows the colour
// mask for this one clear and then opens all four channels, whatever the mask was before.
void GraphicsApiGLES::Clear(std::uint32_t flags, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (flags == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(0, 0, 0, 1);
    if (flags & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (flags & GL_DEPTH_BUFFER_BIT)
    {
        // ES has only the float version of this call, and desktop GL traditionally takes a double.
        if (GetGraphicsCaps().gles.hasES20Compatibility || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if (flags & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(flags);
    if (alphaOnly)
        gl.glColorMask(1, 1, 1, 1);
}

// Rounds each channel to the nearest integer and returns its bits. Unsigned, 2.5 becomes 3, -3
// becomes 0 and 5e9 becomes 4294967295; signed, -1 becomes 0xFFFFFFFF. NaN becomes 0. The clamp
// must come before the conversion, because converting an out-of-range floating value to an integer
// is undefined in C++.
void ClearColorToInteger(const float color[4], bool isSigned, std::uint32_t out[4])
{
    // Saturated in double: every 32-bit integer is exact there.
    const double low = isSigned ? -2147483648.0 : 0.0;
    const double high = isSigned ? 2147483647.0 : 4294967295.0;
    for (int i = 0; i < 4; ++i)
    {
        const double value = std::isnan(color[i]) ? 0.0 : std::clamp(std::round(double(color[i])), low, high);
        out[i] = isSigned ? std::bit_cast<std::uint32_t>(std::int32_t(value)) : std::uint32_t(value);
    }
}

// The clear function has to match the type of the attachment: GL leaves the result undefined when
// an integer buffer is cleared with float values. drawBuffer is an index into the list of draw
// buffers, not a GL_COLOR_ATTACHMENT constant.
void GraphicsApiGLES::ClearColorBuffer(int drawBuffer, const float color[4], bool integer, bool isSigned)
{
    if (!integer)
    {
        gl.glClearBufferfv(GL_COLOR, drawBuffer, color);
        return;
    }
    std::uint32_t values[4];
    ClearColorToInteger(color, isSigned, values);
    if (isSigned)
    {
        // The values hold two's-complement bits, so 0xFFFFFFFF turns back into -1 without any
        // change of bits.
        GLint signedValues[4];
        for (int i = 0; i < 4; ++i)
            signedValues[i] = std::bit_cast<GLint>(values[i]);
        gl.glClearBufferiv(GL_COLOR, drawBuffer, signedValues);
    }
    else
        gl.glClearBufferuiv(GL_COLOR, drawBuffer, values);
}

// GL accepts only GL_PATCHES while a tessellation program is in use, so the flag stored by
// UseProgram outranks the requested topology. Without tessellation, a topology outside 0 to 5 uses
// entry 0 of the table.
std::uint32_t GraphicsApiGLES::GLDrawMode(int topology) const
{
    if (m_ProgramHasTessellation)
        return GL_PATCHES;
    return gles_tables::kTopology[topology >= 0 && topology < 6 ? topology : 0];
}

void GraphicsApiGLES::DrawArrays(int topology, int first, int count, int instances)
{
    const GLenum mode = GLDrawMode(topology);
    if (instances > 1 && GetGraphicsCaps().hasInstancing)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

// Indices are 16-bit and come from the bound element array buffer. indexOffset is in bytes, so a
// draw that starts at index 6 passes 12. baseVertex is added by GL to each index after it is read,
// and reaches GL only when hasDrawBaseVertex is set.
void GraphicsApiGLES::DrawElements(int topology, std::uintptr_t indexOffset, int count, int baseVertex, int instances)
{
    const GLenum mode = GLDrawMode(topology);
    const bool instanced = instances > 1 && GetGraphicsCaps().hasInstancing;
    const void* offset = reinterpret_cast<const void*>(indexOffset);
    if (baseVertex != 0 && GetGraphicsCaps().gles.hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, baseVertex);
    }
    else if (instanced)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, offset, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
}

void GraphicsApiGLES::DrawArraysIndirect(int topology, std::uint32_t buffer, std::uintptr_t offset)
{
    // The draw parameters are read from the buffer on this target, at the byte offset given below.
    // The bind cannot go through BindBuffer, which may pick a different target.
    if (!(m_CacheValid && m_BufferBindings[kBindingDrawIndirect] == buffer))
    {
        m_BufferBindings[kBindingDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    gl.glDrawArraysIndirect(gles_tables::kTopology[topology % 6], reinterpret_cast<const void*>(offset));
}

void GraphicsApiGLES::DrawElementsIndirect(int topology, std::uint32_t buffer, std::uintptr_t offset)
{
    if (!(m_CacheValid && m_BufferBindings[kBindingDrawIndirect] == buffer))
    {
        m_BufferBindings[kBindingDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    gl.glDrawElementsIndirect(gles_tables::kTopology[topology % 6], GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(offset));
}

// GL reads three 32-bit group counts from the buffer at this offset, which must be a multiple of
// four.
void GraphicsApiGLES::DispatchIndirect(std::uint32_t buffer, std::uintptr_t offset)
{
    if (!(m_CacheValid && m_BufferBindings[kBindingDispatchIndirect] == buffer))
    {
        m_BufferBindings[kBindingDispatchIndirect] = buffer;
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    }
    gl.glDispatchComputeIndirect(GLintptr(offset));
}

// A length of 0 tells the extension that the text is null-terminated. Without label support the
// call does nothing, so callers need no test of their own.
void GraphicsApiGLES::SetDebugLabel(int labelType, std::uint32_t name, const char* text)
{
    if (GetGraphicsCaps().gles.hasDebugLabel && gl.glLabelObjectEXT != nullptr)
        gl.glLabelObjectEXT(m_Translation->GetLabelType(labelType), name, 0, text);
}

// --- buffers -------------------------------------------------------------------------------

std::uint32_t GraphicsApiGLES::CreateBuffer(int targetIndex, std::size_t size, const void* data, std::uint32_t usage)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    // BindBuffer may pick another target than the one asked for, so the upload has to use the
    // returned one. Null data reserves the storage and leaves its contents undefined.
    const std::uint32_t target = BindBuffer(buffer, targetIndex);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    return buffer;
}

// Clears the buffer from the cached bindings before deleting it. GL may hand the same name out
// again for a new buffer, and a leftover entry would then make the first bind of that new buffer
// look redundant and be skipped. Zero and already deleted handles are ignored.
void GraphicsApiGLES::DeleteBuffer(std::uint32_t& buffer)
{
    if (buffer == 0 || buffer == kUnbound)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    auto unbind = [&](int index, GLenum target) {
        if (m_BufferBindings[index] == buffer)
        {
            m_BufferBindings[index] = 0;
            gl.glBindBuffer(target, 0);
            return true;
        }
        return false;
    };
    unbind(kBindingArray, GL_ARRAY_BUFFER);
    if (unbind(kBindingElementArray, GL_ELEMENT_ARRAY_BUFFER))
        MarkElementArrayDirty();
    if (caps.gles.hasBufferCopy)
    {
        unbind(kBindingCopyRead, GL_COPY_READ_BUFFER);
        unbind(kBindingCopyWrite, GL_COPY_WRITE_BUFFER);
    }
    if (caps.hasComputeShaders)
        unbind(kBindingDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER);
    if (caps.gles.hasIndirectDraw)
        unbind(kBindingDrawIndirect, GL_DRAW_INDIRECT_BUFFER);
    // Indexed slots must be released with glBindBufferBase, since glBindBuffer changes only the
    // general binding of the target. GL is called just for slots whose cached entry holds this
    // buffer, so an unused kind of slot costs only the scan.
    auto unbindRange = [&](int first, int count, GLenum target) {
        for (int i = 0; i < count; ++i)
            if (m_BufferBindings[first + i] == buffer)
            {
                m_BufferBindings[first + i] = 0;
                gl.glBindBufferBase(target, GLuint(i), 0);
            }
    };
    unbindRange(kBindingUniformFirst, 64, GL_UNIFORM_BUFFER);
    unbindRange(kBindingStorageFirst, 24, GL_SHADER_STORAGE_BUFFER);
    unbindRange(kBindingAtomicFirst, 8, GL_ATOMIC_COUNTER_BUFFER);
    GLuint name = buffer;
    gl.glDeleteBuffers(1, &name);
    // The caller's variable is overwritten, so deleting through it a second time does nothing.
    // Other copies of the name are not updated.
    buffer = kUnbound;
}

// Replaces the whole storage, so the size may differ from before and the old contents are gone.
// The name stays the same and is returned unchanged.
std::uint32_t GraphicsApiGLES::BufferData(std::uint32_t buffer, int targetIndex, std::size_t size, const void* data,
                                          std::uint32_t usage)
{
    const std::uint32_t target = BindBuffer(buffer, targetIndex);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    return buffer;
}

// Writes into existing storage, so offset plus size must not go past the size last given to
// BufferData or CreateBuffer.
void GraphicsApiGLES::BufferSubData(std::uint32_t buffer, int targetIndex, std::size_t offset, std::size_t size,
                                    const void* data)
{
    const std::uint32_t target = BindBuffer(buffer, targetIndex);
    gl.glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
}

// The result is null when GL cannot map the range. The buffer must be unmapped before GL uses it
// for drawing, and UnmapBuffer should get the same targetIndex, so that BindBuffer finds the
// buffer through the same binding.
void* GraphicsApiGLES::MapBuffer(std::uint32_t buffer, int targetIndex, std::size_t offset, std::size_t length,
                                 std::uint32_t access)
{
    const std::uint32_t target = BindBuffer(buffer, targetIndex);
    return gl.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length), access);
}

void GraphicsApiGLES::UnmapBuffer(std::uint32_t buffer, int targetIndex)
{
    const std::uint32_t target = BindBuffer(buffer, targetIndex);
    gl.glUnmapBuffer(target);
}

// GL counts this offset from the start of the mapped range, not of the buffer: after mapping at
// 256, flushing bytes 260 to 267 takes offset 4 and length 8. The mapping must have been made with
// GL_MAP_FLUSH_EXPLICIT_BIT.
void GraphicsApiGLES::FlushMappedBuffer(std::uint32_t buffer, int targetIndex, std::size_t offset, std::size_t length)
{
    const std::uint32_t target = BindBuffer(buffer, targetIndex);
    gl.glFlushMappedBufferRange(target, GLintptr(offset), GLsizeiptr(length));
}

void GraphicsApiGLES::CopyBufferSubData(std::uint32_t source, std::uint32_t destination, std::size_t sourceOffset,
                                        std::size_t destinationOffset, std::size_t size)
{
    BindBuffer(destination, kBindingCopyWrite);
    if (!(m_CacheValid && m_BufferBindings[kBindingCopyRead] == source))
    {
        m_BufferBindings[kBindingCopyRead] = source;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(sourceOffset),
                           GLintptr(destinationOffset), GLsizeiptr(size));
}

void GraphicsApiGLES::ClearBuffer(std::uint32_t buffer, int targetIndex, std::size_t length)
{
    void* mapped = MapBuffer(buffer, targetIndex, 0, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped != nullptr)
        std::memset(mapped, 0, length & ~std::size_t(3));
    UnmapBuffer(buffer, targetIndex);
}

// The name is stored together with its context, which lets BindVertexArray, IsVertexArray and
// DeleteVertexArray recognise a handle that belongs elsewhere.
ContextObjectGLES GraphicsApiGLES::CreateVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return {name, m_CurrentContext};
}

// A handle from another context is asked for as kUnbound, so a same-numbered array of this context
// cannot give a false yes. Name 0 also answers false.
bool GraphicsApiGLES::IsVertexArray(const ContextObjectGLES& object) const
{
    const bool foreign = object.name != 0 && object.context != m_CurrentContext;
    return gl.glIsVertexArray(foreign ? kUnbound : object.name) == GL_TRUE;
}

void GraphicsApiGLES::DeleteVertexArray(ContextObjectGLES& object)
{
    if (object.name == 0 || object.name == kUnbound)
        return;
    // A bound array is replaced by the default one first, or by 0 when the default itself is being
    // deleted, so that m_VertexArray does not keep a dead name.
    if (m_VertexArray == object)
        BindVertexArray(m_DefaultVertexArray == object ? ContextObjectGLES{} : m_DefaultVertexArray);
    // An array of another context cannot be deleted from here. In that case the handle is only
    // reset and the GL object stays in its own context.
    if (object.context == m_CurrentContext)
    {
        GLuint name = object.name;
        gl.glDeleteVertexArrays(1, &name);
    }
    object = {kUnbound, kNoContextGLES};
}

// --- shaders and programs ------------------------------------------------------------

std::uint32_t GraphicsApiGLES::CreateShader(int stage, const char* source)
{
    // Only starts the compilation; success or failure is read later by CheckShader. The null
    // length array tells GL that the source is null-terminated.
    const GLuint shader = gl.glCreateShader(gles_tables::kShaderStage[stage % 6]);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// Returns true and leaves the shader alone when it compiled. On failure it prints the source, the
// stage and the driver's log, then deletes the shader and sets the caller's handle to kUnbound, so
// the handle must not be attached to a program afterwards.
bool GraphicsApiGLES::CheckShader(std::uint32_t& shader)
{
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        // The extra zero byte keeps the text terminated even if the driver fills all logLength
        // bytes without a terminator.
        std::vector<char> log(std::size_t(logLength) + 1, '\0');
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source(std::size_t(sourceLength) + 1, '\0');
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            // The stage is not passed in, so it is worked out from the shader type that GL
            // reports. A type outside the six known stages prints as "unknown shader".
            const std::uint32_t stage = GetShaderStageOfGLType(std::uint32_t(type));
            PrintConsole("-------- Shader compilation failed\n");
            PrintConsoleLines(source.data());
            PrintConsole("-------- failed compiling:\n");
            PrintConsoleLines(stage < 6 ? gles_tables::kShaderStageName[stage] : "unknown shader");
        }
        PrintConsole("%s\n", log.data());
    }
    else
    {
        ErrorString("GLSL compilation failed, no infolog provided");
    }
    DeleteShader(shader);
    return false;
}

// GL keeps a shader alive while it is attached to a program and removes it after the last detach,
// so it can be deleted as soon as the program has been linked.
void GraphicsApiGLES::DeleteShader(std::uint32_t& shader)
{
    if (shader == 0 || shader == kUnbound)
        return;
    gl.glDeleteShader(shader);
    shader = kUnbound;
}

// A stage given as 0 is left out. The program is not linked here, which leaves room for settings
// that must come before LinkProgram.
std::uint32_t GraphicsApiGLES::CreateProgram(std::uint32_t vertex, std::uint32_t tessControl,
                                             std::uint32_t tessEvaluation, std::uint32_t geometry,
                                             std::uint32_t fragment)
{
    const GLuint program = gl.glCreateProgram();
    for (std::uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0)
            gl.glAttachShader(program, shader);
    return program;
}

// Links at once, unlike CreateProgram. The result still has to be tested with CheckProgram.
std::uint32_t GraphicsApiGLES::CreateComputeProgram(std::uint32_t shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}

void GraphicsApiGLES::LinkProgram(std::uint32_t program)
{
    gl.glLinkProgram(program);
}

// Reading the link status can make the caller wait until the driver has finished linking. On
// failure the program is deleted and the caller's handle becomes kUnbound, as CheckShader does for
// shaders.
bool GraphicsApiGLES::CheckProgram(std::uint32_t& program)
{
    GLint status = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<char> log(std::size_t(logLength) + 1, '\0');
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        ErrorStringFormat("-------- GLSL link error: %s\n\n", log.data());
    }
    else
    {
        ErrorString("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

void GraphicsApiGLES::DeleteProgram(std::uint32_t& program)
{
    if (program == 0 || program == kUnbound)
        return;
    // GL puts off deleting a program that is in use, so it is released first. This also clears the
    // tessellation flag; otherwise GLDrawMode would go on returning GL_PATCHES.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kUnbound;
}

// --- framebuffers and renderbuffers --------------------------------------------------

ContextObjectGLES GraphicsApiGLES::CreateFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return {name, m_CurrentContext};
}

// The replacement takes over each binding that the dying framebuffer holds; if it is the same
// framebuffer, 0 is used instead. The bindings are moved before the delete because GL would drop
// them to 0 by itself and leave the cache behind.
void GraphicsApiGLES::DeleteFramebuffer(ContextObjectGLES& framebuffer, ContextObjectGLES replacement)
{
    if (framebuffer.name == 0 || (framebuffer.name == kUnbound && framebuffer.context == kNoContextGLES))
        return;
    if (replacement == framebuffer)
        replacement = ContextObjectGLES{};
    if (m_Framebuffers[0] == framebuffer)
        BindFramebuffer(0, replacement);
    if (m_Framebuffers[1] == framebuffer)
        BindFramebuffer(1, replacement);
    // A framebuffer of another context must not be deleted by number here, as the number could
    // name a live one in this context. kUnbound is sent instead, since GL silently ignores names
    // it does not know in a delete.
    GLuint name = framebuffer.context == m_CurrentContext ? framebuffer.name : kUnbound;
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = {kUnbound, kNoContextGLES};
}

namespace
{
const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
    case 0x8CDA: return "INCOMPLETE_FORMATS";
    case 0x8CDB: return "INCOMPLETE_DRAW_BUFFER";
    case 0x8CDC: return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_INCOMPLETE_VIEW_TARGETS_OVR: return "INCOMPLETE_VIEW_TARGETS_OVR";
    default: return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    return type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE";
}
}  // namespace

// Binds the framebuffer for the test and restores the previous one before returning, so callers
// see no change of binding. Bit 0 of flags asks for a report; without it the failure is silent,
// which suits tests that expect some formats to fail.
bool GraphicsApiGLES::CheckFramebufferStatus(const ContextObjectGLES& framebuffer, std::uint32_t flags)
{
    const ContextObjectGLES previous = m_Framebuffers[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE && (flags & 1u) != 0)
    {
        core::string text = Format("Framebuffer fail: %s\nDetailed description:\n", FramebufferStatusName(status));
        auto describe = [&](GLenum attachment, const char* label) {
            GLint name = 0;
            GLint type = 0;
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                     &name);
            // An attachment point with nothing on it is left out of the report.
            if (name == 0)
                return;
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                     &type);
            text += Format("%s Type:%s Value:%d\n", label, AttachmentTypeName(type), name);
        };
        // At least one colour attachment is examined, even when the detected limit is 0.
        const int colorCount = std::max(1, GetGraphicsCaps().gles.maxColorAttachments);
        for (int i = 0; i < colorCount; ++i)
        {
            const core::string label = Format("GL_COLOR_ATTACHMENT%d", i);
            describe(GLenum(GL_COLOR_ATTACHMENT0 + i), label.c_str());
        }
        describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT");
        describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT");
        ErrorString(text.c_str());
    }
    BindFramebuffer(0, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// Describes the framebuffer bound at the time of the call. Entries 0 to 3 are the red, green, blue
// and alpha bits, 4 depth, 5 stencil, 6 and 7 the sample buffers and samples, 8 and 9 the coverage
// samples and buffers. Entries without support keep their initial value.
FramebufferBitsGLES GraphicsApiGLES::GetFramebufferBits() const
{
    FramebufferBitsGLES result;
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        result.bits[i] = GetInteger(names[i]);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMultiSample)
    {
        result.bits[6] = GetInteger(GL_SAMPLE_BUFFERS);
        result.bits[7] = GetInteger(GL_SAMPLES);
    }
    if (caps.gles.hasNVCoverageSample)
    {
        result.bits[8] = GetInteger(GL_COVERAGE_SAMPLES_NV);
        result.bits[9] = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
    return result;
}

// Copies or resolves a rectangle and then restores both bindings. A blit that scales a
// multisampled source cannot be done in one step without the scaled-resolve extension, so it then
// goes through the intermediate framebuffer. That one has to be single-sampled and large enough
// for the source rectangle at its original position.
void GraphicsApiGLES::BlitFramebuffer(const ContextObjectGLES& source, int readBuffer,
                                      const ContextObjectGLES& destination, const ContextObjectGLES& intermediate,
                                      const RectGLES& s, const RectGLES& d, int maskKind)
{
    const ContextObjectGLES previousDraw = m_Framebuffers[0];
    const ContextObjectGLES previousRead = m_Framebuffers[1];
    // GL reports GL_SAMPLE_BUFFERS for the draw framebuffer, so the source is bound there for a
    // moment just to learn whether it is multisampled.
    BindFramebuffer(0, source);
    const bool multisampled = GetInteger(GL_SAMPLE_BUFFERS) != 0;
    const bool resized = s.width != d.width || s.height != d.height;
    GLenum filter = resized ? GL_LINEAR : GL_NEAREST;
    if (resized && multisampled)
        filter = 0x90BB;  // GL_SCALED_RESOLVE_NICEST_EXT
    const GLbitfield mask = gles_tables::kBlitMask[maskKind & 3];
    // The read buffer is stored per framebuffer, so it is queried while the caller's read
    // framebuffer is still bound and written back after that one is bound again.
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    // A readBuffer of 1 leaves the source's own setting in place. Name 0 is the window surface,
    // which has GL_BACK instead of colour attachments.
    if (readBuffer != 1)
        gl.glReadBuffer(source.name == 0 ? GL_BACK : gles_tables::kDrawBuffer[readBuffer % 11]);
    if (!resized || !multisampled || GetGraphicsCaps().gles.hasMultisampleBlitScaled)
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             filter);
    }
    else
    {
        // The first blit resolves the samples without scaling, and the second scales the resolved
        // image. For a 64 by 64 source and a 32 by 32 destination, the intermediate receives 64 by
        // 64 pixels, which are then filtered down to 32 by 32.
        BindFramebuffer(0, intermediate);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask,
                             GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             GL_LINEAR);
    }
    BindFramebuffer(1, previousRead);
    if (readBuffer != 1)
        gl.glReadBuffer(GLenum(previousReadBuffer));
    BindFramebuffer(0, previousDraw);
}

// Equal rectangles mean that nothing is resized, so BlitFramebuffer takes the direct path and the
// empty intermediate is never bound.
void GraphicsApiGLES::BlitFramebufferSameSize(const ContextObjectGLES& source, int readBuffer,
                                              const ContextObjectGLES& destination, int width, int height, int maskKind)
{
    if (!GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    const RectGLES rect{0, 0, width, height};
    BlitFramebuffer(source, readBuffer, destination, ContextObjectGLES{}, rect, rect, maskKind);
}

// A sample count of 0 or 1 gives plain storage, as does any count on a device without
// multisampling. The binding is put back to 0 rather than to an earlier value, so no caller may
// depend on it across this call.
std::uint32_t GraphicsApiGLES::CreateRenderbuffer(int samples, FormatGLES format, int width, int height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = m_Translation->GetFormatDesc(format).internalFormat;
    if (samples > 1 && GetGraphicsCaps().hasMultiSample)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GraphicsApiGLES::DeleteRenderbuffer(std::uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kUnbound)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint name = renderbuffer;
    gl.glDeleteRenderbuffers(1, &name);
    renderbuffer = kUnbound;
}

// --- errors -----------------------------------------------------------------------------

namespace
{
const char* GLErrorName(GLenum code)
{
    switch (code)
    {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
    case GL_STACK_OVERFLOW_KHR: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case GL_STACK_UNDERFLOW_KHR: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default: return "Unknown error";
    }
}
}  // namespace

// GL can hold several errors at once, so the loop reads until GL_NO_ERROR. The errors may come
// from any call since the last check, not just the latest one. True means that nothing was
// pending, or that glGetError is not loaded.
bool GraphicsApiGLES::CheckErrors(const char* prefix, const char* file, int line)
{
    if (gl.glGetError == nullptr)
        return true;
    constexpr int kMaxReported = 10;
    int reported = 0;
    for (;;)
    {
        const GLenum code = gl.glGetError();
        if (code == GL_NO_ERROR)
            return reported == 0;
        const core::string text =
            prefix != nullptr ? Format("%s: %s", prefix, GLErrorName(code)) : core::string(GLErrorName(code));
        ReportMessage(text.c_str(), 0, file != nullptr ? file : "", line, kModeAssert, 0);
        // The count rises before the comparison: the tenth error gives 10, which is not above the
        // limit, and the eleventh is still reported and then ends the loop. This also stops a
        // driver that keeps returning errors from holding the thread here forever.
        if (++reported > kMaxReported)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReported);
            return false;
        }
    }
}
