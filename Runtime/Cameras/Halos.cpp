/*
 * Keeps a global list of halos addressed by handle and turns them into vertices for drawing.
 * Owners add, update and remove entries between HaloList::Create and HaloList::Destroy.
 * BuildHaloGeometry writes a run of strip vertices for each halo of a chunk, with a colour that
 * GetHaloDrawColor fades as the halo comes near the camera.
 */
#include "Runtime/Cameras/Halos.h"

#include <cmath>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// --- Records and the list ---------------------------------------------------

namespace
{
HaloList* s_HaloList = nullptr;
}  // namespace

void HaloList::Create()
{
    if (s_HaloList == nullptr)
        s_HaloList = OMBRA_NEW(HaloList, kMemDefault)();
}

void HaloList::Destroy()
{
    OMBRA_DELETE(s_HaloList, kMemDefault);
    s_HaloList = nullptr;
}

HaloList* GetHaloList()
{
    return s_HaloList;
}

std::int32_t HaloList::Add()
{
    Halo halo;
    // The list stays in ascending handle order, so the last handle plus one is unique among the
    // live halos. With 1, 2, 3, removing 2 makes the next handle 4, but removing 3 gives out 3
    // again, so owners must drop a handle once it is removed.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloList::Update(std::int32_t handle, const Vector3f& position, ColorRGBA32 color, std::uint32_t layerMask,
                      float size)
{
    // An unknown handle changes nothing. The view position, which the geometry is built from, is
    // not set here.
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.layerMask = layerMask;
        halo.size = size;
        return;
    }
}

void HaloList::Remove(std::int32_t handle)
{
    for (std::size_t i = 0; i < m_Halos.size(); ++i)
    {
        if (m_Halos[i].handle == handle)
        {
            // Erasing keeps the order that Add relies on; swapping with the last entry would break
            // it.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
    }
}

// --- Geometry ---------------------------------------------------------------

ColorRGBA32 GetHaloDrawColor(const Halo& halo, bool linearColorSpace)
{
    ColorRGBA32 color = halo.color;
    const float z = halo.viewPosition.z;
    // Halos farther away than twice their size keep full colour. For size 2 and z = -3 the step is
    // 129, so a channel of 200 becomes 100.
    if (z > -2.0f * halo.size)
    {
        // Rounded to the nearest step, halves up: the fade reaches 0 exactly
        // at z = -size and is 129/256 half-way.
        const int step = int(std::floor(z * -255.0f / halo.size - 255.0f + 0.5f)) + 1;
        auto fade = [step](std::uint8_t channel) { return std::uint8_t(int(channel) * step / 256); };
        color = ColorRGBA32(fade(color.r), fade(color.g), fade(color.b), fade(color.a));
    }
    // Converted last, so the fade works on the stored gamma values.
    if (linearColorSpace)
        color = ColorRGBA32(GammaToLinearSpace(color.ToColorRGBAf()));
    return color;
}

namespace
{
// The rim points in strip order after the centre, and their texture
// coordinates: L, BL, B, BR, R, TR, T, TL, and L again to close the disc.
struct RimPoint
{
    float x, y;
    float u, v;
};
constexpr RimPoint kRim[] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0}, {1, -1, 1, 0},    {1, 0, 1, 0.5f},
    {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},    {-1, 0, 0, 0.5f},
};
}  // namespace

// Writes 21 vertices per halo: one centre, nine pairs of centre and rim, and two more centres. The
// output needs room for count times kHaloVertexCount.
void BuildHaloGeometry(const HaloChunk& chunk, bool linearColorSpace, HaloVertex* output)
{
    for (int h = 0; h < chunk.count; ++h)
    {
        const Halo& halo = chunk.halos[h];
        const ColorRGBA32 color = GetHaloDrawColor(halo, linearColorSpace);
        const Vector3f p = halo.viewPosition;
        const float s = halo.size;
        // The centre is raised by a third of the size towards the camera, which looks down
        // negative z, so the disc is a shallow cone.
        const HaloVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, Vector2f(0.5f, 0.5f)};
        HaloVertex* v = output + h * kHaloVertexCount;
        *v++ = centre;
        // Alternating centre and rim points gives eight visible triangles; those with the centre
        // twice have no area. The repeated centres at both ends join neighbouring halos in one
        // strip without drawing between them.
        for (const RimPoint& rim : kRim)
        {
            *v++ = centre;
            *v++ = HaloVertex{Vector3f(p.x + rim.x * s, p.y + rim.y * s, p.z), color, Vector2f(rim.u, rim.v)};
        }
        *v++ = centre;
        *v = centre;
    }
}
