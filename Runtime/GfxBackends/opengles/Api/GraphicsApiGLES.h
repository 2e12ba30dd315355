#pragma once
// GraphicsApiGLES: the one object through which the OpenGL ES back end makes
// every GL call.
//
// It holds the entry-point table (resolved by name once the context exists,
// through a resolver given as an argument so that tests can hand in a fake GL),
// remembers the GL state it last set so that a request that changes nothing
// makes no GL call, and turns engine values into GL values through its
// translation tables.
//
// Contract:
// - Construction makes no GL call: every slot null, the cache invalid.
// - Init runs once on the thread that owns the current context: entry points,
//   capability detection (which may lower the level), translation tables,
//   render-texture format tests. It neither binds nor invalidates.
// - While the cache is invalid every cached operation reaches GL; Invalidate
//   puts the context into the baseline state and makes the cache valid. The
//   framebuffer bindings and the stencil state compare with their cache even
//   while it is invalid.
// - An absent entry point leaves its slot null; paths that would call it
//   stay closed by the capability record. Capabilities never come from
//   whether a slot is null (drivers hand out stubs for absent functions).
// - One thread at a time; no locks. g_GraphicsApiGLES is the current object.
// - Framebuffers and vertex arrays are per-context objects (ContextObjectGLES);
//   an object of another context is bound as name 0xFFFFFFFF, which GL
//   refuses, and deleted as that name, which GL ignores.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/GfxBackends/opengles/Api/GLEntryPointsGLES.h"
#include "Runtime/GfxBackends/opengles/Api/TranslationTablesGLES.h"

struct GraphicsCaps;
class ContextManagerGLES;

// Resolves one GL entry point by name; null when absent.
using GLProcResolverGLES = void* (*)(const char* name);
// The process's resolver: dlsym on the process image (the linked GL
// libraries), then eglGetProcAddress for names the image does not export.
void* GetGLProcAddress(const char* name);

// Context markers (never real contexts).
inline void* const kNoContextGLES = reinterpret_cast<void*>(std::uintptr_t(0xDEADDEADDEADDEADull));
inline void* const kOwnedByNoContextGLES = reinterpret_cast<void*>(~std::uintptr_t(0));

struct ContextObjectGLES
{
    std::uint32_t name = 0;
    void* context = kOwnedByNoContextGLES;

    bool operator==(const ContextObjectGLES&) const = default;
};

// The calling thread's current GL context, or kNoContextGLES.
void* GetCurrentNativeContextGLES();

// Buffer-binding cache indices.
enum BufferBindingGLES : int
{
    kBindingElementArray = 0,
    kBindingArray = 1,
    kBindingCopyWrite = 2,
    kBindingCopyRead = 3,
    kBindingDispatchIndirect = 4,
    kBindingDrawIndirect = 5,
    kBindingUniformFirst = 6,
    kBindingStorageFirst = 70,
    kBindingAtomicFirst = 94,
    kBufferBindingCount = 102
};

constexpr int kMaxVertexAttributesGLES = 15;
constexpr int kMaxTextureUnitsGLES = 32;

// Ten counts of the bound framebuffer: red, green, blue, alpha, depth,
// stencil, sample buffers, samples, coverage samples, coverage buffers.
struct FramebufferBitsGLES
{
    std::int32_t bits[10] = {};
};

struct RectGLES
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// A float clear colour as the values of an integer colour target: each
// channel rounded to the nearest integer and saturated to the 32-bit range of
// the target's sign (NaN gives 0). Reading the target back into a float image
// gives the clear colour again when it holds whole numbers in range.
void ClearColorToInteger(const float color[4], bool isSigned, std::uint32_t out[4]);

class GraphicsApiGLES
{
public:
    // The entry-point table.
    struct EntryPoints
    {
#define OMBRA_GLES_SLOT(name, type) type name = nullptr;
        OMBRA_GLES_ENTRY_POINTS(OMBRA_GLES_SLOT)
#undef OMBRA_GLES_SLOT
    };

    explicit GraphicsApiGLES(GLProcResolverGLES resolver = &GetGLProcAddress);
    ~GraphicsApiGLES();
    GraphicsApiGLES(const GraphicsApiGLES&) = delete;
    GraphicsApiGLES& operator=(const GraphicsApiGLES&) = delete;

    // --- life cycle and context -------------------------------------------------
    // level is in/out: the capability detection may lower it.
    void Init(ContextManagerGLES* contextManager, int& level);
    void LoadEntryPoints(int level);
    void Invalidate(ContextManagerGLES* contextManager);
    void* GetCurrentContext() const
    {
        return m_CurrentContext;
    }
    bool SetCurrentContext(void* context);
    bool IsCacheValid() const
    {
        return m_CacheValid;
    }

    bool QueryExtension(const char* name) const;
    core::string GetExtensionString() const;
    // 0 vendor, 1 renderer, 2 version, 3 extensions; "" when GL gives none.
    const char* GetDriverString(int index) const;
    // 0 glFlush, 1 glFinish, others nothing.
    void Submit(int kind);
    std::int32_t GetInteger(std::uint32_t name) const;

    // --- cached state -------------------------------------------------------------
    void Enable(EnabledCapGLES cap);
    void Disable(EnabledCapGLES cap);
    bool IsEnabled(EnabledCapGLES cap) const
    {
        return (m_EnabledCaps & (1u << cap)) != 0;
    }
    void UseProgram(std::uint32_t program, bool hasTessellation = false);
    std::uint32_t GetCurrentProgram() const
    {
        return m_Program;
    }
    void ActivateTextureUnit(int unit);
    void BindTextureOnActiveUnit(std::uint32_t texture, std::uint32_t target);
    void BindTexture(int unit, std::uint32_t texture, std::uint32_t target);
    void BindSampler(int unit, std::uint32_t sampler);
    void BindElementArrayBuffer(std::uint32_t buffer);
    void BindUniformBuffer(int slot, std::uint32_t buffer);
    void BindShaderStorageBuffer(int slot, std::uint32_t buffer);
    void BindAtomicCounterBuffer(int slot, std::uint32_t buffer);
    // Binds for an update; returns the GL target the update must use.
    std::uint32_t BindBuffer(std::uint32_t buffer, int targetIndex);
    void BindVertexArray(const ContextObjectGLES& object);
    // index 0 draw, 1 read.
    void BindFramebuffer(int index, const ContextObjectGLES& object);
    ContextObjectGLES GetFramebufferBinding(int index) const
    {
        return m_Framebuffers[index & 1];
    }
    // kind 0 float, 1 normalised integer, 2 integer.
    void SetVertexAttribute(int attribute, std::uint32_t buffer, int kind, int components, int vertexFormat,
                            std::uint32_t stride, std::uintptr_t offset);
    void DisableVertexAttribute(int attribute);
    void SetCullMode(int mode);
    int GetCullMode() const
    {
        return m_CullMode;
    }
    void SetWireframe(bool on);
    void EnableClipDistances(std::uint32_t mask);
    void SetPatchVertices(int count);
    void SetStencilState(const StencilStateGLES* state, int reference);

    // --- uncached -----------------------------------------------------------------
    void Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z);
    void SetDrawBuffers(int count, const std::uint32_t* buffers);
    void Clear(std::uint32_t flags, const float color[4], bool alphaOnly, int stencil, float depth);
    // Clears one colour draw buffer with the clear for its kind of format
    // (glClear leaves integer buffers undefined): integer targets get the
    // colour converted by ClearColorToInteger, the others the colour itself.
    // The colour mask and the scissor apply as for Clear.
    void ClearColorBuffer(int drawBuffer, const float color[4], bool integer, bool isSigned);
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, std::uintptr_t indexOffset, int count, int baseVertex, int instances);
    void DrawArraysIndirect(int topology, std::uint32_t buffer, std::uintptr_t offset);
    void DrawElementsIndirect(int topology, std::uint32_t buffer, std::uintptr_t offset);
    void DispatchIndirect(std::uint32_t buffer, std::uintptr_t offset);
    void SetDebugLabel(int labelType, std::uint32_t name, const char* text);

    // Buffers (update bindings go through BindBuffer).
    std::uint32_t CreateBuffer(int targetIndex, std::size_t size, const void* data, std::uint32_t usage);
    void DeleteBuffer(std::uint32_t& buffer);
    std::uint32_t BufferData(std::uint32_t buffer, int targetIndex, std::size_t size, const void* data,
                             std::uint32_t usage);
    void BufferSubData(std::uint32_t buffer, int targetIndex, std::size_t offset, std::size_t size, const void* data);
    void* MapBuffer(std::uint32_t buffer, int targetIndex, std::size_t offset, std::size_t length,
                    std::uint32_t access);
    void UnmapBuffer(std::uint32_t buffer, int targetIndex);
    void FlushMappedBuffer(std::uint32_t buffer, int targetIndex, std::size_t offset, std::size_t length);
    void CopyBufferSubData(std::uint32_t source, std::uint32_t destination, std::size_t sourceOffset,
                           std::size_t destinationOffset, std::size_t size);
    void ClearBuffer(std::uint32_t buffer, int targetIndex, std::size_t length);
    ContextObjectGLES CreateVertexArray();
    bool IsVertexArray(const ContextObjectGLES& object) const;
    void DeleteVertexArray(ContextObjectGLES& object);

    // --- shaders, programs, framebuffers, renderbuffers -------------------------
    std::uint32_t CreateShader(int stage, const char* source);
    bool CheckShader(std::uint32_t& shader);
    void DeleteShader(std::uint32_t& shader);
    std::uint32_t CreateProgram(std::uint32_t vertex, std::uint32_t tessControl, std::uint32_t tessEvaluation,
                                std::uint32_t geometry, std::uint32_t fragment);
    std::uint32_t CreateComputeProgram(std::uint32_t shader);
    void LinkProgram(std::uint32_t program);
    bool CheckProgram(std::uint32_t& program);
    void DeleteProgram(std::uint32_t& program);

    ContextObjectGLES CreateFramebuffer();
    void DeleteFramebuffer(ContextObjectGLES& framebuffer, ContextObjectGLES replacement = {});
    // flags bit 0: report the failure description.
    bool CheckFramebufferStatus(const ContextObjectGLES& framebuffer, std::uint32_t flags);
    FramebufferBitsGLES GetFramebufferBits() const;
    // readBuffer is a draw/read-buffer value, or 1 to leave the read buffer.
    void BlitFramebuffer(const ContextObjectGLES& source, int readBuffer, const ContextObjectGLES& destination,
                         const ContextObjectGLES& intermediate, const RectGLES& sourceRect,
                         const RectGLES& destinationRect, int maskKind);
    void BlitFramebufferSameSize(const ContextObjectGLES& source, int readBuffer, const ContextObjectGLES& destination,
                                 int width, int height, int maskKind);
    std::uint32_t CreateRenderbuffer(int samples, FormatGLES format, int width, int height);
    void DeleteRenderbuffer(std::uint32_t& renderbuffer);

    // --- textures and samplers ------------------------------------------------------
    std::uint32_t GenTexture();
    std::uint32_t CreateTexture(std::uint32_t target, FormatGLES format, int mipCount, int width, int height,
                                int depth);
    // Allocates the storage (immutable when the format asks for it); returns
    // the mip count the texture really has (formats whose chain stops at 4x4,
    // 8x8 or 16x16 keep fewer levels).
    int CreateTextureStorage(std::uint32_t texture, std::uint32_t target, FormatGLES format, int mipCount, int width,
                             int height, int depth);
    int GetExistingMipCount(FormatGLES format, std::uint32_t target, int mipCount) const;
    // The texture is bound by the caller. False (after a report) when the size
    // is not a multiple of the tile size.
    bool CreateSparseTexture(std::uint32_t target, FormatGLES format, int mipCount, int width, int height,
                             int& tileWidth, int& tileHeight, int& sparseLevels);
    void CommitTexturePages(std::uint32_t target, int level, int x, int y, int z, int width, int height, int depth,
                            bool commit);
    void SetTextureBuffer(std::uint32_t texture, FormatGLES format, std::uint32_t buffer);
    void UploadTexture(std::uint32_t texture, std::uint32_t target, int layerOrFace, FormatGLES format, int level,
                       int width, int height, int depth, std::size_t imageSize, const void* data);
    void UploadTextureSubRegion(std::uint32_t texture, std::uint32_t target, FormatGLES format, int level, int x, int y,
                                int z, int width, int height, int depth, std::size_t imageSize, const void* data);
    void CopyTextureImage(std::uint32_t source, std::uint32_t sourceTarget, int sourceLayer, int sourceMip, int sourceX,
                          int sourceY, int sourceZ, std::uint32_t destination, std::uint32_t destinationTarget,
                          int destinationLayer, int destinationMip, int destinationX, int destinationY,
                          int destinationZ, int layerCount, int mipCount, int width, int height, int depth);
    void GenerateMipmap(std::uint32_t texture, std::uint32_t target);
    // filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp;
    // shadowMode 0 compare, 1 no compare, other values unchanged.
    void SetTextureSamplerState(std::uint32_t target, int filter, int wrap, int anisotropy, bool hasMips,
                                int shadowMode, float mipBias, int sRGBDecode);
    void SetTextureSwizzle(std::uint32_t target, int swizzleRow);
    std::uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(std::uint32_t& sampler);
    // Unbinds the texture from every unit that holds it, then deletes it.
    void DeleteTexture(std::uint32_t& texture);
    std::uint32_t GetTextureTarget(int dimension, std::uint32_t texture) const
    {
        return m_Translation->GetTextureTarget(dimension);
    }
    int GetActiveTextureUnit() const
    {
        return m_ActiveUnit;
    }
    std::uint32_t GetBoundTexture(int unit) const
    {
        return unit >= 0 && unit < kMaxTextureUnitsGLES ? m_UnitTexture[unit] : 0;
    }

    // Drains GL errors; true when there were none. Each is reported (assert
    // mode) with the prefix, file and line; at most eleven per call.
    bool CheckErrors(const char* prefix, const char* file, int line);

    // --- accessors ----------------------------------------------------------------
    EntryPoints gl;
    TranslationTablesGLES& GetTranslation()
    {
        return *m_Translation;
    }
    const TranslationTablesGLES& GetTranslation() const
    {
        return *m_Translation;
    }
    // Where BindElementArrayBuffer and DeleteBuffer report a changed index
    // binding (the device state's dirty flag); may be null.
    void SetElementArrayDirtyFlag(bool* flag)
    {
        m_ElementArrayDirty = flag;
    }

private:
    friend class TextureBindingGuardGLES;
    void* Resolve(const char* name) const
    {
        return m_Resolver != nullptr ? m_Resolver(name) : nullptr;
    }
    template <class Slot>
    void FillSlot(Slot& slot, const char* name);
    std::uint32_t GLDrawMode(int topology) const;
    void MarkElementArrayDirty()
    {
        if (m_ElementArrayDirty != nullptr)
            *m_ElementArrayDirty = true;
    }

    GLProcResolverGLES m_Resolver;
    TranslationTablesGLES* m_Translation;
    std::uint32_t m_Program = 0;
    bool m_ProgramHasTessellation = false;
    ContextObjectGLES m_Framebuffers[2];
    std::uint32_t m_BufferBindings[kBufferBindingCount] = {};
    ContextObjectGLES m_VertexArray;

    struct AttributeRecord
    {
        std::uint64_t offset = 0;
        std::uint32_t stride = 0;
        std::uint32_t buffer = 0;
        std::uint8_t key = 0;

        bool operator==(const AttributeRecord&) const = default;
    };
    AttributeRecord m_Attributes[kMaxVertexAttributesGLES];
    ContextObjectGLES m_DefaultVertexArray;
    std::uint32_t m_EnabledAttributes = 0;
    std::int32_t m_CullMode = 0;
    std::int32_t m_PatchVertices = 0;
    const StencilStateGLES* m_StencilState = nullptr;
    std::int32_t m_StencilReference = 0;
    std::uint32_t m_EnabledCaps = 0;
    bool m_Wireframe = false;
    std::uint32_t m_ClipDistances = 0;
    std::int32_t m_ActiveUnit = 0;
    std::uint32_t m_UnitTexture[kMaxTextureUnitsGLES] = {};
    std::uint32_t m_UnitTarget[kMaxTextureUnitsGLES] = {};
    std::uint32_t m_UnitSampler[kMaxTextureUnitsGLES] = {};
    void* m_CurrentContext = kNoContextGLES;
    std::uint64_t m_Thread = 0;
    bool m_CacheValid = false;
    int m_Level = 0;
    bool* m_ElementArrayDirty = nullptr;
};

// The binding guard: binds `texture` on the active unit for the duration of
// a piece of work and puts the previous texture back.
class TextureBindingGuardGLES
{
public:
    TextureBindingGuardGLES(GraphicsApiGLES& api, std::uint32_t texture, std::uint32_t target)
        : m_Api(api), m_Unit(api.m_ActiveUnit)
    {
        if (m_Unit >= 0 && m_Unit < kMaxTextureUnitsGLES)
        {
            m_PreviousTexture = api.m_UnitTexture[m_Unit];
            m_PreviousTarget = api.m_UnitTarget[m_Unit];
        }
        api.BindTextureOnActiveUnit(texture, target);
    }
    ~TextureBindingGuardGLES()
    {
        if (m_Unit < 0 || m_Unit >= kMaxTextureUnitsGLES)
            return;
        if (m_Api.m_CacheValid && m_Api.m_UnitTexture[m_Unit] == m_PreviousTexture)
            return;
        m_Api.gl.glBindTexture(m_PreviousTarget, m_PreviousTexture == 0xFFFFFFFFu ? 0 : m_PreviousTexture);
        m_Api.m_UnitTexture[m_Unit] = m_PreviousTexture;
        m_Api.m_UnitTarget[m_Unit] = m_PreviousTarget;
    }

private:
    GraphicsApiGLES& m_Api;
    int m_Unit;
    std::uint32_t m_PreviousTexture = 0;
    std::uint32_t m_PreviousTarget = GL_TEXTURE_2D;
};

// The current API object (set by Init), or null.
extern GraphicsApiGLES* g_GraphicsApiGLES;

// The display name of a context level (" <OpenGL ES 3.0>", with
// " (no extensions)" under the "force-clamped" switch).
const char* GetContextLevelName(int level);
