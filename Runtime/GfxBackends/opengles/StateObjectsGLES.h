#pragma once
// The OpenGL ES device's fixed-function state objects: blend, depth, stencil
// and raster states holding their GL enumerations, one object per distinct
// description for the device's lifetime, and the current object of each kind.
// Applying an object sends GL only what differs from the current one.
//
// Contract:
// - Equal descriptions (byte-wise) give the same object; creation makes no
//   GL call; objects live until the set is destroyed.
// - The current objects after a reset are the defaults the API baseline
//   matches (opaque blend, depth write off with the test disabled, stencil
//   off, back-face culling without bias); recording them makes no GL call.
// - Render thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GraphicsApiGLES;
struct StencilStateGLES;

struct DeviceBlendStateGLES : DeviceBlendState
{
    struct Target
    {
        std::uint16_t srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, equationKind;
    };
    Target targets[kMaxColorRenderTargets] = {};
    bool blendingEnabled = false;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    std::uint16_t glCompare = 0;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    std::uint16_t frontCompare = 0, frontPass = 0, frontFail = 0, frontDepthFail = 0;
    std::uint16_t backCompare = 0, backPass = 0, backFail = 0, backDepthFail = 0;
};

struct DeviceRasterStateGLES : DeviceRasterState
{
};

class StateObjectsGLES
{
public:
    explicit StateObjectsGLES(GraphicsApiGLES& api);
    ~StateObjectsGLES();

    DeviceBlendStateGLES* CreateBlend(const GfxBlendState& description);
    DeviceDepthStateGLES* CreateDepth(const GfxDepthState& description);
    DeviceStencilStateGLES* CreateStencil(const GfxStencilState& description);
    DeviceRasterStateGLES* CreateRaster(const GfxRasterState& description);

    // Applies the state against the current one (activeTargets: colour
    // targets of the current render target).
    void ApplyBlend(const DeviceBlendStateGLES* state, int activeTargets);
    void ApplyDepth(const DeviceDepthStateGLES* state);
    void ApplyStencil(const DeviceStencilStateGLES* state, int reference);
    void ApplyRaster(const DeviceRasterStateGLES* state);

    // Variants of a state (null: the current one) with one field changed.
    const DeviceBlendStateGLES* WithColorMask(const DeviceBlendStateGLES* state, std::uint8_t mask);
    const DeviceDepthStateGLES* WithDepthWrite(const DeviceDepthStateGLES* state, bool write);
    const DeviceStencilStateGLES* WithStencilWriteMask(const DeviceStencilStateGLES* state, std::uint8_t mask);

    // Records the defaults as current (after the API baseline).
    void ResetToDefaults();

    const DeviceBlendStateGLES* GetCurrentBlend() const { return m_Blend; }
    const DeviceDepthStateGLES* GetCurrentDepth() const { return m_Depth; }
    const DeviceStencilStateGLES* GetCurrentStencil() const { return m_Stencil; }
    const DeviceRasterStateGLES* GetCurrentRaster() const { return m_Raster; }
    int GetStencilReference() const { return m_StencilReference; }
    const DeviceBlendStateGLES* GetNoColorOutputBlend() const { return m_NoColorOutput; }
    const DeviceDepthStateGLES* GetDefaultDepth() const { return m_DefaultDepth; }
    std::size_t GetBlendCount() const { return m_BlendSet.size(); }

private:
    template <class Description>
    struct BytewiseLess
    {
        bool operator()(const Description& a, const Description& b) const;
    };

    GraphicsApiGLES& m_Api;
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendStateGLES>, BytewiseLess<GfxBlendState>> m_BlendSet;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthStateGLES>, BytewiseLess<GfxDepthState>> m_DepthSet;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilStateGLES>, BytewiseLess<GfxStencilState>> m_StencilSet;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterStateGLES>, BytewiseLess<GfxRasterState>> m_RasterSet;
    // Stencil states in the API layer's form, one per stencil object.
    std::map<const DeviceStencilStateGLES*, std::unique_ptr<StencilStateGLES>> m_ApiStencil;

    const DeviceBlendStateGLES* m_Blend = nullptr;
    const DeviceDepthStateGLES* m_Depth = nullptr;
    const DeviceStencilStateGLES* m_Stencil = nullptr;
    const DeviceRasterStateGLES* m_Raster = nullptr;
    int m_StencilReference = -1;
    const DeviceBlendStateGLES* m_NoColorOutput = nullptr;
    const DeviceDepthStateGLES* m_DefaultDepth = nullptr;
};
