/*
 * Turns wind zones into the vectors that the tree shaders read. Once a frame the player loop step
 * calls TreeWindManager::Update, which sums the zones and, for winds that requested an update,
 * runs SetTarget and then Advance; the others only have their clock moved on. Advance works out
 * gusts, eases direction and strength, moves the oscillator phases and ends in WriteVectors, which
 * samples the strength curves into m_Vectors. Gusts of all winds draw from one shared generator.
 * The manager and the pool of local winds exist only between CreateTreeWindManager and
 * DestroyTreeWindManager.
 */
#include "Runtime/MeshRendering/Trees/TreeWind.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

// Index:
//   names          the wind's shader property names
//   curves         sampling
//   random draws   the gusts' generator
//   wind           steering, advance, gusts, the branch anchor, the output vectors
//   manager        registration, the per-frame step, the start-up registration

const char* const kTreeWindVectorNames[kTreeWindVectorCount] = {
    "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple",
};

namespace
{
// --- names -----------------------------------------------------------------------------------------

// The ids the tree and terrain shaders use, interned with the engine's names.
struct TreeWindNames
{
    TreeWindNames()
    {
        // vectors[i] takes the id of name i and is later indexed by TreeWindVector values, so the
        // name table and that enumeration must keep the same order.
        for (int i = 0; i < kTreeWindVectorCount; ++i)
            vectors[i].Init(kTreeWindVectorNames[i]);
    }
    FastPropertyName vectors[kTreeWindVectorCount];
    FastPropertyName animation{"_ST_WindAnimation"};
    FastPropertyName enabled{"_WindEnabled"};
    FastPropertyName quality{"_WindQuality"};
    FastPropertyName wind{"_Wind"};
};
const TreeWindNames s_TreeWindNames;

// Wind vectors no longer than this count as calm, which also keeps SteerAndAdvance from dividing
// by a length near zero.
constexpr float kMinimumWindLength = 0.000001f;
// About 2^-23, which maps the 23 bits kept by TreeWindRandom::Next to the range 0 to 1.
constexpr float kTreeWindDrawScale = 1.192093e-7f;

// A zero vector stays zero instead of becoming not-a-number through a division by zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// a r + b (1 - r)
double LerpByDraw(double a, double b, double r)
{
    // The weight r belongs to the first argument: a draw of 1 gives a, a draw of 0 gives b.
    return a * r + b * (1.0 - r);
}

double Logistic(double g)
{
    return 1.0 / (1.0 + std::exp(-(12.0 * g - 6.0)));
}

// Divides by end - start, so callers handle a change without duration before calling.
double ChangeFraction(double time, double start, double end)
{
    return std::clamp((time - start) / (end - start), 0.0, 1.0);
}

TreeWindRandom s_TreeWindRandom;
}  // namespace

// --- curves ----------------------------------------------------------------------------------------

TreeWindSample GetTreeWindSample(float strength)
{
    // Strength 0.25 scales to 2.25, which selects points 2 and 3 with fraction 0.25.
    const float scaled = 9.0f * strength;
    // Below 0 (or not a number) the first point, at 1 and above the last.
    if (!(scaled >= 0.0f))
        return {0, 0, 0.0f};
    const int index = scaled >= float(kTreeWindCurvePoints - 1) ? kTreeWindCurvePoints - 1 : int(scaled);
    // Both indices name the last point here, so index + 1 never reaches past the end of a curve.
    if (index >= kTreeWindCurvePoints - 1)
        return {kTreeWindCurvePoints - 1, kTreeWindCurvePoints - 1, 0.0f};
    return {index, index + 1, scaled - float(index)};
}

// The sample depends on strength alone, so one sample serves every curve read at that strength.
float SampleTreeWindCurve(const TreeWindCurve& curve, const TreeWindSample& sample)
{
    return (1.0f - sample.fraction) * curve.values[sample.first] + sample.fraction * curve.values[sample.second];
}

// --- random draws ----------------------------------------------------------------------------------

float TreeWindRandom::Next()
{
    // Xorshift step over four words: the state moves down one place and the new last word mixes
    // the old first and last. Its low 23 bits become the draw; 0x400000, for instance, gives about
    // 0.5.
    const uint32_t t = m_State[0] ^ (m_State[0] << 11);
    m_State[0] = m_State[1];
    m_State[1] = m_State[2];
    m_State[2] = m_State[3];
    m_State[3] = m_State[3] ^ (m_State[3] >> 19) ^ t ^ (t >> 8);
    return float(m_State[3] & 0x7FFFFFu) * kTreeWindDrawScale;
}

// One generator serves all winds, so the order in which winds are advanced decides which draws
// each of them gets.
TreeWindRandom& GetTreeWindRandom()
{
    return s_TreeWindRandom;
}

// Puts the generator back to its initial state, after which the same sequence of draws repeats.
void ResetTreeWindRandom()
{
    s_TreeWindRandom = TreeWindRandom();
}

// --- wind ------------------------------------------------------------------------------------------

void TreeWind::SetTarget(const Vector3f& direction, float strength)
{
    // A change starts at the last update, not at the coming one, so the Advance that follows
    // already covers one step of it. Before the first Advance the time is negative and 0 is used.
    const double start = state.lastUpdateTime < 0.0 ? 0.0 : state.lastUpdateTime;
    // Compared with the target rather than the current direction: repeating the same target every
    // frame must not restart the easing.
    if (direction != state.targetDirection)
    {
        // 0 for the same direction, 0.5 for a right angle, 1 for a reversal. The change therefore
        // lasts between half and all of directionResponse; a right angle with a response of 2
        // takes 1.5.
        const float turn = 1.0f - (Dot(state.direction, direction) + 1.0f) * 0.5f;
        state.directionChangeStart = start;
        state.directionChangeEnd = start + double(params.directionResponse) * (0.5 + 0.5 * double(turn));
        state.startDirection = state.direction;
        state.midDirection = NormalizedOrZero((state.direction + direction) * 0.5f);
        state.targetDirection = direction;
    }
    if (strength != state.targetStrength)
    {
        // The larger the jump, the longer it takes: from 0.2 to 0.7 with a response of 4 lasts 4 *
        // (0.5 + 0.25) = 3. The start is the current eased strength, so a change arriving in
        // mid-course continues without a jump.
        state.strengthChangeStart = start;
        state.strengthChangeEnd =
            start + double(params.strengthResponse) * (0.5 + 0.5 * double(std::fabs(strength - state.strength)));
        state.startStrength = state.strength;
        state.targetStrength = strength;
    }
}

void TreeWind::Advance(bool enabled, double time)
{
    // The first update (time still -1) and a disabled wind have no elapsed time, so phases and
    // drift stay put.
    const double step = state.lastUpdateTime == -1.0 || !enabled ? 0.0 : time - state.lastUpdateTime;
    state.lastUpdateTime = time;
    if (!enabled)
    {
        // A disabled wind still refreshes its vectors, at strength 0 and with the direction it
        // last had.
        WriteVectors(0.0f);
        return;
    }
    // Runs before the strength is eased, so a gust is measured against the strength of the
    // previous update.
    if (state.gustingEnabled)
        UpdateGust(time, step);

    // Direction: eased through the mid direction, so a reversal turns
    // rather than passing through zero.
    const double p = state.directionChangeStart == state.directionChangeEnd
                         ? 1.0
                         : ChangeFraction(time, state.directionChangeStart, state.directionChangeEnd);
    // Mean of a linear and a smoothstep course. p = 0.25 gives 0.125 + 0.078 = 0.203, hence about
    // 0.59 of the start and 0.41 of the mid direction; p = 0.5 gives exactly 0.5, where both
    // halves meet at the mid direction.
    const float q = float(p * 0.5 + p * p * (3.0 - 2.0 * p) * 0.5);
    const Vector3f direction =
        q < 0.5f ? state.startDirection * (1.0f - 2.0f * q) + state.midDirection * (2.0f * q)
                 : state.midDirection * (1.0f - 2.0f * (q - 0.5f)) + state.targetDirection * (2.0f * (q - 0.5f));
    state.direction = NormalizedOrZero(direction);

    // Strength: smoothstep from the start to the target; a change without
    // duration takes effect at once.
    const double u = state.strengthChangeStart == state.strengthChangeEnd
                         ? 1.0
                         : ChangeFraction(time, state.strengthChangeStart, state.strengthChangeEnd);
    const float v = float(u * u * (3.0 - 2.0 * u));
    state.strength = state.targetStrength * v + state.startStrength * (1.0f - v);

    // Only this sum is clamped to the curves' range; state.strength keeps the eased value without
    // the gust.
    const float strength = std::clamp(state.strength + state.gustValue, 0.0f, 1.0f);
    state.drift[0] += float(step) * params.driftRate * state.direction.x * strength;
    state.drift[1] += float(step) * params.driftRate * state.direction.y * strength;
    const TreeWindSample sample = GetTreeWindSample(strength);
    for (int k = 0; k < kTreeWindOscillators; ++k)
    {
        // Phases add up frequency times step instead of multiplying frequency by the absolute
        // time, so a frequency that changes with strength alters the pace without making the phase
        // jump.
        state.oscillatorSteps[k] = float(step) * SampleTreeWindCurve(params.oscillatorFrequencies[k], sample);
        state.oscillatorPhases[k] += state.oscillatorSteps[k];
    }
    WriteVectors(strength);
}

void TreeWind::UpdateGust(double time, double step)
{
    TreeWindRandom& random = GetTreeWindRandom();
    // A new gust may start after the last one has faded or while it is holding, but not during its
    // rise or fall. Outside those spans no draw is used up.
    const bool mayStart = time > state.gustFallEnd || (time > state.gustRiseEnd && time < state.gustHoldEnd);
    // For a positive step the step cancels out, leaving a chance of gustFrequency percent per
    // call: 5 accepts about one draw in twenty. With a step of 0 both sides are 0 and no gust
    // starts.
    if (mayStart && (1.0 - double(random.Next())) * step < double(params.gustFrequency) * step * 0.01)
    {
        state.gustStartTime = time;
        // The rise blends from the present gust value, so a gust that replaces a holding one
        // starts near where that one stood.
        state.gustStartValue = state.gustValue;
        double target = LerpByDraw(params.gustStrength[0], params.gustStrength[1], random.Next());
        // Leaves the gust only the room above the steady strength: at strength 0.7 a drawn 0.5 is
        // cut to 0.3.
        target = std::min(target, 1.0 - double(state.strength));
        state.gustTarget = target;
        const double d = std::fabs(target - double(state.strength));
        // Base duration, half to all of strengthResponse for d from 0 to 1. With a response of 2
        // and d = 0.4 it is 2 * (0.4 + 0.3) = 1.4, so the rise lasts 1.4 to 2.8 before scaling.
        const double t = double(params.strengthResponse) * (d + 0.5 * (1.0 - d));
        // A gust weaker than the present value is really a drop, so it is timed with the fall
        // scale.
        const double riseScale = target > double(state.gustValue) ? params.gustRiseScale : params.gustFallScale;
        state.gustRiseEnd = time + riseScale * LerpByDraw(t, 2.0 * t, random.Next());
        state.gustHoldEnd =
            state.gustRiseEnd + LerpByDraw(params.gustDuration[0], params.gustDuration[1], random.Next());
        // Target, rise, hold and fall take one draw each in this order; reordering them would
        // change all later gusts of every wind.
        state.gustFallEnd = state.gustHoldEnd + params.gustFallScale * LerpByDraw(2.0 * t, 3.0 * t, random.Next());
    }

    // Between the rise's end and the hold's end neither branch below runs, and the last value
    // stands.
    double value = state.gustValue;
    if (time < state.gustRiseEnd)
    {
        const double g = (time - state.gustStartTime) / (state.gustRiseEnd - state.gustStartTime);
        const double s = Logistic(g);
        value = state.gustTarget * s + state.gustStartValue * (1.0 - s);
    }
    else if (time > state.gustHoldEnd && state.gustFallEnd > 0.0)
    {
        const double span = state.gustFallEnd - state.gustHoldEnd;
        // A fall without duration counts as finished. Past the fall's end g exceeds 1 and w soon
        // follows, and the clamp below holds the value at 0.
        const double g = span > 0.0 ? (time - state.gustHoldEnd) / span : 1.0;
        const double w = 0.5 * g + 0.5 * Logistic(g);
        value = state.gustTarget * (1.0 - w);
    }
    state.gustValue = float(std::clamp(value, 0.0, 1.0));
}

// The point scale * anchorDistance away from anchorBase, along the wind direction with
// anchorOffset added to its y. If that sum is zero the anchor is anchorBase itself.
Vector3f TreeWind::ComputeBranchAnchor() const
{
    const Vector3f n =
        NormalizedOrZero(Vector3f(state.direction.x, state.direction.y + params.anchorOffset, state.direction.z));
    return params.anchorBase + n * (params.scale * params.anchorDistance);
}

// Reads the direction and phases as they stand, so Advance calls it only after updating them.
// Components not assigned here, such as z and w of the whip vector, keep what m_Vectors already
// holds.
void TreeWind::WriteVectors(float strength)
{
    const TreeWindSample sample = GetTreeWindSample(strength);
    const auto curve = [&](const TreeWindCurve& c) { return SampleTreeWindCurve(c, sample); };
    const float* phase = state.oscillatorPhases;
    const Vector3f& direction = state.direction;

    m_Vectors[kTreeWindVector] = Vector4f(direction.x, direction.y, direction.z, strength);
    // Phase 0 drives the global motion, 1 and 2 the branches, 3 to 5 and 6 to 8 the two leaf
    // groups, and 9 the fronds. A divisor of 0 is replaced by a factor of 1.
    m_Vectors[kTreeWindGlobal] =
        Vector4f(phase[0], curve(params.global), params.globalDivisor != 0.0f ? 1.0f / params.globalDivisor : 1.0f,
                 params.globalValue);
    m_Vectors[kTreeWindBranch] =
        Vector4f(phase[1], curve(params.branch1.distance), phase[2], curve(params.branch2.distance));
    m_Vectors[kTreeWindBranchTwitch] =
        Vector4f(params.branch1.twitch, params.branch1.twitch2, params.branch2.twitch, params.branch2.twitch2);
    m_Vectors[kTreeWindBranchWhip].x = curve(params.branch1.whip);
    m_Vectors[kTreeWindBranchWhip].y = curve(params.branch2.whip);

    const Vector3f anchor = ComputeBranchAnchor();
    const float length = Magnitude(anchor);
    // Stored as a unit direction with the distance in w; an anchor at the origin has no direction
    // and gives all zeros.
    m_Vectors[kTreeWindBranchAnchor] = length > 0.0f
                                           ? Vector4f(anchor.x / length, anchor.y / length, anchor.z / length, length)
                                           : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);

    Vector4f& adherences = m_Vectors[kTreeWindBranchAdherences];
    adherences.x = curve(params.globalAdherence);
    // Options 3 and 9 decide, separately for each branch level, whether the adherence grows with
    // the tree's scale.
    adherences.y = curve(params.branch1.adherence) * (params.options[3] != 0 ? params.scale : 1.0f);
    adherences.z = curve(params.branch2.adherence) * (params.options[9] != 0 ? params.scale : 1.0f);
    m_Vectors[kTreeWindTurbulences].x = params.branch1.turbulence;
    m_Vectors[kTreeWindTurbulences].y = params.branch2.turbulence;

    const auto leaf = [&](const TreeWindLeafGroup& group, int ripple, int tumble, int twitch, int twitchFrequency,
                          int twitchPhase) {
        // Each leaf group uses three consecutive phases, ripple, tumble and twitch, and is given
        // the index of the last one.
        m_Vectors[ripple].x = phase[twitchPhase - 2];
        m_Vectors[ripple].y = curve(group.ripple);
        m_Vectors[ripple].z = group.rippleValue;
        m_Vectors[tumble] =
            Vector4f(phase[twitchPhase - 1], curve(group.tumble[0]), curve(group.tumble[1]), curve(group.tumble[2]));
        const float frequency = curve(params.oscillatorFrequencies[twitchFrequency]);
        m_Vectors[twitch].x = curve(group.twitch);
        // The guard gives 0 instead of dividing by a frequency at or near zero, as can happen in
        // weak wind.
        m_Vectors[twitch].y = frequency < kTreeWindTwitchGuard ? 0.0f : 10.0f * group.twitchFactor / frequency;
        m_Vectors[twitch].z = phase[twitchPhase];
    };
    leaf(params.leaf1, kTreeWindLeaf1Ripple, kTreeWindLeaf1Tumble, kTreeWindLeaf1Twitch, 5, 5);
    leaf(params.leaf2, kTreeWindLeaf2Ripple, kTreeWindLeaf2Tumble, kTreeWindLeaf2Twitch, 8, 8);
    m_Vectors[kTreeWindFrondRipple] =
        Vector4f(phase[9], curve(params.frond.ripple), params.frond.value1, params.frond.value2);
}

// --- manager ---------------------------------------------------------------------------------------

namespace
{
TreeWindManager* s_TreeWindManager = nullptr;
MemoryPool* s_TreeLocalWindPool = nullptr;

void TreeWindStep()
{
    // Without a time manager the winds are updated at time 0.
    const TimeManager* time = GetTimeManagerPtr();
    if (s_TreeWindManager != nullptr)
        s_TreeWindManager->Update(time != nullptr ? time->GetCurTime() : 0.0);
}

// Registers creation and destruction with the start-up registry when this static object is
// constructed.
StaticInitCleanupRegistration s_TreeWindRegistration(&CreateTreeWindManager, &DestroyTreeWindManager, 0);
}  // namespace

TreeWindManager::TreeWindManager() : m_Winds(kMemTerrain), m_LocalWinds(kMemTerrain), m_WindZones(kMemTerrain) {}

TreeWindManager::~TreeWindManager()
{
    // Local winds were built in place in pool memory, so each is destroyed by hand and its block
    // handed back. The pool must still exist at this point.
    for (TreeLocalWind* local : m_LocalWinds)
    {
        local->~TreeLocalWind();
        s_TreeLocalWindPool->Deallocate(local);
    }
    m_LocalWinds.clear();
}

// Adding a wind twice has no effect. The manager keeps a bare pointer and does not own the wind,
// so it must be removed before it is destroyed.
void TreeWindManager::AddWind(TreeWind& wind)
{
    for (const WindEntry& entry : m_Winds)
        if (entry.wind == &wind)
            return;
    m_Winds.push_back({&wind, false});
}

void TreeWindManager::RemoveWind(TreeWind& wind)
{
    m_Winds.erase(std::remove_if(m_Winds.begin(), m_Winds.end(), [&](const WindEntry& e) { return e.wind == &wind; }),
                  m_Winds.end());
}

// The request lasts for one Update, which clears it; a wind that should keep moving needs a new
// one each frame. Unregistered winds are ignored.
void TreeWindManager::RequestUpdate(TreeWind& wind)
{
    for (WindEntry& entry : m_Winds)
        if (entry.wind == &wind)
            entry.updateRequested = true;
}

// Returns null when there is no pool or it yields no memory. The manager owns the result, which
// lives until RemoveLocalWind or the manager's destruction.
TreeLocalWind* TreeWindManager::AddLocalWind(const Vector3f& position, float size)
{
    void* memory = s_TreeLocalWindPool != nullptr ? s_TreeLocalWindPool->Allocate() : nullptr;
    if (memory == nullptr)
        return nullptr;
    TreeLocalWind* local = new (memory) TreeLocalWind();
    local->position = position;
    local->size = size;
    m_LocalWinds.push_back(local);
    return local;
}

void TreeWindManager::RemoveLocalWind(TreeLocalWind* wind)
{
    // Searched by address before anything is dereferenced, so null or an unknown pointer is
    // ignored.
    const auto found = std::find(m_LocalWinds.begin(), m_LocalWinds.end(), wind);
    if (found == m_LocalWinds.end())
        return;
    m_LocalWinds.erase(found);
    wind->~TreeLocalWind();
    s_TreeLocalWindPool->Deallocate(wind);
}

void TreeWindManager::SteerAndAdvance(TreeWind& wind, const Vector3f& windVector, double time) const
{
    // The vector's length is the strength: (0.3, 0, 0.4) becomes direction (0.6, 0, 0.8) at
    // strength 0.5.
    const float length = Magnitude(windVector);
    if (length > kMinimumWindLength)
        wind.SetTarget(windVector / length, length);
    else
        wind.SetTarget(wind.state.targetDirection, 0.0f);
    wind.Advance(true, time);
}

Vector3f TreeWindManager::LocalWindAt(const TreeLocalWind& tree) const
{
    Vector3f sum = m_GlobalWind;
    for (const WindZoneState& zone : m_WindZones)
    {
        // Only mode 1 zones act locally; mode 0 zones are already in m_GlobalWind. Skipping radii
        // of 0 or less also avoids the division by zero below.
        if (zone.mode != 1 || zone.radius <= 0.0f)
            continue;
        const float falloff = 1.0f - SqrMagnitude(zone.position - tree.position) / (zone.radius * zone.radius);
        if (falloff <= 0.0f)
            continue;
        // The push points from the zone to a spot half the tree's size above its position, while
        // the reach test above uses the position itself.
        const Vector3f raised = tree.position + Vector3f(0.0f, tree.size * 0.5f, 0.0f);
        sum += NormalizedOrZero(raised - zone.position) * zone.windMain;
    }
    return sum;
}

void TreeWindManager::Update(double time)
{
    ASSERT_MAIN_THREAD();
    // m_CurrentTime still holds the previous Update's time here. Once time stands still the stamp
    // catches up with it and the sum is reused; when time moves on, the zones are summed again.
    if (m_GlobalWindStamp != m_CurrentTime)
    {
        m_GlobalWind = Vector3f(0.0f, 0.0f, 0.0f);
        for (const WindZoneState& zone : m_WindZones)
            if (zone.mode == 0)
                m_GlobalWind += NormalizedOrZero(zone.forward) * zone.windMain;
        m_GlobalWindStamp = m_CurrentTime;
    }
    for (WindEntry& entry : m_Winds)
    {
        if (!entry.updateRequested)
        {
            // Keeps the clock current for a wind nobody requested: after ten seconds of rest its
            // next step still covers one frame, so phases and drift do not leap.
            entry.wind->state.lastUpdateTime = time;
            continue;
        }
        SteerAndAdvance(*entry.wind, m_GlobalWind, time);
        entry.updateRequested = false;
    }
    for (TreeLocalWind* local : m_LocalWinds)
    {
        if (!local->updateRequested)
        {
            local->wind.state.lastUpdateTime = time;
            continue;
        }
        // Local winds are steered by the global wind plus the zones in reach of their own
        // position, so each needs its own sum.
        SteerAndAdvance(local->wind, LocalWindAt(*local), time);
        local->updateRequested = false;
    }
    m_CurrentTime = float(time);
}

uint32_t TreeWindManager::GetWindPropertyLayoutHash(bool fast)
{
    // Computed once, as soon as the property names are ready. Until then the stored values are
    // returned unchanged and the next call tries again.
    if (!m_LayoutHashesDone && AreFastPropertyNamesInitialized())
    {
        // The full set: enabled, the fourteen vectors up to the second leaf
        // group's twitch, then the frond ripple; the fast set: enabled, the
        // wind vector, the global vector and the adherences.
        ShaderPropertySheet full(kMemTerrain);
        full.SetFloat(s_TreeWindNames.enabled.index, 0.0f);
        for (int i = 0; i < kTreeWindVectorCount; ++i)
            full.SetVector(s_TreeWindNames.vectors[i].index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        full.ComputeHash();
        ShaderPropertySheet quick(kMemTerrain);
        quick.SetFloat(s_TreeWindNames.enabled.index, 0.0f);
        for (TreeWindVector vector : {kTreeWindVector, kTreeWindGlobal, kTreeWindBranchAdherences})
            quick.SetVector(s_TreeWindNames.vectors[vector].index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        quick.ComputeHash();
        m_LayoutHashes[0] = full.GetLayoutHash();
        m_LayoutHashes[1] = quick.GetLayoutHash();
        m_LayoutHashesDone = true;
    }
    return m_LayoutHashes[fast ? 1 : 0];
}

TreeWindManager* GetTreeWindManager()
{
    return s_TreeWindManager;
}

// Null before CreateTreeWindManager and after DestroyTreeWindManager.
MemoryPool* GetTreeLocalWindPool()
{
    return s_TreeLocalWindPool;
}

void CreateTreeWindManager(void*)
{
    // A second call while the manager exists does nothing, so neither the pool nor the manager is
    // replaced under live winds.
    if (s_TreeWindManager != nullptr)
        return;
    s_TreeLocalWindPool =
        OMBRA_NEW(MemoryPool, kMemTerrain)(kMemTerrain, "SpeedTreeLocalWind", int(sizeof(TreeLocalWind)), 16 * 1024);
    s_TreeWindManager = OMBRA_NEW(TreeWindManager, kMemTerrain)();
    // Installed last, when the pool and the manager are both in place.
    InstallPlayerLoopStep(PlayerLoopSlot::TreeWindUpdate, PlayerLoopOwner::TreeRendering, &TreeWindStep);
}

void DestroyTreeWindManager(void*)
{
    // The slot is cleared only if it still holds this step, so a step installed by someone else
    // stays.
    if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TreeWindUpdate] == &TreeWindStep)
        InstallPlayerLoopStep(PlayerLoopSlot::TreeWindUpdate, PlayerLoopOwner::TreeRendering, nullptr);
    // The manager goes before the pool because its destructor returns the local winds to it.
    // Clearing both pointers lets CreateTreeWindManager run again.
    OMBRA_DELETE(s_TreeWindManager, kMemTerrain);
    s_TreeWindManager = nullptr;
    OMBRA_DELETE(s_TreeLocalWindPool, kMemTerrain);
    s_TreeLocalWindPool = nullptr;
}
