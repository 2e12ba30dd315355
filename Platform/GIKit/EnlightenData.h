#pragma once
// The GI kit's precomputed data: what a system and a probe set bring from the
// builder, their stored forms, readers and writers, and the queries the
// engine makes of them.
//
// Stored forms (little-endian, every field as it lies in memory):
//
//   framed kinds: u32 magic 0xAD105174, u32 version, a fixed part, then the
//   optional sections in a fixed order; a section (and the block of a fixed
//   part) is u16 tag, u16 flags, u32 byte length, that many bytes.
//
//   InputWorkspace (version 16): GeoGuid system id; block tag 1 = u32 point
//     count, u32 cluster count, then per point InputPoint (28 bytes);
//     sections 2 (per point u32 debug value, low 24 bits), 8 and 16 (kept
//     as they are).
//   RadSystemCore (version 37): RadSystemCoreHeader (48 bytes); block tag 1 =
//     per output texel u32 cluster index (kNoCluster: texel not covered);
//     sections 8 (per cluster u32 texel count), 4 (per output texel
//     OutputTexel, 16 bytes) and 1 (kept as it is). The reader loads only
//     section 4, which the solver needs.
//   RadProbeSetCore (version 40): RadProbeSetCoreHeader (192 bytes); sections
//     1 (per probe f32 environment visibility), 8, 2, 4, 16 (kept as they are).
//   ClusterAlbedoWorkspaceMaterialData (version 12): GeoGuid system id; block
//     tag 1 = u32 cluster count, u32 albedo width, u32 albedo height, then
//     per albedo texel u32 cluster index; block tag 2 = per cluster
//     ClusterMaterial (32 bytes).
//   PrecomputedVisibilityData (no magic, no version): u32 length, then that
//     many bytes: u32 texel count, then per output texel u8 environment
//     visibility (255 = open sky).
//
// Readers:
// - A wrong magic reports "<Reader> failed : invalid data format" through
//   Geo::ReportError and yields null; a wrong version yields null silently.
// - Every stated length is checked against the bytes the stream still holds
//   (a one-byte probe read at its end) and against kMaxBlockLength before
//   anything is allocated; a stream that goes bad, a length the stream does
//   not hold or contents whose sizes disagree report "<Reader> failed :
//   corrupt data" and yield null (the visibility reader stays silent). A
//   reader never hands back a half-read object.
// - Objects are freed with their Release function (blocks first, then the
//   object).

#include <cstdint>

#include "Platform/GIKit/GeoCore.h"

namespace Enlighten
{
constexpr uint32_t kDataMagic = 0xAD105174u;
constexpr uint32_t kInputWorkspaceVersion = 16;
constexpr uint32_t kRadSystemCoreVersion = 37;
constexpr uint32_t kRadProbeSetCoreVersion = 40;
constexpr uint32_t kClusterAlbedoWorkspaceVersion = 12;
// The largest block any reader loads (a system of 4096 x 4096 texels).
constexpr uint32_t kMaxBlockLength = 256u * 1024u * 1024u;
// The largest output or albedo side.
constexpr uint32_t kMaxSystemSide = 4096;
constexpr uint32_t kMaxProbeCount = 1u << 20;
constexpr uint32_t kNoCluster = 0xFFFFFFFFu;

// One loaded (or skipped: null data) block of a stored form.
struct DataBlock
{
    uint16_t tag = 0;
    uint16_t flags = 0;
    uint32_t length = 0;
    void* data = nullptr;
};

// --- input workspace ---------------------------------------------------------------------

struct InputPoint
{
    float position[3];
    float normal[3];
    uint32_t cluster;
};
static_assert(sizeof(InputPoint) == 28);

struct InputWorkspace
{
    static constexpr uint16_t kSectionMasks[3] = {2, 8, 16};

    Geo::GeoGuid m_SystemId;
    uint32_t m_PointCount = 0;
    uint32_t m_ClusterCount = 0;
    DataBlock m_Fixed;
    DataBlock m_Sections[3];

    const InputPoint* GetPoints() const;
    // Section 2, null when it is absent.
    const uint32_t* GetDebugValues() const;
};

// --- radiosity core ----------------------------------------------------------------------

struct RadSystemCoreHeader
{
    Geo::GeoGuid m_SystemId;
    uint32_t m_OutputWidth = 0;
    uint32_t m_OutputHeight = 0;
    uint32_t m_AlbedoWidth = 0;
    uint32_t m_AlbedoHeight = 0;
    uint32_t m_ClusterCount = 0;
    uint32_t m_PointCount = 0;
    uint32_t m_Reserved[2] = {0, 0};
};
static_assert(sizeof(RadSystemCoreHeader) == 48);

// What the solver knows of one output texel: its world position and its
// normal as an RGBX texel (x, y, z in the low three bytes, each n * 127.5 +
// 127.5), the same texel the system's directional-normal texture holds.
struct OutputTexel
{
    float position[3];
    uint32_t normalRgbx;
};
static_assert(sizeof(OutputTexel) == 16);

struct RadSystemCore
{
    static constexpr uint16_t kSectionMasks[3] = {8, 4, 1};
    static constexpr int kTexelSection = 1;  // mask 4

    RadSystemCoreHeader m_Header;  // first: the core's first 16 bytes are its system id
    DataBlock m_Fixed;
    DataBlock m_Sections[3];

    const uint32_t* GetTexelClusters() const;
    // Section 4, null when it is absent.
    const OutputTexel* GetOutputTexels() const;
};

// The sizes of a core's images: kind 0 the output, kind 1 the albedo.
bool GetTextureSize(const RadSystemCore* core, int kind, int32_t& width, int32_t& height);

// --- probe-set core ----------------------------------------------------------------------

struct RadProbeSetCoreHeader
{
    Geo::GeoGuid m_ProbeSetId;
    uint32_t m_ProbeCount = 0;
    uint32_t m_CoefficientCount = 9;
    uint8_t m_Reserved[168] = {};
};
static_assert(sizeof(RadProbeSetCoreHeader) == 192);

struct RadProbeSetCore
{
    static constexpr uint16_t kSectionMasks[5] = {1, 8, 2, 4, 16};

    RadProbeSetCoreHeader m_Header;  // first: the core's first 16 bytes are its id
    DataBlock m_Sections[5];

    // Section 1, null when it is absent.
    const float* GetVisibility() const;
};

// --- cluster material data ---------------------------------------------------------------

struct ClusterMaterial
{
    Geo::GeoGuid instanceId;
    Geo::GeoGuid materialId;
};
static_assert(sizeof(ClusterMaterial) == 32);

struct ClusterAlbedoWorkspaceMaterialData
{
    Geo::GeoGuid m_SystemId;
    uint32_t m_ClusterCount = 0;
    uint32_t m_AlbedoWidth = 0;
    uint32_t m_AlbedoHeight = 0;
    DataBlock m_Fixed;
    DataBlock m_Materials;

    const uint32_t* GetAlbedoTexelClusters() const;
    const ClusterMaterial* GetClusterMaterials() const;
};

// --- visibility --------------------------------------------------------------------------

struct PrecomputedVisibilityData
{
    uint32_t m_TexelCount = 0;
    DataBlock m_Data;

    const uint8_t* GetEnvironmentVisibility() const;
};

// --- readers, writers, makers and release ----------------------------------------------------

InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t sectionMask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t sectionMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t sectionMask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream);
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoInputStream& stream);
// Every optional section of a kind.
constexpr uint32_t kAllSections = 0xFFFFu;

bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& data);
bool WritePrecomputedVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& data);

// Makers for the builder and tests: the objects as a reader would load them.
// `debugValues` and `visibility` may be null (no section); sections the
// reader keeps as they are get the given bytes (may be null, length 0).
InputWorkspace* CreateInputWorkspace(const Geo::GeoGuid& systemId, uint32_t clusterCount, const InputPoint* points,
                                     uint32_t pointCount, const uint32_t* debugValues);
RadSystemCore* CreateRadSystemCore(const RadSystemCoreHeader& header, const uint32_t* texelClusters,
                                   const OutputTexel* texels, const uint32_t* clusterTexelCounts);
RadProbeSetCore* CreateRadProbeSetCore(const Geo::GeoGuid& id, uint32_t probeCount, const float* visibility);
ClusterAlbedoWorkspaceMaterialData* CreateClusterAlbedoWorkspaceMaterialData(
    const Geo::GeoGuid& systemId, uint32_t clusterCount, uint32_t albedoWidth, uint32_t albedoHeight,
    const uint32_t* albedoTexelClusters, const ClusterMaterial* materials);
PrecomputedVisibilityData* CreatePrecomputedVisibilityData(uint32_t texelCount, const uint8_t* visibility);

void ReleaseInputWorkspace(InputWorkspace* workspace);
void ReleaseRadSystemCore(RadSystemCore* core);
void ReleaseRadProbeSetCore(RadProbeSetCore* core);
void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);
void ReleasePrecomputedVisibilityData(PrecomputedVisibilityData* data);

// --- debug points ------------------------------------------------------------------------

struct InputWorkspaceDebugPoint
{
    uint32_t packedValue;  // low 24 bits: the point's debug value
    float position[3];
    float normal[3];
};
struct InputWorkspaceLitDebugPoint
{
    float colour[3];
};

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index);
// The lit colour of point `index` from a copy of the system's input lighting
// buffer (InputLightingBuffer, EnlightenSystems.h).
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index,
                                    const void* inputLightingBuffer);
}  // namespace Enlighten
