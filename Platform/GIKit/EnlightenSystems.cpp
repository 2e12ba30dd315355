/*
 * Holds the run-time state of lighting systems and probe sets between solving and display. A
 * solution space owns float irradiance and direction per output texel together with their packed
 * forms; EncodeTexel fills the packed forms and CommitOutput copies them into the textures once
 * new output is flagged. A CpuSystem borrows its input workspace, visibility data and solution
 * spaces, but owns its input lighting buffer and private copies of the albedo and emissive
 * buffers. The solution spaces sit in atomic slots so that they can be exchanged or dropped while
 * another thread reads them. A probe set ties a core to position and output arrays that stay the
 * caller's.
 */
#include "Platform/GIKit/EnlightenSystems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Platform/GIKit/KitEncoding.h"

namespace Enlighten
{
// --- falloff -----------------------------------------------------------------------------

const float LightFalloffTable::kFalloffSampleDistance[kEntries] = {
    1.0f,  0.84f,       0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f,
    0.25f, 0.21821789f, 0.18898223f, 0.1611646f,  0.13363062f, 0.10482848f, 0.07142857f, 0.0f,
};

// Fills a linear falloff: entry 0, at distance 1, gets 0 and entry 15, at distance 0, gets 1.
LightFalloffTable::LightFalloffTable()
{
    for (int k = 0; k < kEntries; ++k)
        m_Values[k] = 1.0f - kFalloffSampleDistance[k];
}

// Finds the two samples around d and interpolates between them. With the constructor's values, d =
// 0.92 lies halfway between 0.84 and 1, so t = 0.5 and the result is 0.16 + (0 - 0.16) * 0.5 =
// 0.08.
float LightFalloffTable::Evaluate(float d) const
{
    // NaN fails the comparison too and yields 0, as does everything at or beyond the range.
    if (!(d < 1.0f))
        return 0.0f;
    if (d <= 0.0f)
        return m_Values[kEntries - 1];
    // Sample distances fall from entry 0 to entry 15.
    for (int k = 1; k < kEntries; ++k)
    {
        const float nearer = kFalloffSampleDistance[k];
        // Distances fall with k, so the first sample not beyond d closes the interval. The last
        // sample is 0, so any d that gets this far finds one.
        if (d >= nearer)
        {
            const float farther = kFalloffSampleDistance[k - 1];
            const float t = (d - nearer) / (farther - nearer);
            return m_Values[k] + (m_Values[k - 1] - m_Values[k]) * t;
        }
    }
    return m_Values[kEntries - 1];
}

// --- input lighting ----------------------------------------------------------------------

bool IsInputLightingBufferValid(const InputLightingBuffer* buffer)
{
    // CpuSystem::Init zeroes the buffer, which makes a fresh one invalid until its solve count
    // changes.
    return buffer != nullptr && buffer->m_SolveCount != 0;
}

// --- solution spaces ---------------------------------------------------------------------

SystemSolutionSpace* SystemSolutionSpace::Create(const RadSystemCore* core, IGpuTexture* const* textures,
                                                 int32_t outputFormat)
{
    if (core == nullptr || (outputFormat != kIrradianceOutputRgb9e5 && outputFormat != kIrradianceOutputRgbm))
        return nullptr;
    auto* space = Geo::GeoNew<SystemSolutionSpace>("SystemSolutionSpace");
    if (space == nullptr)
        return nullptr;
    // The core is borrowed and must outlive the space.
    space->m_Core = core;
    space->m_Width = int32_t(core->m_Header.m_OutputWidth);
    space->m_Height = int32_t(core->m_Header.m_OutputHeight);
    space->m_OutputFormat = outputFormat;
    // 16 bytes are the four floats of a texel; the packed buffers take a quarter of that, one
    // 32-bit word each. An output of 64 x 32 gives 32768 and 8192 bytes. At least one texel is
    // allocated, so an empty output does not ask for zero bytes.
    const size_t bytes = std::max<size_t>(1, size_t(space->m_Width) * size_t(space->m_Height)) * 16;
    space->m_Irradiance = static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "SystemSolutionSpace irradiance"));
    space->m_Direction = static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "SystemSolutionSpace direction"));
    space->m_EncodedIrradiance =
        static_cast<uint32_t*>(Geo::AlignedMalloc(bytes / 4, 16, "SystemSolutionSpace encoded irradiance"));
    space->m_EncodedDirection =
        static_cast<uint32_t*>(Geo::AlignedMalloc(bytes / 4, 16, "SystemSolutionSpace encoded direction"));
    if (space->m_Irradiance == nullptr || space->m_Direction == nullptr || space->m_EncodedIrradiance == nullptr ||
        space->m_EncodedDirection == nullptr)
    {
        for (int i = 0; i < kTextureCount; ++i)
            space->m_Textures[i] = nullptr;  // not taken yet
        space->Release();
        return nullptr;
    }
    // Texels that are never solved stay at zero instead of showing leftover memory.
    std::memset(space->m_Irradiance, 0, bytes);
    std::memset(space->m_Direction, 0, bytes);
    std::memset(space->m_EncodedIrradiance, 0, bytes / 4);
    std::memset(space->m_EncodedDirection, 0, bytes / 4);
    // The array must hold kTextureCount entries, null ones allowed. The pointers are stored
    // without adding a reference, yet Release gives one back for each, so the caller's references
    // pass to the space. When Create returns null they remain with the caller.
    if (textures != nullptr)
        for (int i = 0; i < kTextureCount; ++i)
            space->m_Textures[i] = textures[i];
    return space;
}

// Ends with deleting the object itself, so no pointer to it may be used afterwards. Slots of a
// CpuSystem are not cleared here; DropSolutionSpace does that.
void SystemSolutionSpace::Release()
{
    for (IGpuTexture*& texture : m_Textures)
    {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
    Geo::AlignedFree(m_Irradiance, "SystemSolutionSpace irradiance");
    Geo::AlignedFree(m_Direction, "SystemSolutionSpace direction");
    Geo::AlignedFree(m_EncodedIrradiance, "SystemSolutionSpace encoded irradiance");
    Geo::AlignedFree(m_EncodedDirection, "SystemSolutionSpace encoded direction");
    Geo::GeoDelete(this, "SystemSolutionSpace this");
}

void SystemSolutionSpace::EncodeTexel(size_t texel)
{
    // The output format affects irradiance alone; the direction has a single encoding. The index
    // counts texels row by row, as CommitOutput copies them, and is not range checked.
    m_EncodedIrradiance[texel] = m_OutputFormat == kIrradianceOutputRgb9e5 ? EncodeRgb9e5(m_Irradiance + texel * 4)
                                                                           : EncodeRgbm(m_Irradiance + texel * 4);
    m_EncodedDirection[texel] = EncodeDirection(m_Direction + texel * 4);
}

void SystemSolutionSpace::CommitOutput()
{
    // Reading and clearing the flag in one step means output flagged during the copy below raises
    // it again and is picked up by the next call.
    if (!m_HasNewOutput.exchange(false, std::memory_order_acq_rel))
        return;
    for (int output = 0; output < 2; ++output)
    {
        // Cleared first, so that an output skipped by one of the checks below does not count as
        // valid.
        m_Valid[output] = false;
        IGpuTexture* texture = m_Textures[output];
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
        if (updater == nullptr)
            continue;
        // RGB9E5 is expected only for irradiance in that format; direction texels go into a
        // texture of the RGBM format in either case.
        const int32_t expected = output == kIrradiance && m_OutputFormat == kIrradianceOutputRgb9e5
                                     ? kTextureFormatRgb9e5
                                     : kTextureFormatRgbm;
        auto* target = static_cast<uint8_t*>(updater->GetTargetPointer());
        const int32_t pitch = updater->GetRowPitch();
        // A pitch below four bytes per texel would let a row run into the next one and the last
        // row past the target.
        if (!updater->IsFormat(expected) || target == nullptr || pitch < m_Width * 4 || !updater->IsReadyForUpdate())
            continue;
        updater->BeginUpdate();
        const uint32_t* encoded = output == kDirectionality ? m_EncodedDirection : m_EncodedIrradiance;
        // Copied row by row because the pitch may be wider than the packed source: at width 60 a
        // row is 240 bytes, while the texture may advance 256.
        for (int32_t y = 0; y < m_Height; ++y)
            std::memcpy(target + size_t(y) * size_t(pitch), encoded + size_t(y) * size_t(m_Width), size_t(m_Width) * 4);
        updater->EndUpdate();
        m_Valid[output] = true;
    }
}

// --- systems -----------------------------------------------------------------------------

void BaseSystem::SetEnvironmentId(Geo::GeoGuid id)
{
    // Setting the same id again must not mark the system as changed.
    if (id == m_EnvironmentId)
        return;
    m_EnvironmentId = id;
    m_Changed = true;
}

CpuSystem::CpuSystem(int32_t) {}

// Frees only what the system allocated; workspace, visibility data and solution spaces are left to
// their owners.
CpuSystem::~CpuSystem()
{
    Geo::AlignedFree(m_InputLighting, "InputLightingBuffer");
    Geo::AlignedFree(m_Albedo, "AlbedoBuffer copy");
    Geo::AlignedFree(m_Emission, "EmissiveBuffer copy");
}

bool CpuSystem::Init(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int32_t)
{
    if (workspace == nullptr)
        return false;
    // Both pointers are kept, not copied, so the data must outlive the system. The visibility data
    // may be null, the workspace may not.
    m_InputWorkspace = workspace;
    m_Visibility = visibility;
    m_Id = workspace->m_SystemId;
    const size_t bytes = InputLightingBuffer::GetSize(workspace->m_PointCount);
    m_InputLighting = static_cast<InputLightingBuffer*>(Geo::AlignedMalloc(bytes, 16, "InputLightingBuffer"));
    if (m_InputLighting == nullptr)
        return false;
    std::memset(static_cast<void*>(m_InputLighting), 0, bytes);
    m_InputLighting->m_SystemId = m_Id;
    m_InputLighting->m_PointCount = workspace->m_PointCount;
    return true;
}

void CpuSystem::SetAlbedoData(const SystemAlbedoData* data)
{
    if (data == nullptr)
        return;
    // Replaces a private copy. The old one is freed first, so a failed allocation leaves null, and
    // the cluster getters then answer with their defaults.
    const auto copy = [](const void* source, size_t bytes, auto*& target, const char* description) {
        Geo::AlignedFree(target, description);
        target = nullptr;
        if (source == nullptr || bytes == 0)
            return;
        void* block = Geo::AlignedMalloc(bytes, 16, description);
        if (block != nullptr)
            std::memcpy(block, source, bytes);
        target = static_cast<std::remove_reference_t<decltype(target)>>(block);
    };
    // A buffer that is null or has another cluster count is ignored and the previous copy stays.
    // The equal count also guarantees that the size computed from the workspace fits the source.
    // As these are copies, a later UpdateEmissiveBuffer on the source reaches the system only
    // through another call here.
    const uint32_t clusters = m_InputWorkspace != nullptr ? m_InputWorkspace->m_ClusterCount : 0;
    if (data->m_AlbedoBuffer != nullptr && data->m_AlbedoBuffer->m_ClusterCount == clusters)
        copy(data->m_AlbedoBuffer, CalcAlbedoBufferSize(m_InputWorkspace), m_Albedo, "AlbedoBuffer copy");
    if (data->m_EmissiveBuffer != nullptr && data->m_EmissiveBuffer->m_ClusterCount == clusters)
        copy(data->m_EmissiveBuffer, CalcEmissiveBufferSize(m_InputWorkspace), m_Emission, "EmissiveBuffer copy");
    m_Changed = true;
}

void CpuSystem::SetSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count)
{
    const int32_t kept = spaces != nullptr ? std::clamp(count, 0, kMaxSolutionSpaces) : 0;
    // The count drops to zero before the slots change and is published last, so a reader that
    // loads it in between sees no spaces rather than a mixed set. Slots beyond the new count are
    // set to null.
    m_SolutionSpaceCount.store(0, std::memory_order_release);
    for (int32_t i = 0; i < kMaxSolutionSpaces; ++i)
        m_SolutionSpaces[i].store(i < kept ? spaces[i] : nullptr, std::memory_order_release);
    m_SolutionSpaceCount.store(kept, std::memory_order_release);
}

void CpuSystem::DropSolutionSpace(const SystemSolutionSpace* space)
{
    for (std::atomic<SystemSolutionSpace*>& entry : m_SolutionSpaces)
    {
        // Reset for each slot, because a failed exchange overwrites it with the slot's content.
        // The exchange clears a slot only if it still holds this space, so a newer one stored
        // meanwhile survives. The count does not change, which leaves a null slot that readers
        // must expect.
        SystemSolutionSpace* held = const_cast<SystemSolutionSpace*>(space);
        if (space != nullptr)
            entry.compare_exchange_strong(held, nullptr, std::memory_order_acq_rel);
    }
}

void CpuSystem::CommitOutput()
{
    // Only the space in slot 0 is committed. The pointer is read once, so the test and the call
    // use the same space even if the slot changes.
    if (SystemSolutionSpace* space = GetSolutionSpace(0); space != nullptr && space->HasNewOutput())
        space->CommitOutput();
}

const RadSystemCore* CpuSystem::GetCore() const
{
    // The core comes from the current solution space, so it is null while that slot is empty.
    const SystemSolutionSpace* space = GetSolutionSpace(GetCurrentSolutionSpaceIndex());
    return space != nullptr ? space->GetCore() : nullptr;
}

void CpuSystem::GetClusterAlbedo(uint32_t cluster, float (&albedo)[3]) const
{
    // Without a copy, or for an index out of range such as kNoCluster, the surface counts as
    // white.
    if (m_Albedo == nullptr || cluster >= m_Albedo->m_ClusterCount)
    {
        albedo[0] = albedo[1] = albedo[2] = 1.0f;
        return;
    }
    const float* colour = m_Albedo->GetColours() + size_t(cluster) * 4;
    albedo[0] = colour[0];
    albedo[1] = colour[1];
    albedo[2] = colour[2];
}

void CpuSystem::GetClusterEmission(uint32_t cluster, float (&emission)[3]) const
{
    // The default here is black, so missing data adds no light.
    if (m_Emission == nullptr || cluster >= m_Emission->m_ClusterCount)
    {
        emission[0] = emission[1] = emission[2] = 0.0f;
        return;
    }
    m_Emission->GetColour(cluster, emission);
}

// --- probe sets --------------------------------------------------------------------------

BaseProbeSet* BaseProbeSet::Create(const RadProbeSetCore* core, int32_t, const float* positions, int32_t coefficients,
                                   float* output, size_t outputBytes)
{
    if (core == nullptr || coefficients != kCoefficients)
        return nullptr;
    const uint64_t count = core->m_Header.m_ProbeCount;
    // An empty probe set may come without arrays. The count is held in 64 bits so that the byte
    // size cannot wrap before it is compared.
    if (count != 0 && (positions == nullptr || output == nullptr || outputBytes < count * kFloatsPerProbe * 4))
        return nullptr;
    auto* probeSet = Geo::GeoNew<BaseProbeSet>("BaseProbeSet");
    if (probeSet == nullptr)
        return nullptr;
    probeSet->m_Core = core;
    probeSet->m_Positions = positions;
    probeSet->m_Output = output;
    return probeSet;
}

void BaseProbeSet::Release()
{
    // Frees the object alone; the core, the positions and the output array were borrowed.
    Geo::GeoDelete(this, "BaseProbeSet this");
}
}  // namespace Enlighten
