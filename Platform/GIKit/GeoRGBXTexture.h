#pragma once
// Geo::GeoRGBXTexture: a small 32-bit RGBX image of the kit (a system's
// directional normals), with its own stored form:
//   u32 magic "RGBX" (0x58424752), u32 width, u32 height, then width x height
//   texels of 4 bytes (R, G, B, X) in row order.
// Load refuses another magic, a side above maxSide (or the kit's limit of
// 4096 when maxSide is -1) and texels the stream does not hold, and leaves the
// texture empty; it never keeps half-read pixels.

#include <cstdint>

#include "Platform/GIKit/GeoCore.h"

namespace Geo
{
class GeoRGBXTexture final : public IGeoReleasable
{
public:
    static constexpr uint32_t kMagic = 0x58424752u;
    static constexpr int32_t kMaxSide = 4096;

    // A new empty texture in kit memory (null when the memory cannot be had).
    static GeoRGBXTexture* Create();
    void Release() override;

    // Replaces the pixels by a width x height image of zeros.
    bool Init(int32_t width, int32_t height);
    bool Load(IGeoInputStream& stream, int32_t maxSide);
    bool Save(IGeoStream& stream) const;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t* GetPixels() { return m_Pixels; }
    const uint32_t* GetPixels() const { return m_Pixels; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override { Clear(); }
    void Clear();
    template <class T, class... Arguments>
    friend T* GeoNew(const char*, Arguments&&...);
    template <class T>
    friend void GeoDelete(T*, const char*);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t* m_Pixels = nullptr;
};
}  // namespace Geo
