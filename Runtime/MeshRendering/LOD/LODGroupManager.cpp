/*
 * Picks, per camera, which detail levels of each LOD group show and how far a fade between them
 * has gone. A culling call enters through GetCameraLODData, which finds or makes the camera's
 * state, and when that is stale Recompute turns each group's distance into a relative value and
 * runs SelectLODGroupLevel on it. The selection reads the state and fade left by the previous
 * pass, so animated cross-fades depend on those arrays surviving between calls. CalculateLODFade
 * later turns a group's state and fade into one renderer's factor. Bias and maximum level arrive
 * from the quality settings through a callback installed while the manager exists.
 */
#include "Runtime/MeshRendering/LOD/LODGroupManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Settings/QualitySettings.h"

// Index:
//   registry     the indices of the LOD systems, the process-wide manager
//   selection    relative values, one group's level, the cross-fades, renderer fades
//   manager      groups, camera states

namespace
{
// --- registry --------------------------------------------------------------------------------------

// Which indices of the LOD systems are taken (the terrain module, when one
// exists, would take its own after the manager's).
dynamic_array<bool> s_LODSystemIndices(kMemRenderer);

// Hands out the lowest free index, so a hole left by a freed system is filled before the list
// grows.
int32_t AllocateLODSystemIndex()
{
    for (size_t index = 0; index < s_LODSystemIndices.size(); ++index)
        if (!s_LODSystemIndices[index])
        {
            s_LODSystemIndices[index] = true;
            return int32_t(index);
        }
    s_LODSystemIndices.push_back(true);
    return int32_t(s_LODSystemIndices.size() - 1);
}

void FreeLODSystemIndex(int32_t index)
{
    if (index < 0 || size_t(index) >= s_LODSystemIndices.size())
        return;
    s_LODSystemIndices[size_t(index)] = false;
    // Trims only the free tail, because indices still in use must not move. With 0, 1 and 2 taken,
    // freeing 1 leaves a count of 3; freeing 2 afterwards drops both entries and the count becomes
    // 1.
    while (!s_LODSystemIndices.empty() && !s_LODSystemIndices.back())
        s_LODSystemIndices.pop_back();
}

LODGroupManager* s_LODGroupManager = nullptr;
StaticInitCleanupRegistration s_LODGroupManagerRegistration(&CreateLODGroupManager, &DestroyLODGroupManager, 0);

void ApplyQualityLODSettings(float lodBias, int32_t maximumLODLevel)
{
    if (s_LODGroupManager == nullptr)
        return;
    s_LODGroupManager->SetLODBias(lodBias);
    s_LODGroupManager->SetMaximumLODLevel(maximumLODLevel);
}

// --- selection -------------------------------------------------------------------------------------

bool IsAnimatedCrossFade(uint32_t setting)
{
    // The back bit is masked out, so both variants of the animated tag match.
    return (setting & ~kLODCrossFadeBackBit) == kLODAnimatedCrossFade;
}

// The animated cross-fade towards level bit `bit`; false when it does not
// apply (no time passed, or the state is neither a neighbour of the level
// nor a fade from one).
bool StepAnimatedCrossFade(uint32_t setting, uint32_t bit, float step, uint16_t& state, float& fade)
{
    // In every two-level state the fade is the share of the lower bit, the more detailed level. It
    // therefore falls from 1 when coming from the previous level and rises from 0 when coming from
    // the next one.
    if (step <= 0.0f)
        return false;
    if ((setting & kLODCrossFadeBackBit) != 0)
    {
        // For level 0 this is 0, the state of a group that showed nothing. The level then fades in
        // alone: its state is just its own bit while the fade runs from 1 to 0, which
        // CalculateLODFade reports as a negative factor.
        const uint32_t previous = bit >> 1;
        if (state == previous)
        {
            state = uint16_t(bit | previous);
            fade = 1.0f;
            return true;
        }
        // This also matches a fade that was heading the other way, so a reversal carries on from
        // the current value instead of jumping.
        if (state == (bit | previous))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                state = uint16_t(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    const uint32_t next = bit << 1;
    if (state == next)
    {
        state = uint16_t(bit | next);
        fade = 0.0f;
        return true;
    }
    if (state == (bit | next))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            state = uint16_t(bit);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// No level is shown: the last level fades out to culled when its setting
// is an animated cross-fade.
void SelectCulled(const LODGroupData& group, float step, uint16_t& state, float& fade)
{
    const int count = std::min(group.levelCount, kMaximumLODLevels);
    if (count <= 0 || !IsAnimatedCrossFade(group.fadeSettings[count - 1]))
    {
        state = 0;
        fade = 0.0f;
        return;
    }
    // The bit just past the last level stands for culled. With 3 levels, last is 4 and culled is
    // 8, and the fade-out passes through state 12 while the fade falls from 1 to 0.
    const uint32_t culled = 1u << count;
    const uint32_t last = 1u << (count - 1);
    if (step <= 0.0f)
    {
        state = uint16_t(culled);
        fade = 0.0f;
    }
    else if (state == last)
    {
        state = uint16_t(last | culled);
        fade = 1.0f;
    }
    else if (state == (last | culled))
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            state = uint16_t(culled);
            fade = 0.0f;
        }
    }
    else
    {
        // Reached when already culled, or when the previous state was not the last level; there is
        // nothing to fade out from, so the group is culled at once.
        state = uint16_t(culled);
        fade = 0.0f;
    }
}
}  // namespace

uint32_t LODFadeWidth(float width)
{
    return std::bit_cast<uint32_t>(width);
}

float ComputeLODRelativeScale(const LODCameraParameters& camera, float lodBias)
{
    // The field of view in degrees becomes half the angle in radians: 60 gives about 0.524, whose
    // tangent is 0.577. With a bias of 1 the scale is then about 1.155; a bias of 2 halves it, so
    // detailed levels hold out to twice the distance.
    const float size = camera.orthographic
                           ? camera.orthographicSize
                           : std::tan(camera.fieldOfView / 360.0f * 2.0f * std::numbers::pi_v<float> * 0.5f);
    return 2.0f * size / lodBias;
}

void SelectLODGroupLevel(const LODGroupData& group, float value, int startLevel, uint32_t startMask, float fadeStep,
                         uint16_t& state, float& fade)
{
    // Forced levels bypass culling, the maximum level and all fades.
    if (group.forcedLevels != 0)
    {
        state = uint16_t(group.forcedLevels);
        fade = 0.0f;
        return;
    }
    const int count = std::min(group.levelCount, kMaximumLODLevels);
    // A start level past the group's last level culls the group, as does a group without levels.
    if (startLevel >= count || value >= group.cullThreshold)
    {
        SelectCulled(group, fadeStep, state, fade);
        return;
    }
    uint32_t mask = startMask;
    for (int level = startLevel; level < count; ++level, mask <<= 1)
    {
        const float threshold = group.thresholds[level];
        // Thresholds are tested from the start level on and the first one above the value wins; a
        // value equal to a threshold belongs to the next level.
        if (!(threshold > value))
            continue;
        const uint32_t setting = group.fadeSettings[level];
        const float width = std::bit_cast<float>(setting);
        // Both tags have the sign bit set, so read as floats they are never above zero and cannot
        // be taken for a width.
        if (width > 0.0f)
        {
            const float distance = threshold - value;
            if (distance >= width)
            {
                state = uint16_t(mask);
                fade = 0.0f;
            }
            else
            {
                // Within the width below the threshold, this level and the next (or culled, after
                // the last) share the picture. With threshold 10, width 2 and value 9.5 the
                // distance is 0.5 and the fade 0.25: this level gets 0.25, the next 0.75.
                state = uint16_t(mask | (mask << 1));
                fade = distance / width;
            }
        }
        else if (setting == kLODFadeWithinRange)
        {
            const float low = level == 0 ? group.rangeStart : group.thresholds[level - 1];
            state = uint16_t(mask);
            // Runs from 0 at the lower bound to 1 at the threshold: bounds 2 and 10 with value 4
            // give 0.25. Equal bounds would divide by zero. A raised start level can leave the
            // value under the lower bound; the negative result then counts as no fade in
            // CalculateLODFade.
            fade = threshold != low ? (value - low) / (threshold - low) : 0.0f;
        }
        else if (!IsAnimatedCrossFade(setting) || !StepAnimatedCrossFade(setting, mask, fadeStep, state, fade))
        {
            // A level without a fade setting lands here, and so does an animated one that cannot
            // step, for example after a jump over several levels.
            state = uint16_t(mask);
            fade = 0.0f;
        }
        return;
    }
    // The value lies past every threshold but under the cull threshold: nothing shows, and no
    // fade-out is played.
    state = 0;
    fade = 0.0f;
}

float CalculateLODFade(uint32_t rendererMask, uint32_t state, float fade)
{
    const int levels = std::popcount(state);
    if (levels == 1)
        return std::min(-fade, 0.0f);
    // A renderer that belongs to both levels stays solid through the cross-fade. State 0 also
    // leaves here, as does a forced mask of more than two levels.
    if ((rendererMask & state) == state || levels > 2)
        return 0.0f;
    // For two adjacent levels, the lower one.
    const uint32_t lower = std::bit_ceil(state + 1) / 4;
    // Keeps the factor off 0, which means no fade, and off 0.5 and 1, so the two sides of a
    // cross-fade never get equal values.
    const float clamped = fade <= 0.5f ? std::clamp(fade, 0.001f, 0.499f) : std::clamp(fade, 0.501f, 0.999f);
    // The two levels get complementary shares. For state 6 the lower bit is 8 / 4 = 2, so a
    // renderer on level 1 gets the fade and one on level 2 the remainder.
    return (rendererMask & lower) != 0 ? clamped : 1.0f - clamped;
}

// --- manager ---------------------------------------------------------------------------------------

LODGroupManager::LODGroupManager() : m_Groups(kMemRenderer), m_CameraStates(kMemRenderer)
{
    m_SystemIndex = AllocateLODSystemIndex();
    // Takes up index 0, so AddGroup's first answer is 1 and Recompute can start its loop there.
    m_Groups.push_back(LODGroupData());
}

LODGroupManager::~LODGroupManager()
{
    for (LODGroupCameraState* state : m_CameraStates)
        OMBRA_DELETE(state, kMemRenderer);
    m_CameraStates.clear();
    FreeLODSystemIndex(m_SystemIndex);
}

int LODGroupManager::AddGroup(const LODGroupData& group)
{
    m_Groups.push_back(group);
    return int(m_Groups.size()) - 1;
}

LODGroupManager::Clock LODGroupManager::SetClock(Clock clock)
{
    const Clock previous = m_Clock;
    m_Clock = clock;
    return previous;
}

double LODGroupManager::Now() const
{
    return m_Clock != nullptr ? m_Clock() : GetTimeSinceStartup();
}

LODGroupCameraState& LODGroupManager::FindOrAddState(const Camera* camera)
{
    for (LODGroupCameraState* state : m_CameraStates)
        if (state->camera == camera)
            return *state;
    LODGroupCameraState* state = OMBRA_NEW(LODGroupCameraState, kMemRenderer)();
    state->camera = camera;
    // Never refreshed: the first culling computes.
    state->lastUpdate = -1e300;
    state->states = dynamic_array<uint16_t>(m_Groups.size(), 0, kMemRenderer);
    state->fades = dynamic_array<float>(m_Groups.size(), 0.0f, kMemRenderer);
    m_CameraStates.push_back(state);
    return *state;
}

CameraLODData LODGroupManager::GetCameraLODData(const LODCameraParameters& parameters, const Camera* camera,
                                                float deltaTime)
{
    ASSERT_MAIN_THREAD();
    LODGroupCameraState& state = FindOrAddState(camera);
    const double now = Now();
    // Repeated calls within the interval share one result; without this each would advance the
    // cross-fades again.
    if (now - state.lastUpdate > kRefreshInterval)
    {
        state.lastUpdate = now;
        Recompute(state, parameters, deltaTime);
    }
    // The count can lag behind the group count when a group was added after the last recompute, so
    // readers must check indices against it.
    return CameraLODData{state.states.data(), state.fades.data(), int32_t(state.states.size())};
}

void LODGroupManager::Recompute(LODGroupCameraState& state, const LODCameraParameters& parameters, float deltaTime)
{
    // Groups added since the state was made start unseen.
    if (state.states.size() < m_Groups.size())
    {
        state.states.resize_initialized(m_Groups.size(), 0);
        state.fades.resize_initialized(m_Groups.size(), 0.0f);
    }
    const float scale = ComputeLODRelativeScale(parameters, m_LODBias);
    const int startLevel = m_MaximumLODLevel;
    // The clamp only keeps the shift in range: a start level of 8 or more is culled before the
    // mask is read.
    const uint32_t startMask = 1u << std::min(startLevel, kMaximumLODLevels - 1);
    // The share of a whole cross-fade that this pass covers: 0.05 s of 0.5 s is 0.1. A zero
    // duration gives step 0, which makes animated fades switch at once.
    const float fadeStep = m_CrossFadeDuration > 0.0f ? deltaTime / m_CrossFadeDuration : 0.0f;
    for (size_t index = 1; index < m_Groups.size(); ++index)
    {
        const LODGroupData& group = m_Groups[index];
        const float value =
            parameters.orthographic ? scale : scale * Magnitude(parameters.position - group.referencePoint);
        SelectLODGroupLevel(group, value, startLevel, startMask, fadeStep, state.states[index], state.fades[index]);
    }
    if (!state.fades.empty())
        state.fades[0] = 0.0f;
}

void LODGroupManager::GarbageCollectCameraStates()
{
    const double now = Now();
    for (size_t index = 0; index < m_CameraStates.size();)
    {
        if (now - m_CameraStates[index]->lastUpdate <= double(m_CrossFadeDuration))
        {
            ++index;
            continue;
        }
        OMBRA_DELETE(m_CameraStates[index], kMemRenderer);
        // The last state fills the gap, and the index stays put so that the moved state is tested
        // too.
        m_CameraStates[index] = m_CameraStates.back();
        m_CameraStates.pop_back();
    }
}

void LODGroupManager::RemoveCamera(const Camera* camera)
{
    for (size_t index = 0; index < m_CameraStates.size(); ++index)
        if (m_CameraStates[index]->camera == camera)
        {
            OMBRA_DELETE(m_CameraStates[index], kMemRenderer);
            m_CameraStates[index] = m_CameraStates.back();
            m_CameraStates.pop_back();
            return;
        }
}

LODGroupManager* GetLODGroupManager()
{
    return s_LODGroupManager;
}

void CreateLODGroupManager(void*)
{
    if (s_LODGroupManager != nullptr)
        return;
    s_LODGroupManager = OMBRA_NEW(LODGroupManager, kMemRenderer)();
    g_QualityLODTargets.Set(&ApplyQualityLODSettings);
}

void DestroyLODGroupManager(void*)
{
    // Uninstalls the callback before the manager goes, and only if it is still this one, so
    // another installed target is left alone.
    if (g_QualityLODTargets.GetInstalled() == &ApplyQualityLODSettings)
        g_QualityLODTargets.Set(nullptr);
    OMBRA_DELETE(s_LODGroupManager, kMemRenderer);
    s_LODGroupManager = nullptr;
}

void CollectLODSystems(const Camera* /*camera*/, dynamic_array<LODGroupManager*>& systems, uint32_t /*flags*/)
{
    systems.resize_initialized(size_t(GetLODSystemCount()), nullptr);
    // Clears pointers that a reused array may still hold from an earlier call; indices taken by
    // other systems stay null.
    std::fill(systems.begin(), systems.end(), nullptr);
    if (s_LODGroupManager != nullptr && s_LODGroupManager->GetSystemIndex() >= 0 &&
        size_t(s_LODGroupManager->GetSystemIndex()) < systems.size())
        systems[size_t(s_LODGroupManager->GetSystemIndex())] = s_LODGroupManager;
    // Flags bit 0 clear would let the terrain module (GetTerrainInterface)
    // fill its entries; it is not part of this engine.
}

int GetLODSystemCount()
{
    return int(s_LODSystemIndices.size());
}
