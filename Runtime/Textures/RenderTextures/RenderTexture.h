#pragma once
// RenderTexture: a texture the GPU draws into (class id 84), its descriptor,
// creation against the device's capabilities, release, resolves and grabs,
// and render-target activation (SetActive, SetActiveSurfaces, GetActive).
//
// Contract:
// - Main thread only; every device operation goes through the process-wide
//   device (recorded for the render thread when rendering is threaded).
// - The descriptor may be edited until the texture is created; setters on a
//   created texture report (mode 1, the texture's instance id) and change
//   nothing. Create validates against GraphicsCaps, picks the sample count and
//   asks the device for a colour, an optional resolve and a depth surface; a
//   created texture always has a colour and a depth surface (a depth-format
//   texture's colour surface and a depthless texture's depth surface stand for
//   no buffer, creation flag 0x40). Failures report the exact message and
//   leave the texture not created.
// - Every surface of a created texture is in the owner map (surface ->
//   texture) until the surfaces are destroyed; GetActive answers through it.
// - Cameras are reached through RenderTextureCameraServices
//   (RenderTextureCameraServices.h); without them there is no current camera
//   and the screen is the device's back buffer.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;
struct GraphicsCaps;

// Descriptor flags (RenderTextureDesc::flags).
enum RenderTextureFlags : uint32_t
{
    kRTFlagMipMap = 0x1,
    kRTFlagGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagNoAniso = 0x8,  // also selects the camera's eye viewport in stereo
    kRTFlagRandomWrite = 0x10,
    kRTFlagCreatedOnDemand = 0x20,
    kRTFlagDepthSurfaceFlag = 0x40,  // handed to the depth surface as its flag 0x20
    kRTFlagFlipped = 0x80,
    kRTFlagNoResolve = 0x100,
};

// Surface creation flags render textures hand to the device.
enum RenderTextureSurfaceFlags : int
{
    kRTSurfaceMipmap = kSurfaceMipmap,
    kRTSurfaceSRGB = kSurfaceSRGB,
    kRTSurfaceShadowMap = kSurfaceShadowMap,
    kRTSurfaceRandomWrite = kSurfaceRandomWrite,
    kRTSurfaceDepthFlag = kSurfaceDepthFlag,
    kRTSurfaceNoGPUObject = kSurfaceNoGPUObject,  // stands for no buffer; the device makes none
    kRTSurfaceAutoGenMips = kSurfaceAutoGenMips,
    kRTSurfaceMultiview = kSurfaceMultiview,
    kRTSurfaceNoDepthBuffer = kSurfaceNoDepthBuffer,
};

// Flags of SetActive / SetActiveSurfaces.
enum RenderTextureActivateFlags : int
{
    kActivateKeepViewport = 0x1,
    kActivateResolveAll = 0x2,
    kActivateColorDontCare = 0x4,
    kActivateDepthDontCare = 0x8,
    kActivateImmediately = 0x10,
    kActivatePassThrough = 0x20,  // also skips the resolve of unbound surfaces
};

struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = static_cast<int32_t>(RenderTextureFormat::RGBA8);
    int32_t depthFormat = static_cast<int32_t>(DepthBufferFormat::Depth24);
    int32_t dimension = kTexDim2D;
    int32_t shadowSamplingMode = 2;
    int32_t depthBindMode = 0;
    uint32_t flags = kRTFlagGenerateMips | kRTFlagFlipped;
};
static_assert(sizeof(RenderTextureDesc) == 40, "the descriptor is ten 32-bit fields");

class RenderTexture : public Texture
{
public:
    OMBRA_OBJECT_CLASS(RenderTexture, Texture)

    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void AwakeFromLoad(int awakeMode) override;
    std::size_t GetRuntimeMemorySize() const override;
    void ReleaseDeviceResources() override;
    void ApplySettings() override;
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const override;
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetSliceCount() const override;
    TextureDimensionValue GetDimension() const override { return m_Desc.dimension; }
    int GetDepthBindMode() const override { return m_Desc.depthBindMode; }

    // --- descriptor ---------------------------------------------------------------------
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetDimension(int dimension);
    void SetShadowSamplingMode(int mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    const RenderTextureDesc& GetRenderTextureDesc() const { return m_Desc; }
    // Sets or clears descriptor flags without checks (the temporary pool).
    void SetDescFlag(uint32_t flag, bool set);
    int GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int GetColorFormat() const { return m_Desc.colorFormat; }
    int GetDepthFormat() const { return m_Desc.depthFormat; }
    int GetVolumeDepth() const { return m_Desc.volumeDepth; }
    uint32_t GetFlags() const { return m_Desc.flags; }
    bool GetSRGBReadWrite() const { return (m_Desc.flags & kRTFlagSRGB) != 0; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsDepthTextureBound() const { return m_DepthTextureBound; }

    // --- creation and release -------------------------------------------------------------
    // Creates the surfaces (idempotent); native surfaces, when given, are
    // adopted instead of created. False after a reported failure.
    bool Create(RenderSurfaceBase* nativeColor = nullptr, RenderSurfaceBase* nativeDepth = nullptr);
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // Reports when this texture is the active target (and activates the back
    // buffer first), then destroys the surfaces.
    void Release();
    void DestroySurfaces();

    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }

    // --- contents ---------------------------------------------------------------------------
    // Null discards the back buffer's surfaces.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void ResolveAntiAliasedSurface();
    void ResolveInto(RenderTexture& other);
    // Copies the rectangle of the active colour target into this texture
    // (created first when needed); the rectangle is clamped to the texture.
    void GrabPixels(int x, int y, int width, int height);
    // The device's grab into a caller's surface, counted as one grab in the
    // device statistics.
    static void GrabIntoSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                int height);
    void ClampRect(int& x, int& y, int& width, int& height) const;
    void SetFlipped(bool flipped);

    // --- activation -------------------------------------------------------------------------
    // Makes the texture (null: the back buffer) the render target; always true.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          int flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, int flags);
    // The texture owning the device's active colour surface at the index (the
    // depth surface when that slot is empty); null for the back buffer.
    static RenderTexture* GetActive(int index = 0);
    // The texture that owns a surface, or null.
    static RenderTexture* FindOwner(const RenderSurfaceBase* surface);
    // Activates the back buffer and releases every awake render texture.
    static void ReleaseAll();
    // Owner map lifetime (device creation and destruction).
    static void ClearOwnerMap();

    OMBRA_DECLARE_TRANSFER_SLOTS(RenderTexture)

    // Adds the whole stored form as one node named `rootName` under the
    // transfer's current node, typed with the class name of RenderTexture's
    // type record ("[UNREGISTERED]" until the class is registered, then
    // "RenderTexture"); the type-tree slot's trees are rooted this way as
    // "Base" with no meta flags.
    void TransferTypeTreeRoot(TypeTreeTransfer& transfer, const char* rootName, TransferMetaFlags metaFlags);

private:
    // The steps of Create, in order: the size checks (halving a power-of-two
    // size the device cannot render), the format and dimension checks, the
    // plan of the surfaces (sample count, texture ids, flags), the surfaces.
    struct SurfacePlan;
    bool FitSizeForCreate(GfxDevice& device, const GraphicsCaps& caps);
    bool CheckSupportForCreate(const GraphicsCaps& caps) const;
    SurfacePlan PlanSurfaces(GfxDevice& device, const GraphicsCaps& caps);
    void ChooseTextureIDs(SurfacePlan& plan, bool depthColor, const GraphicsCaps& caps);
    void SetSurfaceFlags(SurfacePlan& plan);
    bool CreateSurfaces(GfxDevice& device, const SurfacePlan& plan, RenderSurfaceBase* nativeColor,
                        RenderSurfaceBase* nativeDepth);
    void UpdateTexelSizeAndMipCount(bool mipMaps);
    void LinkIntoList();
    void UnlinkFromList();
    bool ReportIfCreated(const char* message) const;

    RenderTextureDesc m_Desc;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolveSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int64_t m_MemorySize = 0;
    RenderTexture* m_ListPrevious = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_InList = false;
    bool m_DepthTextureBound = false;
    bool m_Multiview = false;
};

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
    transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
    bool mipMap = (m_Desc.flags & kRTFlagMipMap) != 0;
    bool generateMips = (m_Desc.flags & kRTFlagGenerateMips) != 0;
    bool sRGB = (m_Desc.flags & kRTFlagSRGB) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(sRGB, "m_SRGB");
    transfer.Align();
    if (transfer.IsReading())
    {
        m_Desc.flags &= ~uint32_t(kRTFlagMipMap | kRTFlagGenerateMips | kRTFlagSRGB);
        m_Desc.flags |=
            (mipMap ? kRTFlagMipMap : 0u) | (generateMips ? kRTFlagGenerateMips : 0u) | (sRGB ? kRTFlagSRGB : 0u);
    }
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
}

// Bytes of the colour (with slices, faces and a third for mips) and the depth
// buffer of one sample.
int64_t GetRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipMap);
