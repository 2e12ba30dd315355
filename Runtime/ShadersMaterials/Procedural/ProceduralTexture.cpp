// The procedural texture at run time: awake, the three kinds of upload
// (placeholder, baked, generated), the rebind of a cloned material's
// properties, pixel reads and the clone made for a cloned material.
//
// Index: life cycle; uploads; pixel reads; clones and state.

#include "Runtime/ShadersMaterials/Procedural/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

OMBRA_BIND_OBJECT_CLASS(ProceduralTexture, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(ProceduralTexture);

namespace
{
// Lightmap format of a normal map whose x travels in alpha; uploaded as 4.
constexpr int32_t kLightmapFormatPackedNormal = 3;
constexpr int32_t kLightmapFormatNormal = 4;
constexpr int32_t kCloneParameterFormat = 64;
constexpr uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
}  // namespace

// --- life cycle --------------------------------------------------------------------------------

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_BakedData(kMemTexture)
{
}

ProceduralTexture::~ProceduralTexture() = default;

// The destructor is defaulted, so the device texture has to be deleted here, while the uploaded
// flag and m_TexID still describe it.
void ProceduralTexture::CleanupBeforeDestroy()
{
    ReleaseDeviceTexture();
    Super::CleanupBeforeDestroy();
}

// Settles the ids first, then the baked data, then what the device shows. A texture already in the
// baked or generated state keeps its pixels, so a repeated awake does not replace a generated
// image with stored data.
void ProceduralTexture::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    m_Output.textureID = GetInstanceID();
    m_SubstanceMaterialID = m_SubstanceMaterial.GetInstanceID();
    // A texture made from code has no material yet at this point: CreateCloneFor awakes the clone
    // first and calls SetMaterial afterwards.
    if ((awakeMode & kAwakeCreatedFromCode) == 0)
        m_SubstanceMaterial.Resolve();
    // Has to run before the width test below, because dropping bad baked data also resets
    // m_BakedParameters. The result is not needed, as the branches look at the width and the bytes
    // themselves.
    CheckBakedData();
    const int32_t state = m_Output.uploadState;
    if (m_BakedParameters.width != 0)
    {
        // Baked bytes may replace a placeholder, but a placeholder is uploaded only when the
        // device has nothing. Described data without bytes is normal, since UploadBakedData gives
        // the bytes up.
        if (!m_BakedData.empty() && (state == kProceduralUploadNone || state == kProceduralUploadPlaceholder))
            UploadBakedData();
        else if (m_BakedData.empty() && state == kProceduralUploadNone)
            UploadPlaceholder();
    }
    else if (state == kProceduralUploadNone)
        UploadPlaceholder();
    DeriveFormats();
}

void ProceduralTexture::AwakeFromLoadThreaded()
{
    DeriveFormats();
}

// Can run more than once on the same object, from the threaded awake and the main one. With a
// stored lightmap format of 3, the first run leaves 3 in the descriptor and 4 in m_LightmapFormat.
// The second run sees that pair and leaves it alone; a plain copy would overwrite the 3 and lose
// the fact that the output is packed.
void ProceduralTexture::DeriveFormats()
{
    m_Output.textureFormat = GetProceduralTextureFormat(m_Output.format);
    // The descriptor keeps the packed-normal format: the channel shuffle of
    // linking unpacks such outputs, which are then uploaded as plain normals.
    if (m_LightmapFormat == kLightmapFormatPackedNormal)
    {
        m_Output.lightmapFormat = kLightmapFormatPackedNormal;
        m_LightmapFormat = kLightmapFormatNormal;
    }
    else if (!(m_Output.lightmapFormat == kLightmapFormatPackedNormal && m_LightmapFormat == kLightmapFormatNormal))
        m_Output.lightmapFormat = m_LightmapFormat;
}

bool ProceduralTexture::BakedDataCoversParameters() const
{
    // The ranges are tested before any size is computed, so the size functions below see only
    // plausible dimensions, a known format and a possible level count.
    const TextureParameters& p = m_BakedParameters;
    if (p.width <= 0 || p.height <= 0 || p.width > Texture2D::kMaxSize || p.height > Texture2D::kMaxSize ||
        !IsValidTextureFormat(p.textureFormat) || p.mipLevels < 1 ||
        p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1))
        return false;
    // Surplus bytes are accepted, missing ones are not. A 4 x 4 RGBA32 image with 3 levels needs
    // 64 + 16 + 4 = 84 bytes, so 84 or 100 bytes pass and 80 fail.
    return m_BakedData.size() >= CalculateImageMipMapSize(p.width, p.height, p.textureFormat, p.mipLevels);
}

bool ProceduralTexture::CheckBakedData()
{
    // Without bytes the answer only tells whether baked data is described, so true does not
    // promise pixels in memory. UploadBakedData therefore tests for empty data itself.
    if (m_BakedData.empty())
        return m_BakedParameters.width != 0;
    if (BakedDataCoversParameters())
        return true;
    // The parameters that failed are examined again only to give the report an expected size; it
    // is 0 when they describe no image at all.
    const TextureParameters& p = m_BakedParameters;
    const bool described = p.width > 0 && p.height > 0 && IsValidTextureFormat(p.textureFormat) && p.mipLevels >= 1;
    // At most 32 levels: a stored count can be anything.
    const uint64_t expected =
        described ? CalculateImageMipMapSize(p.width, p.height, p.textureFormat, std::min(p.mipLevels, 32))
                  : uint64_t(0);
    ReportInconsistentImageData(*this, uint32_t(m_BakedData.size()), expected);
    m_BakedData.clear_dealloc();
    // Reset together with the bytes, because the awake and ReloadBakedData take the baked width as
    // the sign that baked data exists.
    m_BakedParameters = TextureParameters();
    return false;
}

// --- uploads -----------------------------------------------------------------------------------

void ProceduralTexture::UploadPixels(const uint8_t* pixels, uint64_t byteCount, const TextureParameters& parameters)
{
    // Divides by both dimensions, so callers must have ruled out zero: UploadBakedData does it
    // through CheckBakedData, UploadGenerated through its early return. The upload state is left
    // to the caller, since both kinds of upload pass through here.
    SetTexelSize(1.0f / float(parameters.width), 1.0f / float(parameters.height));
    Texture2D::UploadSkippingMips(m_TexID, pixels, byteCount, parameters.width, parameters.height,
                                  parameters.textureFormat, parameters.mipLevels, 0, m_LightmapFormat,
                                  GetActiveTextureColorSpace(), GetMasterTextureLimit());
    RegisterTextureID(m_TexID, this);
    m_Output.flags |= kProceduralOutputUploaded;
}

void ProceduralTexture::UploadPlaceholder()
{
    // Releasing resets the upload state to none, so the new state has to be set after it.
    // m_TextureParameters stay untouched, and the data width and height keep reporting the stored
    // size rather than 1 x 1.
    ReleaseDeviceTexture();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && m_TexID != 0)
        device->UploadTexture2D(m_TexID, kTexDim2D, kPlaceholderPixel, 4, 1, 1, kTexFormatARGB32, 1, 0,
                                m_LightmapFormat, 0);
    RegisterTextureID(m_TexID, this);
    m_Output.flags |= kProceduralOutputUploaded;
    m_Output.uploadState = kProceduralUploadPlaceholder;
    ApplySettingsWithMipMaps(false);
}

void ProceduralTexture::UploadBakedData()
{
    if (m_BakedData.empty() || !CheckBakedData())
        return;
    ReleaseDeviceTexture();
    UploadPixels(m_BakedData.data(), m_BakedData.size(), m_BakedParameters);
    m_Output.uploadState = kProceduralUploadBaked;
    // The mipmap choice is passed in because m_TextureParameters still describe the previous
    // contents until the next statement.
    ApplySettingsWithMipMaps(m_BakedParameters.mipLevels != 1);
    m_TextureParameters = m_BakedParameters;
    // The device now holds the pixels and the CPU bytes are given up. CopyPixels32 finds nothing
    // to read from here on, and ReloadBakedData turns to the file, until the bytes are filled
    // again.
    m_BakedData.resize_uninitialized(0);
}

void ProceduralTexture::UploadGenerated(const ProceduralOutputImage& image)
{
    TextureParameters parameters;
    parameters.width = image.width;
    parameters.height = image.height;
    parameters.mipLevels = GetProceduralImageMipCount(image);
    parameters.textureFormat = GetTextureFormatOfKitFormatReported(image.kitFormat);
    // An image without pixels or with a zero side leaves the texture exactly as it was, including
    // its upload state.
    if (image.pixels == nullptr || image.width == 0 || image.height == 0)
        return;
    // The device texture is kept when a new image has the same size, format and level count as the
    // last generated one. The first generated image, or one after ForgetGeneratedData, replaces
    // whatever was there, such as the 1 x 1 placeholder.
    if (!m_HasGeneratedData || !(parameters == m_TextureParameters))
        ReleaseDeviceTexture();
    const uint64_t byteCount =
        CalculateImageMipMapSize(parameters.width, parameters.height, parameters.textureFormat, parameters.mipLevels);
    const auto* pixels = static_cast<const uint8_t*>(image.pixels);
    UploadPixels(pixels, byteCount, parameters);
    m_TextureParameters = parameters;
    m_HasGeneratedData = parameters.width != 0;
    // A readable material keeps its RAW outputs on the CPU, every level, so
    // that they can be read and uploaded again as baked data.
    const ProceduralMaterial* material = GetMaterial();
    // The bytes are copied, so the image's memory is not needed after the call. A 256 x 256 image
    // with all 9 levels takes 349524 bytes here, against 262144 for the top level alone.
    if (material != nullptr && parameters.textureFormat == kTexFormatRGBA32 && material->IsReadable())
    {
        m_BakedData.assign(pixels, pixels + byteCount);
        m_BakedParameters = parameters;
    }
    // Set on clones by CreateCloneFor, so a clone takes its source's place in the material when
    // its first generated image arrives, not while it shows the placeholder.
    if ((m_Output.flags & kProceduralOutputRebind) != 0)
        RebindInMaterials();
    ApplySettingsWithMipMaps(image.mipCount != 1);
    m_Output.uploadState = kProceduralUploadGenerated;
}

void ProceduralTexture::ApplySettingsWithMipMaps(bool hasMipMaps)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || m_TexID == 0)
        return;
    // Both sides must be powers of two: 256 x 128 passes, while 256 x 100 counts as npot.
    const bool npot = !(IsPowerOfTwoSize(GetGPUWidth()) && IsPowerOfTwoSize(GetGPUHeight()));
    m_TextureSettings.Apply(*device, GetGraphicsCaps(), m_TexID, GetDimension(), hasMipMaps,
                            GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
}

void ProceduralTexture::ReleaseDeviceTexture()
{
    // The flag makes a second release do nothing. m_TexID itself is kept, so a later upload fills
    // the same id and whatever refers to it stays valid.
    if ((m_Output.flags & kProceduralOutputUploaded) == 0)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice(); device != nullptr && m_TexID != 0)
        device->DeleteTexture(m_TexID);
    m_Output.flags &= ~uint32_t(kProceduralOutputUploaded);
    m_Output.uploadState = kProceduralUploadNone;
}

void ProceduralTexture::RebindInMaterials()
{
    if (ProceduralMaterial* material = GetMaterial(); material != nullptr && m_SourceTextureID != 0)
    {
        // The properties are built before the search, which can only find textures already entered
        // in the saved properties.
        material->BuildProperties();
        // Matching ids are collected first and set afterwards, so that SetTexture does not change
        // the map while the loop walks it.
        std::vector<int32_t> bound;
        for (const auto& [id, environment] : material->GetSavedProperties().m_TexEnvs)
            if (const Texture* texture = environment.m_Texture.Resolve();
                texture != nullptr && texture->GetTextureID() == m_SourceTextureID)
                bound.push_back(id);
        for (int32_t id : bound)
            material->SetTexture(id, this);
    }
    // Cleared even when no material or no matching property was found, so the rebind is tried once
    // and not at every generated image.
    m_Output.flags &= ~uint32_t(kProceduralOutputRebind);
}

void ProceduralTexture::ReloadBakedData()
{
    // Textures without baked parameters are left to their material, which has to generate them
    // again.
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
    {
        UploadBakedData();
        return;
    }
    // Only an object with a file behind it can get its bytes back this way; for one made at run
    // time, such as a clone, nothing happens.
    if (IsPersistent())
        if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
            loader->ReloadFromDisk(*this);
}

// --- pixel reads -------------------------------------------------------------------------------

bool ProceduralTexture::CopyPixels32(ColorRGBA32* target) const
{
    const ProceduralMaterial* material = GetMaterial();
    const char* name = material != nullptr ? material->GetName() : "";
    // Warnings point to the material when there is one, because the settings they ask for belong
    // to it.
    const int32_t reported = material != nullptr ? material->GetInstanceID() : GetInstanceID();
    if (m_Output.format != 1)
    {
        ReportFormat(kModeWarning, reported,
                     "Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", name);
        return false;
    }
    // A texture without a live material skips this test and can still be read if its baked bytes
    // are present.
    if (material != nullptr && !material->IsReadable())
    {
        ReportFormat(kModeWarning, reported,
                     "The isReadable property of Substance %s should be set to true in order to use GetPixels32 on "
                     "its texture outputs.",
                     name);
        return false;
    }
    // The target must have room for width x height pixels of the baked size; its capacity cannot
    // be checked here. These last refusals are silent, and ExtractImage adds its own error.
    const TextureParameters& p = m_BakedParameters;
    if (target == nullptr || m_BakedData.empty() ||
        (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32) || !BakedDataCoversParameters())
        return false;
    // The cast is needed because an image reference takes a writable pointer; the source is only
    // read. It spans the top level alone, so smaller mip levels are not copied.
    const ImageReference source(p.width, p.height, GetRowBytesFromWidthAndFormat(p.width, p.textureFormat),
                                p.textureFormat, const_cast<uint8_t*>(m_BakedData.data()));
    ImageReference destination(p.width, p.height, p.width * 4, kTexFormatRGBA32, target);
    destination.BlitImage(source, ImageBlitMode::Copy);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageReference& target, int blitMode, int imageIndex) const
{
    (void)imageIndex;
    if (!target.IsValid())
        return false;
    const TextureParameters& p = m_BakedParameters;
    // Straight into a target of exactly the copy's layout; anything else
    // (another size or format) goes through a temporary and the blit mode.
    const bool direct = target.GetFormat() == kTexFormatRGBA32 && target.GetWidth() == p.width &&
                        target.GetHeight() == p.height && target.GetRowBytes() == p.width * 4;
    if (direct)
    {
        if (CopyPixels32(reinterpret_cast<ColorRGBA32*>(target.GetImageData())))
            return true;
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
        return false;
    }
    // Stored sizes can be negative, so they are raised to 0 for the allocation; CopyPixels32 then
    // refuses such parameters and the error below is reported.
    Image temporary(std::max(p.width, 0), std::max(p.height, 0), kTexFormatRGBA32);
    if (!CopyPixels32(reinterpret_cast<ColorRGBA32*>(temporary.GetImageData())))
    {
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
        return false;
    }
    target.BlitImage(temporary, ImageBlitMode(blitMode));
    return true;
}

// --- clones and state --------------------------------------------------------------------------

ProceduralTexture* ProceduralTexture::CreateCloneFor(const ProceduralTexture& source, ProceduralMaterial& material)
{
    auto* clone = static_cast<ProceduralTexture*>(
        Object::Produce(TypeOf<ProceduralTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (clone == nullptr)
        return nullptr;
    clone->m_TextureParameters.textureFormat = kCloneParameterFormat;
    clone->m_BakedParameters.textureFormat = kCloneParameterFormat;
    clone->m_Output.alphaSourceIsGrayscale = true;
    // Reset and awake come before anything is copied from the source, so the clone gets its own
    // ids and its own placeholder. The source's baked bytes are not copied.
    clone->Reset();
    clone->AwakeFromLoad(kAwakeCreatedFromCode);
    clone->SetMaterial(&material);
    // The clone keeps the state of its own device texture (the placeholder).
    const int32_t uploadState = clone->m_Output.uploadState;
    const uint32_t uploaded = clone->m_Output.flags & kProceduralOutputUploaded;
    clone->m_Output = source.m_Output;
    clone->m_Output.textureID = clone->GetInstanceID();
    clone->m_Output.uploadState = uploadState;
    clone->m_Output.hasData = false;
    // The uploaded bit must describe the clone's own device texture, since ReleaseDeviceTexture
    // decides by it. It is removed from the source's flags and replaced by the clone's.
    clone->m_Output.flags = (source.m_Output.flags & ~uint32_t(kProceduralOutputUploaded | kProceduralOutputFlag8)) |
                            uploaded | kProceduralOutputRebind;
    // RebindInMaterials looks for this id among the cloned material's textures, which still refer
    // to the source.
    clone->m_SourceTextureID = source.GetTextureID();
    clone->SetName(source.GetName());
    clone->m_TextureSettings = source.m_TextureSettings;
    clone->m_LightmapFormat = source.m_LightmapFormat;
    clone->m_ColorSpace = source.m_ColorSpace;
    return clone;
}

void ProceduralTexture::TakeOutputDescriptor(const ProceduralOutputDescriptor& descriptor)
{
    // The whole descriptor is saved before the overwrite, and the four fields that describe this
    // object rather than the output are put back. Everything else, formats included, comes from
    // the material.
    const ProceduralOutputDescriptor own = m_Output;
    m_Output = descriptor;
    m_Output.textureID = own.textureID;
    m_Output.uploadState = own.uploadState;
    m_Output.flags = own.flags;
    m_Output.hasData = own.hasData;
}

void ProceduralTexture::SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t size)
{
    // Only stores a copy; nothing is checked or uploaded until the awake, UploadBakedData or a
    // read looks at it.
    m_BakedParameters = parameters;
    m_BakedData.assign(bytes, bytes + size);
}

void ProceduralTexture::SetMaterial(ProceduralMaterial* material)
{
    m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
    // The cached id must follow every change of the reference, because GetMaterial goes by the id
    // alone.
    m_SubstanceMaterialID = m_SubstanceMaterial.GetInstanceID();
}

ProceduralMaterial* ProceduralTexture::GetMaterial() const
{
    // The result can be null, for instance on a clone before SetMaterial, so callers test it.
    return FindLiveObject<ProceduralMaterial>(m_SubstanceMaterialID);
}
