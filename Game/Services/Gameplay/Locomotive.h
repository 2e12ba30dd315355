#pragma once
// Locomotive: the lead vehicle of a train. It is built like a carriage and
// counts as the kind of its train's specification (kind 0 for a train
// without one; a carriage counts as 6); it keeps the train's current speed.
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

    // The kind of the lead vehicle of a train.
    static TallyKind LeadKind(quarn::Ref<Train> owner);

    // Described in Locomotive.cpp.
    QUARN_CLASS("Game", Locomotive, Carriage);
};

}  // namespace Game
