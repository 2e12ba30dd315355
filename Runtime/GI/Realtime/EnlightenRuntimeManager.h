#pragma once
// EnlightenRuntimeManager: the single object that connects the engine to the
// realtime GI kit. It turns the scene mapping of the lightmap settings into
// systems and probe sets of the kit's update manager, loads their
// precomputed data by hash, runs one kit update per frame (player-loop slot
// 82), uploads the atlas textures the kit wrote and publishes them to the
// lightmap settings as the realtime lightmaps, and hands the probes'
// lighting to the light probes.
//
// Contract:
// - One instance for the life of the player, made by the module's start-up
//   (CreateEnlightenRuntime, label "GI") and installed in the engine's GI
//   module slot; destroyed at the start of player shutdown.
// - Main thread only. The kit runs posted commands and solves on its worker
//   and on the "GIWorker" threads; the manager never locks. Before it frees
//   or resizes memory the kit may read (removed systems' data, the probe
//   output, the update manager) it flushes the update manager.
// - A system is recorded in m_Systems, m_SystemsInKit and m_KitGuidToHash
//   together, and erased from all three together; a probe set likewise in
//   m_ProbeSets, m_ProbeSetsInKit and m_KitGuidToHash.
// - A kit system id is the system's inputSystemHash; the first 16 bytes of
//   its radiosity core are that id.
// - Failures are reported and the failing system or probe set is skipped.
//
// Index: module functions; the manager (interface, scene synchronisation,
// per-frame update, the update manager, systems and probe sets, outputs).

#include <cstdint>

#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/CoreServices/Modules/GIModuleInterface.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIDataRegistry.h"
#include "Runtime/GI/Realtime/SortedKeyArray.h"

class HLRTManager;
class HLRTThreadGroup;
class Texture2D;
struct SharedLightData;
namespace Enlighten
{
struct LightFalloffTable;
}

// --- module functions -----------------------------------------------------------------------

// Start-up (registry init, order 0): the kit's services, the manager, the GI
// module slot, the player-loop step and the two callbacks.
void CreateEnlightenRuntime(void* userData = nullptr);
// Player shutdown: everything CreateEnlightenRuntime set up, undone.
void DestroyEnlightenRuntime();
// The player-loop step.
void UpdateEnlightenRuntime();
// Once the graphics capabilities are final: the irradiance output format.
void OnGraphicsCapsFinal();
// Null before creation and after destruction.
class EnlightenRuntimeManager* GetEnlightenRuntimeManager();

// --- the manager --------------------------------------------------------------------------------

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    // The kit's fixed id of the environment.
    static constexpr Geo::GeoGuid kEnvironmentGuid{0, 8};
    static constexpr int32_t kEnvironmentResolution = 8;

    struct ProbeSetEntry
    {
        Enlighten::BaseProbeSet* probeSet = nullptr;
        int32_t m_LastUpdateCounter = 0;
    };

    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // --- IEnlighten -------------------------------------------------------------------------
    bool SetRendererEmission(Renderer& renderer, const ColorRGBAf& color) override;
    bool RequestRendererAlbedoRender(int32_t rendererInstanceID) override;
    void LoadSceneSystems(OmbraScene& scene) override;
    void SyncWithSceneMapping(const core::string& dataFolder) override;
    void RequestAllAlbedoRenders() override;

    // The GI data folder of a scene: its path's folder, "GI", its last
    // component without extension (the build settings' path of its index,
    // its own path outside the build).
    static core::string GetSceneDataFolder(const OmbraScene& scene);

    // --- the per-frame update ------------------------------------------------------------
    void Update();
    // Every registered system's input lighting is valid and none of its
    // atlas's textures waits for upload or lacks a valid solve.
    bool AreOutputsReady();
    // Index 0 irradiance, 1 directionality, 2 the atlas's directional normals.
    Texture2D* GetSystemOutputTexture(const Hash128& radiositySystemHash, int index);
    // The triples of the scene mapping's atlases into the lightmap settings.
    void PublishOutputTextures();
    // Sends a system's albedo and emission buffers to the kit; false when
    // its data or buffers are missing.
    bool IssueAlbedoUpdate(const Geo::GeoGuid& kitSystemId);

    // --- albedo, emission, lights and environment (the runtime's inputs) ------------------
    // Renders every pending system (AlbedoUpdates.cpp); successes wait for
    // their albedo update, failures are dropped.
    void ProcessPendingAlbedoRenders();
    // The meta-pass render of a system's albedo (and emission, or black)
    // into its buffers.
    bool RenderSystemAlbedo(const Geo::GeoGuid& kitSystemId, bool renderEmission);
    // Sends the lights that changed since the last frame (LightUpdates.cpp).
    void UpdateLights();
    // Sends the environment when its hash changed.
    void RefreshEnvironment();
    // The one falloff table of the kit's spot and point lights, made on first use.
    const Enlighten::LightFalloffTable* GetLightFalloffTable();
    const float* GetEnvironmentBuffer() const { return m_EnvironmentBuffer; }
    size_t GetEnvironmentBufferSize() const { return m_EnvironmentBufferSize; }

    // --- debug textures (GIDebugTextures.cpp) ----------------------------------------------
    // A new texture of one kind of a system's data (1 albedo, 2 emission, 3
    // irradiance (0 reads as 3), 4 directionality, 7 input lighting), or null.
    Texture2D* GetDebugTexture(const Geo::GeoGuid& kitSystemId, int kind);
    bool GetDebugTextureSize(const Geo::GeoGuid& kitSystemId, int kind, int& width, int& height);
    bool GetSystemDebugPixels(const Geo::GeoGuid& kitSystemId, int kind, uint8_t* destination, int pixelCount);
    // The lit input points of a system, as 8-bit colours in point order.
    bool GetInputLightingDebugColours(const Geo::GeoGuid& kitSystemId, dynamic_array<ColorRGBAf>& colours);
    Hash128 GetDebugTextureHash(const Geo::GeoGuid& kitSystemId, int kind) const;
    // Everything out of the kit and the registry (the destructor's first step).
    void ClearAll();

    // --- the update manager ------------------------------------------------------------------
    int32_t CalculateWorkerThreadCount(int32_t processorCount) const;
    bool NeedsUpdateManagerRecreation() const;
    void BuildUpdateManager();
    void ApplyGISettings(bool force);
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    int32_t GetProcessorCount() const { return m_ProcessorCount; }
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count; }
    int32_t GetOutputFormat() const { return m_OutputFormat; }
    int32_t GetLightmapsModeAtCreation() const { return m_LightmapsModeAtCreation; }

    // --- systems and probe sets ------------------------------------------------------------
    void SyncSystems(Hash128Set& target, bool unload);
    void SyncProbeSets(Hash128Set& target, bool unload, const ProbeSetIndex& probeIndex);
    void AddRemoveSystems(const dynamic_array<Hash128>& added, const dynamic_array<GIKitEntry>& removed);
    void AddRemoveProbeSets(const dynamic_array<Hash128>& added, const dynamic_array<GIKitEntry>& removed,
                            const ProbeSetIndex& probeIndex);
    bool AddProbeSet(const Hash128& hash, const ProbeSetData& data, const ProbeSetIndex& probeIndex);
    void* AcquireAtlasTextureRegion(const Geo::GeoGuid& kitSystemId, AtlasedSystem& system, int outputIndex);
    int32_t GetOutputRowPitch(const Geo::GeoGuid& kitSystemId, int outputIndex) const;
    void ReleaseAtlasTextureSet(AtlasTextureSet& set);

    // --- state read by tests and the debug views -----------------------------------------
    GIDataRegistry& GetData() { return m_Data; }
    const GIKeyMap<Geo::GeoGuid, AtlasedSystem*>& GetSystems() const { return m_Systems; }
    const GIKeyMap<Hash128, AtlasTextureSet*>& GetAtlasTextures() const { return m_AtlasTextures; }
    const GIKeyMap<Geo::GeoGuid, ProbeSetEntry>& GetProbeSets() const { return m_ProbeSets; }
    const GIKeyMap<Geo::GeoGuid, Hash128>& GetKitGuidToHash() const { return m_KitGuidToHash; }
    SortedKeyArray<GIKitEntry>& GetSystemsInKit() { return m_SystemsInKit; }
    SortedKeyArray<GIKitEntry>& GetProbeSetsInKit() { return m_ProbeSetsInKit; }
    SortedKeyArray<LightGIEntry>& GetLights() { return m_Lights; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    const SortedGuidVector& GetPendingAlbedoRenders() const { return m_PendingAlbedoRenders; }
    const SortedGuidVector& GetPendingAlbedoUpdates() const { return m_PendingAlbedoUpdates; }
    void QueueAlbedoUpdate(const Geo::GeoGuid& kitSystemId) { m_PendingAlbedoUpdates.Insert(kitSystemId); }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    uint64_t GetKitUpdateCount() const { return m_KitUpdateCount; }
    int32_t GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int32_t GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    void SetSynchronousUpdate(bool synchronous) { m_SynchronousUpdate = synchronous; }

    // The lightmaps mode of the current lightmap settings (0 without them).
    static int32_t GetCurrentLightmapsMode();
    // The Texture2D of an instance id, or null.
    static Texture2D* TextureOfID(int32_t instanceID);

private:
    // The probe index of the current light probes (empty without them).
    static void BuildProbeIndex(ProbeSetIndex& index);
    // Steps 9-12 of the update.
    void RunKit();
    bool UploadOutputs();
    bool ReadProbeCounters();
    void ReleaseUnusedAtlasTextureSets();
    // Adds one system to the kit; false (reported) when it could not be added.
    bool AddSystem(const Hash128& hash);
    void RemoveSystem(const GIKitEntry& entry);
    void ReleaseUpdateManager();
    void FlushUpdateManager();

    bool m_SynchronousUpdate = false;
    SortedGuidVector m_PendingAlbedoRenders;
    SortedGuidVector m_PendingAlbedoUpdates;
    int32_t m_AlbedoUpdateCount = 0;
    int32_t m_OutputUpdateCount = 0;
    GIDataRegistry m_Data;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    GIKeyMap<Geo::GeoGuid, Hash128> m_KitGuidToHash;
    GIKeyMap<Geo::GeoGuid, AtlasedSystem*> m_Systems;
    GIKeyMap<Hash128, AtlasTextureSet*> m_AtlasTextures;
    SortedKeyArray<LightGIEntry> m_Lights;
    GIKeyMap<Geo::GeoGuid, ProbeSetEntry> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput{kMemDynamicArray};
    SortedKeyArray<GIKitEntry> m_SystemsInKit;
    SortedKeyArray<GIKitEntry> m_ProbeSetsInKit;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = kEnvironmentResolution;
    Geo::GeoGuid m_EnvironmentGuid = kEnvironmentGuid;
    uint64_t m_KitUpdateCount = 0;
    int32_t m_ProcessorCount = 1;
    int32_t m_OutputFormat = 22;
    int32_t m_LightmapsModeAtCreation = 0;
    Enlighten::LightFalloffTable* m_LightFalloffTable = nullptr;
    float* m_EnvironmentBuffer = nullptr;
    size_t m_EnvironmentBufferSize = 0;
};

// The kit light of a light: false (nothing sent) for area lights, a bounce
// intensity of 0 or without an update manager.
bool SendLightToUpdateManager(const LightGIEntry& entry, const SharedLightData& light, HLRTManager* manager,
                              const Enlighten::LightFalloffTable* falloff);
// The colour the kit lights with: the linear colour x bounce, or each
// channel x intensity x bounce taken from gamma to linear space.
ColorRGBAf GetLightGIColour(const SharedLightData& light);
// 0 for lights that are not spots; else the inner cone angle in radians.
float GetSpotInnerAngle(const SharedLightData& light);
// The falloff table's 16 values.
void FillLightFalloffTable(float (&values)[16]);
// The light's GI hash extended with its bake mask: its id in the kit.
Hash128 ComputeLightEntryHash(const SharedLightData& light);
// The debug texture of `points` lit input points: about square, a row more
// than the points need; false without points.
bool GetInputLightingDebugTextureSize(int32_t points, int& width, int& height);
