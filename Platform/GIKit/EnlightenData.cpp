/*
 * Loads, saves, builds and frees five kinds of precomputed lighting record, and answers small
 * queries about them. Each record is an object owning raw DataBlocks, with some counts mirrored in
 * plain fields; the accessors are typed views into those blocks, so their pointers last only as
 * long as the record. A reader fills a new object, checks block sizes and, where it has them,
 * cluster indexes, and returns null after freeing everything if a check fails. A maker lays out
 * the same blocks from caller arrays, copying them. Records from either route end in the matching
 * Release function, and writers emit fields in the order the readers expect.
 */
#include "Platform/GIKit/EnlightenData.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/GIKit/EnlightenSystems.h"
#include "Platform/GIKit/KitStreamIO.h"

namespace Enlighten
{
using namespace kit_io;

namespace
{
// Passed both when MakeBlock allocates block memory and when FreeBlocks gives it back, so the two
// calls carry the same description.
constexpr const char* kBlockDescription = "GI kit data block";

// The fixed part of the framed kinds: magic and version. Wrong magic reports
// the reader's "invalid data format"; a bad stream its "corrupt data"; a
// wrong version nothing.
enum class FrameResult
{
    kOk,
    kBadMagic,
    kBadVersion,
    kBadStream,
};

// Leaves the stream just past the eight bytes of magic and version when it succeeds. The magic is
// tested before the version is read, so foreign data is reported as a wrong format even if it ends
// after four bytes.
FrameResult ReadFrame(Geo::IGeoInputStream& stream, uint32_t version)
{
    uint32_t magic = 0, storedVersion = 0;
    if (stream.Read(&magic, 4, 1) != 1)
        return FrameResult::kBadStream;
    if (magic != kDataMagic)
        return FrameResult::kBadMagic;
    if (stream.Read(&storedVersion, 4, 1) != 1)
        return FrameResult::kBadStream;
    // The version must be equal, not merely old enough: a stored version one lower or one higher
    // is refused alike.
    return storedVersion == version ? FrameResult::kOk : FrameResult::kBadVersion;
}

void ReportFailure(const char* reader, const char* what)
{
    char message[128];
    // The longest text built here, from the cluster albedo reader with "invalid data format", is
    // 67 characters, and snprintf would cut a longer one rather than overrun the buffer.
    std::snprintf(message, sizeof(message), "%s failed : %s", reader, what);
    Geo::ReportError(message);
}

// A frame problem answered: true when the caller goes on.
bool FrameOk(FrameResult result, const char* reader)
{
    // A wrong version falls through both tests, so the reader returns null with no message;
    // callers can't count on a report for every null.
    if (result == FrameResult::kBadMagic)
        ReportFailure(reader, "invalid data format");
    else if (result == FrameResult::kBadStream)
        ReportFailure(reader, "corrupt data");
    return result == FrameResult::kOk;
}

// Gives null when the allocation fails, which each caller tests before touching the object. The
// description is the same name that the matching Release function hands to GeoDelete.
template <class T>
T* NewObject(const char* description)
{
    return Geo::GeoNew<T>(description);
}

// Frees the bytes of count consecutive blocks; a single block is passed by its address with a
// count of 1. The DataBlock structs themselves belong to the record and stay.
void FreeBlocks(DataBlock* blocks, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Geo::AlignedFree(blocks[i].data, kBlockDescription);
        // Resetting the block drops the stale pointer and length, so the record holds no reference
        // to freed memory.
        blocks[i] = DataBlock();
    }
}

// A block made from bytes (a copy; null bytes with a length give zeros).
DataBlock MakeBlock(uint16_t tag, const void* bytes, size_t length, bool& ok)
{
    DataBlock block;
    block.tag = tag;
    block.length = uint32_t(length);
    // An empty block keeps its tag but has null data. That is a valid result, not a failure, so ok
    // is left alone.
    if (length == 0)
        return block;
    block.data = Geo::AlignedMalloc(length, 16, kBlockDescription);
    if (block.data == nullptr)
    {
        ok = false;
        return block;
    }
    if (bytes != nullptr)
        std::memcpy(block.data, bytes, length);
    else
        std::memset(block.data, 0, length);
    return block;
}

// Takes the expected size in 64 bits so that a count read from a stream can't wrap round to a
// small number: 0x40000000 entries of 4 bytes are 4294967296 here, but would be 0 in 32 bits. An
// expected size of zero accepts null data.
bool SizesMatch(const DataBlock& block, uint64_t expected)
{
    return block.length == expected && (expected == 0 || block.data != nullptr);
}
}  // namespace

// --- accessors --------------------------------------------------------------------------

const InputPoint* InputWorkspace::GetPoints() const
{
    return m_Fixed.data != nullptr ? reinterpret_cast<const InputPoint*>(static_cast<const uint8_t*>(m_Fixed.data) + 8)
                                   : nullptr;
}

// Null when the workspace carries no debug values; otherwise one 32-bit value for each point, in
// point order.
const uint32_t* InputWorkspace::GetDebugValues() const
{
    return static_cast<const uint32_t*>(m_Sections[0].data);
}

// One cluster index per output texel, width times height of them. The block has no leading counts,
// because the dimensions are kept in m_Header.
const uint32_t* RadSystemCore::GetTexelClusters() const
{
    return static_cast<const uint32_t*>(m_Fixed.data);
}

const OutputTexel* RadSystemCore::GetOutputTexels() const
{
    return static_cast<const OutputTexel*>(m_Sections[kTexelSection].data);
}

const float* RadProbeSetCore::GetVisibility() const
{
    return static_cast<const float*>(m_Sections[0].data);
}

// Skips 12 bytes: cluster count, albedo width and albedo height come before the texel indexes.
const uint32_t* ClusterAlbedoWorkspaceMaterialData::GetAlbedoTexelClusters() const
{
    return m_Fixed.data != nullptr ? reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(m_Fixed.data) + 12)
                                   : nullptr;
}

const ClusterMaterial* ClusterAlbedoWorkspaceMaterialData::GetClusterMaterials() const
{
    return static_cast<const ClusterMaterial*>(m_Materials.data);
}

// One byte per texel, following the 4-byte texel count at the head of the block.
const uint8_t* PrecomputedVisibilityData::GetEnvironmentVisibility() const
{
    return m_Data.data != nullptr ? static_cast<const uint8_t*>(m_Data.data) + 4 : nullptr;
}

// Kind 0 asks for the output size and kind 1 for the albedo size. On any other kind, or a null
// core, width and height are left untouched, so look at the result before using them.
bool GetTextureSize(const RadSystemCore* core, int kind, int32_t& width, int32_t& height)
{
    if (core == nullptr || (kind != 0 && kind != 1))
        return false;
    width = int32_t(kind == 0 ? core->m_Header.m_OutputWidth : core->m_Header.m_AlbedoWidth);
    height = int32_t(kind == 0 ? core->m_Header.m_OutputHeight : core->m_Header.m_AlbedoHeight);
    return true;
}

// --- release ----------------------------------------------------------------------------

void ReleaseInputWorkspace(InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return;
    FreeBlocks(&workspace->m_Fixed, 1);
    FreeBlocks(workspace->m_Sections, 3);
    Geo::GeoDelete(workspace, "InputWorkspace");
}

void ReleaseRadSystemCore(RadSystemCore* core)
{
    if (core == nullptr)
        return;
    FreeBlocks(&core->m_Fixed, 1);
    FreeBlocks(core->m_Sections, 3);
    Geo::GeoDelete(core, "RadSystemCore");
}

void ReleaseRadProbeSetCore(RadProbeSetCore* core)
{
    if (core == nullptr)
        return;
    FreeBlocks(core->m_Sections, 5);
    Geo::GeoDelete(core, "RadProbeSetCore");
}

void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return;
    FreeBlocks(&data->m_Fixed, 1);
    FreeBlocks(&data->m_Materials, 1);
    Geo::GeoDelete(data, "ClusterAlbedoWorkspaceMaterialData");
}

void ReleasePrecomputedVisibilityData(PrecomputedVisibilityData* data)
{
    if (data == nullptr)
        return;
    FreeBlocks(&data->m_Data, 1);
    Geo::GeoDelete(data, "PrecomputedVisibilityData");
}

// --- readers ----------------------------------------------------------------------------

InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t sectionMask)
{
    static constexpr const char* kReader = "ReadInputWorkspace";
    if (!FrameOk(ReadFrame(stream, kInputWorkspaceVersion), kReader))
        return nullptr;
    InputWorkspace* workspace = NewObject<InputWorkspace>("InputWorkspace");
    if (workspace == nullptr)
        return nullptr;
    BlockReader reader(stream);
    reader.ReadValue(workspace->m_SystemId);
    reader.ReadBlock(workspace->m_Fixed, true);
    // Sections are read in the order WriteInputWorkspace writes them, each paired with its own
    // entry in kSectionMasks; sectionMask is the caller's choice of which ones are wanted.
    for (int i = 0; i < 3; ++i)
        reader.ReadSection(workspace->m_Sections[i], InputWorkspace::kSectionMasks[i], sectionMask);
    // The length must cover both counts before they are copied out below, or the memcpy calls
    // would read past the block.
    bool ok = reader.Ok() && stream.IsOk() && workspace->m_Fixed.length >= 8;
    if (ok)
    {
        std::memcpy(&workspace->m_PointCount, workspace->m_Fixed.data, 4);
        std::memcpy(&workspace->m_ClusterCount, static_cast<uint8_t*>(workspace->m_Fixed.data) + 4, 4);
        const uint64_t points = workspace->m_PointCount;
        // The block must be exactly as long as its own count says. Debug values may be absent, but
        // if present need 4 bytes per point, so 3 points need 12 bytes.
        ok = SizesMatch(workspace->m_Fixed, 8 + points * sizeof(InputPoint)) &&
             (workspace->m_Sections[0].data == nullptr || SizesMatch(workspace->m_Sections[0], points * 4));
        // Each point must name an existing cluster: with 5 clusters, index 4 passes and 5 fails.
        // Unlike texels, points have no "no cluster" value. The loop relies on the size check
        // above, and stops at the first bad point because ok is part of its condition.
        for (uint32_t i = 0; ok && i < workspace->m_PointCount; ++i)
            ok = workspace->GetPoints()[i].cluster < workspace->m_ClusterCount;
    }
    if (!ok)
    {
        ReportFailure(kReader, "corrupt data");
        ReleaseInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t sectionMask)
{
    static constexpr const char* kReader = "ReadRadSystemCore";
    if (!FrameOk(ReadFrame(stream, kRadSystemCoreVersion), kReader))
        return nullptr;
    RadSystemCore* core = NewObject<RadSystemCore>("RadSystemCore");
    if (core == nullptr)
        return nullptr;
    BlockReader reader(stream);
    reader.ReadValue(core->m_Header);
    reader.ReadBlock(core->m_Fixed, true);
    for (int i = 0; i < 3; ++i)
        reader.ReadSection(core->m_Sections[i], RadSystemCore::kSectionMasks[i], sectionMask);
    const RadSystemCoreHeader& header = core->m_Header;
    // Limiting the sides first also limits the texel product below, and with it the length of the
    // checking loop.
    bool ok = reader.Ok() && stream.IsOk() && header.m_OutputWidth <= kMaxSystemSide &&
              header.m_OutputHeight <= kMaxSystemSide && header.m_AlbedoWidth <= kMaxSystemSide &&
              header.m_AlbedoHeight <= kMaxSystemSide;
    if (ok)
    {
        const uint64_t texels = uint64_t(header.m_OutputWidth) * header.m_OutputHeight;
        const DataBlock& texelSection = core->m_Sections[RadSystemCore::kTexelSection];
        // A 4 by 2 output has 8 texels, so the fixed block must be exactly 32 bytes. The texel
        // section is sized from the same product, but only if it was loaded.
        ok = SizesMatch(core->m_Fixed, texels * 4) &&
             (texelSection.data == nullptr || SizesMatch(texelSection, texels * sizeof(OutputTexel)));
        for (uint64_t i = 0; ok && i < texels; ++i)
        {
            const uint32_t cluster = core->GetTexelClusters()[i];
            // kNoCluster marks a texel that belongs to no cluster and is let through; any other
            // value must be a valid index below the header's cluster count.
            ok = cluster == kNoCluster || cluster < header.m_ClusterCount;
        }
    }
    if (!ok)
    {
        ReportFailure(kReader, "corrupt data");
        ReleaseRadSystemCore(core);
        return nullptr;
    }
    return core;
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t sectionMask)
{
    static constexpr const char* kReader = "ReadRadProbeSetCore";
    if (!FrameOk(ReadFrame(stream, kRadProbeSetCoreVersion), kReader))
        return nullptr;
    RadProbeSetCore* core = NewObject<RadProbeSetCore>("RadProbeSetCore");
    if (core == nullptr)
        return nullptr;
    BlockReader reader(stream);
    reader.ReadValue(core->m_Header);
    for (int i = 0; i < 5; ++i)
        reader.ReadSection(core->m_Sections[i], RadProbeSetCore::kSectionMasks[i], sectionMask);
    // Accepts only records with exactly 9 coefficients and a probe count within the limit.
    // Visibility, when loaded, is one float per probe, so 10 probes need 40 bytes.
    bool ok = reader.Ok() && stream.IsOk() && core->m_Header.m_ProbeCount <= kMaxProbeCount &&
              core->m_Header.m_CoefficientCount == 9;
    if (ok && core->m_Sections[0].data != nullptr)
        ok = SizesMatch(core->m_Sections[0], uint64_t(core->m_Header.m_ProbeCount) * 4);
    if (!ok)
    {
        ReportFailure(kReader, "corrupt data");
        ReleaseRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    static constexpr const char* kReader = "ReadClusterAlbedoWorkspaceMaterialData";
    if (!FrameOk(ReadFrame(stream, kClusterAlbedoWorkspaceVersion), kReader))
        return nullptr;
    auto* data = NewObject<ClusterAlbedoWorkspaceMaterialData>("ClusterAlbedoWorkspaceMaterialData");
    if (data == nullptr)
        return nullptr;
    BlockReader reader(stream);
    reader.ReadValue(data->m_SystemId);
    reader.ReadBlock(data->m_Fixed, true);
    reader.ReadBlock(data->m_Materials, true);
    // Three 4-byte counts lead the fixed block, so anything shorter than 12 bytes is refused
    // before they are copied.
    bool ok = reader.Ok() && stream.IsOk() && data->m_Fixed.length >= 12;
    if (ok)
    {
        const uint8_t* fixed = static_cast<const uint8_t*>(data->m_Fixed.data);
        std::memcpy(&data->m_ClusterCount, fixed, 4);
        std::memcpy(&data->m_AlbedoWidth, fixed + 4, 4);
        std::memcpy(&data->m_AlbedoHeight, fixed + 8, 4);
        const uint64_t texels = uint64_t(data->m_AlbedoWidth) * data->m_AlbedoHeight;
        // The side limits come first in the chain, so the size sum is worked out only from bounded
        // sides. A 4 by 2 albedo needs 12 + 8 * 4 = 44 bytes. Materials are mandatory here: one
        // ClusterMaterial per cluster.
        ok = data->m_AlbedoWidth <= kMaxSystemSide && data->m_AlbedoHeight <= kMaxSystemSide &&
             SizesMatch(data->m_Fixed, 12 + texels * 4) &&
             SizesMatch(data->m_Materials, uint64_t(data->m_ClusterCount) * sizeof(ClusterMaterial));
        for (uint64_t i = 0; ok && i < texels; ++i)
        {
            const uint32_t cluster = data->GetAlbedoTexelClusters()[i];
            ok = cluster == kNoCluster || cluster < data->m_ClusterCount;
        }
    }
    if (!ok)
    {
        // A half-read record is never handed on, like the other readers'.
        ReportFailure(kReader, "corrupt data");
        ReleaseClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    return data;
}

// This kind has no magic or version, only a length and its bytes, and every failure gives null
// without a report.
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoInputStream& stream)
{
    auto* data = NewObject<PrecomputedVisibilityData>("PrecomputedVisibilityData");
    if (data == nullptr)
        return nullptr;
    BlockReader reader(stream);
    reader.ReadLengthAndBytes(data->m_Data);
    bool ok = reader.Ok() && stream.IsOk() && data->m_Data.length >= 4;
    if (ok)
    {
        std::memcpy(&data->m_TexelCount, data->m_Data.data, 4);
        // The block is the count plus one byte per texel, so a count of 6 needs exactly 10 bytes.
        ok = SizesMatch(data->m_Data, 4 + uint64_t(data->m_TexelCount));
    }
    if (!ok)
    {
        ReleasePrecomputedVisibilityData(data);
        return nullptr;
    }
    return data;
}

// --- writers ----------------------------------------------------------------------------

namespace
{
// Writes magic then version, the order in which ReadFrame takes them. The version must be the
// constant that the matching reader compares with.
bool WriteFrame(BlockWriter& writer, uint32_t version)
{
    writer.WriteValue(kDataMagic);
    writer.WriteValue(version);
    return writer.Ok();
}
}  // namespace

// The counts are saved only through the bytes of m_Fixed. Changing m_PointCount or m_ClusterCount
// alone doesn't reach the stream, so the head of the block must be changed along with them.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace)
{
    BlockWriter writer(stream);
    WriteFrame(writer, kInputWorkspaceVersion);
    writer.WriteValue(workspace.m_SystemId);
    writer.WriteBlock(workspace.m_Fixed);
    for (int i = 0; i < 3; ++i)
        writer.WriteSection(workspace.m_Sections[i], InputWorkspace::kSectionMasks[i]);
    return writer.Ok();
}

bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core)
{
    BlockWriter writer(stream);
    WriteFrame(writer, kRadSystemCoreVersion);
    writer.WriteValue(core.m_Header);
    writer.WriteBlock(core.m_Fixed);
    for (int i = 0; i < 3; ++i)
        writer.WriteSection(core.m_Sections[i], RadSystemCore::kSectionMasks[i]);
    return writer.Ok();
}

// This kind has no fixed block: the header is followed directly by the five sections.
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core)
{
    BlockWriter writer(stream);
    WriteFrame(writer, kRadProbeSetCoreVersion);
    writer.WriteValue(core.m_Header);
    for (int i = 0; i < 5; ++i)
        writer.WriteSection(core.m_Sections[i], RadProbeSetCore::kSectionMasks[i]);
    return writer.Ok();
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& data)
{
    BlockWriter writer(stream);
    WriteFrame(writer, kClusterAlbedoWorkspaceVersion);
    writer.WriteValue(data.m_SystemId);
    writer.WriteBlock(data.m_Fixed);
    writer.WriteBlock(data.m_Materials);
    return writer.Ok();
}

// Writes no frame, to agree with ReadPrecomputedVisibilityData; adding one here alone would make
// its output unreadable there.
bool WritePrecomputedVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& data)
{
    BlockWriter writer(stream);
    writer.WriteLengthAndBytes(data.m_Data);
    return writer.Ok();
}

// --- makers -----------------------------------------------------------------------------

InputWorkspace* CreateInputWorkspace(const Geo::GeoGuid& systemId, uint32_t clusterCount, const InputPoint* points,
                                     uint32_t pointCount, const uint32_t* debugValues)
{
    InputWorkspace* workspace = NewObject<InputWorkspace>("InputWorkspace");
    if (workspace == nullptr)
        return nullptr;
    bool ok = true;
    workspace->m_SystemId = systemId;
    workspace->m_PointCount = pointCount;
    workspace->m_ClusterCount = clusterCount;
    const size_t pointBytes = size_t(pointCount) * sizeof(InputPoint);
    // Allocated zeroed and without a source, because the contents come from two places: the
    // counts, then the points.
    workspace->m_Fixed = MakeBlock(1, nullptr, 8 + pointBytes, ok);
    if (ok)
    {
        uint8_t* fixed = static_cast<uint8_t*>(workspace->m_Fixed.data);
        std::memcpy(fixed, &pointCount, 4);
        std::memcpy(fixed + 4, &clusterCount, 4);
        // With no points the pointer may be null, and memcpy must not be given a null source even
        // for zero bytes.
        if (pointBytes != 0)
            std::memcpy(fixed + 8, points, pointBytes);
    }
    // Runs even if the fixed block failed; the flag stays false, and the release below frees
    // whichever block was made.
    workspace->m_Sections[0] = MakeBlock(2, debugValues, debugValues != nullptr ? size_t(pointCount) * 4 : 0, ok);
    workspace->m_Sections[1].tag = 8;
    workspace->m_Sections[2].tag = 16;
    if (!ok)
    {
        ReleaseInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

RadSystemCore* CreateRadSystemCore(const RadSystemCoreHeader& header, const uint32_t* texelClusters,
                                   const OutputTexel* texels, const uint32_t* clusterTexelCounts)
{
    RadSystemCore* core = NewObject<RadSystemCore>("RadSystemCore");
    if (core == nullptr)
        return nullptr;
    bool ok = true;
    core->m_Header = header;
    const size_t texelCount = size_t(header.m_OutputWidth) * header.m_OutputHeight;
    // A null texelClusters gives zeros, which places every texel in cluster 0 rather than in
    // kNoCluster.
    core->m_Fixed = MakeBlock(1, texelClusters, texelCount * 4, ok);
    // Both arrays are optional, and null leaves the section empty with its tag set. Counts are
    // sized per cluster and texels per output texel, so the two lengths are unrelated.
    core->m_Sections[0] =
        MakeBlock(8, clusterTexelCounts, clusterTexelCounts != nullptr ? size_t(header.m_ClusterCount) * 4 : 0, ok);
    core->m_Sections[1] = MakeBlock(4, texels, texels != nullptr ? texelCount * sizeof(OutputTexel) : 0, ok);
    core->m_Sections[2].tag = 1;
    if (!ok)
    {
        ReleaseRadSystemCore(core);
        return nullptr;
    }
    return core;
}

RadProbeSetCore* CreateRadProbeSetCore(const Geo::GeoGuid& id, uint32_t probeCount, const float* visibility)
{
    RadProbeSetCore* core = NewObject<RadProbeSetCore>("RadProbeSetCore");
    if (core == nullptr)
        return nullptr;
    bool ok = true;
    core->m_Header.m_ProbeSetId = id;
    core->m_Header.m_ProbeCount = probeCount;
    core->m_Sections[0] = MakeBlock(1, visibility, visibility != nullptr ? size_t(probeCount) * 4 : 0, ok);
    // The remaining sections stay empty but take their tags from the same table that the reader
    // and writer use for each position.
    for (int i = 1; i < 5; ++i)
        core->m_Sections[i].tag = RadProbeSetCore::kSectionMasks[i];
    if (!ok)
    {
        ReleaseRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

ClusterAlbedoWorkspaceMaterialData* CreateClusterAlbedoWorkspaceMaterialData(
    const Geo::GeoGuid& systemId, uint32_t clusterCount, uint32_t albedoWidth, uint32_t albedoHeight,
    const uint32_t* albedoTexelClusters, const ClusterMaterial* materials)
{
    auto* data = NewObject<ClusterAlbedoWorkspaceMaterialData>("ClusterAlbedoWorkspaceMaterialData");
    if (data == nullptr)
        return nullptr;
    bool ok = true;
    data->m_SystemId = systemId;
    data->m_ClusterCount = clusterCount;
    data->m_AlbedoWidth = albedoWidth;
    data->m_AlbedoHeight = albedoHeight;
    const size_t texelBytes = size_t(albedoWidth) * albedoHeight * 4;
    // The layout must match what the reader copies out at offsets 0, 4 and 8, and what
    // GetAlbedoTexelClusters skips.
    data->m_Fixed = MakeBlock(1, nullptr, 12 + texelBytes, ok);
    if (ok)
    {
        uint8_t* fixed = static_cast<uint8_t*>(data->m_Fixed.data);
        std::memcpy(fixed, &clusterCount, 4);
        std::memcpy(fixed + 4, &albedoWidth, 4);
        std::memcpy(fixed + 8, &albedoHeight, 4);
        if (texelBytes != 0)
            std::memcpy(fixed + 12, albedoTexelClusters, texelBytes);
    }
    // Null materials with a non-zero cluster count give zeroed materials, so the block still has
    // the size that the reader demands.
    data->m_Materials = MakeBlock(2, materials, size_t(clusterCount) * sizeof(ClusterMaterial), ok);
    if (!ok)
    {
        ReleaseClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    return data;
}

PrecomputedVisibilityData* CreatePrecomputedVisibilityData(uint32_t texelCount, const uint8_t* visibility)
{
    auto* data = NewObject<PrecomputedVisibilityData>("PrecomputedVisibilityData");
    if (data == nullptr)
        return nullptr;
    bool ok = true;
    data->m_TexelCount = texelCount;
    // The count is stored inside the block as well as in m_TexelCount, since the writer saves only
    // the block.
    data->m_Data = MakeBlock(0, nullptr, 4 + size_t(texelCount), ok);
    if (ok)
    {
        std::memcpy(data->m_Data.data, &texelCount, 4);
        if (texelCount != 0)
            std::memcpy(static_cast<uint8_t*>(data->m_Data.data) + 4, visibility, texelCount);
    }
    if (!ok)
    {
        ReleasePrecomputedVisibilityData(data);
        return nullptr;
    }
    return data;
}

// --- debug points -----------------------------------------------------------------------

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace != nullptr ? int32_t(workspace->m_PointCount) : 0;
}

// Valid indexes run from 0 to one below GetNumberOfPointsInInputWorkspace. On false the point is
// not modified.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index)
{
    // The sign is tested before the cast, as -1 would turn into 4294967295.
    if (workspace == nullptr || point == nullptr || index < 0 || uint32_t(index) >= workspace->m_PointCount)
        return false;
    const InputPoint& source = workspace->GetPoints()[index];
    const uint32_t* debugValues = workspace->GetDebugValues();
    // Uses the stored debug value if there is one and the cluster index otherwise. Only the low 24
    // bits are kept, so 0x12345678 becomes 0x345678.
    point->packedValue = (debugValues != nullptr ? debugValues[index] : source.cluster) & 0xFFFFFFu;
    std::memcpy(point->position, source.position, sizeof(point->position));
    std::memcpy(point->normal, source.normal, sizeof(point->normal));
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index,
                                    const void* inputLightingBuffer)
{
    // The untyped pointer is taken to be an InputLightingBuffer with no check possible here, so
    // the caller must pass that type.
    const auto* buffer = static_cast<const InputLightingBuffer*>(inputLightingBuffer);
    // The index must lie within both counts, because the buffer has its own and may hold fewer
    // points than the workspace.
    if (workspace == nullptr || point == nullptr || buffer == nullptr || index < 0 ||
        uint32_t(index) >= workspace->m_PointCount || uint32_t(index) >= buffer->m_PointCount)
        return false;
    // Colours are four floats apart, so point 3 starts at float 12; the fourth float of each is
    // not copied out.
    const float* lit = buffer->GetPointColours() + size_t(index) * 4;
    point->colour[0] = lit[0];
    point->colour[1] = lit[1];
    point->colour[2] = lit[2];
    return true;
}
}  // namespace Enlighten
