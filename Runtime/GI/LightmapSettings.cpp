/*
 * Keeps the active scene's baked lightmap list and realtime GI mapping in step with scenes that
 * come and go. Three scene callbacks drive it: a load merges or claims blocks, an unload removes
 * them, and a change of active scene copies them across. A scene's lightmaps form one run of
 * consecutive entries, so merging or removing a run can shift indices that renderers hold, and
 * those are rewritten in the same event. Rendering reads a counted snapshot instead of the list,
 * so a change to the list has to be followed by RebuildSharedLightmaps.
 */
#include "Runtime/GI/LightmapSettings.h"

#include <algorithm>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Modules/GIModuleInterface.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Scenes/OmbraScene.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

// The two hooks named here register and remove the scene callbacks; without them no scene event
// would reach this class.
OMBRA_BIND_OBJECT_CLASS(LightmapSettings, &LightmapSettings::InitializeClass, nullptr, &LightmapSettings::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(LightmapSettings);

namespace
{
// A renderer's 16-bit lightmap indices at or above this mean "none".
constexpr uint32_t kFirstNoLightmapIndex = 0xFFFE;
// The awake-order group that holds the loaded components (renderers among them).
constexpr int kLoadedComponentGroup = kAwakeGroupComponents;

bool IsAdditiveLoadMode(int loadMode)
{
    return loadMode == 1 || loadMode == 5;
}

// The loaded object of an awake-queue item while it still is what was queued.
Object* ResolveLoaded(const AwakeFromLoadQueue::Item& item)
{
    // Without an id there is nothing to look up, so the queued pointer is taken as it is. With
    // one, the lookup must give back the same pointer; an object that has gone, or an id that now
    // names another object, yields null.
    if (item.instanceID == 0)
        return item.object;
    Object* live = InstanceIDToObjectThreadSafe(item.instanceID, kLookupLoadedOnly);
    return live == item.object ? live : nullptr;
}

// The first object of the managers' group that is lightmap settings.
LightmapSettings* FindLoadedLightmapSettings(const AwakeFromLoadQueue& loaded)
{
    for (const AwakeFromLoadQueue::Item& item : loaded.GetGroup(kAwakeGroupGameManagers))
    {
        Object* object = ResolveLoaded(item);
        if (object != nullptr && object->Is<LightmapSettings>())
            return static_cast<LightmapSettings*>(object);
    }
    return nullptr;
}

// The scene's own manager-table entry 27 when it is lightmap settings.
LightmapSettings* SceneLightmapSettings(OmbraScene& scene)
{
    // The scene's table starts at FirstLevelManager, so the manager index is made relative to it.
    const int32_t id = scene.GetLevelManagers()[ManagerIndex::LightmapSettings - ManagerIndex::FirstLevelManager];
    return InstanceIDToObjectOfType<LightmapSettings>(id);
}

// One 16-bit half of a lightmap index word moved by `shift` (wrapping within
// 16 bits) when it is a lightmap index at or above `first`.
uint32_t ShiftIndex(uint32_t index, int64_t first, int32_t shift)
{
    // The two "none" values must survive any shift, or a renderer without a lightmap would start
    // to point at one. Indices below `first` lie in front of the changed block and keep their
    // place.
    if (index >= kFirstNoLightmapIndex || int64_t(index) < first)
        return index;
    // The sum is signed because a removal passes a negative shift: with first 5 and shift -2,
    // index 7 becomes 5.
    return uint32_t(int64_t(index) + shift) & 0xFFFF;
}

// The low half is the static (baked) index and the high half the dynamic (atlas) index. With
// shifts of 4 and 10 from index 0, the word 0x00030002 becomes 0x000D0006: static 2 + 4 = 6,
// dynamic 3 + 10 = 13.
uint32_t ShiftWord(uint32_t word, SceneRangeRemoval statics, SceneRangeRemoval dynamics)
{
    const uint32_t staticIndex = ShiftIndex(word & 0xFFFF, statics.first, statics.shift);
    const uint32_t dynamicIndex = ShiftIndex(word >> 16, dynamics.first, dynamics.shift);
    return staticIndex | (dynamicIndex << 16);
}

// The scene objects' renderers (not those of asset files).
void CollectSceneRenderers(dynamic_array<Renderer*>& renderers)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Renderer>(), objects, false);
    for (Object* object : objects)
        if (!object->IsPersistent())
            renderers.push_back(static_cast<Renderer*>(object));
}

void ReportLimit(const char* what, int count, int limit)
{
    ReportFormat(kModeError, 0, "Can't append %i %s, since that would exceed the %i %s limit. ", count, what, limit,
                 what);
}
}  // namespace

bool UsesRealtimeEnvironmentLighting(const GISettings& settings)
{
    return settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == kGIEnvironmentRealtime || !settings.m_EnableBakedLightmaps);
}

core::string GetLightmapsModeName(int32_t mode)
{
    switch (mode)
    {
    case kNonDirectionalLightmapsMode: return "Non-Directional";
    case kDirectionalLightmapsMode: return "Directional";
    default: return Format("Mode %d", int(mode));
    }
}

int32_t GetLightmapTextureID(const Texture* texture)
{
    if (texture != nullptr)
        return int32_t(texture->GetTextureID());
    const Texture2D* black = GetBuiltinTextures().black;
    return black != nullptr ? int32_t(black->GetTextureID()) : 0;
}

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GetGameManagerPtr(ManagerIndex::LightmapSettings));
}

const GISettings& GetGISettings()
{
    // Static, so that the returned reference stays valid after the call when there are no
    // settings.
    static const GISettings s_Defaults;
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetGISettings() : s_Defaults;
}

// --- the object -----------------------------------------------------------------------------------

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Lightmaps(kMemDynamicArray), m_LightmapSceneRanges(kMemDynamicArray),
      m_SharedData(SharedLightmapSettingsData::Create())
{
}

LightmapSettings::~LightmapSettings()
{
    ReleaseSharedObject(m_SharedData, kMemDefault);
}

void LightmapSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Reading fills m_Lightmaps but not the snapshot's baked entries, so rendering would go on
    // with the old ones until this runs.
    RebuildSharedLightmaps();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    // Construction leaves this member at 0; the default of 2 comes from here.
    m_ShadowMaskMode = 2;
    m_GISettings = GISettings();
}

void LightmapSettings::FinishReadingMapping()
{
    m_EnlightenSceneMapping.RebuildRendererLookup();
    KeepMappingIfValid(m_EnlightenSceneMapping);
}

// Works on the mapping passed in, not on this object's own by itself: FinishReadingMapping passes
// the one just read, and MergeLoadedScene passes one that could not be appended. A null violation
// means that the mapping is valid.
bool LightmapSettings::KeepMappingIfValid(EnlightenSceneMapping& mapping) const
{
    const char* violation = mapping.FindInvariantViolation();
    if (violation == nullptr)
        return true;
    ReportFormat(kModeError, GetInstanceID(),
                 "The lightmap settings' scene mapping is damaged (%s): its realtime GI systems are ignored.",
                 violation);
    mapping.Clear();
    return false;
}

// --- the snapshot ----------------------------------------------------------------------------

SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    // The extra count is what makes the next UnshareData copy instead of writing in place, so the
    // caller's view stays unchanged until it gives the count back.
    data.AddRef();
    return &data;
}

void LightmapSettings::UnshareData()
{
    // A count of 1 is this object's own, so it may write in place. At 2, say while a render job
    // holds the snapshot, this object moves on to a copy and the job keeps the old data.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // Cloned before the release, since giving up this object's count could leave the source
    // without an owner.
    SharedLightmapSettingsData* copy = SharedLightmapSettingsData::Clone(*m_SharedData);
    ReleaseSharedObjectVirtual(m_SharedData);
    m_SharedData = copy;
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    m_SharedData->m_LightmapsMode = mode;
}

void LightmapSettings::SetRealtimeLightmaps(const LightmapTextureEntry* triples, uint32_t count)
{
    UnshareData();
    m_SharedData->SetRealtimeLightmaps(triples, count);
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first set speaks for the whole list, since one vector has to serve all of them. An empty
    // list or an unresolved texture keeps the values of encoding 0.
    const Texture2D* lightmap = m_Lightmaps.empty() ? nullptr : m_Lightmaps[0].m_Lightmap.Resolve();
    TextureDecodeValues values = GetTextureDecodeValues(0, 0);
    if (lightmap != nullptr)
    {
        const bool linear = GetActiveColorSpace() == kLinearColorSpace;
        values = GetTextureDecodeValues(lightmap->GetLightmapFormat(), linear ? lightmap->GetColorSpace() : 0);
    }
    return Vector4f(values.x, values.y, values.z, values.w);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues()
{
    const float scale = gGIOutputFormat == kTexFormatRGB9e5Float ? 1.0f : 5.0f;
    const float exponent = GetActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f;
    return Vector4f(scale, exponent, 0.0f, 0.0f);
}

// --- the lightmap list -------------------------------------------------------------------------

void LightmapSettings::RebuildSharedLightmaps()
{
    // Has to come before the reference is taken, because it may replace m_SharedData with a copy.
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    LightmapTextureEntry* entries = data.ResetBakedLightmaps(uint32_t(m_Lightmaps.size()));
    bool hasShadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const Texture2D* shadowMask = m_Lightmaps[i].m_ShadowMask.Resolve();
        // Entry i has to describe set i, because renderers' static indices select by position. A
        // missing texture still fills its slot, with the black texture's id.
        entries[i].lightmap = GetLightmapTextureID(m_Lightmaps[i].m_Lightmap.Resolve());
        entries[i].directionalMap = GetLightmapTextureID(m_Lightmaps[i].m_DirLightmap.Resolve());
        entries[i].shadowMask = GetLightmapTextureID(shadowMask);
        // Taken from the resolved texture and not from the id, which would be the black texture's
        // for a missing mask. One set with a mask is enough.
        hasShadowMask = hasShadowMask || shadowMask != nullptr;
    }
    data.m_HasShadowMask = hasShadowMask;
}

// Both limits are tested without an early return, so a scene that breaks both gets two reports.
// Reaching a limit exactly is allowed: with 65530 sets held, 3 more fit and 4 do not. The highest
// index is then 65532, below the "none" values.
bool LightmapSettings::FitsLimits(int lightmaps, int atlases) const
{
    bool fits = true;
    if (int64_t(m_Lightmaps.size()) + lightmaps > kMaxLightmaps)
    {
        ReportLimit("lightmaps", lightmaps, kMaxLightmaps);
        fits = false;
    }
    if (int64_t(m_EnlightenSceneMapping.m_SystemAtlases.size()) + atlases > kMaxSystemAtlases)
    {
        ReportLimit("system atlases", atlases, kMaxSystemAtlases);
        fits = false;
    }
    return fits;
}

bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    // A scene without lightmaps gets no range, so removing it later finds nothing and changes
    // nothing.
    if (lightmaps.empty())
        return true;
    if (!FitsLimits(int(lightmaps.size()), 0))
        return false;
    const int32_t first = int32_t(m_Lightmaps.size());
    const size_t previous = m_Lightmaps.size();
    m_Lightmaps.resize_uninitialized(previous + lightmaps.size());
    for (size_t i = 0; i < lightmaps.size(); ++i)
        m_Lightmaps[previous + i] = lightmaps[i];
    // New blocks go to the end, which keeps the ranges in the order of their sets.
    // RemoveSceneLightmaps relies on that order when it moves the later ranges.
    m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, first, int32_t(lightmaps.size())});
    RebuildSharedLightmaps();
    return true;
}

// With ranges of 3, 2 and 4 sets starting at 0, 3 and 5, removing the middle one moves the last to
// 3 and returns {5, -2}: a renderer that held index 5 must now use 3.
SceneRangeRemoval LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    size_t index = 0;
    while (index < m_LightmapSceneRanges.size() && m_LightmapSceneRanges[index].sceneHandle != sceneHandle)
        ++index;
    if (index == m_LightmapSceneRanges.size())
        return SceneRangeRemoval();
    const SceneRange range = m_LightmapSceneRanges[index];
    // A range always lies inside the list it was made for; clamp anyway, so
    // that a list changed behind the ranges' back cannot be erased past its end.
    const size_t first = std::min(size_t(std::max(range.firstIndex, 0)), m_Lightmaps.size());
    const size_t last = std::min(first + size_t(std::max(range.count, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + last);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + index);
    // After the erase, `index` names the range that followed the removed one; it and those behind
    // it move down by the removed count.
    for (size_t i = index; i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].firstIndex -= range.count;
    RebuildSharedLightmaps();
    // The removed block was the last one, so no index behind it has to move.
    if (index == m_LightmapSceneRanges.size())
        return SceneRangeRemoval();
    return SceneRangeRemoval{range.firstIndex + range.count, -range.count};
}

// The lightmap ranges are not part of the stored form, so after a plain load they have to be made
// here; without them an unload could not find the scene's block.
void LightmapSettings::ResetAllSceneRanges(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
    if (m_Lightmaps.empty())
        return;
    m_LightmapSceneRanges.clear();
    m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, 0, int32_t(m_Lightmaps.size())});
}

// --- scene events ----------------------------------------------------------------------------

void LightmapSettings::MergeLoadedScene(int32_t sceneHandle, const AwakeFromLoadQueue& loaded)
{
    LightmapSettings* scene = FindLoadedLightmapSettings(loaded);
    if (scene == nullptr || scene == this)
        return;
    EnlightenSceneMapping& mapping = scene->m_EnlightenSceneMapping;
    const bool mergesMapping = mapping.HasSystems();
    if (!scene->m_Lightmaps.empty() || mergesMapping)
    {
        // Differing modes only cause a warning: the merge goes on and this object's mode stays in
        // force.
        if (scene->GetLightmapsMode() != GetLightmapsMode())
        {
            const core::string current = GetLightmapsModeName(GetLightmapsMode());
            ReportFormat(kModeWarning, 0,
                         "The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: "
                         "%s. Will use: %s.",
                         current.c_str(), GetLightmapsModeName(scene->GetLightmapsMode()).c_str(), current.c_str());
        }
        const int incomingAtlases = mergesMapping ? int(mapping.m_SystemAtlases.size()) : 0;
        // Must be decided before any renderer is touched, since the index shifts below are not
        // undone.
        if (!FitsLimits(int(scene->m_Lightmaps.size()), incomingAtlases))
            return;

        // The loaded renderers' indices point into the loaded lists: move
        // them behind what this settings object holds already.
        const int32_t atlasBase = int32_t(m_EnlightenSceneMapping.m_SystemAtlases.size());
        // Both bases have to be read before the lists grow. With 4 sets and 2 atlases held, a
        // loaded renderer with static index 1 and dynamic index 0 ends up with 5 and 2.
        const int32_t lightmapBase = int32_t(m_Lightmaps.size());
        if (atlasBase != 0 || lightmapBase != 0)
            for (const AwakeFromLoadQueue::Item& item : loaded.GetGroup(kLoadedComponentGroup))
            {
                Object* object = ResolveLoaded(item);
                if (object == nullptr || !object->Is<Renderer>())
                    continue;
                Renderer& renderer = *static_cast<Renderer*>(object);
                renderer.SetLightmapIndexWord(
                    ShiftWord(renderer.GetLightmapIndexWord(), {0, lightmapBase}, {0, atlasBase}));
            }

        // The result can be ignored, because FitsLimits has already accepted this number of sets
        // and the list has not changed since.
        AppendLightmaps(sceneHandle, scene->m_Lightmaps);
        if (mergesMapping)
        {
            if (mapping.m_SceneRanges.empty())
                mapping.ResetSceneRanges(sceneHandle);
            // Reading checked the mapping already; one changed since is
            // refused here, reported, and counts as empty from then on.
            if (!m_EnlightenSceneMapping.AppendSceneMapping(sceneHandle, mapping))
                scene->KeepMappingIfValid(mapping);
        }
    }
    if (scene->HasLightProbes())
        m_LightProbes = scene->m_LightProbes;
}

void LightmapSettings::TakeOverFrom(const LightmapSettings& previous)
{
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps = previous.m_Lightmaps;
    m_LightmapSceneRanges = previous.m_LightmapSceneRanges;
    m_EnlightenSceneMapping = previous.m_EnlightenSceneMapping;
    RebuildSharedLightmaps();
    // The realtime entries live only in the snapshot, with no member list to copy them from, so
    // they are taken from the previous object's snapshot.
    const SharedLightmapSettingsData& data = previous.GetSharedData();
    SetRealtimeLightmaps(data.GetRealtimeLightmaps(), data.GetRealtimeLightmapCount());
}

void LightmapSettings::OnSceneLoaded(OmbraScene* scene, AwakeFromLoadQueue& loaded, int loadMode)
{
    if (scene == nullptr)
        return;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        // An additive scene is merged into the settings that are already active. Any other load
        // has made the loaded settings the active ones, so they just claim their blocks.
        if (IsAdditiveLoadMode(loadMode))
            settings->MergeLoadedScene(scene->GetHandle(), loaded);
        else
            settings->ResetAllSceneRanges(scene->GetHandle());
    }
    // Comes after the merge, so that the runtime finds the new scene's systems in the mapping. It
    // is told even when there are no lightmap settings.
    if (IEnlighten* runtime = GetGIModuleInterface())
        runtime->LoadSceneSystems(*scene);
}

void LightmapSettings::OnSceneUnloaded(OmbraScene* scene)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (scene == nullptr || settings == nullptr)
        return;
    const int32_t handle = scene->GetHandle();
    EnlightenSceneMapping& mapping = settings->m_EnlightenSceneMapping;
    SceneRangeRemoval atlases;
    if (const int range = mapping.FindSceneRange(handle); range >= 0)
    {
        atlases = mapping.RemoveSceneRange(range);
        // The runtime is synchronised only when a range was really taken out, and after the
        // removal, so that it sees the reduced mapping.
        if (IEnlighten* runtime = GetGIModuleInterface())
            runtime->SyncWithSceneMapping(core::string());
    }
    const SceneRangeRemoval lightmaps = settings->RemoveSceneLightmaps(handle);
    // Nothing moved in either list, so the search through all renderers can be skipped.
    if (atlases.shift == 0 && lightmaps.shift == 0)
        return;
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    CollectSceneRenderers(renderers);
    // Each half of the word follows its own removal: with {5, -2} for lightmaps and {2, -1} for
    // atlases, static 6 and dynamic 2 become 4 and 1. Leaving this out would make the remaining
    // renderers select the wrong sets.
    for (Renderer* renderer : renderers)
        renderer->SetLightmapIndexWord(ShiftWord(renderer->GetLightmapIndexWord(), lightmaps, atlases));
}

void LightmapSettings::OnActiveSceneChanged(OmbraScene* previous, OmbraScene* next)
{
    if (previous == nullptr || next == nullptr)
        return;
    // Both objects come from the scenes' own tables, since GetLightmapSettings can name only one
    // of them. If either scene has none, or both share one object, nothing is copied.
    const LightmapSettings* from = SceneLightmapSettings(*previous);
    LightmapSettings* to = SceneLightmapSettings(*next);
    if (from != nullptr && to != nullptr && from != to)
        to->TakeOverFrom(*from);
}

void LightmapSettings::InitializeClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterSceneAwake.Register(&LightmapSettings::OnSceneLoaded);
    callbacks.didUnloadScene.Register(&LightmapSettings::OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

// Mirrors InitializeClass in reverse order; a callback added there needs its removal here, or it
// would stay registered after the class is cleaned up.
void LightmapSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
    callbacks.didUnloadScene.Unregister(&LightmapSettings::OnSceneUnloaded);
    callbacks.afterSceneAwake.Unregister(&LightmapSettings::OnSceneLoaded);
}
