#include "Runtime/Cameras/Probes/CubemapFilters.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/DeviceFrameScope.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/TextureSettings.h"

// Corner directions per face, corners (0,0), (1,0), (1,1), (0,1).
const float kCubeFaceCornerDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

namespace
{
constexpr int kCubeFaceCount = 6;
// The first face's depth; every later face is drawn one depth step nearer.
constexpr float kFirstFaceDepth = 0.99998474f;
constexpr float kFaceDepthStep = 1.52587890625e-05f;  // 2^-16

struct FilterMaterials
{
    Material* blend = nullptr;
    Material* blur = nullptr;
    Material* copy = nullptr;
};
FilterMaterials s_Materials;
StaticInitCleanupRegistration s_FilterMaterialsCleanup(nullptr, &ResetCubemapFilterMaterials, 0);

// The cached material of the filter's shader; null, silently, while the
// shader is missing (looked up again next time).
Material* GetFilterMaterial(Material*& slot, const char* shaderName)
{
    return GetCachedBuiltinMaterial(slot, shaderName, nullptr);
}

// A render texture is drawn upside down when it allows the flip on a device
// whose textures do not start at the top left.
bool IsFlippedWhenRendered(const RenderTexture& texture)
{
    return (texture.GetFlags() & kRTFlagFlipped) != 0 && !GetGraphicsCaps().hasTopLeftTextureOrigin;
}

// What both filters set up and undo: the full-screen projection with the
// destination's flip, and the back buffer as the target afterwards.
class CubeFilterScope
{
public:
    CubeFilterScope(GfxDevice& device, const RenderTexture& flipSource)
        : m_Matrices(device), m_Device(device), m_Invert(device.GetInvertProjectionMatrix())
    {
        SetFullScreenOrthoProjection(device, kFullScreenNearPlane, kFullScreenFarPlane);
        device.SetInvertProjectionMatrix(IsFlippedWhenRendered(flipSource));
    }
    ~CubeFilterScope()
    {
        RenderTexture::SetActive(nullptr);
        m_Device.SetInvertProjectionMatrix(m_Invert);
    }
    CubeFilterScope(const CubeFilterScope&) = delete;
    CubeFilterScope& operator=(const CubeFilterScope&) = delete;

private:
    SavedDeviceMatrices m_Matrices;
    GfxDevice& m_Device;
    bool m_Invert;
};

void SetTextureProperty(ShaderPropertySheet& sheet, std::int32_t id, const RenderTexture& texture)
{
    const TextureBindingSource binding = MakeTextureBindingSource(texture);
    sheet.SetTexture(id, &binding);
}

// One pass of a material over every face of the mask into a mip level.
class FaceDrawer
{
public:
    FaceDrawer(CubeFilterPass& pass, std::uint32_t faceMask) : m_Pass(pass), m_FaceMask(faceMask) {}

    void Draw(Material& material, RenderTexture& source, float sourceLevel, RenderTexture& destination, int mip,
              const float* blur)
    {
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            if ((m_FaceMask & (1u << face)) == 0)
                continue;
            m_Pass.Use(material);
            ShaderPropertySheet& sheet = *m_Pass.properties;
            const CameraModuleNames& names = g_CameraModuleNames;
            if (blur != nullptr)
            {
                sheet.SetFloat(names.texel.index, blur[0]);
                sheet.SetFloat(names.scale.index, 1.0f);
                sheet.SetFloat(names.radius.index, 3.0f);
            }
            sheet.SetFloat(names.level.index, sourceLevel);
            SetTextureProperty(sheet, names.mainTex.index, source);
            DrawCubeFace(m_Pass.device, m_Pass, destination, mip, face, m_Depth);
            m_Depth -= kFaceDepthStep;
        }
    }

private:
    CubeFilterPass& m_Pass;
    std::uint32_t m_FaceMask;
    float m_Depth = kFirstFaceDepth;
};
}  // namespace

// --- drawing state ------------------------------------------------------------------------------

CubeFilterPass::CubeFilterPass(GfxDevice& gfxDevice)
    : properties(OMBRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader)), device(gfxDevice)
{
}

CubeFilterPass::~CubeFilterPass()
{
    ReleaseSharedObject(properties, kMemShader);
}

void CubeFilterPass::Use(Material& next)
{
    if (material == &next)
        return;
    material = &next;
    channelMask = next.SetPass(0, GetShaderPassState(), 0);
}

void DrawCubeFace(GfxDevice& device, CubeFilterPass& pass, RenderTexture& destination, int mipLevel, int face,
                  float depth)
{
    RenderTexture::SetActive(&destination, mipLevel, face, 0);
    // Both of this engine's back ends want a cleared target before the quad
    // (tile loads and undefined contents otherwise).
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetShaderPropertiesCopied(*pass.properties);
    pass.properties->Clear(true);

    // Corners in drawing order (0,0), (0,1), (1,1), (1,0), each with its
    // direction from the corner table ((0,0), (1,0), (1,1), (0,1)).
    static const int kCornerOrder[4] = {0, 3, 2, 1};
    static const float kCornerPositions[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, pass.channelMask);
    for (int corner : kCornerOrder)
    {
        const float* direction = kCubeFaceCornerDirections[face][corner];
        device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
        device.ImmediateVertex(kCornerPositions[corner][0], kCornerPositions[corner][1], depth);
    }
    device.ImmediateEnd();
}

// --- blend --------------------------------------------------------------------------------------

Material* GetCubemapBlendMaterial()
{
    return GetFilterMaterial(s_Materials.blend, "Hidden/CubeBlend");
}

int CubemapBlend(RenderTexture* a, RenderTexture* b, RenderTexture* destination, float t)
{
    Material* material = GetCubemapBlendMaterial();
    if (material == nullptr || destination == nullptr)
        return 0;
    const CameraModuleNames& names = g_CameraModuleNames;
    material->SetTexture(names.texA.index, a);
    material->SetTexture(names.texB.index, b);
    material->SetFloat(names.value.index, std::clamp(t, 0.0f, 1.0f));

    GfxDevice& device = GetGfxDevice();
    CubeFilterScope scope(device, *destination);
    CubeFilterPass pass(device);
    pass.Use(*material);
    const int width = destination->GetDataWidth();
    const bool allMips =
        (destination->GetFlags() & kRTFlagMipMap) != 0 && (destination->GetFlags() & kRTFlagGenerateMips) == 0;
    for (int mip = 0;; ++mip)
    {
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            pass.properties->SetFloat(names.level.index, float(mip));
            DrawCubeFace(device, pass, *destination, mip, face, kFirstFaceDepth);
        }
        if (!allMips || (width >> (mip + 1)) < 1)
            break;
    }
    return 1;
}

// --- convolution --------------------------------------------------------------------------------

float GetGlossySampleLevel(int mip, int width)
{
    if ((width >> mip) == 1)
        return 7.0f;
    const float r = std::pow(float(mip) / 6.0f, 1.9f);
    const float v = r * float(width) * 2.0f;
    // Below 1 no power of two fits: the full-resolution level.
    if (v < 1.0f)
        return 0.0f;
    int c = 8;
    while (c > 0 && std::ldexp(1.0f, c) > v)
        --c;
    const float low = std::ldexp(1.0f, c);
    const float high = std::ldexp(1.0f, c + 1);
    // Below 2 the interpolation falls under level 0: sample level 0.
    return std::max(0.0f, float(c - 1) + (v - low) / (high - low));
}

int CubemapConvolve(RenderTexture* a, RenderTexture* b, std::uint32_t flags, std::uint32_t faceMask, int firstMip,
                    int lastMip, bool glossy)
{
    if (a == nullptr || b == nullptr)
        return -1;
    Material* blur = GetFilterMaterial(s_Materials.blur, "Hidden/CubeBlur");
    Material* copy = GetFilterMaterial(s_Materials.copy, "Hidden/CubeCopy");
    if (blur == nullptr || copy == nullptr)
        return -1;
    a->SetFilterMode(kTexFilterNearest);
    b->SetFilterMode(kTexFilterNearest);

    GfxDevice& device = GetGfxDevice();
    DeviceFrameScope frame(device);
    CubeFilterScope scope(device, *b);
    CubeFilterPass pass(device);
    FaceDrawer faces(pass, faceMask);
    const int width = a->GetDataWidth();
    const bool distinct = a != b;
    // A negative last mip runs the chain to its end (the 1x1 mip).
    if (lastMip < 0)
        lastMip = 31;

    // Each mip is blurred from the previous one, which lives in the other
    // cube: odd mips in B, even mips in A.
    bool reachesLastMip = false;
    for (int mip = 1; width >= 2 && (width >> mip) >= 1; ++mip)
    {
        const int size = width >> mip;
        const bool odd = (mip & 1) != 0;
        if (mip >= firstMip && mip <= lastMip)
        {
            const float texel = 1.0f / float(size);
            faces.Draw(*blur, odd ? *a : *b, float(mip - 1), odd ? *b : *a, mip, &texel);
            reachesLastMip = size == 1;
        }
        else if (mip == firstMip - 1 && odd && distinct && (flags & kConvolveKeepScratchMip) == 0)
        {
            // B must hold the mip the first blur step reads.
            faces.Draw(*copy, *a, float(firstMip - 1), *b, firstMip - 1, nullptr);
        }
    }

    const bool completes = (faceMask & (1u << 5)) != 0;
    int result = 0;
    if (glossy && reachesLastMip)
    {
        // B takes the whole blurred chain, then every mip of A is sampled
        // from it at a level that grows with the mip.
        for (int mip = 0; (width >> mip) >= 1; ++mip)
            if (mip < firstMip || (mip & 1) == 0)
                faces.Draw(*copy, *a, float(mip), *b, mip, nullptr);
        b->SetFilterMode(kTexFilterTrilinear);
        for (int mip = 1; (width >> mip) >= 1; ++mip)
            faces.Draw(*copy, *b, GetGlossySampleLevel(mip, width), *a, mip, nullptr);
        result = completes ? 1 : 0;
    }
    else if (distinct && width >= 2)
    {
        // The odd mips go back into A.
        for (int mip = 1;; mip += 2)
        {
            if (mip >= firstMip && mip <= lastMip)
                faces.Draw(*copy, *b, float(mip), *a, mip, nullptr);
            if (((width >> mip) >> 2) == 0)
                break;
        }
        // Complete when the chain reached the 1x1 mip, whichever cube it
        // ended in.
        result = completes && reachesLastMip ? 1 : 0;
    }
    if (result == 1)
        a->SetFilterMode(kTexFilterTrilinear);
    return result;
}

void ResetCubemapFilterMaterials(void*)
{
    s_Materials = FilterMaterials();
}
