#pragma once
// Locomotive: the lead vehicle of a train. It is built like a carriage and
// counts as the kind of its train's specification (kind 0 for a train
// without one; a carriage counts as 6); it keeps the train's current speed.
//
// The speed rule (UpdateSpeed), with its vehicle spec's top speed, acceleration and
// deceleration and dt the frame's game time:
// - a stop ahead that needs at least its vehicle spec's deceleration to make brakes
//   by the larger of the two, never below 0;
// - above the target it slows by the deceleration, down to the target;
// - otherwise it speeds up by the acceleration, capped by the top speed
//   (not by the target), so below top speed it steps between the target and
//   one acceleration step above it on alternate frames.
// A locomotive without a train or spec keeps its speed.
// Main thread only.

#include "Game/Services/Gameplay/Carriage.h"

namespace Game
{

class Locomotive final : public Carriage
{
public:
    // Map units per second of game time.
    float speed = 0.0f;

    Locomotive(quarn::Ref<Train> owner, std::int32_t vehicleIndex);
    Locomotive(quarn::Ref<Train> owner, quarn::Ref<VehicleRecord> record);

    TallyKind GetKind() override { return kind; }
    void RefreshOwner(quarn::Ref<SceneContainer> owner) override { Carriage::RefreshOwner(owner); }
    float GetSpeed() { return speed; }
    void SetSpeed(float value) { speed = value; }
    void Stop() { speed = 0.0f; }

    // distanceToStop above 0 is the distance to where the train must stand.
    void UpdateSpeed(quarn::Ref<TimeStep> step, float targetSpeed, float distanceToStop);
    // The distance needed to slow to `target` at its vehicle spec's deceleration; 0
    // when already at or below it.
    float GetBrakingDistance(float target);
    float GetStoppingDistance() { return GetBrakingDistance(0.0f); }
    // Passes the new state on to the carriages without a partner: leaving
    // (2) sets running ones leaving and releases the train's reservations,
    // running (0) sets held or leaving ones running; held is not passed on.
    void OnStateChanged(std::int32_t value) override;

    // The kind of the lead vehicle of a train.
    static TallyKind LeadKind(quarn::Ref<Train> owner);

    // Described in Locomotive.cpp.
    QUARN_CLASS("Game", Locomotive, Carriage);
};

}  // namespace Game
