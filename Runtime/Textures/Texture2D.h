#pragma once
// Texture2D: the two-dimensional texture (class id 28). Pixel data in one
// TextureFormat, an optional CPU copy (SharedTextureData) that scripts read
// and write, and one GPU texture -- two when the data has to be fitted to a
// power-of-two size: the main copy under the texture id (bilinearly scaled to
// the GPU size) and the unscaled copy under a second id (the pixels at their
// own size, edges replicated).
//
// Contract:
// - Main thread only. The CPU copy may be shared with pending device uploads
//   (the render thread releases its references): every write first makes it
//   private (UnshareTextureData).
// - Reading a stored object checks every stored field against the others and
//   the bytes present; data that does not describe itself is reported
//   ("Texture '%s' has inconsistent image data (size %u, expected %u)") and
//   the texture is left empty: no CPU copy, no size, no stream data.
// - Uploads skip the top mip levels given by the master texture limit (never
//   below 8 pixels a side) and any level larger than the device allows; a
//   texture too large even then is shown as a 1x1 placeholder.
// - Non-readable textures drop their CPU copy after upload.
// - Pixel access reports its failures for the object (once per text) and
//   leaves the texture unchanged.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture.h"

class SharedTextureData;
struct RectInt;

// The bytes of a CPU copy (null for none or an empty one).
uint8_t* GetTextureDataBytes(SharedTextureData* data);
// The smallest side a mip level of the format is read out in: 1 for
// uncompressed formats, the whole decoded block for compressed ones.
int GetMinimumBlockSize(int format);

class Texture2D;

// A new, empty Texture2D made from code: registered with a run-time instance
// id, reset to its defaults and awoken as made from code. Main thread.
Texture2D* CreateTexture2D();

// Init flags of Texture2D::InitTexture.
enum Texture2DInitFlags : uint32_t
{
    kTexInitMipMaps = 1u << 0,
    kTexInitNoFill = 1u << 2,          // new data is not filled with 0xCD
    kTexInitKeepGPUTexture = 1u << 3,  // re-initialising keeps the current GPU texture
    kTexInitNativeTexture = 1u << 4,   // the GPU texture was registered from outside
};

// What Texture2D::EncodeTo writes.
enum class TextureEncoding : int
{
    PNG = 0,
    JPG = 1,
    EXR = 2,
};

class Texture2D : public Texture
{
public:
    OMBRA_OBJECT_CLASS(Texture2D, Texture)
    static constexpr int kStoredVersion = 2;
    static constexpr int kMaxSize = 16384;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    // --- object and texture operations ------------------------------------------------
    void AwakeFromLoad(int awakeMode) override;
    // Queues the upload of stream data (no mip skipping).
    void AwakeFromLoadThreaded() override { CreateAsyncUploadRequest(1, 0); }
    void FillAsyncUploadRequest(AsyncUploadOperation& request, int skipLimit) override;
    bool UploadFromStreamData() override;
    void Reset() override;
    // Only the object itself: the pixels are counted by the device statistics.
    std::size_t GetRuntimeMemorySize() const override { return sizeof(*this); }
    void ReleaseDeviceResources() override;
    void ApplySettings() override;
    TextureID GetTextureID() const override { return m_HasUnscaledCopy ? m_UnscaledTexID : m_TexID; }
    int GetGPUWidth() const override { return m_GPUWidth; }
    int GetGPUHeight() const override { return m_GPUHeight; }
    void GetTexelSize(float& x, float& y) const override;
    bool IsNPOTAllowed() const override;
    bool CanReload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimensionValue GetDimension() const override { return TextureDimensionValue(m_TextureDimension); }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference& target, int blitMode, int imageIndex) const override;

    // --- Texture2D operations ---------------------------------------------------------
    // Makes a CPU copy of the given size and format (see the source for the
    // checks and their messages). mipCount -1 means every level; flags are
    // Texture2DInitFlags. Changes nothing when it answers false.
    virtual bool InitTexture(int width, int height, int format, uint32_t flags = kTexInitMipMaps, int imageCount = 1,
                             int mipCount = -1, intptr_t nativeTexture = 0);
    // Uploads the CPU copy (both copies when fitted); drops it afterwards for
    // non-readable textures.
    virtual void UploadTexture();
    virtual void RebuildMipMap();
    void RebuildMipsAndUpload()
    {
        RebuildMipMap();
        UploadTexture();
    }
    void UploadCurrentData() { UploadTexture(); }
    // Scripts' Apply: optional mip rebuild, then upload; makeNoLongerReadable
    // gives the CPU copy up for good.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    int GetStoredTextureFormat() const { return m_TextureFormat; }
    // The format code that needs one uses: ARGB32 while there is none.
    int GetTextureFormat() const { return m_TextureFormat < 0 ? kTexFormatARGB32 : m_TextureFormat; }
    int GetImageCount() const;
    int GetMipmapCountForScripts() const;
    uint32_t GetInitFlags() const { return m_InitFlags; }
    bool IsUploaded() const { return m_Uploaded; }
    bool HasUnscaledCopy() const { return m_HasUnscaledCopy; }
    TextureID GetUnscaledTextureID() const { return m_UnscaledTexID; }
    void SetReadable(bool readable) { m_IsReadable = readable; }
    bool IsDataDropped() const { return m_DataDropped; }

    // The CPU copy (null without one). Writers call UnshareTextureData first.
    SharedTextureData* GetTextureData() const { return m_TexData; }
    bool HasCPUData() const { return m_TexData != nullptr; }
    void UnshareTextureData();
    // A view of an uncompressed level of the private CPU copy.
    bool GetImageReference(ImageReference& out, int image, int level);

    // --- pixel access (the bindings checked IsReadable first) -------------------------
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int image, int x, int y);
    void SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int level, int image);
    bool GetPixels(int x, int y, int width, int height, int level, int image, ColorRGBAf* out);
    bool GetPixels32(int x, int y, int width, int height, int level, int image, ColorRGBA32* out);
    bool SetPixels32(int level, const ColorRGBA32* colors, int count);
    // Reads a rectangle of the current render target into the CPU copy at
    // (destX, destY). flags: low byte = the projection is inverted (rows are
    // flipped), bit 8 = rebuild the mip levels afterwards.
    void ReadPixels(int image, const RectInt& source, int destX, int destY, uint32_t flags);
    bool LoadRawTextureData(const uint8_t* bytes, std::size_t length);
    // Reads one mip level of image 0 as 32-bit colours (compressed levels
    // decompressed by whole blocks); false when the buffer is too small.
    bool GetPixels32Into(int level, ColorRGBA32* buffer, int64_t length);

    // --- decoding (PNG, JPEG) -----------------------------------------------------------
    // Replaces the pixels by a decoded PNG (ARGB32) or JPEG (RGB24) image;
    // bytes that decode to nothing give the 8x8 question-mark picture. Then
    // the mips are rebuilt and the texture uploaded. `compress` is ignored:
    // there is no block compressor, and the devices we run on sample no DXT.
    bool LoadImage(const uint8_t* data, std::size_t size, bool compress, bool markNonReadable);
    // Makes the CPU copy ready for a decoded image of the size and format and
    // answers the view to decode into.
    bool PrepareForDecodedImage(int format, int width, int height, ImageReference& out);
    bool EncodeTo(dynamic_array<uint8_t>& out, TextureEncoding kind, int options);

    // --- upload helper shared with the cube maps --------------------------------------
    // Uploads one 2-D copy under `id` skipping top levels up to `skipLimit`
    // (and levels above the device's largest size); a 1x1 placeholder when no
    // level fits.
    static void UploadSkippingMips(TextureID id, const uint8_t* data, uint64_t byteSize, int width, int height,
                                   int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace,
                                   int skipLimit);
    // The first level an upload keeps: the highest at most skipLimit (and
    // below mipCount) whose sides are both above 7.
    static int FirstUploadedLevel(int width, int height, int mipCount, int skipLimit);

    OMBRA_DECLARE_TRANSFER_SLOTS(Texture2D)

protected:
    // Releases the CPU copy (the device may keep its own references).
    void ReleaseTextureData();
    void UnloadFromDevice();
    // Builds the main and the unscaled copy for an upload (two references).
    void PrepareUploadData(SharedTextureData*& main, SharedTextureData*& unscaled);
    // Common check of the pixel entry points: a CPU copy with both sides > 0.
    bool CheckPixelAccess();
    // The checks of the pixel-region entry points: CheckPixelAccess, then the
    // level and the image (`caller` names the entry point in the report).
    bool CheckLevelAndImage(const char* caller, int level, int image);
    void ReportOnce(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Stored-form reading: validates the fields and the stored byte count
    // and makes the new CPU copy; false (reported) when they disagree.
    bool BeginReadingImageData(uint32_t storedCount);
    void FinishReadingImageData(bool byteSwapped);
    void ClearAfterInconsistentData();
    // Bytes the stored form holds: image count x image size of the CPU copy.
    uint32_t GetStoredByteCount() const;
    // Whether stored (non-empty) fields fit the class: any image count up to
    // 6 for 2-D textures; cube maps need six square faces.
    virtual bool AreStoredImagesValid() const { return m_ImageCount >= 1 && m_ImageCount <= 6; }
    virtual int GetStoredDimension() const { return kTexDim2D; }

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_HasUnscaledCopy = false;
    bool m_IsReadable = true;
    bool m_DataDropped = false;
    TextureID m_UnscaledTexID = 0;
    SharedTextureData* m_TexData = nullptr;
};

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
    transfer.Transfer(m_TextureFormat, "m_TextureFormat");
    if (transfer.IsStoredVersionAtMost(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        m_MipCount = mipMap ? -1 : 1;  // resolved once the format is known
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount");
    transfer.Transfer(m_TextureDimension, "m_TextureDimension");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    uint32_t byteCount = 0;
    if (!transfer.IsReading() && m_TexData != nullptr)
        byteCount = GetStoredByteCount();
    transfer.TransferTypeless(&byteCount, "image data");
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(byteCount, GetTextureDataBytes(m_TexData));
        transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
        return;
    }
    const bool swapped = transfer.ConvertEndianess();
    const bool consistent = BeginReadingImageData(byteCount);
    uint8_t* destination = consistent ? GetTextureDataBytes(m_TexData) : nullptr;
    transfer.TransferTypelessData(byteCount, destination);
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
    if (consistent)
        FinishReadingImageData(swapped);
    else
        ClearAfterInconsistentData();
}
