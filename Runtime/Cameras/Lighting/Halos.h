#pragma once
// Light halos: the process-wide list of glowing discs drawn around lights
// after a camera's scene, the geometry of a chunk of halos, and the draw.
//
// Contract:
// - The list lives between HaloList::Create and HaloList::Destroy (the camera
//   module's start-up and shutdown); GetHaloList is null outside. The light
//   code adds, updates and removes records by handle, on the main thread.
// - A handle is the last record's handle + 1 (1 for an empty list): removing
//   the last record and adding again gives its handle back.
// - DrawHalos runs on the main thread; it copies the visible records into
//   chunks, so the geometry jobs never read the list.
//
// Sections: records and the list; geometry; drawing.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"

struct ShaderPassState;
struct CullResults;

// --- Records and the list ---------------------------------------------------

struct Halo
{
    Vector3f position;      // world space
    Vector3f viewPosition;  // written by DrawHalos
    ColorRGBA32 color{0, 0, 0, 255};
    float size = 1.0f;
    std::int32_t handle = 0;
    std::uint32_t layerMask = 1;
};

class HaloList
{
public:
    HaloList() : m_Halos(kMemDefault) {}

    // Appends a new record and returns its handle.
    std::int32_t Add();
    // The first record with the handle takes the values; nothing for an
    // unknown handle.
    void Update(std::int32_t handle, const Vector3f& position, ColorRGBA32 color, std::uint32_t layerMask, float size);
    // The first record with the handle goes, the later ones keep their order;
    // nothing for an unknown handle.
    void Remove(std::int32_t handle);

    bool empty() const { return m_Halos.empty(); }
    std::size_t size() const { return m_Halos.size(); }
    Halo& operator[](std::size_t i) { return m_Halos[i]; }
    const Halo& operator[](std::size_t i) const { return m_Halos[i]; }

    static void Create();
    static void Destroy();

private:
    dynamic_array<Halo> m_Halos;
};

HaloList* GetHaloList();

// --- Geometry ---------------------------------------------------------------

inline constexpr int kMaxHalosPerChunk = 64;
inline constexpr int kHaloVertexCount = 21;

// One vertex of halo geometry: 24 bytes, the halo vertex format's layout.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(HaloVertex) == 24);

// Up to 64 visible halos (copies, with their view-space positions).
struct HaloChunk
{
    Halo halos[kMaxHalosPerChunk];
    Vector3f cameraPosition;
    int count = 0;
    bool useCameraPosition = false;
};

// The colour a halo is drawn with: full until its view depth rises above
// -2 × size, then scaled down in steps of 1/256 to nothing at -size; in linear
// colour space converted to linear.
ColorRGBA32 GetHaloDrawColor(const Halo& halo, bool linearColorSpace);
// 21 vertices per halo of the chunk, a triangle strip around its centre
// (pulled a third of the size towards the camera): C, C, L, C, BL, C, B, C,
// BR, C, R, C, TR, C, T, C, TL, C, L, C, C.
void BuildHaloGeometry(const HaloChunk& chunk, bool linearColorSpace, HaloVertex* output);

// --- Drawing ----------------------------------------------------------------

// Draws the list's halos that lie in front of the camera and in the current
// camera's culling mask with the graphics settings' halo material, from view
// space (V: world to camera); nothing when the list is empty, the cull used a
// replacement shader, or there is no halo material. The geometry is built on
// jobs into the device's dynamic vertex buffer, 64 halos per job.
void DrawHalos(HaloList& halos, const CullResults& results, ShaderPassState& state, const Matrix4x4f& worldToCamera);
