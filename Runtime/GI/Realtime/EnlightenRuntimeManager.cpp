// The runtime manager: module functions, the interface operations, scene
// synchronisation, the per-frame update and the output publication. The
// update manager's creation lives in EnlightenRuntimeUpdateManager.cpp, the
// systems, probe sets and atlas textures in EnlightenRuntimeSystems.cpp.

#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"

#include <initializer_list>

#include "Platform/GIKit/EnlightenMaterial.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/GIMessages.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Scenes/OmbraScene.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Textures/Texture2D.h"

// --- module functions -----------------------------------------------------------------------

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;
}  // namespace

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

// Calling it again while a manager exists does nothing. The kit services go in before the manager
// is made and come out after it is deleted, so the manager has them for its whole life.
void CreateEnlightenRuntime(void*)
{
    if (s_Manager != nullptr)
        return;
    InstallGIKitServices();
    s_Manager = OMBRA_NEW(EnlightenRuntimeManager, kMemGI)();
    SetGIModuleInterface(s_Manager);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Destroyed at the start of player shutdown; the player's quit sequence
    // raises its quit array at that point, before the scenes' objects (the
    // atlas textures the kit writes into) go, so the runtime goes there too.
    // Destroying unregisters nothing from these arrays (that would move the
    // entries after it while an array is walked): the entries stay and do
    // nothing without a manager.
    for (CallbackArray<>* shutdown : {&callbacks.playerShutdown, &callbacks.playerQuit})
        if (!shutdown->IsRegistered(&DestroyEnlightenRuntime))
            shutdown->Register(&DestroyEnlightenRuntime);
    InstallPlayerLoopStep(PlayerLoopSlot::GlobalIllumination, PlayerLoopOwner::GlobalIllumination,
                          &UpdateEnlightenRuntime);
    callbacks.graphicsCapsInitialized.Register(&OnGraphicsCapsFinal);
}

void DestroyEnlightenRuntime()
{
    if (s_Manager == nullptr)
        return;
    // The loop slot and the module interface are cleared only if they still hold this runtime's
    // entries, so a replacement installed by other code stays. Both are cleared before the delete,
    // so neither leads to a dead manager.
    if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::GlobalIllumination] == &UpdateEnlightenRuntime)
        InstallPlayerLoopStep(PlayerLoopSlot::GlobalIllumination, PlayerLoopOwner::GlobalIllumination, nullptr);
    if (GetGIModuleInterface() == s_Manager)
        SetGIModuleInterface(nullptr);
    OMBRA_DELETE(s_Manager, kMemGI);
    s_Manager = nullptr;
    UninstallGIKitServices();
    GetGlobalCallbacks().graphicsCapsInitialized.Unregister(&OnGraphicsCapsFinal);
}

void UpdateEnlightenRuntime()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

// Picks the format of the GI output: shared-exponent RGB9E5 where the device supports it, RGBA32
// otherwise. It is registered while a manager exists and unregistered when the manager is
// destroyed.
void OnGraphicsCapsFinal()
{
    gGIOutputFormat =
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] ? kTexFormatRGB9e5Float : kTexFormatRGBA32;
}

// --- the manager ------------------------------------------------------------------------------

Texture2D* EnlightenRuntimeManager::TextureOfID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

EnlightenRuntimeManager::EnlightenRuntimeManager() : m_ProcessorCount(::GetProcessorCount()) {}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // LightProbes holds a pointer to m_ProbeOutput, a member that dies with this object. The
    // pointer is cleared only if it is ours, so another output that was set in the meantime stays.
    if (LightProbes* probes = GetLightProbes(); probes != nullptr && probes->GetProbeOutput() == &m_ProbeOutput)
        probes->SetProbeOutput(nullptr);
    // The order matters: systems, probe sets and lights leave the kit first, then the update
    // manager goes, and only then is the memory freed that the kit's threads read.
    ClearAll();
    ReleaseUpdateManager();
    // The kit's threads read both while lights and the environment live in it.
    delete m_LightFalloffTable;
    OMBRA_FREE(kMemGI, m_EnvironmentBuffer);
}

// The folder sits beside the scene, under "GI", and has the scene's name without its extension:
// "Scenes/Town.scene" gives "Scenes/GI/Town". For a scene with a build index, the path in the
// build settings replaces the scene's own.
core::string EnlightenRuntimeManager::GetSceneDataFolder(const OmbraScene& scene)
{
    core::string path = scene.GetPath();
    if (const int32_t index = scene.GetBuildIndex(); index != -1)
    {
        if (const BuildSettings* build = GetBuildSettingsPtr())
            path = build->GetLevelPathName(index);
    }
    const core::string name = DeletePathNameExtension(GetLastPathNameComponent(path));
    return AppendPathName(AppendPathName(DeleteLastPathNameComponent(path), "GI"), name);
}

void EnlightenRuntimeManager::LoadSceneSystems(OmbraScene& scene)
{
    SyncWithSceneMapping(GetSceneDataFolder(scene));
}

void EnlightenRuntimeManager::BuildProbeIndex(ProbeSetIndex& index)
{
    // Cleared before the test, so that without light probes the caller gets an empty index and not
    // the entries of an earlier call.
    index.entries.clear();
    if (const LightProbes* probes = GetLightProbes())
        RebuildProbeSetIndex(probes->GetProbeSets(), index);
}

// Brings the registry, the kit and the probe output in line with the current scene mapping. Data
// is loaded before the kit is synchronised and unloaded after it, so what the scene still uses
// stays loaded throughout. An empty folder means that nothing new is loaded, while the rest of the
// steps run as usual.
void EnlightenRuntimeManager::SyncWithSceneMapping(const core::string& dataFolder)
{
    FlushUpdateManager();

    // 2. What the scene mapping asks for.
    Hash128Set systems;
    Hash128Set probeSets;
    if (const LightmapSettings* settings = GetLightmapSettings())
    {
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        settings->GetEnlightenSceneMapping().GetRadiositySystemHashes(hashes);
        systems.Assign(hashes.data(), hashes.size());
        hashes.clear();
        settings->GetEnlightenSceneMapping().GetProbeSetHashes(hashes);
        probeSets.Assign(hashes.data(), hashes.size());
    }
    LightProbes* probes = GetLightProbes();

    // 4. Missing data (nothing is loaded after an unload: the folder is empty).
    if (!dataFolder.empty())
    {
        m_Data.LoadSystemData(dataFolder, systems);
        m_Data.LoadProbeSetData(dataFolder, probeSets);
    }

    // 5. The probe output, one record per light probe. Probe sets in the kit
    // write into it: a resize takes them out first (steps 8 and 10 add them
    // again over the new array).
    const size_t probeCount = size_t(GetLightProbeCount(probes));
    // Runs when the probe count changes or when the probe sets the scene asks for differ from the
    // loaded ones. With equal counts only the values are reset; the array and the probe sets in
    // the kit stay as they are.
    if (probeCount != m_ProbeOutput.size() || !probeSets.Equals(m_Data.GetLoadedProbeSets()))
    {
        FlushUpdateManager();
        if (probeCount != m_ProbeOutput.size())
        {
            // Readers lose the array before it is resized, since a resize can move it. It is
            // attached again near the end, once the probe sets have been synchronised.
            if (probes != nullptr && probes->GetProbeOutput() == &m_ProbeOutput)
                probes->SetProbeOutput(nullptr);
            Hash128Set none;
            SyncProbeSets(none, false, ProbeSetIndex());
        }
        m_ProbeOutput.resize_initialized(probeCount, SphericalHarmonicsL2(), true);
        // The resize keeps the records that were there before, so every record is cleared to stop
        // values of the former probes from showing through.
        for (SphericalHarmonicsL2& record : m_ProbeOutput)
            record = SphericalHarmonicsL2();
    }

    // 6-8. The kit's systems and probe sets as the scene asks.
    ProbeSetIndex probeIndex;
    BuildProbeIndex(probeIndex);
    if (m_UpdateManager == nullptr)
        BuildUpdateManager();
    // This pass goes by what the scene asks for; the one after the unload goes by what the
    // registry really holds. A system whose data could not be loaded is in the first set but not
    // in the second.
    SyncSystems(systems, true);
    SyncProbeSets(probeSets, true, probeIndex);

    // 9. The registry as the scene asks.
    m_Data.Commit();
    m_Data.UnloadSystemsNotIn(systems);
    m_Data.UnloadProbeSetsNotIn(probeSets);

    // 10. The kit as the registry holds.
    if (m_UpdateManager == nullptr)
        BuildUpdateManager();
    SyncSystems(m_Data.GetLoadedSystems(), true);
    SyncProbeSets(m_Data.GetLoadedProbeSets(), true, probeIndex);

    // 11-13.
    if (probes != nullptr)
        probes->SetProbeOutput(&m_ProbeOutput);
    // The queued renders are carried out by a later Update. With realtime lightmaps off, Update
    // returns before it reaches them, so none are queued.
    if (GetGISettings().m_EnableRealtimeLightmaps)
    {
        RequestAllAlbedoRenders();
        m_EnvironmentHash = Hash128(~uint64_t(0), ~uint64_t(0));
    }
    // Comes last because the textures are looked up through m_SystemsInKit and m_Systems, which
    // the synchronisation above has just settled.
    PublishOutputTextures();
}

// Sets a renderer's emission without a meta-pass render: the material is made dynamic in the
// system's workspace, given the colour, and the emissive buffer is built again from the texels
// already held. False means that the renderer has no usable system or that a kit call failed, and
// no update is queued then.
bool EnlightenRuntimeManager::SetRendererEmission(Renderer& renderer, const ColorRGBAf& color)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* record = mapping.FindRendererInformation(renderer.GetInstanceID());
    // A negative systemId marks a renderer without a system. It is tested before the cast, which
    // would turn -1 into a huge index.
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping.m_Systems[size_t(record->systemId)];
    RadiosityData* data = m_Data.FindSystemData(system.radiositySystemHash);
    if (data == nullptr)
        return false;
    if (data->dynamicMaterialWorkspace == nullptr || data->emissiveTextureData == nullptr ||
        data->emissiveBuffer == nullptr)
        data->CreateBuffers();
    if (data->dynamicMaterialWorkspace == nullptr || data->emissiveTextureData == nullptr ||
        data->emissiveBuffer == nullptr || data->materialData == nullptr)
        return false;

    const ColorRGBAf linear = GammaToLinearSpace(color);
    // Only the colour channels are converted to linear space; alpha is passed on as it came in.
    const float colour[4] = {linear.r, linear.g, linear.b, color.a};
    const Geo::GeoGuid instance = ToGeoGuid(record->instanceHash);
    const Geo::GeoGuid allMaterials{~uint64_t(0), ~uint64_t(0)};
    const size_t lookupSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData);
    // A reported size of 0 still asks for 16 bytes, so a null result means that the allocation
    // failed and not that no workspace was needed.
    void* lookup = Geo::AlignedMalloc(lookupSize > 0 ? lookupSize : 16, 16,
                                      "Enlighten::CalcMaterialGuidsLookupWorkspaceSize(radData->materialData) 16");
    if (lookup == nullptr)
        return false;
    const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(
        data->dynamicMaterialWorkspace, data->materialData, instance, allMaterials, allMaterials, lookup);
    // The colour is set only if the material could be made dynamic first. The lookup memory is
    // freed before either result is tested, so a failure does not leak it.
    const bool set = dynamic && Enlighten::SetMaterialEmissiveColour(data->dynamicMaterialWorkspace, data->materialData,
                                                                     instance, allMaterials, allMaterials, colour);
    Geo::AlignedFree(lookup, "emissiveWorkspaceMemory");
    int32_t width = 0, height = 0;
    if (!set || !Enlighten::GetTextureSize(data->radiosityCore, 1, width, height))
        return false;
    const Enlighten::TextureDescription emission{data->emissiveTextureData, width, height, width * 4};
    constexpr float kEmissiveFixedPointMaximum = 97.0f;
    if (!Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, &emission,
                                                        1, data->emissiveBuffer, kEmissiveFixedPointMaximum))
        return false;
    // The kit identifies a system by its input system hash, whereas the registry above is searched
    // by the radiosity system hash. Swapping the two would queue an id that IssueAlbedoUpdate
    // cannot map.
    m_PendingAlbedoUpdates.Insert(ToGeoGuid(system.inputSystemHash));
    return true;
}

// True means that the request was queued, not that anything was rendered: the work is done by a
// later Update. A renderer without a valid input system hash gives false.
bool EnlightenRuntimeManager::RequestRendererAlbedoRender(int32_t rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const Hash128 hash = settings != nullptr
                             ? settings->GetEnlightenSceneMapping().GetInputSystemHashOfRenderer(rendererInstanceID)
                             : Hash128();
    if (!hash.IsValid())
        return false;
    m_PendingAlbedoRenders.Insert(ToGeoGuid(hash));
    return true;
}

void EnlightenRuntimeManager::RequestAllAlbedoRenders()
{
    for (const auto& [id, system] : m_Systems)
        m_PendingAlbedoRenders.Insert(id);
}

// Refreshes both buffers from the material workspace and then posts them to the kit. The refresh
// has to come first, because the posted buffers are what the kit's solve takes its albedo and
// emission from.
bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Geo::GeoGuid& kitSystemId)
{
    const auto mapped = m_KitGuidToHash.find(kitSystemId);
    RadiosityData* data = m_Data.FindSystemData(mapped != m_KitGuidToHash.end() ? mapped->second : Hash128());
    if (data == nullptr || m_UpdateManager == nullptr)
        return false;
    if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr || data->dynamicMaterialWorkspace == nullptr)
        data->CreateBuffers();
    if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr || data->dynamicMaterialWorkspace == nullptr ||
        data->materialData == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->materialData, data->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->materialData, data->emissiveBuffer);
    PostSystemAlbedoData(*m_UpdateManager, kitSystemId, data->albedoBuffer, data->emissiveBuffer);
    return true;
}

// --- the per-frame update -----------------------------------------------------------------

void EnlightenRuntimeManager::Update()
{
    if (!GetGISettings().m_EnableRealtimeLightmaps || m_UpdateManager == nullptr)
        return;
    if (NeedsUpdateManagerRecreation())
        BuildUpdateManager();
    // While the worker is busy the whole frame is skipped. Queued renders, updates and upload
    // flags stay as they are, so a later frame picks them up. In synchronous mode the frame goes
    // on regardless.
    if (m_UpdateManager->IsBusy() && !m_SynchronousUpdate)
        return;
    // Runs before the queue below is worked through, so a system rendered in this frame also has
    // its new buffers posted in this frame.
    ProcessPendingAlbedoRenders();
    RefreshEnvironment();
    UpdateLights();
    ApplyGISettings(false);
    if (!m_PendingAlbedoUpdates.empty())
    {
        // A failed id is logged and then cleared with the others, so it is not tried and logged
        // again each frame. The counter goes up by one per batch, however many systems are in it.
        for (const Geo::GeoGuid& id : m_PendingAlbedoUpdates)
            if (!IssueAlbedoUpdate(id))
                ErrorString(kGIFailedAlbedoUpdate);
        ++m_AlbedoUpdateCount;
        m_PendingAlbedoUpdates.Clear();
    }
    RunKit();
    // In asynchronous mode the solve just started may still be running. This uploads what has been
    // committed so far, and a later commit raises its flag again for another frame.
    const bool uploaded = UploadOutputs();
    const bool probesChanged = ReadProbeCounters();
    if (uploaded)
        ++m_OutputUpdateCount;
    ReleaseUnusedAtlasTextureSets();
    if (uploaded || probesChanged)
        NotifyGIModuleListener();
    if (probesChanged)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

void EnlightenRuntimeManager::RunKit()
{
    // With nothing registered a solve does nothing: the kit's worker is not
    // woken for it, so a scene without GI data costs its frames nothing here.
    if (m_Systems.empty() && m_ProbeSets.empty())
        return;
    if (!m_SynchronousUpdate)
    {
        m_UpdateManager->Update();
        ++m_KitUpdateCount;
        return;
    }
    // Synchronous mode sets each system's counter to 1 and runs the kit until none is above 0. The
    // loop therefore depends on the kit lowering these counters; a system that is never solved
    // would keep it running.
    for (const auto& [id, system] : m_Systems)
        system->SetUpdateCounter(1);
    const auto anyPending = [this] {
        for (const auto& [id, system] : m_Systems)
            if (system->GetUpdateCounter() > 0)
                return true;
        return false;
    };
    // The kit runs at least once, which is what probe sets without systems need: with 0 systems
    // and 2 probe sets there is exactly one update, as there is no counter to wait for.
    do
    {
        m_UpdateManager->Update();
        ++m_KitUpdateCount;
    } while (!m_Systems.empty() && anyPending());
}

bool EnlightenRuntimeManager::UploadOutputs()
{
    bool any = false;
    for (const auto& [hash, set] : m_AtlasTextures)
    {
        for (int i = 0; i < AtlasTextureSet::kTextureCount; ++i)
        {
            // The kit commits no pixels into the set while it is locked.
            AtlasTextureSet::PixelLock lock(*set);
            // The flag is cleared under the lock and before the upload. A commit that waits for
            // the lock raises it again afterwards, so its pixels are not missed. The lock is taken
            // per texture, which keeps the worker's wait to one upload.
            if (!set->TakeNeedsUpload(i))
                continue;
            any = true;
            // The flag counts as handled even if the id no longer leads to a texture; otherwise it
            // would come up again each frame.
            if (Texture2D* texture = TextureOfID(set->m_TextureIds[i]))
                texture->Apply(false, false);
        }
    }
    return any;
}

bool EnlightenRuntimeManager::ReadProbeCounters()
{
    bool changed = false;
    for (auto& [id, entry] : m_ProbeSets)
    {
        if (entry.probeSet == nullptr)
            continue;
        const int32_t counter = int32_t(entry.probeSet->GetSolveCount());
        // The loop does not stop at the first change, because each stored counter has to be
        // brought up to date. With 4 stored and 6 read, this call reports a change and stores 6;
        // the next call compares 6 with 6 and reports none.
        changed = changed || counter != entry.m_LastUpdateCounter;
        entry.m_LastUpdateCounter = counter;
    }
    return changed;
}

// A set goes once the systems that shared it have been destroyed and both of its counts are 0. Its
// textures are released before the set itself, as the set holds their ids.
void EnlightenRuntimeManager::ReleaseUnusedAtlasTextureSets()
{
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        AtlasTextureSet* set = it->second;
        if (!set->IsUnused())
        {
            ++it;
            continue;
        }
        ReleaseAtlasTextureSet(*set);
        AtlasTextureSet::Destroy(set);
        it = m_AtlasTextures.erase(it);
    }
}

// True once no system has an invalid input lighting buffer, a texture waiting for upload or a
// texture without valid output. Systems without a buffer or a texture set do not hold the answer
// back, and with no systems at all it is true.
bool EnlightenRuntimeManager::AreOutputsReady()
{
    for (const auto& [id, system] : m_Systems)
    {
        if (const Enlighten::InputLightingBuffer* buffer = system->GetInputLightingBuffer();
            buffer != nullptr && !Enlighten::IsInputLightingBufferValid(buffer))
            return false;
        const AtlasTextureSet* set = system->GetAtlasTextureSet();
        if (set == nullptr)
            continue;
        for (int i = 0; i < AtlasTextureSet::kTextureCount; ++i)
        {
            // Index 1 is the directionality texture, which does not count if the runtime was
            // created in non-directional mode.
            if (i == 1 && m_LightmapsModeAtCreation == kNonDirectionalLightmapsMode)
                continue;
            if (TextureOfID(set->m_TextureIds[i]) != nullptr && (set->NeedsUpload(i) || !set->HasValidOutput(i)))
                return false;
        }
    }
    return true;
}

void EnlightenRuntimeManager::PublishOutputTextures()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<LightmapTextureEntry> triples(kMemTempAlloc);
    // There is one entry per atlas, at the atlas's own index. An atlas that is skipped below keeps
    // its initial entry instead of being left out: if the second of three is skipped, the third
    // still lands at index 2.
    triples.resize_initialized(mapping.m_SystemAtlases.size());
    for (size_t i = 0; i < mapping.m_SystemAtlases.size(); ++i)
    {
        // The systems of an atlas share one texture set, so the first of them is enough to find
        // the textures of all.
        const int32_t first = mapping.m_SystemAtlases[i].firstSystemId;
        if (first < 0 || size_t(first) >= mapping.m_Systems.size())
            continue;
        const EnlightenSystemInformation& system = mapping.m_Systems[size_t(first)];
        Texture2D* textures[3];
        for (int k = 0; k < 3; ++k)
            textures[k] = GetSystemOutputTexture(system.radiositySystemHash, k);
        if (textures[0] == nullptr)
            WarningString(Format(kGIOutputMissing, Hash128ToString(system.inputSystemHash).c_str(),
                                 Hash128ToString(system.radiositySystemHash).c_str()));
        triples[i] = LightmapTextureEntry{GetLightmapTextureID(textures[0]), GetLightmapTextureID(textures[1]),
                                          GetLightmapTextureID(textures[2])};
    }
    settings->SetRealtimeLightmaps(triples.data(), uint32_t(triples.size()));
}

// Goes from the radiosity hash to the kit id, from there to the system and on to its texture set.
// Null is an ordinary result: the index is out of range, the system is not in the kit, or it has
// no set or texture.
Texture2D* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& radiositySystemHash, int index)
{
    if (index < 0 || index >= AtlasTextureSet::kTextureCount)
        return nullptr;
    const GIKitEntry* entry = m_SystemsInKit.Find(radiositySystemHash);
    if (entry == m_SystemsInKit.end())
        return nullptr;
    const auto system = m_Systems.find(entry->kitId);
    if (system == m_Systems.end())
        return nullptr;
    const AtlasTextureSet* set = system->second->GetAtlasTextureSet();
    return set != nullptr ? TextureOfID(set->m_TextureIds[index]) : nullptr;
}

void EnlightenRuntimeManager::ClearAll()
{
    // Unloads only the data of systems that the kit does not hold. Data of systems still in the
    // kit stays for now, as the kit may be reading it until their removal has run.
    m_Data.UnloadSystemsNotInKit([this](const Hash128& hash) {
        const GIKitEntry* entry = m_SystemsInKit.Find(hash);
        return entry != m_SystemsInKit.end() && m_UpdateManager != nullptr && m_UpdateManager->HasSystem(entry->kitId);
    });
    Hash128Set none;
    SyncSystems(none, false);
    SyncProbeSets(none, false, ProbeSetIndex());
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Update();
    // The queued ids belong to systems that have just been removed. Left in place, each pending
    // update would fail and log an error in a later Update.
    m_PendingAlbedoRenders.Clear();
    m_PendingAlbedoUpdates.Clear();
    // The kit destroys the removed systems (dropping their references on the
    // texture sets) when it runs the removals: only then may the sets go.
    FlushUpdateManager();
    // Unlike the per-frame release, this does not ask whether a set is unused. It relies on the
    // flush above, since a system destroyed later would still count down its references in the
    // freed set.
    for (auto& [hash, set] : m_AtlasTextures)
    {
        ReleaseAtlasTextureSet(*set);
        AtlasTextureSet::Destroy(set);
    }
    m_AtlasTextures.clear();
    m_Lights.Clear();
    m_EnvironmentHash.Reset();
}
