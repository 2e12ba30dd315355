#pragma once
// StationWarning: three rings that pulse around a station that needs the
// player's attention (overflowing, or neglected: passengers waiting and no
// line for a while), with a bounce of the station itself; off screen, two
// rings expand toward the station from the view instead.
//
// Contract:
// - The station counts hours toward the next pulse (its look-ahead's hourly
//   step) while the warning is active and has pulses pending, and calls
//   Pulse when the pulse's beat comes. Switching on asks for a pulse after
//   one period; after each pulse OnPulseDone asks for the next two periods
//   later.
// - Pulse plays nothing while periods are still pending. Play (delay)
//   shows the rings from scale 0, alpha 25, and runs the on-screen or the
//   off-screen timeline from `delay`; an inactive warning hides its rings.
// - The timelines' configurations are shared by every warning and built
//   once; the off-screen ones depend on `reach` and are built per pulse.
// - SetActive (false) leaves a running pulse to finish unless the rings
//   are at rest; Remove stops everything and takes the rings away.
// - ApplyTheme: black rings on a light theme (any channel of its main
//   colour 128 or more), white on a dark one.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;
class MeshNode;
class SceneContainer;
class Station;
class TweenConfig;
class TweenFlow;

class StationWarning final : public quarn::Object
{
public:
    using ConfigArray = quarn::Array<quarn::Ref<TweenConfig>>;

    static constexpr float kDefaultReach = 6.0f;
    static constexpr float kSpread = 216.0f;
    static constexpr std::int32_t kRestAlpha = 25;
    // The tweened properties ("get_"/"set_" accessors).
    static constexpr const char* kBounceProperty = "Bounce";
    static constexpr const char* kRing1ScaleProperty = "Ring1Scale";
    static constexpr const char* kRing2ScaleProperty = "Ring2Scale";
    static constexpr const char* kRing3ScaleProperty = "Ring3Scale";
    static constexpr const char* kRing1AlphaProperty = "Ring1Alpha";
    static constexpr const char* kRing2AlphaProperty = "Ring2Alpha";
    static constexpr const char* kRing3AlphaProperty = "Ring3Alpha";

    // ---- Fields, in declaration order ----
    quarn::Ref<Station> station;
    quarn::Ref<SceneContainer> layer;
    bool active = false;
    quarn::Ref<MeshNode> ring1;
    quarn::Ref<MeshNode> ring2;
    quarn::Ref<MeshNode> ring3;
    float ring1Scale = 0.0f;
    float ring2Scale = 0.0f;
    float ring3Scale = 0.0f;
    float bounce = 1.0f;
    quarn::Ref<TweenFlow> onScreenTween;
    quarn::Ref<TweenFlow> offScreenTween;
    std::int32_t pulsesPending = 0;
    bool offScreen = false;
    float reach = kDefaultReach;
    quarn::Ref<TweenConfig> offScreenConfigA;
    quarn::Ref<TweenConfig> offScreenConfigB;

    // The shared pulse configurations 0-4, built on first use.
    static inline quarn::Ref<ConfigArray> s_Configs;

    explicit StationWarning(quarn::Ref<Station> owner);

    bool IsActive() { return active; }
    void SetActive(bool flag);
    float GetBounce() { return bounce; }
    void SetBounce(float value) { bounce = value; }
    bool IsOffScreen() { return offScreen; }
    void SetOffScreen(bool flag) { offScreen = flag; }
    float GetReach() { return reach; }
    void SetReach(float value) { reach = value; }
    std::int32_t GetPulsesPending() { return pulsesPending; }
    bool HasPendingPulses() { return pulsesPending > 0; }
    // One period counted: whether it was the last one pending.
    bool ConsumePulse();
    bool IsPlaying() { return onScreenTween || offScreenTween; }
    float GetRing1Scale() { return ring1Scale; }
    float GetRing2Scale() { return ring2Scale; }
    float GetRing3Scale() { return ring3Scale; }
    void SetRing1Scale(float value);
    void SetRing2Scale(float value);
    void SetRing3Scale(float value);
    float GetRing1Alpha();
    float GetRing2Alpha();
    float GetRing3Alpha();
    void SetRing1Alpha(float value);
    void SetRing2Alpha(float value);
    void SetRing3Alpha(float value);
    quarn::Ref<MeshNode> GetRing(std::int32_t index);

    void Pulse();
    void Play(float delay);
    void OnPulseDone();
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    void Remove();

    static quarn::Ref<ConfigArray> GetConfigs();

    // Described in StationWarning.cpp.
    QUARN_CLASS("Game", StationWarning, quarn::Object);

private:
    void StopTimelines();
    void AddRingsToLayer();
};

}  // namespace Game
