/*
 * Turns render target setups into GL framebuffer objects and keeps what is requested apart from
 * what is bound. SetTargets records a setup and finds or builds its framebuffer in a cache keyed
 * by surface names, mip, slice and face; Prepare performs the bind later, before drawing or
 * clearing. Load actions are consumed once by Prepare, store actions once by the next SetTargets,
 * while the old framebuffer is still the bound one. Viewport and scissor follow the same requested
 * and applied split. When a surface goes away, the cached framebuffers naming it are dropped and
 * the targets fall back to the default setup if needed.
 */
#include "Runtime/GfxBackends/opengles/Textures/FramebufferGLES.h"

#include <algorithm>
#include <tuple>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/TexturesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Both values are one-shot marks on a surface: whoever reads one resets the field to 0, so a
// discard happens once per request.
constexpr std::uint8_t kLoadActionDontCare = 2;
constexpr std::uint8_t kStoreActionDontCare = 1;

// Unchecked downcast: every surface handed to this backend must be a RenderSurfaceGLES. A null
// pointer stays null.
const RenderSurfaceGLES* AsGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

bool FormatHasStencil(const GraphicsApiGLES& api, const RenderSurfaceGLES* surface)
{
    return (api.GetTranslation().GetFormatDesc(surface->format).flags & kFormatFlagStencil) != 0;
}
}  // namespace

// --- keys ---------------------------------------------------------------------------------

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    // Strict ordering for the cache lookup. The count decides first, so slots past colorCount
    // never take part and may hold anything.
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (std::uint32_t i = 0; i < colorCount && i < std::uint32_t(kMaxColorRenderTargets); ++i)
    {
        if (colorTextures[i] != o.colorTextures[i])
            return colorTextures[i] < o.colorTextures[i];
        if (colorRenderbuffers[i] != o.colorRenderbuffers[i])
            return colorRenderbuffers[i] < o.colorRenderbuffers[i];
    }
    if (depthPresent != o.depthPresent)
        return depthPresent < o.depthPresent;
    // depthPresent is equal on both sides here. Without depth the three names are ignored, so two
    // depthless keys cannot differ by leftover values.
    if (depthPresent)
    {
        const auto a = std::tie(depthTexture, depthRenderbuffer, stencilRenderbuffer);
        const auto b = std::tie(o.depthTexture, o.depthRenderbuffer, o.stencilRenderbuffer);
        if (a != b)
            return a < b;
    }
    // The same texture at another mip, slice or face needs its own attachments, hence its own
    // framebuffer. Mip 0 and mip 1 of one texture are two cache entries.
    return std::tie(mipLevel, depthSlice, cubemapFace) < std::tie(o.mipLevel, o.depthSlice, o.cubemapFace);
}

// True if the key uses one of the surface's GL names. Name 0 means none and is skipped; otherwise
// a surface with only a renderbuffer would match every key that has an empty texture slot.
bool FramebufferKeyGLES::References(const RenderSurfaceGLES* surface) const
{
    for (std::uint32_t i = 0; i < colorCount && i < std::uint32_t(kMaxColorRenderTargets); ++i)
    {
        if (surface->textureID != 0 && colorTextures[i] == surface->textureID)
            return true;
        if (surface->renderbuffer != 0 && colorRenderbuffers[i] == surface->renderbuffer)
            return true;
    }
    if (!depthPresent)
        return false;
    return (surface->textureID != 0 && depthTexture == surface->textureID) ||
           (surface->renderbuffer != 0 && depthRenderbuffer == surface->renderbuffer) ||
           (surface->stencilRenderbuffer != 0 && stencilRenderbuffer == surface->stencilRenderbuffer);
}

// Lookup and registration both build their keys here, so equal setups always meet in the same
// cache entry. Only names are stored, not surface pointers: two surface structs sharing the same
// names share a framebuffer.
FramebufferKeyGLES MakeFramebufferKey(const RenderTargetSetup& setup)
{
    FramebufferKeyGLES key;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    key.colorCount = std::uint32_t(count);
    // A single colour without a GPU object makes a depth-only key. With two or more colours such a
    // slot stays counted, so the colours after it keep their attachment index.
    if (count == 1 && !HasGpuObject(setup.color[0]))
        key.colorCount = 0;
    for (std::uint32_t i = 0; i < key.colorCount; ++i)
        if (const RenderSurfaceGLES* surface = AsGLES(setup.color[i]))
        {
            key.colorTextures[i] = surface->textureID;
            key.colorRenderbuffers[i] = surface->renderbuffer;
        }
    // A depth surface without a GPU object gives the same key as no depth surface at all.
    if (const RenderSurfaceGLES* depth = AsGLES(setup.depth); depth != nullptr && HasGpuObject(depth))
    {
        key.depthPresent = true;
        key.depthTexture = depth->textureID;
        key.depthRenderbuffer = depth->renderbuffer;
        key.stencilRenderbuffer = depth->stencilRenderbuffer;
    }
    key.mipLevel = std::uint32_t(setup.mipLevel);
    key.depthSlice = setup.depthSlice;
    key.cubemapFace = setup.cubemapFace;
    return key;
}

// --- life cycle and back buffer ---------------------------------------------------------------

FramebufferGLES::FramebufferGLES(GraphicsApiGLES& api, GfxDeviceGLES* device) : m_Api(api), m_Device(device)
{
    // Gives the requested and bound setups valid surfaces from the start. It already reads the
    // current binding through m_Api, so the API object must be usable by now.
    SetDefaultSurfaces(ContextObjectGLES{}, 0, 0, true, true);
}

FramebufferGLES::~FramebufferGLES() = default;

// Describes a default target that has no texture or renderbuffer names of its own, only a size and
// the back buffer mark. Replaces the previous default and requests the new one.
void FramebufferGLES::SetDefaultSurfaces(const ContextObjectGLES& framebuffer, int width, int height, bool hasDepth,
                                         bool hasStencil)
{
    m_DefaultColor = RenderSurfaceGLES{};
    m_DefaultDepth = RenderSurfaceGLES{};
    for (RenderSurfaceGLES* surface : {&m_DefaultColor, &m_DefaultDepth})
    {
        surface->width = width;
        surface->height = height;
        surface->depth = 1;
        surface->samples = 1;
        surface->dim = 2;
        surface->backBuffer = 1;
    }
    m_DefaultColor.colorSurface = 1;
    m_DefaultColor.format = 3;
    m_DefaultDepth.format = hasStencil ? 36 : 35;
    // The depth surface stays in the default setup even when there is no depth buffer, so code
    // that follows the pointer still finds a surface; the flag carries the difference.
    if (!hasDepth)
        m_DefaultDepth.flags |= kSurfaceFlagNoGpuObject;
    ResetToDefault(framebuffer, width, height);
}

// Variant for a default target made of real surfaces. They are copied by value, so later changes
// to the caller's structs do not reach the default target.
void FramebufferGLES::SetDefaultSurfaces(const ContextObjectGLES& framebuffer, const RenderSurfaceGLES& color,
                                         const RenderSurfaceGLES& depth)
{
    m_DefaultColor = color;
    m_DefaultDepth = depth;
    // The copies share the storage but never release it.
    for (RenderSurfaceGLES* surface : {&m_DefaultColor, &m_DefaultDepth})
    {
        surface->storageRefCount = nullptr;
        surface->backBuffer = 1;
        // An action still pending on the source surfaces must not be consumed a second time
        // through these copies.
        surface->loadAction = surface->storeAction = 0;
    }
    m_DefaultColor.colorSurface = 1;
    m_DefaultDepth.colorSurface = 0;
    ResetToDefault(framebuffer, color.width, color.height);
}

// Makes the default setup both requested and bound without binding anything in GL; the dirty flag
// leaves that to the next Prepare. The setup points at members of this object, so it is valid only
// as long as the object stays at its address.
void FramebufferGLES::ResetToDefault(const ContextObjectGLES& framebuffer, int width, int height)
{
    m_DefaultSetup = RenderTargetSetup();
    m_DefaultSetup.color[0] = &m_DefaultColor;
    m_DefaultSetup.depth = &m_DefaultDepth;
    m_DefaultSetup.colorCount = 1;
    m_DefaultFramebuffer = framebuffer;
    // Once registered, GetOrCreateFramebuffer finds the given framebuffer for the default setup
    // instead of building one.
    RegisterFramebuffer(m_DefaultSetup, framebuffer);
    m_Requested = m_DefaultSetup;
    m_RequestedFramebuffer = framebuffer;
    m_Bound = m_DefaultSetup;
    // Holds what GL has bound at this moment, which may differ from the framebuffer passed in.
    m_BoundFramebuffer = m_Api.GetFramebufferBinding(0);
    m_RequestedViewport = m_RequestedScissor = RectInt{0, 0, width, height};
    // Empty applied rectangles force both GL calls at the next bind: a requested 1920x1080 differs
    // from 0x0.
    m_AppliedViewport = m_AppliedScissor = RectInt{};
    m_Dirty = true;
}

// Ownership stays with the caller: the entry in m_Registered makes DeleteFramebuffersWhere forget
// this framebuffer without deleting it.
void FramebufferGLES::RegisterFramebuffer(const RenderTargetSetup& setup, const ContextObjectGLES& framebuffer)
{
    const FramebufferKeyGLES key = MakeFramebufferKey(setup);
    m_Cache[key] = framebuffer;
    m_Registered.insert(key);
}

// --- framebuffer objects ------------------------------------------------------------------

void FramebufferGLES::AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceGLES* surface,
                                    std::uint32_t attachment, std::uint32_t texture, bool multiview)
{
    // The surface's dim selects the attach call, and a depthSlice of -1 asks for all layers at
    // once. The framebuffer being built must be bound, because these calls act on the current
    // binding.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = caps.gles.framebufferTarget != 0 ? caps.gles.framebufferTarget : GL_FRAMEBUFFER;
    const int level = setup.mipLevel;
    // Layered attachments come with geometry shaders (ES 3.2 / AEP, desktop).
    const bool layered = m_Api.gl.glFramebufferTexture != nullptr && caps.gles.hasGeometryShader;
    switch (surface->dim)
    {
    case 4:
        if (setup.depthSlice == -1 && layered)
            m_Api.gl.glFramebufferTexture(target, attachment, texture, level);
        else
        {
            // The cube face enums are consecutive, so the face index is an offset: face 3 gives
            // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. A negative face becomes 0, one above 5 becomes 5.
            const int face = setup.cubemapFace < 0 ? 0 : std::min(setup.cubemapFace, 5);
            m_Api.gl.glFramebufferTexture2D(target, attachment, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), texture,
                                            level);
        }
        return;
    case 5:
        // If any of these conditions fails, the array is attached like the other layered kinds
        // below.
        if (setup.depthSlice == -1 && multiview && caps.gles.hasMultiview &&
            m_Api.gl.glFramebufferTextureMultiviewOVR != nullptr)
        {
            // One view per slice. A stencil attached this way is attached as the
            // depth-stencil pair too, so both halves use the same views.
            const auto attachViews = [&](GLenum point) {
                // The view count is the slice count: a surface of depth 2 gets views 0 and 1,
                // starting at layer 0.
                if (surface->samples > 1 && caps.hasMultiviewMultisample &&
                    m_Api.gl.glFramebufferTextureMultisampleMultiviewOVR != nullptr)
                    m_Api.gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture, level,
                                                                         surface->samples, 0, surface->depth);
                else
                    m_Api.gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture, level, 0,
                                                              surface->depth);
            };
            attachViews(attachment);
            if (attachment == GL_STENCIL_ATTACHMENT)
                attachViews(GL_DEPTH_STENCIL_ATTACHMENT);
            return;
        }
        [[fallthrough]];
    case 3:
    case 6:
        // Without layered support, a depthSlice of -1 becomes layer 0 through the max, so a single
        // layer is attached.
        if (setup.depthSlice == -1 && layered)
            m_Api.gl.glFramebufferTexture(target, attachment, texture, level);
        else
            m_Api.gl.glFramebufferTextureLayer(target, attachment, texture, level, std::max(0, setup.depthSlice));
        return;
    default:
        // With this extension the texture itself is single sampled: GL renders with the given
        // sample count and resolves into it implicitly.
        if (surface->samples > 1 && caps.hasMultiSampleAutoResolve &&
            m_Api.gl.glFramebufferTexture2DMultisample != nullptr)
            m_Api.gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level,
                                                       surface->samples);
        else
            m_Api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
        return;
    }
}

// A cache hit costs one lookup and no GL call. A miss builds the framebuffer while it is bound,
// then puts the previous binding back, so m_BoundFramebuffer stays true for the caller.
ContextObjectGLES FramebufferGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = MakeFramebufferKey(setup);
    if (auto found = m_Cache.find(key); found != m_Cache.end())
        return found->second;

    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = caps.gles.framebufferTarget != 0 ? caps.gles.framebufferTarget : GL_FRAMEBUFFER;
    const ContextObjectGLES previous = m_Api.GetFramebufferBinding(0);
    const ContextObjectGLES framebuffer = m_Api.CreateFramebuffer();
    m_Api.BindFramebuffer(0, framebuffer);

    bool multiview = false;
    for (std::uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* surface = AsGLES(setup.color[i]);
        if (!HasGpuObject(surface))
            continue;
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        // The surface carries a texture ID, while GL needs the name held in the texture record.
        // With no record, or a record whose name is 0, the renderbuffer path is taken.
        const TextureRecordGLES* record = surface->textureID != 0 ? FindTextureRecordGLES(surface->textureID) : nullptr;
        const bool surfaceMultiview = (surface->flags & kSurfaceFlagMultiview) != 0;
        // A multisampled surface draws into its renderbuffer; its texture
        // only receives the resolve.
        if (surface->renderbuffer == 0 && record != nullptr && record->name != 0 && surface->format != 0)
            AttachTexture(setup, surface, attachment, record->name, surfaceMultiview);
        else
            m_Api.gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
        // Gathered over all colours for the depth attachment below, since GL wants the same number
        // of views on every attachment. The colour loop therefore has to come first.
        multiview |= surfaceMultiview;
    }
    if (key.depthPresent)
    {
        const RenderSurfaceGLES* depth = AsGLES(setup.depth);
        const bool stencil = FormatHasStencil(m_Api, depth);
        const TextureRecordGLES* record = depth->textureID != 0 ? FindTextureRecordGLES(depth->textureID) : nullptr;
        if (depth->renderbuffer == 0 && record != nullptr && record->name != 0)
        {
            AttachTexture(setup, depth, GL_DEPTH_ATTACHMENT, record->name, multiview);
            // Attaching texture 0 leaves the stencil point empty. Otherwise a separate stencil
            // renderbuffer wins, and failing that the depth texture also serves as stencil.
            if (!stencil || caps.gles.hasNoDepthCubeMaps)
                m_Api.gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (depth->stencilRenderbuffer != 0)
                m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                   depth->stencilRenderbuffer);
            else
                AttachTexture(setup, depth, GL_STENCIL_ATTACHMENT, record->name, multiview);
        }
        else
        {
            m_Api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // A format without stencil gives 0, which detaches. With renderbuffer 5 and
            // stencilRenderbuffer 7 the stencil is 7; with stencilRenderbuffer 0 it is 5, the
            // combined buffer.
            const std::uint32_t stencilName = !stencil                          ? 0
                                              : depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer
                                                                                : depth->renderbuffer;
            m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilName);
        }
    }
    if (key.colorCount != 0 && caps.gles.hasDrawBuffers)
    {
        std::uint32_t buffers[kMaxColorRenderTargets];
        // Entry i may only name attachment i or GL_NONE in OpenGL ES. Three colours whose second
        // has no object give attachment 0, GL_NONE, attachment 2.
        for (std::uint32_t i = 0; i < key.colorCount; ++i)
            buffers[i] = HasGpuObject(setup.color[i]) ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
        m_Api.SetDrawBuffers(int(key.colorCount), buffers);
    }
    else if (key.colorCount == 0 && caps.gles.requiresDrawBuffersForDepthOnly)
    {
        // The draw buffer list is state of the framebuffer object, so it is set here once, while
        // the object is still bound.
        const std::uint32_t none = GL_NONE;
        m_Api.SetDrawBuffers(1, &none);
    }
    m_Api.BindFramebuffer(0, previous);
    m_Cache.emplace(key, framebuffer);
    return framebuffer;
}

// Colour only, with no depth. The face of -1 attaches face 0 of a cube map but is kept as -1 in
// the key, so it does not share an entry with an explicit face 0.
ContextObjectGLES FramebufferGLES::GetFramebufferForColorSurface(RenderSurfaceGLES* surface)
{
    RenderTargetSetup setup;
    setup.color[0] = surface;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    return GetOrCreateFramebuffer(setup);
}

// --- targets ---------------------------------------------------------------------------------

RenderSurfaceBase* FramebufferGLES::GetActiveColor(int index) const
{
    // Answers from the requested setup, which may not be bound yet. An index out of range gives
    // null.
    return index >= 0 && index < kMaxColorRenderTargets ? m_Requested.color[index] : nullptr;
}

// Full size of the first requested colour, not reduced by the requested mip level; SetTargets does
// that reduction itself.
int FramebufferGLES::GetTargetWidth() const
{
    return m_Requested.color[0] != nullptr ? m_Requested.color[0]->width : m_DefaultColor.width;
}

int FramebufferGLES::GetTargetHeight() const
{
    return m_Requested.color[0] != nullptr ? m_Requested.color[0]->height : m_DefaultColor.height;
}

// Requests new targets; the bind waits for Prepare. Viewport and scissor are reset to the whole
// target, so a caller's own rectangles must be set after this call.
void FramebufferGLES::SetTargets(const RenderTargetSetup& setup)
{
    // Has to run first: it invalidates attachments of the framebuffer that is still bound, and
    // m_Bound still describes it.
    ApplyStoreActions();
    m_Requested = setup;
    // A missing first colour means the default colour. A depth-only pass therefore needs a
    // non-null colour surface without a GPU object, which MakeFramebufferKey turns into a count of
    // 0.
    if (m_Requested.colorCount <= 0 || m_Requested.color[0] == nullptr)
    {
        m_Requested.color[0] = m_DefaultSetup.color[0];
        m_Requested.colorCount = std::max(m_Requested.colorCount, 1);
    }
    if (m_Requested.depth == nullptr)
        m_Requested.depth = m_DefaultSetup.depth;
    m_Dirty = true;
    // At mip 3, 1920x1080 becomes 240x135; at mip 11 both sides shift to 0 and are raised to 1
    // below. The cap of 30 keeps the shift within the width of an int.
    const RectInt full{0, 0, GetTargetWidth() >> std::min(std::max(setup.mipLevel, 0), 30),
                       GetTargetHeight() >> std::min(std::max(setup.mipLevel, 0), 30)};
    m_RequestedViewport = RectInt{0, 0, std::max(1, full.width), std::max(1, full.height)};
    m_RequestedScissor = m_RequestedViewport;
    // Uses m_Requested rather than the argument, so that the defaults filled in above are part of
    // the key.
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_Requested);
}

void FramebufferGLES::SelectDefaultForNewFrame()
{
    // Prepare reads load actions from the surfaces, not from the setup, so the marks must be on
    // the surfaces to take effect.
    m_DefaultColor.loadAction = kLoadActionDontCare;
    m_DefaultDepth.loadAction = kLoadActionDontCare;
    RenderTargetSetup setup = m_DefaultSetup;
    setup.colorLoadAction[0] = kLoadActionDontCare;
    setup.depthLoadAction = kLoadActionDontCare;
    SetTargets(setup);
}

// Records and binds the target, then sends the requested rectangles, whichever setup is passed in.
void FramebufferGLES::Bind(const RenderTargetSetup& setup, const ContextObjectGLES& framebuffer)
{
    m_Bound = setup;
    m_BoundFramebuffer = framebuffer;
    m_Api.BindFramebuffer(0, framebuffer);
    ApplyRects();
}

// Viewport and scissor belong to the context, not to a framebuffer, so the last values sent stay
// valid across binds and equal ones can be skipped.
void FramebufferGLES::ApplyRects()
{
    if (!(m_RequestedViewport == m_AppliedViewport))
    {
        m_Api.gl.glViewport(m_RequestedViewport.x, m_RequestedViewport.y, m_RequestedViewport.width,
                            m_RequestedViewport.height);
        m_AppliedViewport = m_RequestedViewport;
    }
    if (!(m_RequestedScissor == m_AppliedScissor))
    {
        m_Api.gl.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width,
                           m_RequestedScissor.height);
        m_AppliedScissor = m_RequestedScissor;
    }
}

// Makes GL match the requested targets; call it before anything that draws. When dirty it binds,
// generates pending mips, consumes the load actions and carries out the discards. When clean it
// only checks that the binding is still the expected one.
void FramebufferGLES::Prepare()
{
    if (!m_Dirty)
    {
        // Something outside the device (the shell's surfaces) bound another
        // framebuffer through the API's cache since: the target comes back.
        const ContextObjectGLES drawn = m_Api.GetFramebufferBinding(0);
        // Two bindings with name 0 count as the same target even if the objects compare unequal.
        if (!(drawn == m_BoundFramebuffer || (drawn.name == 0 && m_BoundFramebuffer.name == 0)))
            Bind(m_Bound, m_BoundFramebuffer);
        return;
    }
    // The bind comes first, because all the code below works on m_Bound.
    Bind(m_Requested, m_RequestedFramebuffer);
    if (m_Device != nullptr)
        m_Device->GenerateMipsForRenderedSurfaces();

    const GraphicsCaps& caps = GetGraphicsCaps();
    bool discardColor[kMaxColorRenderTargets] = {};
    bool discardDepth = false;
    if (m_Bound.depth != nullptr)
    {
        // Reading and resetting together means that coming back to this surface later keeps its
        // contents, unless a new action is set.
        discardDepth = m_Bound.depth->loadAction == kLoadActionDontCare;
        m_Bound.depth->loadAction = 0;
    }
    for (int i = 0; i < std::clamp(m_Bound.colorCount, 0, kMaxColorRenderTargets); ++i)
    {
        RenderSurfaceBase* color = m_Bound.color[i];
        if (color == nullptr)
            continue;
        discardColor[i] = color->loadAction == kLoadActionDontCare;
        color->loadAction = 0;
        if ((color->flags & kSurfaceFlagMipmapped) && (color->flags & kSurfaceFlagAutoMips) && m_Device != nullptr)
            m_Device->AddPendingMipSurface(color);
    }
    // Cleared before the Clear below, which calls Prepare again: with the flag still set, that
    // call would repeat the bind and queue the mip surfaces twice.
    m_Dirty = false;
    if (caps.gles.hasAdrenoWorkarounds)
        InvalidateAttachments(discardColor, discardDepth);
    // On these tile-based GPUs a clear at the start of a pass spares loading the old contents from
    // memory. Flag 1 is colour and 6 is depth plus stencil, so discarding both gives 7.
    if (caps.gles.hasPowerVRMaliWorkarounds && (discardColor[0] || discardDepth))
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Clear((discardColor[0] ? 1 : 0) | (discardDepth ? 6 : 0), black, 1.0f, 0);
    }
}

// Clears the requested targets, binding them first if needed. In flags, 1 is colour, 2 is depth
// and 4 is stencil; a bit whose surface has no GPU object is dropped.
void FramebufferGLES::Clear(int flags, const float color[4], float depth, int stencil)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Must happen before Prepare, which would read the marks and issue a black clear of its own
    // just ahead of this one.
    if (caps.gles.hasPowerVRMaliWorkarounds && m_Dirty && m_RequestedViewport.x == 0 && m_RequestedViewport.y == 0 &&
        m_RequestedViewport.width == GetTargetWidth() && m_RequestedViewport.height == GetTargetHeight())
    {
        // This clear covers the target: no early clear is needed first.
        if (m_Requested.color[0] != nullptr)
            m_Requested.color[0]->loadAction = 0;
        if (m_Requested.depth != nullptr)
            m_Requested.depth->loadAction = 0;
    }
    Prepare();
    const RenderSurfaceGLES* colorSurface = AsGLES(m_Bound.color[0]);
    const RenderSurfaceGLES* depthSurface = AsGLES(m_Bound.depth);
    const bool clearColor = (flags & 1) && HasGpuObject(colorSurface);
    const bool depthStorage = HasGpuObject(depthSurface);
    const bool clearDepth = (flags & 2) && depthStorage;
    // A back buffer's stencil is accepted without looking up its format; any other surface needs a
    // format with stencil.
    const bool clearStencil =
        (flags & 4) && depthStorage && (depthSurface->backBuffer || FormatHasStencil(m_Api, depthSurface));
    // The current states' variants that write what is cleared stay current.
    if (m_Device != nullptr)
        m_Device->ApplyClearStates(clearColor, clearDepth, clearStencil);
    // glClear leaves integer colour buffers undefined: with an integer target
    // bound, every colour target is cleared by its draw buffer with the
    // clear for its format.
    bool integerTarget = false;
    const int colorCount = std::clamp(m_Bound.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < colorCount && clearColor; ++i)
        if (const RenderSurfaceGLES* surface = AsGLES(m_Bound.color[i]);
            HasGpuObject(surface) && !surface->backBuffer &&
            m_Api.GetTranslation().GetFormatDesc(surface->format).IsInteger())
            integerTarget = true;
    // With a float target in slot 0 and an integer one in slot 1, both are cleared here, and the
    // colour bit is then left out of the common clear below.
    if (integerTarget)
        for (int i = 0; i < colorCount; ++i)
            if (const RenderSurfaceGLES* surface = AsGLES(m_Bound.color[i]); HasGpuObject(surface))
            {
                const FormatDescGLES& desc = m_Api.GetTranslation().GetFormatDesc(surface->format);
                m_Api.ClearColorBuffer(i, color, desc.IsInteger(), desc.IsSignedInteger());
            }
    std::uint32_t bits = 0;
    if (clearColor && !integerTarget)
        bits |= GL_COLOR_BUFFER_BIT;
    if (clearDepth)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (clearStencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    m_Api.Clear(bits, color, false, stencil, depth);
}

// Consumes the store actions of the bound targets. Surfaces that were requested but never bound
// keep theirs, since only m_Bound is read.
void FramebufferGLES::ApplyStoreActions()
{
    bool colors[kMaxColorRenderTargets] = {};
    bool any = false;
    for (int i = 0; i < std::clamp(m_Bound.colorCount, 0, kMaxColorRenderTargets); ++i)
        if (RenderSurfaceBase* color = m_Bound.color[i])
        {
            colors[i] = color->storeAction == kStoreActionDontCare;
            any |= colors[i];
            color->storeAction = 0;
        }
    bool depth = false;
    if (m_Bound.depth != nullptr)
    {
        depth = m_Bound.depth->storeAction == kStoreActionDontCare;
        any |= depth;
        m_Bound.depth->storeAction = 0;
    }
    if (any)
        InvalidateAttachments(colors, depth);
}

// Tells GL that the marked contents of the bound framebuffer are no longer needed. Works on the
// current binding, so m_Bound and m_BoundFramebuffer must describe it. Does nothing where the call
// is unavailable.
void FramebufferGLES::InvalidateAttachments(const bool colors[kMaxColorRenderTargets], bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || m_Api.gl.glInvalidateFramebuffer == nullptr)
        return;
    // Framebuffer 0 has no numbered attachment points; GL names its buffers GL_COLOR, GL_DEPTH and
    // GL_STENCIL instead.
    const bool system = m_BoundFramebuffer.name == 0;
    // Room for every colour plus depth and stencil, the most that can be added below.
    GLenum attachments[kMaxColorRenderTargets + 2];
    int count = 0;
    for (int i = 0; i < std::clamp(m_Bound.colorCount, 0, kMaxColorRenderTargets); ++i)
        if (colors[i])
            attachments[count++] = system ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
    const RenderSurfaceGLES* depthSurface = AsGLES(m_Bound.depth);
    const bool depthFormat = depthSurface != nullptr &&
                             (m_Api.GetTranslation().GetFormatDesc(depthSurface->format).flags & kFormatFlagDepth) != 0;
    if (depth && (!system || depthFormat))
    {
        attachments[count++] = system ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT);
        attachments[count++] = system ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT);
    }
    if (count > 0)
        m_Api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

// Drops depth and stencil of the default target at the end of a frame, and keeps its colour. Does
// nothing while another framebuffer is bound.
void FramebufferGLES::EndFrameInvalidate()
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        return;
    // The default target may be framebuffer 0 or an object of its own; the first test covers 0 on
    // both sides, the second equal objects.
    const bool isDefault =
        (m_BoundFramebuffer.name == 0 && m_DefaultFramebuffer.name == 0) || m_BoundFramebuffer == m_DefaultFramebuffer;
    if (!isDefault)
        return;
    const bool none[kMaxColorRenderTargets] = {};
    InvalidateAttachments(none, true);
}

// While the targets are dirty the rectangle is only stored, and Prepare sends it with the bind.
// Otherwise it goes to GL at once.
void FramebufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_Dirty)
        ApplyRects();
}

void FramebufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Dirty)
        ApplyRects();
}

// Drops assumptions about GL state, for use after other code has changed it. The targets stay
// requested, and the next Prepare binds them and sends any non-empty rectangles again.
void FramebufferGLES::Invalidate()
{
    m_Dirty = true;
    m_BoundFramebuffer = m_Api.GetFramebufferBinding(0);
    m_AppliedViewport = RectInt{};
    m_AppliedScissor = RectInt{};
}

// --- surface destruction -------------------------------------------------------------------

namespace
{
// Removes the surface and closes the gap: colours A, B, C without B become A, C, null with a count
// of 2. C moves from slot 2 to slot 1.
bool RemoveSurfaceFromSetup(RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    bool changed = false;
    int kept = 0;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
    {
        if (setup.color[i] == surface)
        {
            changed = true;
            continue;
        }
        setup.color[kept++] = setup.color[i];
    }
    for (int i = kept; i < count; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
    {
        setup.depth = nullptr;
        changed = true;
    }
    return changed;
}
}  // namespace

// Removes every cache entry whose key matches, deleting the GL object only if it was created here.
// Binds each victim in turn, so the earlier binding is remembered and restored at the end.
void FramebufferGLES::DeleteFramebuffersWhere(const std::function<bool(const FramebufferKeyGLES&)>& matches)
{
    const ContextObjectGLES remembered = m_Api.GetFramebufferBinding(0);
    bool rememberedDeleted = false;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (!matches(it->first))
        {
            ++it;
            continue;
        }
        // A registered framebuffer is its owner's to delete: only forgotten.
        if (m_Registered.erase(it->first) != 0)
        {
            it = m_Cache.erase(it);
            continue;
        }
        // Name 0 is the system framebuffer, which cannot be deleted, so its entry stays.
        if (it->second.name == 0)
        {
            ++it;
            continue;
        }
        ContextObjectGLES framebuffer = it->second;
        // The detach calls act on the bound framebuffer. Attaching renderbuffer 0 empties the
        // depth and stencil points even when a texture was attached there.
        m_Api.BindFramebuffer(0, framebuffer);
        for (std::uint32_t i = 0; i < it->first.colorCount; ++i)
            m_Api.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D, 0, 0);
        if (it->first.depthPresent)
        {
            m_Api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        rememberedDeleted |= framebuffer == remembered;
        m_Api.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
        it = m_Cache.erase(it);
    }
    // If the remembered framebuffer was among the deleted ones, binding it again would use a dead
    // name; OnSurfaceDestroyed reads the resulting binding afterwards.
    if (!rememberedDeleted)
        m_Api.BindFramebuffer(0, remembered);
}

// Must run while the surface still holds its GL names, because the cached framebuffers are found
// through them.
void FramebufferGLES::OnSurfaceDestroyed(RenderSurfaceGLES* surface)
{
    DeleteFramebuffersWhere([surface](const FramebufferKeyGLES& key) { return key.References(surface); });
    m_BoundFramebuffer = m_Api.GetFramebufferBinding(0);
    // Names catch another surface struct sharing the same storage; the pointer search catches a
    // surface whose names are all 0, which References never matches.
    const bool requestedValid =
        !MakeFramebufferKey(m_Requested).References(surface) &&
        std::find(std::begin(m_Requested.color), std::end(m_Requested.color), surface) == std::end(m_Requested.color) &&
        m_Requested.depth != surface;
    const bool boundValid =
        !MakeFramebufferKey(m_Bound).References(surface) &&
        std::find(std::begin(m_Bound.color), std::end(m_Bound.color), surface) == std::end(m_Bound.color) &&
        m_Bound.depth != surface;
    if (!requestedValid)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    RestoreTargets(requestedValid, boundValid);
}

// Replaces whichever setup lost its surface. If only the bound one did, the requested one is bound
// now; if only the requested one did, the default is requested and bound later; if both are valid,
// nothing changes.
void FramebufferGLES::RestoreTargets(bool requestedValid, bool boundValid)
{
    if (!boundValid && requestedValid)
        Bind(m_Requested, m_RequestedFramebuffer);
    else if (!boundValid && !requestedValid)
    {
        // Binding the default first replaces m_Bound, since SetTargets starts with
        // ApplyStoreActions, which would otherwise touch the surface being destroyed.
        Bind(m_DefaultSetup, m_DefaultFramebuffer);
        SetTargets(m_DefaultSetup);
    }
    else if (boundValid && !requestedValid)
        SetTargets(m_DefaultSetup);
}

// Deferred counterpart of OnSurfaceDestroyed: makes no GL calls, only drops the pointers and
// copies the names. Nothing queued here refers to the surface struct afterwards.
void FramebufferGLES::ForgetSurface(RenderSurfaceGLES* surface)
{
    RemoveSurfaceFromSetup(m_Requested, surface);
    RemoveSurfaceFromSetup(m_Bound, surface);
    if (surface->textureID != 0)
        m_DeferredTextures.push_back(surface->textureID);
    if (surface->renderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface->renderbuffer);
    if (surface->stencilRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface->stencilRenderbuffer);
    m_Dirty = true;
}

// Deletes the framebuffers that use the queued names. Matching is by name alone, so this has to
// run before GL hands the same names to new surfaces. ForgetSurface queues no zeros, so empty
// slots never match.
void FramebufferGLES::ProcessDeferredDeletions()
{
    for (std::uint32_t texture : m_DeferredTextures)
        DeleteFramebuffersWhere([texture](const FramebufferKeyGLES& key) {
            for (std::uint32_t i = 0; i < key.colorCount; ++i)
                if (key.colorTextures[i] == texture)
                    return true;
            return key.depthPresent && key.depthTexture == texture;
        });
    for (std::uint32_t renderbuffer : m_DeferredRenderbuffers)
        DeleteFramebuffersWhere([renderbuffer](const FramebufferKeyGLES& key) {
            for (std::uint32_t i = 0; i < key.colorCount; ++i)
                if (key.colorRenderbuffers[i] == renderbuffer)
                    return true;
            // Depth and stencil renderbuffers share one queue, so each queued name is tested
            // against both fields.
            return key.depthPresent &&
                   (key.depthRenderbuffer == renderbuffer || key.stencilRenderbuffer == renderbuffer);
        });
    m_DeferredTextures.clear();
    m_DeferredRenderbuffers.clear();
}
