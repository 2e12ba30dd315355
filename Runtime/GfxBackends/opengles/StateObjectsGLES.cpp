/*
 * Translates blend, depth, stencil and raster descriptions into GL state objects, keeps one object
 * per description, and switches GL from one object to another. A Create call looks the description
 * up in its map and builds the object on a miss; an Apply call records an object as current and
 * compares it with the previous one to leave out GL calls. The With calls change a copy of a
 * description and go back through Create, so their result still has to be applied. Leaving calls
 * out is right only while the recorded objects match GL, so ResetToDefaults has to follow the API
 * baseline.
 */
#include "Runtime/GfxBackends/opengles/StateObjectsGLES.h"

#include <cstring>

#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Orders descriptions by their raw bytes, which serves a map lookup but gives no numeric order.
// Each byte counts, any padding included, so 0.0f and -0.0f in the same field make two different
// keys.
template <class Description>
bool StateObjectsGLES::BytewiseLess<Description>::operator()(const Description& a, const Description& b) const
{
    return std::memcmp(&a, &b, sizeof(Description)) < 0;
}

StateObjectsGLES::StateObjectsGLES(GraphicsApiGLES& api) : m_Api(api)
{
    // Both objects are made up front, so their getters return an object from construction on and
    // ResetToDefaults can reuse m_DefaultDepth. Nothing is current yet: an Apply call made before
    // the reset finds a null previous state and skips nothing.
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;  // the test disabled
    m_DefaultDepth = CreateDepth(depth);
    GfxBlendState noColor;
    // The mask is cleared on all targets, so the description writes no colour whichever of them
    // are drawn to.
    for (GfxRenderTargetBlendState& target : noColor.renderTarget)
        target.writeMask = 0;
    m_NoColorOutput = CreateBlend(noColor);
}

// Defined here because the header only forward-declares StencilStateGLES, and deleting through the
// unique_ptr in m_ApiStencil needs the complete type.
StateObjectsGLES::~StateObjectsGLES() = default;

// The map owns the object through a unique_ptr, so the returned pointer stays valid as the map
// grows. Equal descriptions give the same pointer, which lets ApplyBlend detect a repeated state
// by comparing addresses.
DeviceBlendStateGLES* StateObjectsGLES::CreateBlend(const GfxBlendState& description)
{
    auto found = m_BlendSet.find(description);
    if (found != m_BlendSet.end())
        return found->second.get();
    BlendDescGLES source;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        const GfxRenderTargetBlendState& in = description.renderTarget[i];
        // Filled by position: the two colour factors come before the two alpha factors, then the
        // two operations. Reordering the fields of the target description would swap values
        // without a compile error where the types agree.
        source.targets[i] = {in.writeMask,     in.srcBlend, in.dstBlend,     in.srcBlendAlpha,
                             in.dstBlendAlpha, in.blendOp,  in.blendOpAlpha, 0};
    }
    // Bit 0 asks for per-target blending and bit 1 for alpha to mask, so a description with both
    // gives 3.
    source.flags = (description.separateMRTBlend ? 1u : 0u) | (description.alphaToMask ? 2u : 0u);
    const BlendStateGLES translated = TranslateBlendState(source);
    auto state = std::make_unique<DeviceBlendStateGLES>();
    // The description is kept because the GL values do not hold the write masks, the per-target
    // switch or alpha to mask; ApplyBlend and WithColorMask read them from here.
    state->sourceState = description;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        const BlendStateGLES::Target& t = translated.targets[i];
        state->targets[i] = {t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha, t.colorOp, t.alphaOp, t.equationKind};
    }
    state->blendingEnabled = translated.blendingUsed;
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    DeviceBlendStateGLES* result = state.get();
    m_BlendSet.emplace(description, std::move(state));
    return result;
}

DeviceDepthStateGLES* StateObjectsGLES::CreateDepth(const GfxDepthState& description)
{
    auto found = m_DepthSet.find(description);
    if (found != m_DepthSet.end())
        return found->second.get();
    auto state = std::make_unique<DeviceDepthStateGLES>();
    state->sourceState = description;
    // The modulo keeps the table index within 0 to 8; a depthFunc of 9 would use entry 0.
    state->glCompare = std::uint16_t(gles_tables::kCompareFunction[description.depthFunc % 9]);
    DeviceDepthStateGLES* result = state.get();
    m_DepthSet.emplace(description, std::move(state));
    return result;
}

DeviceStencilStateGLES* StateObjectsGLES::CreateStencil(const GfxStencilState& d)
{
    auto found = m_StencilSet.find(d);
    if (found != m_StencilSet.end())
        return found->second.get();
    StencilDescGLES source;
    source.enabled = d.stencilEnable;
    source.readMask = d.readMask;
    source.writeMask = d.writeMask;
    source.frontCompare = d.stencilFuncFront;
    source.frontPass = d.stencilPassOpFront;
    source.frontFail = d.stencilFailOpFront;
    source.frontDepthFail = d.stencilZFailOpFront;
    source.backCompare = d.stencilFuncBack;
    source.backPass = d.stencilPassOpBack;
    source.backFail = d.stencilFailOpBack;
    source.backDepthFail = d.stencilZFailOpBack;
    // The translation is stored twice: the device object carries copies of its enumerations, and
    // the API form goes into m_ApiStencil under the device object's address, where ApplyStencil
    // finds it.
    auto api = std::make_unique<StencilStateGLES>(TranslateStencilState(source));
    auto state = std::make_unique<DeviceStencilStateGLES>();
    state->sourceState = d;
    state->frontCompare = api->frontCompare;
    state->frontPass = api->frontPass;
    state->frontFail = api->frontFail;
    state->frontDepthFail = api->frontDepthFail;
    state->backCompare = api->backCompare;
    state->backPass = api->backPass;
    state->backFail = api->backFail;
    state->backDepthFail = api->backDepthFail;
    DeviceStencilStateGLES* result = state.get();
    m_ApiStencil.emplace(result, std::move(api));
    m_StencilSet.emplace(d, std::move(state));
    return result;
}

DeviceRasterStateGLES* StateObjectsGLES::CreateRaster(const GfxRasterState& description)
{
    auto found = m_RasterSet.find(description);
    if (found != m_RasterSet.end())
        return found->second.get();
    auto state = std::make_unique<DeviceRasterStateGLES>();
    state->sourceState = description;
    DeviceRasterStateGLES* result = state.get();
    m_RasterSet.emplace(description, std::move(state));
    return result;
}

void StateObjectsGLES::ResetToDefaults()
{
    GfxBlendState opaque;
    m_Blend = CreateBlend(opaque);
    m_Depth = m_DefaultDepth;
    GfxStencilState stencil;
    m_Stencil = CreateStencil(stencil);
    GfxRasterState raster;
    m_Raster = CreateRaster(raster);
    // No real reference equals -1, so the first ApplyStencil with a reference of 0 or more reaches
    // the API layer even for the default stencil object.
    m_StencilReference = -1;
}

namespace
{
void ColorMask(GraphicsApiGLES& api, std::uint8_t mask)
{
    // The mask holds red in bit 3, green in bit 2, blue in bit 1 and alpha in bit 0: 8 writes red
    // alone and 15 writes all four channels.
    api.gl.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
}
}  // namespace

// Works in two comparisons: the mode (per-target or shared) decides whether old values can be
// trusted at all, then masks, factors and equations are compared one by one. A null state means no
// change.
void StateObjectsGLES::ApplyBlend(const DeviceBlendStateGLES* state, int activeTargets)
{
    if (state == nullptr || state == m_Blend)
        return;
    const DeviceBlendStateGLES* old = m_Blend;
    m_Blend = state;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool newPerTarget = state->sourceState.separateMRTBlend != 0;
    // A shared glColorMask or blend call overwrites the values of all draw buffers, so a switch
    // between the shared and the per-target mode resends masks, factors and equations.
    const bool modeChanged = old == nullptr || (old->sourceState.separateMRTBlend != 0) != newPerTarget;
    // Factors and equations are not sent while blending is off, so they can be compared with the
    // old state only if that one had blending enabled.
    const bool incremental = old != nullptr && old->blendingEnabled && !modeChanged;
    // Bit 1 of equationKind (value 2) marks an advanced equation, which has one operation for
    // colour and alpha together; bit 0 marks min or max. Both need a capability, and without it no
    // equation call is made.
    auto equation = [&](int index, const DeviceBlendStateGLES::Target& t, bool indexed) {
        const bool advanced = (t.equationKind & 2) != 0;
        const bool minMax = (t.equationKind & 1) != 0;
        if (advanced)
        {
            if (!caps.hasBlendAdvanced)
                return;
            if (indexed && m_Api.gl.glBlendEquationi != nullptr)
                m_Api.gl.glBlendEquationi(GLuint(index), t.colorOp);
            else if (!indexed)
                m_Api.gl.glBlendEquation(t.colorOp);
            return;
        }
        if (minMax && !caps.hasBlendMinMax)
            return;
        if (indexed && m_Api.gl.glBlendEquationSeparatei != nullptr)
            m_Api.gl.glBlendEquationSeparatei(GLuint(index), t.colorOp, t.alphaOp);
        else if (!indexed)
            m_Api.gl.glBlendEquationSeparate(t.colorOp, t.alphaOp);
    };
    if (state->blendingEnabled)
    {
        if (old == nullptr || !old->blendingEnabled)
            m_Api.Enable(kGLCapBlend);
        // Per-target calls need the description, the capability and the loaded entry points
        // together; otherwise target 0 speaks for all targets through the shared calls.
        const bool indexed = newPerTarget && caps.hasSeparateMRTBlend && m_Api.gl.glColorMaski != nullptr &&
                             m_Api.gl.glBlendFuncSeparatei != nullptr;
        // At least one target is set up even if activeTargets is 0, and a count above the array
        // size is cut to kMaxColorRenderTargets.
        const int count = indexed ? std::clamp(activeTargets, 1, kMaxColorRenderTargets) : 1;
        for (int i = 0; i < count; ++i)
        {
            const DeviceBlendStateGLES::Target& t = state->targets[i];
            const std::uint8_t mask = state->sourceState.renderTarget[i].writeMask;
            const bool maskChanged = old == nullptr || old->sourceState.renderTarget[i].writeMask != mask;
            const DeviceBlendStateGLES::Target* o = old != nullptr ? &old->targets[i] : nullptr;
            const bool factorsChanged = !incremental || o == nullptr || o->srcColor != t.srcColor ||
                                        o->dstColor != t.dstColor || o->srcAlpha != t.srcAlpha ||
                                        o->dstAlpha != t.dstAlpha;
            const bool equationChanged =
                !incremental || o == nullptr || o->colorOp != t.colorOp || o->alphaOp != t.alphaOp;
            if (indexed)
            {
                if (modeChanged || maskChanged)
                    m_Api.gl.glColorMaski(GLuint(i), (mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
                if (factorsChanged)
                    m_Api.gl.glBlendFuncSeparatei(GLuint(i), t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
                if (equationChanged)
                    equation(i, t, true);
            }
            else
            {
                if (modeChanged || maskChanged)
                    ColorMask(m_Api, mask);
                if (factorsChanged)
                    m_Api.gl.glBlendFuncSeparate(t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
                if (equationChanged)
                    equation(i, t, false);
            }
        }
    }
    else
    {
        if (old == nullptr || old->blendingEnabled)
            m_Api.Disable(kGLCapBlend);
        const std::uint8_t mask = state->sourceState.renderTarget[0].writeMask;
        // Reading old is valid here: a null old makes modeChanged true, and the || stops before
        // the dereference.
        if (modeChanged || old->sourceState.renderTarget[0].writeMask != mask)
            ColorMask(m_Api, mask);
    }
    if (state->sourceState.alphaToMask)
        m_Api.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLCapSampleAlphaToCoverage);
}

void StateObjectsGLES::ApplyDepth(const DeviceDepthStateGLES* state)
{
    if (state == nullptr || state == m_Depth)
        return;
    const DeviceDepthStateGLES* old = m_Depth;
    m_Depth = state;
    // Function and write mask are compared apart, so two states that differ only in depthWrite
    // cost a single glDepthMask call.
    if (old == nullptr || old->glCompare != state->glCompare)
        m_Api.gl.glDepthFunc(state->glCompare);
    if (old == nullptr || old->sourceState.depthWrite != state->sourceState.depthWrite)
        m_Api.gl.glDepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void StateObjectsGLES::ApplyStencil(const DeviceStencilStateGLES* state, int reference)
{
    // The reference is not part of the stencil object, so the same object with another reference
    // must still go through.
    if (state == nullptr || (state == m_Stencil && reference == m_StencilReference))
        return;
    m_Stencil = state;
    m_StencilReference = reference;
    auto found = m_ApiStencil.find(state);
    if (found != m_ApiStencil.end())
        m_Api.SetStencilState(found->second.get(), reference);
}

void StateObjectsGLES::ApplyRaster(const DeviceRasterStateGLES* state)
{
    if (state == nullptr || state == m_Raster)
        return;
    const DeviceRasterStateGLES* old = m_Raster;
    m_Raster = state;
    const GfxRasterState& n = state->sourceState;
    if (old == nullptr || old->sourceState.cullMode != n.cullMode)
        m_Api.SetCullMode(n.cullMode);
    // The bias is compared as the float that glPolygonOffset receives; values that round to the
    // same float need no new call.
    if (old == nullptr || float(old->sourceState.depthBias) != float(n.depthBias) ||
        old->sourceState.slopeScaledDepthBias != n.slopeScaledDepthBias)
    {
        // GL takes the slope factor first and the constant units second. The fill offset is
        // enabled if either is non-zero, so a slope of 1 with a bias of 0 still turns it on.
        m_Api.gl.glPolygonOffset(n.slopeScaledDepthBias, float(n.depthBias));
        if (n.depthBias != 0 || n.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kGLCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLCapPolygonOffsetFill);
    }
}

// Makes no GL call and leaves the current state alone. The mask goes to all targets; when they all
// have it already, the given object comes back without a lookup. The result is null only if no
// state is given and none is current.
const DeviceBlendStateGLES* StateObjectsGLES::WithColorMask(const DeviceBlendStateGLES* state, std::uint8_t mask)
{
    if (state == nullptr)
        state = m_Blend;
    if (state == nullptr)
        return nullptr;
    GfxBlendState description = state->sourceState;
    bool changed = false;
    for (GfxRenderTargetBlendState& target : description.renderTarget)
    {
        changed |= target.writeMask != mask;
        target.writeMask = mask;
    }
    return changed ? CreateBlend(description) : state;
}

const DeviceDepthStateGLES* StateObjectsGLES::WithDepthWrite(const DeviceDepthStateGLES* state, bool write)
{
    if (state == nullptr)
        state = m_Depth;
    if (state == nullptr)
        return nullptr;
    // Comparing as booleans treats any non-zero depthWrite as on, so such a state is returned
    // unchanged when write is true.
    if ((state->sourceState.depthWrite != 0) == write)
        return state;
    GfxDepthState description = state->sourceState;
    description.depthWrite = write ? 1 : 0;
    return CreateDepth(description);
}

const DeviceStencilStateGLES* StateObjectsGLES::WithStencilWriteMask(const DeviceStencilStateGLES* state,
                                                                     std::uint8_t mask)
{
    if (state == nullptr)
        state = m_Stencil;
    if (state == nullptr)
        return nullptr;
    if (state->sourceState.writeMask == mask)
        return state;
    // Works on a copy, because sourceState must stay equal to the key its object is stored under.
    GfxStencilState description = state->sourceState;
    description.writeMask = mask;
    return CreateStencil(description);
}
