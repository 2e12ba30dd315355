/*
 * Owns one block of kit memory for the pixels and moves it to and from streams behind a 12-byte
 * header. Init and Load both start with Clear, so the old image is gone even when they fail. Load
 * checks the header, probes the stream for the last byte, and only then lets Init allocate. Texels
 * are stored as they lie in memory, without conversion.
 */
#include "Platform/GIKit/GeoRGBXTexture.h"

#include <cstring>

namespace Geo
{
namespace
{
constexpr const char* kPixelsDescription = "GeoRGBXTexture pixels";
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    return GeoNew<GeoRGBXTexture>("GeoRGBXTexture");
}

void GeoRGBXTexture::Release()
{
    GeoDelete(this, "GeoRGBXTexture this");
}

void GeoRGBXTexture::Clear()
{
    AlignedFree(m_Pixels, kPixelsDescription);
    m_Pixels = nullptr;
    m_Width = m_Height = 0;
}

bool GeoRGBXTexture::Init(int32_t width, int32_t height)
{
    Clear();
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes != 0)
    {
        m_Pixels = static_cast<uint32_t*>(AlignedMalloc(bytes, 16, kPixelsDescription));
        if (m_Pixels == nullptr)
            return false;
        std::memset(m_Pixels, 0, bytes);
    }
    // The sides are set only once the pixels exist, so a failed allocation leaves 0 x 0 with a
    // null pointer.
    m_Width = width;
    m_Height = height;
    return true;
}

bool GeoRGBXTexture::Load(IGeoInputStream& stream, int32_t maxSide)
{
    Clear();
    const int32_t limit = maxSide < 0 || maxSide > kMaxSide ? kMaxSide : maxSide;
    uint32_t header[3] = {0, 0, 0};
    if (stream.Read(header, 4, 3) != 3 || header[0] != kMagic || header[1] > uint32_t(limit) ||
        header[2] > uint32_t(limit))
        return false;
    const size_t bytes = size_t(header[1]) * header[2] * 4;
    if (bytes != 0)
    {
        // The last texel must be there before the image is allocated.
        const int64_t start = stream.Tell();
        // A short stream can't make a 4096 x 4096 header allocate 64 MiB. For a 2 x 2 image after
        // a header at position 0, the byte probed is 12 + 16 - 1 = 27.
        uint8_t last = 0;
        const bool holds = stream.Seek(start + int64_t(bytes) - 1) && stream.Read(&last, 1, 1) == 1;
        stream.Seek(start);
        if (!holds)
            return false;
    }
    if (!Init(int32_t(header[1]), int32_t(header[2])))
        return false;
    // The image is read as a single element, so a partial one counts as 0.
    if (bytes != 0 && stream.Read(m_Pixels, bytes, 1) != 1)
    {
        Clear();
        return false;
    }
    if (!stream.IsOk())
    {
        Clear();
        return false;
    }
    return true;
}

bool GeoRGBXTexture::Save(IGeoStream& stream) const
{
    const uint32_t header[3] = {kMagic, uint32_t(m_Width), uint32_t(m_Height)};
    const size_t bytes = size_t(m_Width) * size_t(m_Height) * 4;
    return stream.Write(header, 4, 3) == 3 && (bytes == 0 || stream.Write(m_Pixels, bytes, 1) == 1) && stream.IsOk();
}
}  // namespace Geo
