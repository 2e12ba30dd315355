#pragma once
// The kit's run-time objects: lights, the GPU texture interfaces the kit
// writes its output through, solution spaces, systems and probe sets.
//
// Contract:
// - Systems and probe sets are made by the update manager (AllocateSystem,
//   AllocateProbeSet), added to it, and from then on touched only by its
//   worker, through commands. Their update counter says how many more solves
//   they take: -1 for ever, 0 none; a solve lowers a positive counter by one.
// - A solution space holds a system's last solve in floats and writes it,
//   when committed, through the updaters of its GPU textures: into the
//   updater's target pointer, row by row at its row pitch, in the encoding
//   the format check accepts (irradiance: code 11 RGB9E5 for output format 5,
//   code 3 RGBM for format 6; directionality: code 3, 8-bit direction and
//   strength). A texture whose updater refuses the format gets nothing and
//   reports no valid output.
// - The input lighting buffer of a system holds the lit colour of each input
//   point from its last solve; it is valid once a solve has filled it.
// - Light records are plain data that the light commands copy.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/EnlightenMaterial.h"
#include "Platform/GIKit/GeoCore.h"

namespace Enlighten
{
// --- lights ------------------------------------------------------------------------------

enum LightType : int32_t
{
    kSpotlight = 0,
    kPointLight = 1,
    kDirectionalLight = 2,
};

// Sixteen samples of a falloff curve over the normalised distance d =
// distance / range: entry k holds the value at kFalloffSampleDistance[k]
// (entry 15 at d = 0, entries 0 and 1 past the reach of the light); values
// between samples are interpolated linearly and d >= 1 gives 0. A new table
// falls off linearly; the owner fills it.
struct LightFalloffTable
{
    static constexpr int kEntries = 16;
    static const float kFalloffSampleDistance[kEntries];

    LightFalloffTable();
    float Evaluate(float normalisedDistance) const;

    float m_Values[kEntries];
};

struct DirectionalLight
{
    int32_t m_Type = kDirectionalLight;
    uint8_t m_Reserved0 = 0;
    uint64_t m_Reserved1 = 0;
    float m_Direction[4] = {0, 0, -1, 0};  // the way the light travels
    float m_Colour[4] = {0, 0, 0, 0};
    int32_t m_Reserved2 = -1;
};

struct Spotlight
{
    int32_t m_Type = kSpotlight;
    uint8_t m_Reserved0 = 0;
    uint64_t m_Reserved1 = 0;
    float m_Position[4] = {0, 0, 0, 1};
    float m_Direction[4] = {0, 0, -1, 0};
    float m_Colour[4] = {0, 0, 0, 0};
    int32_t m_Reserved2 = 0;
    float m_Radius = 1.0f;
    float m_OuterAngle = 0.0f;  // full cone angles, radians
    float m_InnerAngle = 0.0f;
    const LightFalloffTable* m_FalloffTable = nullptr;
};

struct PointLight
{
    int32_t m_Type = kPointLight;
    uint8_t m_Reserved0 = 0;
    uint64_t m_Reserved1 = 0;
    float m_Position[4] = {0, 0, 0, 1};
    float m_Colour[4] = {0, 0, 0, 0};
    int32_t m_Reserved2 = 0;
    float m_Radius = 1.0f;
    const LightFalloffTable* m_FalloffTable = nullptr;
};

// One light as the worker keeps it (any of the three kinds).
struct LightRecord
{
    Geo::GeoGuid m_Id;
    int32_t m_Type = kDirectionalLight;
    float m_Position[3] = {0, 0, 0};
    float m_Direction[3] = {0, 0, -1};
    float m_Colour[3] = {0, 0, 0};
    float m_Radius = 1.0f;
    float m_CosOuter = -1.0f;  // cosine of half the cone angles
    float m_CosInner = -1.0f;
    const LightFalloffTable* m_FalloffTable = nullptr;
    uint8_t m_Flags[2] = {0, 0};
    int32_t m_Values[2] = {0, 0};
};

// --- GPU textures ------------------------------------------------------------------------

enum TextureUpdaterFormat : int32_t
{
    kTextureFormatRgbm = 3,
    kTextureFormatRgb9e5 = 11,
};

enum IrradianceOutputFormat : int32_t
{
    kIrradianceOutputRgb9e5 = 5,
    kIrradianceOutputRgbm = 6,
};

class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetTargetPointer() = 0;
    virtual int32_t GetRowPitch() = 0;
    virtual int32_t GetPendingByteCount() = 0;
    virtual bool IsReadyForUpdate() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Invalidate() = 0;
    virtual void Flush() = 0;
    virtual bool IsFormat(int32_t formatCode) = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() = default;
};

// --- input lighting ----------------------------------------------------------------------

struct InputLightingBuffer
{
    Geo::GeoGuid m_SystemId;
    uint32_t m_PointCount = 0;
    uint32_t m_SolveCount = 0;  // 0 until a solve filled it
    uint32_t m_Reserved[2] = {0, 0};
    // m_PointCount x 4 floats follow.
    float* GetPointColours() { return reinterpret_cast<float*>(this + 1); }
    const float* GetPointColours() const { return reinterpret_cast<const float*>(this + 1); }
    static size_t GetSize(uint32_t pointCount) { return sizeof(InputLightingBuffer) + size_t(pointCount) * 16; }
};
static_assert(sizeof(InputLightingBuffer) == 32);

bool IsInputLightingBufferValid(const InputLightingBuffer* buffer);

// --- solution spaces ---------------------------------------------------------------------

class SystemSolutionSpace
{
public:
    static constexpr int kTextureCount = 4;
    static constexpr int kIrradiance = 0;
    static constexpr int kDirectionality = 1;

    // Null when the memory cannot be had or the format is unknown.
    static SystemSolutionSpace* Create(const RadSystemCore* core, IGpuTexture* const* textures, int32_t outputFormat);
    // Releases the GPU textures it holds, then frees itself.
    void Release();

    const RadSystemCore* GetCore() const { return m_Core; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetOutputFormat() const { return m_OutputFormat; }
    // The staged solve, 4 floats per texel: irradiance (rgb), and the
    // dominant direction (xyz) with its strength (w).
    float* GetIrradiance() { return m_Irradiance; }
    float* GetDirection() { return m_Direction; }
    // The staged solve in its output encodings (irradiance in the output
    // format's, directionality as 8-bit direction and strength), written by
    // the solve with the floats so the commit only copies rows.
    uint32_t* GetEncodedIrradiance() { return m_EncodedIrradiance; }
    uint32_t* GetEncodedDirection() { return m_EncodedDirection; }
    // Encodes texel i of the staged floats.
    void EncodeTexel(size_t texel);

    // A solve was staged and is not yet committed.
    bool HasNewOutput() const { return m_HasNewOutput.load(std::memory_order_acquire); }
    void MarkNewOutput() { m_HasNewOutput.store(true, std::memory_order_release); }
    // Writes the staged solve through the updaters; the valid flags follow.
    void CommitOutput();
    bool HasValidOutput(bool directional) const { return m_Valid[directional ? 1 : 0]; }

private:
    SystemSolutionSpace() = default;
    ~SystemSolutionSpace() = default;
    template <class T, class... Arguments>
    friend T* Geo::GeoNew(const char*, Arguments&&...);
    template <class T>
    friend void Geo::GeoDelete(T*, const char*);

    const RadSystemCore* m_Core = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_OutputFormat = 0;
    IGpuTexture* m_Textures[kTextureCount] = {};
    float* m_Irradiance = nullptr;
    float* m_Direction = nullptr;
    uint32_t* m_EncodedIrradiance = nullptr;
    uint32_t* m_EncodedDirection = nullptr;
    std::atomic<bool> m_HasNewOutput{false};
    bool m_Valid[2] = {false, false};
};

// --- systems -----------------------------------------------------------------------------

class BaseSystem
{
public:
    virtual ~BaseSystem() = default;

    const Geo::GeoGuid& GetId() const { return m_Id; }
    const Geo::GeoGuid& GetEnvironmentId() const { return m_EnvironmentId; }
    // Stores the id only when it differs (a change makes the system solve again).
    void SetEnvironmentId(Geo::GeoGuid id);
    // Takes a copy of the albedo data's buffers and marks the system changed.
    virtual void SetAlbedoData(const struct SystemAlbedoData* data) = 0;

    int32_t GetUpdateCounter() const { return m_UpdateCounter.load(std::memory_order_acquire); }
    void SetUpdateCounter(int32_t counter) { m_UpdateCounter.store(counter, std::memory_order_release); }
    uint32_t GetSolveCount() const { return m_SolveCount.load(std::memory_order_acquire); }

protected:
    Geo::GeoGuid m_Id;
    Geo::GeoGuid m_EnvironmentId;
    std::atomic<int32_t> m_UpdateCounter{0};
    std::atomic<uint32_t> m_SolveCount{0};
    bool m_Changed = true;
    friend class MultithreadCpuWorker;
};

// What a system is told of its albedo and emission: 16 bytes of zero, the
// albedo buffer, the emissive buffer, 8 bytes of zero, a flag (1).
struct SystemAlbedoData
{
    uint8_t m_Reserved0[16] = {};
    const AlbedoBuffer* m_AlbedoBuffer = nullptr;
    const EmissiveBuffer* m_EmissiveBuffer = nullptr;
    uint8_t m_Reserved1[8] = {};
    uint8_t m_Flag = 0;
    uint8_t m_Reserved2[7] = {};
};
static_assert(sizeof(SystemAlbedoData) == 48);

class CpuSystem : public BaseSystem
{
public:
    explicit CpuSystem(int32_t options = 0);
    ~CpuSystem() override;

    // Takes the system's data (kept, not owned); false when it disagrees.
    bool Init(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int32_t options);
    void SetAlbedoData(const SystemAlbedoData* data) override;

    // The solution spaces (not owned; the list is copied).
    void SetSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count);
    // The owner may hand the list over while the worker solves: entries are
    // published atomically.
    int32_t GetSolutionSpaceCount() const { return m_SolutionSpaceCount.load(std::memory_order_acquire); }
    int32_t GetCurrentSolutionSpaceIndex() const { return 0; }
    SystemSolutionSpace* GetSolutionSpace(int32_t index) const
    {
        return index >= 0 && index < GetSolutionSpaceCount() ? m_SolutionSpaces[index].load(std::memory_order_acquire)
                                                             : nullptr;
    }
    // Forgets the solution space (it is being released).
    void DropSolutionSpace(const SystemSolutionSpace* space);
    // Called on the worker thread after a solve that may have output:
    // commits the first solution space's new output.
    virtual void CommitOutput();

    const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }
    const PrecomputedVisibilityData* GetVisibility() const { return m_Visibility; }
    const RadSystemCore* GetCore() const;
    InputLightingBuffer* GetInputLightingBuffer() const { return m_InputLighting; }
    // The linear albedo and emission of a cluster (white and black until the
    // system is told its albedo).
    void GetClusterAlbedo(uint32_t cluster, float (&albedo)[3]) const;
    void GetClusterEmission(uint32_t cluster, float (&emission)[3]) const;

private:
    static constexpr int kMaxSolutionSpaces = 4;

    const InputWorkspace* m_InputWorkspace = nullptr;
    const PrecomputedVisibilityData* m_Visibility = nullptr;
    InputLightingBuffer* m_InputLighting = nullptr;
    std::atomic<SystemSolutionSpace*> m_SolutionSpaces[kMaxSolutionSpaces] = {};
    std::atomic<int32_t> m_SolutionSpaceCount{0};
    AlbedoBuffer* m_Albedo = nullptr;  // copies (kit memory)
    EmissiveBuffer* m_Emission = nullptr;
};

// --- probe sets --------------------------------------------------------------------------

class BaseProbeSet
{
public:
    static constexpr int32_t kCoefficients = 9;
    static constexpr int32_t kFloatsPerProbe = 27;  // 9 coefficients of red, then green, then blue

    // Null when the arguments disagree (a coefficient count other than 9, an
    // output smaller than 108 bytes a probe) or the memory cannot be had.
    static BaseProbeSet* Create(const RadProbeSetCore* core, int32_t options, const float* positions,
                                int32_t coefficients, float* output, size_t outputBytes);
    void Release();

    const Geo::GeoGuid& GetId() const { return m_Core->m_Header.m_ProbeSetId; }
    const Geo::GeoGuid& GetEnvironmentId() const { return m_EnvironmentId; }
    void SetEnvironmentId(Geo::GeoGuid id) { m_EnvironmentId = id; }
    int32_t GetUpdateCounter() const { return m_UpdateCounter.load(std::memory_order_acquire); }
    void SetUpdateCounter(int32_t counter) { m_UpdateCounter.store(counter, std::memory_order_release); }
    // Solves written into the output since the probe set was made.
    uint32_t GetSolveCount() const { return m_SolveCount.load(std::memory_order_acquire); }

    const RadProbeSetCore* GetCore() const { return m_Core; }
    uint32_t GetProbeCount() const { return m_Core->m_Header.m_ProbeCount; }
    const float* GetPositions() const { return m_Positions; }  // 4 floats a probe
    float* GetOutput() const { return m_Output; }

private:
    BaseProbeSet() = default;
    ~BaseProbeSet() = default;
    template <class T, class... Arguments>
    friend T* Geo::GeoNew(const char*, Arguments&&...);
    template <class T>
    friend void Geo::GeoDelete(T*, const char*);
    friend class MultithreadCpuWorker;

    const RadProbeSetCore* m_Core = nullptr;
    const float* m_Positions = nullptr;
    float* m_Output = nullptr;
    Geo::GeoGuid m_EnvironmentId;
    std::atomic<int32_t> m_UpdateCounter{0};
    std::atomic<uint32_t> m_SolveCount{0};
};
}  // namespace Enlighten
