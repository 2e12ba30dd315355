#pragma once
// Tree wind: the wind simulation of trees (TreeWind) and the process-wide
// manager that steers every registered wind towards the wind zones' sum and
// advances it once per frame (TreeWindManager, player-loop step 53).
//
// Contract:
// - Main thread only.
// - One manager, made by the start-up registry (label "Terrain") with the
//   pool "SpeedTreeLocalWind" its tree-local winds come from, and destroyed
//   with it. No tree renderer or wind zone component is part of this engine:
//   winds, tree-local winds and zones are registered by whoever models them,
//   so in the player the step runs over empty lists.
// - A wind advances only in frames its update was requested (then once);
//   otherwise only its last update time follows the clock, so a wind that
//   was not drawn does not jump when it is drawn again.
// - Gusts draw from one process-wide xorshift128 generator whose state is
//   (0, 1, 1812433254, 1900727103) at first use.
// - Curves hold ten values, at wind strengths 0, 1/9, ..., 1, and are
//   sampled linearly between them.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class MemoryPool;

inline constexpr int kTreeWindCurvePoints = 10;
inline constexpr int kTreeWindOscillators = 10;
// Below it a sampled leaf twitch frequency counts as 0.
inline constexpr float kTreeWindTwitchGuard = 1.1920929e-7f;

struct TreeWindCurve
{
    float values[kTreeWindCurvePoints] = {};
};

// Where a wind strength falls between two curve points.
struct TreeWindSample
{
    int first = 0;
    int second = 0;
    float fraction = 0.0f;
};
TreeWindSample GetTreeWindSample(float strength);
float SampleTreeWindCurve(const TreeWindCurve& curve, const TreeWindSample& sample);

struct TreeWindBranchLevel
{
    TreeWindCurve distance;
    TreeWindCurve adherence;
    TreeWindCurve whip;
    float turbulence = 0.0f;
    float twitch = 0.0f;
    float twitch2 = 0.0f;
};

struct TreeWindLeafGroup
{
    TreeWindCurve ripple;
    TreeWindCurve tumble[3];
    TreeWindCurve twitch;
    float twitchFactor = 0.0f;
    float unused[4] = {};
    float rippleValue = 0.0f;
};

struct TreeWindFrond
{
    TreeWindCurve ripple;
    float value1 = 0.0f;
    float value2 = 0.0f;
    float unused[4] = {};
};

struct TreeWindParams
{
    float strengthResponse = 5.0f;   // seconds: strength changes and gusts
    float directionResponse = 2.5f;  // seconds: direction changes
    float anchorOffset = 0.0f;
    float anchorDistance = 0.0f;
    TreeWindCurve oscillatorFrequencies[kTreeWindOscillators];
    float globalDivisor = 0.0f;
    float globalValue = 0.0f;
    TreeWindCurve global;
    TreeWindCurve globalAdherence;
    TreeWindBranchLevel branch1;
    TreeWindBranchLevel branch2;
    TreeWindLeafGroup leaf1;
    TreeWindLeafGroup leaf2;
    TreeWindFrond frond;
    float driftRate = 0.0f;
    float unused[5] = {};
    float gustFrequency = 0.0f;  // percent chance per update
    float gustStrength[2] = {};
    float gustDuration[2] = {};
    float gustRiseScale = 1.0f;
    float gustFallScale = 1.0f;
    Vector3f anchorBase{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    // Byte 3 scales branch level 1's adherence by the scale, byte 9 level 2's.
    uint8_t options[16] = {};
};

struct TreeWindState
{
    float strength = 0.0f;
    Vector3f direction{1.0f, 0.0f, 0.0f};
    double lastUpdateTime = -1.0;  // -1: never updated
    bool gustingEnabled = true;
    float gustValue = 0.0f;
    double gustTarget = 0.0;
    double gustRiseEnd = 0.0;
    double gustFallEnd = 0.0;
    double gustStartTime = 0.0;
    double gustStartValue = 0.0;
    double gustHoldEnd = 0.0;
    float targetStrength = 0.0f;
    double strengthChangeStart = 0.0;
    double strengthChangeEnd = 0.0;
    float startStrength = 0.0f;
    Vector3f targetDirection{1.0f, 0.0f, 0.0f};
    Vector3f midDirection{1.0f, 0.0f, 0.0f};
    double directionChangeStart = 0.0;
    double directionChangeEnd = 0.0;
    Vector3f startDirection{1.0f, 0.0f, 0.0f};
    float drift[2] = {};
    float oscillatorSteps[kTreeWindOscillators] = {};
    float oscillatorPhases[kTreeWindOscillators] = {};
};

// The output vectors, in the order of the full wind property set.
enum TreeWindVector : int
{
    kTreeWindVector,
    kTreeWindGlobal,
    kTreeWindBranch,
    kTreeWindBranchTwitch,
    kTreeWindBranchWhip,
    kTreeWindBranchAnchor,
    kTreeWindBranchAdherences,
    kTreeWindTurbulences,
    kTreeWindLeaf1Ripple,
    kTreeWindLeaf1Tumble,
    kTreeWindLeaf1Twitch,
    kTreeWindLeaf2Ripple,
    kTreeWindLeaf2Tumble,
    kTreeWindLeaf2Twitch,
    kTreeWindFrondRipple,
    kTreeWindVectorCount,
};
// "_ST_WindVector" ... "_ST_WindFrondRipple", by TreeWindVector.
extern const char* const kTreeWindVectorNames[kTreeWindVectorCount];

class TreeWind
{
public:
    // Steers towards direction `direction` (unit) at strength `strength`:
    // a change starts at the last update and lasts the responses' share.
    void SetTarget(const Vector3f& direction, float strength);
    // Advances to `time` (seconds) and writes the output vectors. Disabled,
    // the wind holds still: no time passes for it and it is written calm.
    void Advance(bool enabled, double time);
    // The gust at `time`, `step` seconds after the last update.
    void UpdateGust(double time, double step);
    Vector3f ComputeBranchAnchor() const;

    const Vector4f& GetVector(TreeWindVector vector) const { return m_Vectors[vector]; }

    TreeWindParams params;
    TreeWindState state;

private:
    void WriteVectors(float strength);

    Vector4f m_Vectors[kTreeWindVectorCount] = {};
};

// The gusts' generator.
class TreeWindRandom
{
public:
    // A float in [0, 1).
    float Next();

private:
    uint32_t m_State[4] = {0u, 1u, 1812433254u, 1900727103u};
};
// The process-wide generator, and its state put back to the start (tests).
TreeWindRandom& GetTreeWindRandom();
void ResetTreeWindRandom();

// A wind zone as the manager reads it.
struct WindZoneState
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f forward{0.0f, 0.0f, 1.0f};  // the zone's local +z axis in world space
    int32_t mode = 0;                    // 0 directional, 1 spherical
    float radius = 20.0f;
    float windMain = 1.0f;
};

// A tree with a wind of its own (the spherical zones around it add to the
// global wind).
struct TreeLocalWind
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    TreeWind wind;
    bool updateRequested = false;
};

class TreeWindManager
{
public:
    TreeWindManager();
    ~TreeWindManager();
    TreeWindManager(const TreeWindManager&) = delete;
    TreeWindManager& operator=(const TreeWindManager&) = delete;

    // --- registration ----------------------------------------------------------------------------
    void AddWind(TreeWind& wind);
    void RemoveWind(TreeWind& wind);
    // The wind advances in the next update.
    void RequestUpdate(TreeWind& wind);
    TreeLocalWind* AddLocalWind(const Vector3f& position, float size);
    void RemoveLocalWind(TreeLocalWind* wind);
    // The wind zones (their components would keep this list).
    dynamic_array<WindZoneState>& GetWindZones() { return m_WindZones; }

    // The per-frame step at `time` seconds.
    void Update(double time);
    const Vector3f& GetGlobalWind() const { return m_GlobalWind; }

    // The layout hash of the wind properties' sheet of the full (false) or
    // the fast (true) wind quality.
    uint32_t GetWindPropertyLayoutHash(bool fast);

private:
    struct WindEntry
    {
        TreeWind* wind;
        bool updateRequested;
    };
    void SteerAndAdvance(TreeWind& wind, const Vector3f& windVector, double time) const;
    Vector3f LocalWindAt(const TreeLocalWind& tree) const;

    dynamic_array<WindEntry> m_Winds;
    dynamic_array<TreeLocalWind*> m_LocalWinds;
    dynamic_array<WindZoneState> m_WindZones;
    Vector3f m_GlobalWind{0.0f, 0.0f, 0.0f};
    float m_GlobalWindStamp = -1.0f;  // never: the first update computes the global wind
    float m_CurrentTime = 0.0f;
    uint32_t m_LayoutHashes[2] = {};
    bool m_LayoutHashesDone = false;
};

// The process-wide manager (null outside the start-up registry's span), and
// the start-up registry's routines (tests call them to get a manager).
TreeWindManager* GetTreeWindManager();
MemoryPool* GetTreeLocalWindPool();
void CreateTreeWindManager(void* = nullptr);
void DestroyTreeWindManager(void* = nullptr);
