#pragma once
// PNG and JPEG decoding (libpng, libjpeg-turbo) into caller memory.
//
// Use: construct a decoder, SetInput (reads the header: GetWidth and
// GetHeight then tell the size), prepare height x rowBytes of destination
// memory, Decode. Rows can be flipped so that row 0 is the picture's bottom.
//
// Contract:
// - Untrusted bytes: library errors never abort. They unwind to the decoder,
//   which reports one error through the engine ("... image could not be
//   decoded: <reason>") and becomes failed with width and height 0; a failed
//   decoder's Decode does nothing.
// - Headers larger than kMaxDecodedImageSize on a side are refused before any
//   pixel memory is sized; JPEG working memory is bounded too. PNG metadata
//   chunks the decoder does not use (text, colour profiles, suggested
//   palettes, Exif) are skipped without being read into memory.
// - Decode writes at most height rows of min(rowBytes, the decoded row) bytes
//   into the destination; formats a decoder cannot produce fail it without
//   touching the pixels. PNG: RGBA32, BGRA32, ARGB32. JPEG: RGB24, RGBA32,
//   ARGB32, BGR24, BGRA32.
// - PNG CRC errors are ignored (the data is used); gAMA chunks are applied
//   with a screen gamma of 2.0. A truncated JPEG decodes what is there.
// - The library calls sit between setjmp and longjmp in functions that hold
//   only plain C state, so no destructor is ever skipped.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kMaxDecodedImageSize = 16384;

// (user data, destination, byte count) -> bytes delivered.
using ImageReadCallback = size_t (*)(void* userData, void* destination, size_t count);

// Reads from a memory block: copies min(requested, remaining) bytes.
struct MemoryImageSource
{
    const uint8_t* data;
    size_t remaining;

    static size_t Read(void* userData, void* destination, size_t count);
};

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;

    // Stores the reader and reads the header.
    void SetInput(ImageReadCallback reader, void* userData);
    virtual void ReadHeader() = 0;
    virtual void Decode(uint8_t* pixels, int32_t rowBytes, bool flipVertically, int32_t format) = 0;

    bool IsFailed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

    // Called by the library glue (plain C state only).
    size_t ReadInput(void* destination, size_t count);
    void Fail(const char* kind, const char* reason);

protected:
    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    ImageReadCallback m_Reader = nullptr;
    void* m_ReaderData = nullptr;
};

class PngDecoder final : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* pixels, int32_t rowBytes, bool flipVertically, int32_t format) override;

    struct State;

private:
    void Release();
    State* m_State = nullptr;
};

class JpegDecoder final : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* pixels, int32_t rowBytes, bool flipVertically, int32_t format) override;

    struct State;

private:
    void Release();
    State* m_State = nullptr;
};

// PNG files start with 0x89, JPEG files with 0xFF.
inline bool LooksLikePNG(const uint8_t* data, size_t size)
{
    return size > 0 && data[0] == 0x89;
}
inline bool LooksLikeJPEG(const uint8_t* data, size_t size)
{
    return size > 0 && data[0] == 0xFF;
}
