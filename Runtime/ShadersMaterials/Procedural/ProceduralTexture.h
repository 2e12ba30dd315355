#pragma once
// ProceduralTexture (class id 186): the 2-D texture that shows one output of
// a ProceduralMaterial. Its pixels come from baked data stored with the
// asset, from images the SubstanceSystem generated, or from a one-pixel
// placeholder (FF 00 00 FF, texture format 5). A readable material's RAW
// outputs also keep a CPU copy for pixel reads.
//
// Contract:
// - Main thread only.
// - Upload state (descriptor): 0 nothing on the device, 1 placeholder, 3
//   baked data, 4 generated data; ReleaseDeviceTexture returns it to 0.
// - Baked data is used only when its bytes cover every mip level that
//   m_BakedParameters describes in a known texture format; other baked data
//   is dropped at awake with the textures' inconsistent-data report, and the
//   texture shows the placeholder.
// - The texture reload loops of the textures skip procedural textures; their
//   materials rebuild them (RebuildAllProceduralTextures).
//
// Stored form (after "m_Name"): "m_SubstanceMaterial"
// ("PPtr<ProceduralMaterial>"), "m_SubstanceTextureUID" ("UInt64"), "Type",
// "AlphaSource" ("int"), "m_AlphaSourceUID" ("UInt64"),
// "AlphaSourceIsGrayscale", "m_AlphaSourceIsInverted" ("bool"), align,
// "m_Mipmaps", "Format" ("int"; outside 0 to 3, as an unsigned value, it
// becomes 0 in the object after the field, in every backend),
// "m_TextureSettings" ("GLTextureSettings"), "m_BakedData" ("vector" of
// "UInt8"), align, "m_BakedParameters", "m_TextureParameters"
// ("TextureParameters"), "m_LightmapFormat", "m_ColorSpace" ("int").
// Reference remapping visits m_SubstanceMaterial (and applies the format
// rule).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralOutput.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

class ProceduralTexture : public Texture
{
public:
    OMBRA_OBJECT_CLASS(ProceduralTexture, Texture)

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    // --- object and texture operations ------------------------------------------------
    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    // Derives the texture format and fixes the lightmap format (as the awake does).
    void AwakeFromLoadThreaded() override;
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int CountMipmaps() const override { return m_TextureParameters.mipLevels; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    TextureDimensionValue GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override { ReleaseDeviceTexture(); }
    void UploadToGfxDevice() override { ReloadBakedData(); }
    // Copies the RAW pixel copy into the target (32-bit RGBA of the baked
    // size straight in, any other size or format through the blit mode);
    // "Texture data not accessible." (error) when there is none.
    bool ExtractImage(ImageReference& target, int blitMode, int imageIndex) const override;

    // --- uploads ----------------------------------------------------------------------
    void UploadGenerated(const ProceduralOutputImage& image);
    void UploadBakedData();
    void UploadPlaceholder();
    void ReleaseDeviceTexture();
    void RebindInMaterials();
    // With baked data of the baked size: true and m_BakedParameters'
    // width x height pixels in the target, 32-bit RGBA. Warns for a non-RAW
    // output or a material that is not readable.
    bool CopyPixels32(ColorRGBA32* target) const;
    // Baked parameters: uploads the baked data, or reads the object again
    // from its file when the bytes were given up.
    void ReloadBakedData();

    // The new texture of a cloned material, made from the source texture.
    static ProceduralTexture* CreateCloneFor(const ProceduralTexture& source, ProceduralMaterial& material);

    // --- state ------------------------------------------------------------------------
    ProceduralOutputDescriptor& GetOutput() { return m_Output; }
    const ProceduralOutputDescriptor& GetOutput() const { return m_Output; }
    // Takes the material's descriptor, keeping its own texture id, upload
    // state, flags and has-data flag.
    void TakeOutputDescriptor(const ProceduralOutputDescriptor& descriptor);
    int32_t GetUploadState() const { return m_Output.uploadState; }
    bool HasGeneratedData() const { return m_HasGeneratedData; }
    void ForgetGeneratedData() { m_HasGeneratedData = false; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    void SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t size);
    const dynamic_array<uint8_t>& GetBakedData() const { return m_BakedData; }
    TextureID GetSourceTextureID() const { return m_SourceTextureID; }
    PPtr<ProceduralMaterial> GetMaterialReference() const { return m_SubstanceMaterial; }
    int32_t GetMaterialID() const { return m_SubstanceMaterialID; }
    void SetMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetMaterial() const;

    OMBRA_DECLARE_TRANSFER_SLOTS(ProceduralTexture)

private:
    // Steps 3 and 4 of the awake: the texture format from Format, lightmap
    // format 3 becomes 4 (the descriptor keeps the stored one).
    void DeriveFormats();
    // Drops baked data whose bytes do not cover what its parameters describe
    // (reported); true when usable baked data is left.
    bool CheckBakedData();
    bool BakedDataCoversParameters() const;
    void UploadPixels(const uint8_t* pixels, uint64_t byteCount, const TextureParameters& parameters);
    // The sampling settings, with mipmaps as given (not from the parameters,
    // which an upload sets afterwards).
    void ApplySettingsWithMipMaps(bool hasMipMaps);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    int32_t m_SubstanceMaterialID = 0;
    TextureParameters m_TextureParameters;
    dynamic_array<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_SourceTextureID = 0;
    ProceduralOutputDescriptor m_Output;
    bool m_HasGeneratedData = false;
};

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_SubstanceMaterial);
    if (!transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Output.textureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Output.type, "Type");
        transfer.Transfer(m_Output.alphaSource, "AlphaSource");
        transfer.Transfer(m_Output.alphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(m_Output.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        transfer.Transfer(m_Output.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
        transfer.Align();
        transfer.Transfer(m_Output.mipmaps, "m_Mipmaps");
        transfer.Transfer(m_Output.format, "Format");
    }
    if (uint32_t(m_Output.format) > 3)
        m_Output.format = 0;
    if (transfer.IsRemapPPtrTransfer())
    {
        m_SubstanceMaterialID = m_SubstanceMaterial.GetInstanceID();
        return;
    }
    TRANSFER(m_TextureSettings);
    TRANSFER(m_BakedData);
    transfer.Align();
    TRANSFER(m_BakedParameters);
    TRANSFER(m_TextureParameters);
    TRANSFER(m_LightmapFormat);
    TRANSFER(m_ColorSpace);
    if (transfer.IsReading())
        m_SubstanceMaterialID = m_SubstanceMaterial.GetInstanceID();
}
