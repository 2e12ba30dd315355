/*
 * Keeps a render texture's descriptor, turns it into device surfaces on demand and makes those
 * surfaces the device's render targets. Setters edit the descriptor and, with few exceptions,
 * refuse a change while surfaces exist; Create fits the size, checks support, plans formats,
 * samples and ids, makes the surfaces and registers them, and DestroySurfaces undoes that. Two
 * structures are shared by all textures: a map from surface to owner, which activation and
 * resolving look up, and a linked list of awake textures, which ReleaseAll walks. SetActive
 * creates a texture if needed and goes through SetActiveSurfaces, which resolves the targets being
 * left before it binds the new ones.
 */
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

#include <algorithm>
#include <unordered_map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

OMBRA_BIND_OBJECT_CLASS(RenderTexture, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(RenderTexture);

// May be empty: the users below test for null and go on without camera knowledge.
InstalledSlot<RenderTextureCameraServices> g_RenderTextureCameraServices;

void RenderTexture::TransferTypeTreeRoot(TypeTreeTransfer& transfer, const char* rootName, TransferMetaFlags metaFlags)
{
    transfer.BeginTransfer(rootName, TypeOf<RenderTexture>()->className, this, metaFlags);
    Transfer(transfer);
    transfer.EndTransfer();
}

namespace
{
// Surface -> owning texture, for every surface of a created texture.
std::unordered_map<const RenderSurfaceBase*, RenderTexture*>& OwnerMap()
{
    // A function-local static is built on first use, so the map does not depend on the order in
    // which global objects are constructed.
    static std::unordered_map<const RenderSurfaceBase*, RenderTexture*> map;
    return map;
}

// Head of the list of every awake render texture (newest first).
RenderTexture* s_ListHead = nullptr;

// Takes a colour format, not a DepthBufferFormat. A texture with one of these two formats has
// depth as its content, which is why mip maps, repeat wrapping and anisotropy are switched off for
// it elsewhere.
bool IsDepthFormat(int format)
{
    return format == static_cast<int>(RenderTextureFormat::Depth) ||
           format == static_cast<int>(RenderTextureFormat::ShadowMap);
}

RenderTextureCameraServices* CameraServices()
{
    return g_RenderTextureCameraServices.Get();
}

void ReportForTexture(const RenderTexture& texture, const char* message)
{
    ReportFormat(kModeError, texture.GetInstanceID(), "%s", message);
}
}  // namespace

// --- memory -------------------------------------------------------------------------------

int64_t GetRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                   int dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int64_t colorBytes = GetBytesFromRenderTextureFormat(static_cast<RenderTextureFormat>(colorFormat));
    // Where the device has real depth textures the content lies in the depth surface, which is
    // added below, so the colour part costs nothing.
    if ((colorFormat == static_cast<int>(RenderTextureFormat::Depth) && caps.hasDepthStencilTextures) ||
        (colorFormat == static_cast<int>(RenderTextureFormat::ShadowMap) && caps.hasShadowMapTextures))
        colorBytes = 0;
    // Unsigned arithmetic: sizes read from a hostile file may be huge, and
    // the memory figure must then be wrong rather than undefined.
    uint64_t color = uint64_t(int64_t(width)) * uint64_t(int64_t(height)) * uint64_t(colorBytes);
    // Volumes and arrays multiply by their slices, a cube by its six faces whatever volumeDepth
    // says.
    if (dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray)
        color *= uint64_t(int64_t(volumeDepth));
    else if (dimension == kTexDimCUBE)
        color *= 6;
    // A full mip chain adds 1/4 + 1/16 + ... of the top level, which tends to 1/3. At 256 x 256
    // and 4 bytes a pixel: 262144 + 87381 = 349525 bytes.
    if (mipMap && caps.hasMipmappedRenderTextures)
        color += color / 3;
    const uint64_t depth = uint64_t(int64_t(width)) * uint64_t(int64_t(height)) *
                           uint64_t(GetBytesFromDepthBufferFormat(static_cast<DepthBufferFormat>(depthFormat)));
    return int64_t(color + depth);
}

// --- construction ----------------------------------------------------------------------------

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The secondary id is for a depth buffer that shaders sample next to the colour. Without a
    // device none is made here, and the destructor takes 0 as no id.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        m_SecondaryTexID = device->CreateTextureID();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // The list holds raw pointers, so a texture must leave it before it dies. This does nothing if
    // ReleaseDeviceResources has already unlinked it.
    UnlinkFromList();
    if (m_SecondaryTexID != 0)
    {
        // Unregistered before the device gets the id back, so that the id does not lead to this
        // object once it is free for another texture.
        UnregisterTextureID(m_SecondaryTexID);
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_SecondaryTexID);
    }
}

void RenderTexture::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Stored descriptors can hold any number, so they are brought into range here: a width of 0
    // becomes 1, a sample count of 0 becomes 1 and one of 16 becomes 8. A count such as 3 passes
    // and is dealt with by ChooseSampleCount.
    m_Desc.width = std::max(m_Desc.width, 1);
    m_Desc.height = std::max(m_Desc.height, 1);
    m_Desc.volumeDepth = std::max(m_Desc.volumeDepth, 1);
    m_Desc.antiAliasing = std::clamp(m_Desc.antiAliasing, 1, 8);
    if (IsDepthFormat(m_Desc.colorFormat))
        m_Desc.flags &= ~uint32_t(kRTFlagMipMap);
    // Comes before the wrap mode test, which must see the final height: a 256 x 100 cube becomes
    // 256 x 256 and then counts as power of two.
    if (m_Desc.dimension == kTexDimCUBE)
        m_Desc.height = m_Desc.width;
    if ((!IsPowerOfTwoSize(m_Desc.width) || !IsPowerOfTwoSize(m_Desc.height)) &&
        m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthFormat(m_Desc.colorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // A texture can be awakened more than once. Linking a node that is already in the list would
    // break its neighbours' links, so it is taken out first and ends up at the head again.
    UnlinkFromList();
    LinkIntoList();
    UpdateTexelSizeAndMipCount((m_Desc.flags & kRTFlagMipMap) != 0);
}

std::size_t RenderTexture::GetRuntimeMemorySize() const
{
    // Multiplied as unsigned for the same reason as in GetRenderTextureMemorySize: an overflow
    // wraps instead of being undefined.
    return std::size_t(uint64_t(GetRenderTextureMemorySize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth,
                                                           m_Desc.colorFormat, m_Desc.depthFormat, m_Desc.dimension,
                                                           (m_Desc.flags & kRTFlagMipMap) != 0)) *
                       uint64_t(int64_t(m_Desc.antiAliasing)));
}

void RenderTexture::ReleaseDeviceResources()
{
    // The surfaces go first, while the texture is still known to the cameras and the id tables.
    // The secondary id is unregistered below but stays with the object; the destructor frees it.
    Release();
    if (RenderTextureCameraServices* cameras = CameraServices())
        cameras->ForgetTargetTexture(this);
    UnlinkFromList();
    UnregisterTextureID(m_SecondaryTexID);
    Super::ReleaseDeviceResources();
}

bool RenderTexture::IsDepthTexture() const
{
    return IsDepthFormat(m_Desc.colorFormat);
}

int RenderTexture::GetSliceCount() const
{
    switch (m_Desc.dimension)
    {
    case kTexDim3D:
    case kTexDim2DArray:
    case kTexDimCubeArray: return m_Desc.volumeDepth;
    case kTexDimCUBE: return 6;
    default: return 1;
    }
}

void RenderTexture::LinkIntoList()
{
    // Overwrites both links, so the texture must not be in a list when this runs.
    m_ListPrevious = nullptr;
    m_ListNext = s_ListHead;
    if (s_ListHead != nullptr)
        s_ListHead->m_ListPrevious = this;
    s_ListHead = this;
    m_InList = true;
}

void RenderTexture::UnlinkFromList()
{
    if (!m_InList)
        return;
    // No previous node means that this texture is the head, so the head itself moves on.
    if (m_ListPrevious != nullptr)
        m_ListPrevious->m_ListNext = m_ListNext;
    else
        s_ListHead = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrevious = m_ListPrevious;
    m_ListPrevious = m_ListNext = nullptr;
    m_InList = false;
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mipMaps)
{
    // Set first so that an early return for an empty size still leaves a valid count of one level.
    // The return keeps the divisions below from dividing by zero.
    SetMipCount(1);
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    SetTexelSize(1.0f / float(m_Desc.width), 1.0f / float(m_Desc.height));
    if (mipMaps)
        SetMipCount(CalculateMipMapCount3D(m_Desc.width, m_Desc.height, 1));
}

// --- descriptor ------------------------------------------------------------------------------

bool RenderTexture::ReportIfCreated(const char* message) const
{
    // True tells the setter to stop. Setters that compare the value first stay silent when a
    // created texture is given what it already has; width, height, colour format, mip map and
    // whole-descriptor setters report in that case too.
    if (!IsCreated())
        return false;
    ReportForTexture(*this, message);
    return true;
}

// Whether the texture gets mip maps (the flag and what the device can do).
static bool ComputeMipSupport(const RenderTextureDesc& desc, const GraphicsCaps& caps)
{
    if ((desc.flags & kRTFlagMipMap) == 0 || !caps.hasMipmappedRenderTextures)
        return false;
    if (desc.dimension == kTexDim3D && !caps.hasRenderTo3DMips)
        return false;
    // Support for other than power-of-two sizes comes in steps: at 0 CheckSupportForCreate refuses
    // such a texture, at 1 it is made without mip maps, from 2 on it may have them.
    if ((!IsPowerOfTwoSize(desc.width) || !IsPowerOfTwoSize(desc.height)) && caps.npotRenderTextureSupport < 2)
        return false;
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (ReportIfCreated("Setting width of already created render texture is not supported!"))
        return;
    // Stored without a range check: FitSizeForCreate refuses a size of 0 or less. The texel size
    // and mip count follow at once, so they match the descriptor before any surface exists.
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount(ComputeMipSupport(m_Desc, GetGraphicsCaps()));
}

void RenderTexture::SetHeight(int height)
{
    if (ReportIfCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount(ComputeMipSupport(m_Desc, GetGraphicsCaps()));
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // A refused count leaves the old one in place. The check comes before the created test, so a
    // bad value is reported as bad in either state.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ReportForTexture(*this, "Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (samples != m_Desc.antiAliasing &&
        ReportIfCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth != m_Desc.volumeDepth &&
        ReportIfCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetColorFormat(int format)
{
    // Default is replaced here as soon as a device can name its format. DefaultHDR stays in the
    // descriptor and is resolved by PlanSurfaces.
    if (format == static_cast<int>(RenderTextureFormat::Default))
        if (GfxDevice* device = GetUncheckedGfxDevice())
            format = device->GetDefaultRenderTextureFormat();
    if (!IsValidRenderTextureFormat(format))
    {
        ReportFormat(kModeError, 0, "Invalid RenderTextureFormat!");
        return;
    }
    if (ReportIfCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    if (IsDepthFormat(format) || (m_Desc.flags & kRTFlagNoAniso) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (format < 0 || format > static_cast<int>(DepthBufferFormat::Depth24))
    {
        ReportFormat(kModeError, 0, "Invalid DepthBufferFormat!");
        return;
    }
    if (format != m_Desc.depthFormat &&
        ReportIfCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (ReportIfCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    SetDescFlag(kRTFlagMipMap, mipMap);
    // The flag records the wish; the mip count follows what the device can do for this size and
    // dimension.
    UpdateTexelSizeAndMipCount(ComputeMipSupport(m_Desc, GetGraphicsCaps()));
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate != ((m_Desc.flags & kRTFlagGenerateMips) != 0) &&
        ReportIfCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    SetDescFlag(kRTFlagGenerateMips, generate);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    // The request may be turned down without a message: the flag is set just when the active
    // colour space is 1 and the format is not the device's default HDR format. Reading the
    // property back can therefore give false after true was set.
    bool effective = sRGB && GetActiveColorSpace() == 1;
    if (effective)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            effective = m_Desc.colorFormat != device->GetDefaultHDRRenderTextureFormat();
    // Compares the effective value, so a request that would change nothing raises no error on a
    // created texture.
    if (effective != GetSRGBReadWrite() &&
        ReportIfCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    SetDescFlag(kRTFlagSRGB, effective);
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        ReportFormat(kModeError, GetInstanceID(),
                     "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are "
                     "supported)",
                     dimension);
        return;
    }
    if (dimension != m_Desc.dimension &&
        ReportIfCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetShadowSamplingMode(int mode)
{
    // The mode has meaning for shadow maps alone. Unlike most settings it may change after
    // creation, because it is sampler state that ApplySettings sends to the device. Create sets it
    // to 0, so a caller who wants another mode sets it after Create.
    if (mode == m_Desc.shadowSamplingMode || m_Desc.colorFormat != static_cast<int>(RenderTextureFormat::ShadowMap))
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetDescFlag(uint32_t flag, bool set)
{
    if (set)
        m_Desc.flags |= flag;
    else
        m_Desc.flags &= ~flag;
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (ReportIfCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // A depth format its setter refuses must not stay behind from the copy:
    // nothing mends it later, and the device would get a format it has no
    // buffer for. The texture keeps the depth format it had.
    const int32_t depthFormat = m_Desc.depthFormat;
    // The whole copy brings over the fields and flags that have no call below. The setters then
    // run for their extra work, such as resolving Default, dropping sRGB where it has no effect
    // and updating the texel size.
    m_Desc = desc;
    m_Desc.depthFormat = depthFormat;
    SetWidth(desc.width);
    SetHeight(desc.height);
    // Before the sRGB setter, which compares the colour format with the default HDR format.
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    SetAntiAliasing(desc.antiAliasing);
    SetShadowSamplingMode(desc.shadowSamplingMode);
    SetDimension(desc.dimension);
}

// --- creation --------------------------------------------------------------------------------

// What Create decided before it makes the surfaces.
struct RenderTexture::SurfacePlan
{
    int format = 0;  // the colour format, defaults resolved
    int samples = 1;
    bool mipMaps = false;
    bool sampleMultisampled = false;  // the device samples multisampled textures
    // An id of 0 leaves that surface without a texture id, so shaders cannot sample it through
    // this texture.
    TextureID colorID = 0;
    TextureID resolveID = 0;
    TextureID depthID = 0;
    int colorFlags = 0;
    int depthFlags = 0;
};

namespace
{
// The sample count: the largest of the request and its halves that the
// colour and the depth format both support; 1 where nothing multisampled is
// possible.
int ChooseSampleCount(const RenderTextureDesc& d, const GraphicsCaps& caps, int format)
{
    // Bit n of the masks stands for n samples. For a request of 8 with both masks holding bits 2
    // and 4 (0x14), 8 fails, 4 matches and is returned.
    const int requested = std::clamp(d.antiAliasing, 1, 8);
    const bool msaaPossible =
        caps.hasMultisampledRenderTextures &&
        (d.dimension == kTexDim2D || (d.dimension == kTexDim2DArray && caps.hasMultisampled2DArrayTextures));
    // The two formats index the capability tables below, so values outside the tables must leave
    // here.
    if (!msaaPossible || requested < 2 || format < 0 || format >= kRenderTextureFormatCount || d.depthFormat < 0 ||
        d.depthFormat >= kGraphicsCapsDepthFormatCount)
        return 1;
    const uint32_t colorMask = (d.flags & kRTFlagSRGB) != 0 ? caps.supportedMSAASampleCountsSRGB[format]
                                                            : caps.supportedMSAASampleCounts[format];
    const uint32_t depthMask = caps.supportedDepthMSAASampleCounts[d.depthFormat];
    for (int tried = requested;; tried /= 2)
    {
        if ((colorMask & depthMask & (1u << tried)) != 0)
            return tried;
        // Halving 2 or 3 gives 1, which needs no test. A request of 6 tries 6 and 3, then ends
        // here.
        if (tried <= 3)
            return 1;
    }
}
}  // namespace

bool RenderTexture::Create(RenderSurfaceBase* nativeColor, RenderSurfaceBase* nativeDepth)
{
    ASSERT_MAIN_THREAD();
    // A created texture counts as success whatever arguments come in; surfaces passed to such a
    // call are not looked at.
    if (IsCreated())
        return true;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    DestroySurfaces();
    // The fitting may shrink the size in the descriptor, so it runs before the steps that read it.
    // All refusals happen before anything is made and leave nothing to undo.
    if (!FitSizeForCreate(*device, caps) || !CheckSupportForCreate(caps))
        return false;
    const SurfacePlan plan = PlanSurfaces(*device, caps);
    if (!CreateSurfaces(*device, plan, nativeColor, nativeDepth))
        return false;

    // Kept in a field because DestroySurfaces subtracts this same figure, which keeps the device's
    // running total balanced.
    m_MemorySize = int64_t(GetRuntimeMemorySize());
    device->GetFrameStats().m_RenderTextureBytes += m_MemorySize;
    // Ids are registered after the surfaces exist, so CreateSurfaces can fail without having to
    // unregister anything.
    RegisterTextureID(m_TexID, this);
    if (m_DepthTextureBound)
        RegisterTextureID(m_SecondaryTexID, this);
    device->SetRenderSurfaceName(m_ColorSurface, GetName());
    device->SetRenderSurfaceName(m_DepthSurface, GetName());
    // Colour and depth surfaces are entered because they are what gets bound as targets; the
    // resolve surface is not, so FindOwner does not know it. DestroySurfaces erases the same two
    // keys.
    OwnerMap()[m_ColorSurface] = this;
    OwnerMap()[m_DepthSurface] = this;
    SetColorSpaceNoApply((m_Desc.flags & kRTFlagSRGB) != 0 ? 1 : 0);
    // Must come before ApplySettings, which passes HasMipMap to the device. The planned value is
    // used because multisampling may have dropped the mip maps.
    UpdateTexelSizeAndMipCount(plan.mipMaps);
    ApplySettings();
    return true;
}

bool RenderTexture::FitSizeForCreate(GfxDevice& device, const GraphicsCaps& caps)
{
    RenderTextureDesc& d = m_Desc;
    if (d.width <= 0 || d.height <= 0)
    {
        ReportForTexture(*this, "RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    // AwakeFromLoad makes cubes square, but the setters can change width and height one by one
    // afterwards, so it is checked again.
    if (d.dimension == kTexDimCUBE &&
        (!IsPowerOfTwoSize(d.width) || !IsPowerOfTwoSize(d.height) || d.width != d.height))
    {
        ReportForTexture(*this,
                         "RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // Any size the device takes passes unchanged, power of two or not.
    if (device.IsRenderTargetSizeSupported(d.width, d.height))
        return true;
    // Too large and not power of two is refused, not shrunk: halving keeps a power of two what it
    // is but would round other sizes.
    if (!IsPowerOfTwoSize(d.width) || !IsPowerOfTwoSize(d.height))
    {
        ReportForTexture(*this, "RenderTexture.Create failed: requested size is too large.");
        return false;
    }
    if (caps.maxRenderTextureSize < 4)
    {
        ReportFormat(kModeError, GetInstanceID(), "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                     caps.maxRenderTextureSize);
        return false;
    }
    // Halving reaches 4 x 4, which a maximum of at least 4 supports, so this ends.
    while (!device.IsRenderTargetSizeSupported(d.width, d.height) && (d.width > 4 || d.height > 4))
    {
        // Both sides halve together until one reaches 4. With a limit of 4096, 16384 x 8 becomes
        // 8192 x 4, then 4096 x 4. The descriptor is changed, so the texture reports the smaller
        // size from here on.
        d.width = std::max(d.width / 2, 4);
        d.height = std::max(d.height / 2, 4);
    }
    return true;
}

bool RenderTexture::CheckSupportForCreate(const GraphicsCaps& caps) const
{
    const RenderTextureDesc& d = m_Desc;
    if (!caps.SupportsRenderTextureFormat(d.colorFormat))
    {
        ReportFormat(kModeError, GetInstanceID(), "RenderTexture.Create failed: format unsupported - %d.",
                     d.colorFormat);
        return false;
    }
    // The range test stands before the table access, since the format is used as an index.
    if ((d.flags & kRTFlagRandomWrite) != 0 && (d.colorFormat < 0 || d.colorFormat >= kRenderTextureFormatCount ||
                                                !caps.supportsRandomWriteFormat[d.colorFormat]))
    {
        ReportFormat(kModeError, GetInstanceID(),
                     "RenderTexture.Create failed: format unsupported for random writes - %d.", d.colorFormat);
        return false;
    }
    const bool pot = IsPowerOfTwoSize(d.width) && IsPowerOfTwoSize(d.height);
    // The chain stops at the first reason, so a texture with several problems reports one. A
    // volume passes without 3D render target support if it allows random writes, as shaders can
    // then fill it without binding it as a target.
    const char* refusal = nullptr;
    if (!pot && caps.npotRenderTextureSupport == 0)
        refusal = "RenderTexture.Create failed: non-power-of-two sizes not supported.";
    else if (d.dimension == kTexDimCUBE && IsDepthFormat(d.colorFormat))
        refusal = "RenderTexture.Create failed: cubemap not supported.";
    else if (d.dimension == kTexDim3D &&
             !(caps.has3DTextures && (caps.has3DRenderTextures || (d.flags & kRTFlagRandomWrite) != 0)))
        refusal = "RenderTexture.Create failed: volume texture not supported.";
    else if (d.dimension == kTexDim2DArray && !caps.has2DArrayTextures)
        refusal = "RenderTexture.Create failed: 2DArray textures are not supported.";
    else if (d.dimension == kTexDimCubeArray && !caps.hasCubemapArrays)
        refusal = "RenderTexture.Create failed: CubeArray textures are not supported.";
    if (refusal == nullptr)
        return true;
    ReportForTexture(*this, refusal);
    return false;
}

RenderTexture::SurfacePlan RenderTexture::PlanSurfaces(GfxDevice& device, const GraphicsCaps& caps)
{
    RenderTextureDesc& d = m_Desc;
    SurfacePlan plan;
    // Needs both the format and the device's support, unlike IsDepthFormat. Where support is
    // missing, the ids are chosen as for a colour texture.
    const bool depthColor =
        (d.colorFormat == static_cast<int>(RenderTextureFormat::Depth) && caps.hasDepthStencilTextures) ||
        (d.colorFormat == static_cast<int>(RenderTextureFormat::ShadowMap) && caps.hasShadowMapTextures);
    if (depthColor && d.depthFormat == static_cast<int>(DepthBufferFormat::None))
    {
        ReportFormat(kModeWarning, GetInstanceID(),
                     "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing "
                     "to a 16 bit depth buffer.");
        // The content of such a texture is its depth surface, so it cannot go without one. The
        // descriptor is changed before the sample count and the surface flags are worked out from
        // it.
        d.depthFormat = static_cast<int>(DepthBufferFormat::Depth16);
    }
    plan.mipMaps = ComputeMipSupport(d, caps);
    // Resolved into the plan alone; the descriptor keeps Default or DefaultHDR. It must happen
    // before ChooseSampleCount, which uses the format as a table index.
    plan.format = d.colorFormat;
    if (plan.format == static_cast<int>(RenderTextureFormat::Default))
        plan.format = device.GetDefaultRenderTextureFormat();
    else if (plan.format == static_cast<int>(RenderTextureFormat::DefaultHDR))
        plan.format = device.GetDefaultHDRRenderTextureFormat();
    plan.samples = ChooseSampleCount(d, caps, plan.format);
    // Tests the granted count, not the requested one: a texture that asks for 4 samples and gets 1
    // keeps its mip maps.
    if (plan.samples > 1)
        plan.mipMaps = false;
    plan.sampleMultisampled = caps.hasSampleMultisampledTextures;

    // Runs after the sample count and sampleMultisampled are in the plan, since both decide which
    // surface shaders read.
    ChooseTextureIDs(plan, depthColor, caps);
    SetSurfaceFlags(plan);
    return plan;
}

// Which texture ids the surfaces take: a depth-format texture samples its
// depth surface; otherwise the colour surface (or its resolve surface) has
// the texture's id, and a depth buffer that shaders sample the secondary id.
void RenderTexture::ChooseTextureIDs(SurfacePlan& plan, bool depthColor, const GraphicsCaps& caps)
{
    const RenderTextureDesc& d = m_Desc;
    const bool multisampled = plan.samples > 1;
    // Starts from false so that a binding from an earlier creation does not last; ApplySettings
    // and Create act on this flag.
    m_DepthTextureBound = false;
    if (depthColor)
        plan.depthID = multisampled ? 0 : m_TexID;
    else
    {
        // With 4 samples on a device that cannot sample multisampled textures, the resolve surface
        // takes the id and shaders read the resolved copy. With 1 sample, or where the device can
        // sample all 4, the colour surface takes it.
        if (multisampled && !plan.sampleMultisampled)
            plan.resolveID = m_TexID;
        else
            plan.colorID = m_TexID;
        // A plain 2D texture binds its depth just when it is not multisampled. A 2D array may also
        // do so when multisampled, if the device can sample that and the descriptor's
        // depthBindMode is not 0.
        const bool bindDepth =
            d.depthFormat != 0 && caps.hasDepthTextures &&
            ((d.dimension == kTexDim2D && !multisampled) ||
             (d.dimension == kTexDim2DArray && (!multisampled || (plan.sampleMultisampled && d.depthBindMode != 0))));
        if (bindDepth)
        {
            plan.depthID = m_SecondaryTexID;
            m_DepthTextureBound = true;
        }
    }
}

void RenderTexture::SetSurfaceFlags(SurfacePlan& plan)
{
    RenderTextureDesc& d = m_Desc;
    if (plan.mipMaps)
        plan.colorFlags |= kRTSurfaceMipmap;
    if ((d.flags & kRTFlagSRGB) != 0)
        plan.colorFlags |= kRTSurfaceSRGB;
    if ((d.flags & kRTFlagRandomWrite) != 0)
        plan.colorFlags |= kRTSurfaceRandomWrite;
    if ((d.flags & kRTFlagGenerateMips) != 0)
        plan.colorFlags |= kRTSurfaceAutoGenMips;
    // The content lies in the depth surface, so the colour surface is a mere stand-by object that
    // Create, the owner map and activation can still refer to.
    if (IsDepthFormat(d.colorFormat))
        plan.colorFlags |= kRTSurfaceNoGPUObject;
    if (m_Multiview)
        plan.colorFlags |= kRTSurfaceMultiview;
    // A shadow map's depth surface compares; the texture itself starts
    // without comparison sampling.
    if (d.colorFormat == static_cast<int>(RenderTextureFormat::ShadowMap))
    {
        plan.depthFlags |= kRTSurfaceShadowMap;
        d.shadowSamplingMode = 0;
    }
    if ((d.flags & kRTFlagDepthSurfaceFlag) != 0)
        plan.depthFlags |= kRTSurfaceDepthFlag;
    // A texture without a depth buffer still gets a depth surface object, marked as empty, because
    // CreateSurfaces treats a null depth surface as failure.
    if (d.depthFormat == 0)
        plan.depthFlags |= kRTSurfaceNoGPUObject | kRTSurfaceNoDepthBuffer;
}

bool RenderTexture::CreateSurfaces(GfxDevice& device, const SurfacePlan& plan, RenderSurfaceBase* nativeColor,
                                   RenderSurfaceBase* nativeDepth)
{
    const RenderTextureDesc& d = m_Desc;
    const bool multisampled = plan.samples > 1;
    // A surface passed in is taken over: DestroySurfaces, or the failure path below, hands it to
    // the device for destruction like one made here. The planned colour id is not used for it.
    if (nativeColor != nullptr)
        m_ColorSurface = nativeColor;
    else
        m_ColorSurface = device
                             .CreateRenderColorSurface(plan.colorID, d.width, d.height, plan.samples, d.volumeDepth,
                                                       d.dimension, plan.format, plan.colorFlags)
                             .object;
    // Made with one sample, for devices that cannot sample the multisampled surface. In other
    // cases the pointer stays null, and ResolveAntiAliasedSurface then has nothing to do.
    if (multisampled && !plan.sampleMultisampled && (d.flags & kRTFlagNoResolve) == 0)
        m_ResolveSurface = device
                               .CreateRenderColorSurface(plan.resolveID, d.width, d.height, 1, d.volumeDepth,
                                                         d.dimension, plan.format, plan.colorFlags)
                               .object;
    if (nativeDepth != nullptr)
        m_DepthSurface = nativeDepth;
    else
        m_DepthSurface = device
                             .CreateRenderDepthSurface(plan.depthID, d.width, d.height, plan.samples, d.volumeDepth,
                                                       d.dimension, d.depthFormat, plan.depthFlags)
                             .object;
    if (m_ColorSurface != nullptr && m_DepthSurface != nullptr)
        return true;

    ReportForTexture(*this, "RenderTexture.Create failed");
    // Not registered yet: destroy directly.
    RenderSurfaceHandle color(m_ColorSurface), resolve(m_ResolveSurface), depth(m_DepthSurface);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(resolve);
    device.DestroyRenderSurface(depth);
    // Cleared so that the texture does not count as created and a later Create starts afresh.
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
    m_DepthTextureBound = false;
    return false;
}

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    // Erased while the pointers are still at hand. An entry left behind could match a new surface
    // at the same address and name the wrong owner.
    OwnerMap().erase(m_ColorSurface);
    OwnerMap().erase(m_DepthSurface);
    GfxDevice* device = GetUncheckedGfxDevice();
    // The device may already be gone. The pointers are cleared all the same, so the texture ends
    // up not created.
    if (device != nullptr)
        device->GetFrameStats().m_RenderTextureBytes -= m_MemorySize;
    m_MemorySize = 0;
    RenderTextureCameraServices* cameras = CameraServices();
    for (RenderSurfaceBase** surface : {&m_ColorSurface, &m_ResolveSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        // The cameras drop their references before the surface is destroyed, so none of them is
        // left holding a dead pointer.
        if (cameras != nullptr)
            cameras->ForgetRenderSurface(*surface, this);
        if (device != nullptr)
        {
            RenderSurfaceHandle handle(*surface);
            device->DestroyRenderSurface(handle);
        }
        *surface = nullptr;
    }
    m_DepthTextureBound = false;
}

void RenderTexture::Release()
{
    // Has to run before DestroySurfaces, because GetActive finds the texture through the owner
    // map. Switching to the back buffer unbinds the surfaces before they are destroyed. The
    // descriptor stays, so a later Create can make the texture again.
    if (IsCreated() && GetActive(0) == this)
    {
        ReportForTexture(*this, "Releasing render texture that is set to be RenderTexture.active!");
        SetActive(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Done first so that Release does not find the active texture and report an error for it.
    SetActive(nullptr);
    // Release destroys surfaces but does not unlink the texture, so m_ListNext still holds after
    // the call.
    for (RenderTexture* texture = s_ListHead; texture != nullptr; texture = texture->m_ListNext)
        texture->Release();
}

void RenderTexture::ClearOwnerMap()
{
    // Drops the lookups and leaves the textures as they are; the later erase calls in
    // DestroySurfaces then find no entry, which does no harm.
    OwnerMap().clear();
}

RenderTexture* RenderTexture::FindOwner(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    // Uses find because operator[] would add an empty entry for each unknown surface. Null tells
    // callers that no created texture owns the surface, as for the back buffer.
    const auto found = OwnerMap().find(surface);
    return found != OwnerMap().end() ? found->second : nullptr;
}

void RenderTexture::ApplySettings()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Written into the stored settings, not just passed on, so the anisotropy stays 0 afterwards.
    if (IsDepthFormat(m_Desc.colorFormat) || m_DepthTextureBound || (m_Desc.flags & kRTFlagNoAniso) != 0)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.ClampForRenderTextureFormat(caps, static_cast<RenderTextureFormat>(m_Desc.colorFormat));
    const bool npot = !(IsPowerOfTwoSize(m_Desc.width) && IsPowerOfTwoSize(m_Desc.height));
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(*device, caps, m_TexID, m_Desc.dimension, HasMipMap(), colorSpace,
                            m_Desc.shadowSamplingMode, npot);
    // A sampled depth buffer has its own id and needs the same filter and wrap state sent a second
    // time.
    if (m_DepthTextureBound)
        m_TextureSettings.Apply(*device, caps, m_SecondaryTexID, m_Desc.dimension, HasMipMap(), colorSpace,
                                m_Desc.shadowSamplingMode, npot);
}

// --- contents --------------------------------------------------------------------------------

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    RenderSurfaceHandle colorSurface, resolveSurface, depthSurface;
    if (texture != nullptr)
    {
        // Returns here because a texture without surfaces has nothing to discard; null alone
        // stands for the back buffer.
        if (!texture->IsCreated())
            return;
        colorSurface = RenderSurfaceHandle(texture->m_ColorSurface);
        resolveSurface = RenderSurfaceHandle(texture->m_ResolveSurface);
        depthSurface = RenderSurfaceHandle(texture->m_DepthSurface);
    }
    else
    {
        colorSurface = device->GetBackBufferColorSurface();
        depthSurface = device->GetBackBufferDepthSurface();
    }
    if (color)
    {
        if (colorSurface.IsValid())
            device->DiscardContents(colorSurface);
        if (resolveSurface.IsValid())
            device->DiscardContents(resolveSurface);
    }
    if (depth && depthSurface.IsValid())
        device->DiscardContents(depthSurface);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // Without a resolve surface this does nothing, so callers need not check whether the texture
    // was really made multisampled.
    if (device != nullptr && m_ResolveSurface != nullptr)
        device->ResolveColorSurface(RenderSurfaceHandle(m_ColorSurface), RenderSurfaceHandle(m_ResolveSurface));
}

void RenderTexture::ResolveInto(RenderTexture& other)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // Neither texture is created here: both must already have their colour surfaces, or the call
    // does nothing.
    if (device != nullptr && other.m_ColorSurface != nullptr && m_ColorSurface != nullptr)
        device->ResolveColorSurface(RenderSurfaceHandle(m_ColorSurface), RenderSurfaceHandle(other.m_ColorSurface));
}

void RenderTexture::ClampRect(int& x, int& y, int& width, int& height) const
{
    if (x < 0)
    {
        // The part left of the texture is cut off: x = -10 with width 100 becomes x = 0 with width
        // 90. The width must change first, while x still holds the negative offset.
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    // A texture that was not used yet has no surfaces to grab into, so they are made first.
    if (!Create())
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    RenderSurfaceBase* source = m_Desc.antiAliasing < 2 ? m_ColorSurface : m_ResolveSurface;
    if (device == nullptr || source == nullptr)
        return;
    ClampRect(x, y, width, height);
    GrabIntoSurface(RenderSurfaceHandle(source), RenderSurfaceHandle(m_DepthSurface), x, y, width, height);
}

void RenderTexture::GrabIntoSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                    int height)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    device->GrabIntoTexture(color, depth, x, y, width, height);
    ++device->GetFrameStats().m_Draw.grabs;
}

void RenderTexture::SetFlipped(bool flipped)
{
    if (GetGraphicsCaps().hasTopLeftTextureOrigin)
        return;
    // The sign of the texel height carries the flip. Taking the absolute value first makes
    // repeated calls give the same result instead of toggling it.
    const float height = std::abs(m_TexelSizeY);
    m_TexelSizeY = flipped ? -height : height;
}

// --- activation ------------------------------------------------------------------------------

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, int flags)
{
    if (texture != nullptr)
    {
        texture->Create();
        // A texture that cannot be created falls back to the back buffer, so a target is still
        // set. The function's result does not show this; GetActive does.
        if (!texture->IsCreated())
            texture = nullptr;
    }
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        // Without mip maps there is just level 0, so a higher request is dropped before it can
        // shrink the viewport.
        if (!texture->HasMipMap())
            mipLevel = 0;
    }
    else if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        color = device->GetBackBufferColorSurface().object;
        depth = device->GetBackBufferDepthSurface().object;
        mipLevel = 0;
    }
    return SetActiveSurfaces(1, &color, depth, texture, mipLevel, cubeFace, depthSlice, flags);
}

namespace
{
// The device's set-up for the surfaces (null: the back buffer's), taking
// over the surfaces' pending load and store actions.
RenderTargetSetup MakeRenderTargetSetup(GfxDevice& device, int count, RenderSurfaceBase* const* colors,
                                        RenderSurfaceBase* depth, int mipLevel, int cubeFace, int depthSlice, int flags)
{
    RenderTargetSetup setup;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr ? colors[i] : nullptr;
        // A null entry, or a null array, stands for the back buffer, as does a null depth further
        // down.
        if (surface == nullptr)
            surface = device.GetBackBufferColorSurface().object;
        setup.color[i] = surface;
        if (surface != nullptr)
        {
            // The don't-care flag wins over the load action pending on the surface.
            setup.colorLoadAction[i] = (flags & kActivateColorDontCare) != 0 ? 2 : surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            // Pending actions count for one activation: they are copied into the setup and set
            // back to 0. Building a second setup for the same activation would lose them.
            surface->loadAction = surface->storeAction = 0;
        }
    }
    if (depth == nullptr)
        depth = device.GetBackBufferDepthSurface().object;
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = (flags & kActivateDepthDontCare) != 0 ? 2 : depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = depth->storeAction = 0;
    }
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;

    RenderSurfaceBase* first = setup.color[0];
    int maxLevel = 0;
    // The back buffer keeps level 0. Another surface is limited to the last level of its chain:
    // 256 x 256 has levels 0 to 8, so a request for 12 becomes 8.
    if (first != nullptr && first->backBuffer == 0)
        maxLevel = CalculateMipMapCount3D(first->width, first->height, 1) - 1;
    // The inner max keeps the upper bound at 0 or more, as std::clamp needs bounds in order.
    setup.mipLevel = std::clamp(mipLevel, 0, std::max(maxLevel, 0));

    int setupFlags = 0;
    if ((flags & kActivateColorDontCare) != 0)
        setupFlags |= 0x1;
    if ((flags & kActivateDepthDontCare) != 0)
        setupFlags |= 0x2;
    if ((flags & kActivateResolveAll) != 0)
        setupFlags |= 0x8;
    // These two flags keep their bits; the ones above are translated into the device's own.
    setupFlags |= flags & (kActivateImmediately | kActivatePassThrough);
    setup.flags = setupFlags;
    return setup;
}

// Multisampled textures that stop being targets (or all, with
// kActivateResolveAll) are resolved.
void ResolveLeavingTargets(GfxDevice& device, const RenderTargetSetup& setup, int flags)
{
    // Asks the device for its present targets, so it must run before the new ones are set. The
    // clamp limits the loop to the slots a setup can have.
    const int activeCount = std::clamp(device.GetActiveRenderTargetCount(), 0, kMaxColorRenderTargets);
    for (int i = 0; i < activeCount; ++i)
    {
        RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
        if (active == nullptr)
            continue;
        // Looks through all new slots, not just the same index. Going from targets A and B to B
        // alone resolves A and leaves B, which is still being drawn to.
        const bool stays =
            std::find(setup.color, setup.color + setup.colorCount, active) != setup.color + setup.colorCount;
        if (stays && (flags & kActivateResolveAll) == 0)
            continue;
        // Null for the back buffer, which is skipped here.
        RenderTexture* owner = RenderTexture::FindOwner(active);
        if (owner != nullptr && owner->GetRenderTextureDesc().antiAliasing >= 2 &&
            (owner->GetRenderTextureDesc().flags & kRTFlagNoResolve) == 0)
            owner->ResolveAntiAliasedSurface();
    }
}

// The viewport of a new target: the mip level's size; for the back buffer or
// in stereo, the current camera's pixel or eye rectangle, or the screen.
RectInt ActivationViewport(GfxDevice& device, const RenderSurfaceBase* first, bool backBuffer, int mipLevel,
                           const RenderTexture* texture)
{
    // Each level halves the size and stops at 1: 256 x 4 at level 4 gives 16 x 1, where the bare
    // shift would give a height of 0.
    const int levelWidth = first != nullptr ? std::max(first->width >> mipLevel, 1) : 1;
    const int levelHeight = first != nullptr ? std::max(first->height >> mipLevel, 1) : 1;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // A missing pool counts as no stereo.
    const int stereoMode = pool != nullptr ? pool->GetStereoMode() : 0;
    // The common case of a texture outside stereo rendering ends here and needs no camera.
    if (!backBuffer && stereoMode == 0)
        return RectInt{0, 0, levelWidth, levelHeight};
    RenderTextureCameraServices* cameras = CameraServices();
    CurrentCameraInfo camera;
    // A camera that is not in stereo does not decide the viewport; such cases go on to the sizes
    // below.
    if (cameras != nullptr && cameras->GetCurrentCamera(camera) && camera.stereo)
    {
        if (backBuffer || stereoMode == 0)
            return camera.pixelRect;
        float eye[4] = {camera.eyeViewport[0], camera.eyeViewport[1], camera.eyeViewport[2], camera.eyeViewport[3]};
        if (texture != nullptr && (texture->GetRenderTextureDesc().flags & kRTFlagNoAniso) == 0)
        {
            // The eye rectangle is in fractions of the target. For 2000 x 1000 an eye of (0.5, 0,
            // 0.5, 1) gives x 1000 and size 1000 x 1000, but a texture without the flag tested
            // above starts at 0 and uses the render scale: 0.5 gives 1000 x 500.
            eye[0] = eye[1] = 0.0f;
            eye[2] = eye[3] = camera.stereoRenderScale;
        }
        return RectInt{int(eye[0] * levelWidth), int(eye[1] * levelHeight), int(eye[2] * levelWidth),
                       int(eye[3] * levelHeight)};
    }
    if (stereoMode != 0 && texture != nullptr)
        return RectInt{0, 0, texture->GetRenderTextureDesc().width, texture->GetRenderTextureDesc().height};
    // Sources in order: the screen size from the camera services, then the back buffer's size. The
    // level size is the starting value for when there is no back buffer either.
    int screenWidth = levelWidth, screenHeight = levelHeight;
    if (cameras == nullptr || !cameras->GetScreenSize(screenWidth, screenHeight))
    {
        RenderSurfaceBase* back = device.GetBackBufferColorSurface().object;
        if (back != nullptr)
        {
            screenWidth = back->width;
            screenHeight = back->height;
        }
    }
    return RectInt{0, 0, screenWidth, screenHeight};
}
}  // namespace

bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                      RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, int flags)
{
    ASSERT_MAIN_THREAD();
    GfxDevice* device = GetUncheckedGfxDevice();
    // With no device there is nothing to bind, and this counts as success.
    if (device == nullptr)
        return true;
    // At least one slot is needed because color[0] decides the viewport and the flip; the upper
    // limit is the number of slots.
    count = std::clamp(count, 1, kMaxColorRenderTargets);
    // Uses up the surfaces' pending load and store actions, so it is called once per activation.
    const RenderTargetSetup setup =
        MakeRenderTargetSetup(*device, count, colors, depth, mipLevel, cubeFace, depthSlice, flags);
    RenderSurfaceBase* first = setup.color[0];
    const bool backBuffer = first == nullptr || first->backBuffer != 0;
    // Pass-through activations skip the resolve, so leaving multisampled targets keep their old
    // resolved content.
    if ((flags & kActivatePassThrough) == 0)
        ResolveLeavingTargets(*device, setup, flags);
    device->SetRenderTargets(setup);
    // Takes the mip level from the setup, where it is already limited to the chain, not the
    // caller's value.
    if ((flags & kActivateKeepViewport) == 0)
        device->SetViewport(ActivationViewport(*device, first, backBuffer, setup.mipLevel, texture));
    const bool flipped = !backBuffer && texture != nullptr && (texture->m_Desc.flags & kRTFlagFlipped) != 0 &&
                         !GetGraphicsCaps().hasTopLeftTextureOrigin;
    // Sent on each activation, also when false, so that the flip of an earlier texture does not
    // carry over to the next target.
    device->SetInvertProjectionMatrix(flipped);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceBase* surface = device->GetActiveRenderColorSurface(index);
    // A depth-only target has no colour surface in the slot, so its texture is found through the
    // depth surface, which is in the owner map as well.
    if (surface == nullptr)
        surface = device->GetActiveRenderDepthSurface();
    return FindOwner(surface);
}
