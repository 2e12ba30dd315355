/*
 * Drives the lead vehicle's speed and passes its state changes down the train. UpdateSpeed is the
 * per-frame step, and GetBrakingDistance answers from the speed it leaves behind. Both fetch the
 * specification from the train on each call instead of keeping a copy. OnStateChanged walks the
 * train's vehicles and calls SetState on those that should follow.
 */
#include "Game/Services/Gameplay/Locomotive.h"

#include <algorithm>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/WorldController.h"

#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace Game
{

using quarn::Ref;

// The kind goes in as an argument because the base constructor builds the body, when an override
// of GetKind could not yet answer. LeadKind is static for the same reason: it runs before the
// object exists.
Locomotive::Locomotive(Ref<Train> owner, std::int32_t vehicleIndex) : Carriage(owner, vehicleIndex, LeadKind(owner)) {}

Locomotive::Locomotive(Ref<Train> owner, Ref<VehicleRecord> record) : Carriage(owner, record, LeadKind(owner)) {}

TallyKind Locomotive::LeadKind(Ref<Train> owner)
{
    Ref<TrainSpec> spec = owner ? owner->GetSpec() : nullptr;
    return spec ? spec->GetId() : TallyKind::None;
}

void Locomotive::UpdateSpeed(Ref<TimeStep> step, float targetSpeed, float distanceToStop)
{
    Ref<TrainSpec> spec = train ? train->GetSpec() : nullptr;
    if (!spec)
        return;
    const float dt = step->GetScaledDelta();
    if (distanceToStop > 0.0f)
    {
        // The constant deceleration that stops the train exactly there.
        const float required = speed * speed / (2.0f * distanceToStop);
        // At speed 10 with 25 units left, 100 / 50 = 2 is required: a specification deceleration
        // of 2 brakes now, one of 3 leaves the choice to the target speed below. Waiting until the
        // requirement reaches the limit puts braking off as late as possible.
        if (required >= spec->GetDeceleration())
        {
            speed = std::max(0.0f, speed - std::max(spec->GetDeceleration(), required) * dt);
            return;
        }
    }
    if (speed > targetSpeed)
        speed = std::max(targetSpeed, speed - spec->GetDeceleration() * dt);
    else
        speed = std::min(spec->GetMaxSpeed(), speed + spec->GetAcceleration() * dt);
}

float Locomotive::GetBrakingDistance(float target)
{
    Ref<TrainSpec> spec = train ? train->GetSpec() : nullptr;
    // The deceleration test also guards the division below.
    if (target >= speed || !spec || spec->GetDeceleration() <= 0.0f)
        return 0.0f;
    // From speed 10 down to 6 at deceleration 2 this is (100 - 36) / 4 = 16 units.
    return (speed * speed - target * target) / (2.0f * spec->GetDeceleration());
}

void Locomotive::OnStateChanged(std::int32_t value)
{
    if (!train)
        return;
    if (value == Train::kLeaving)
        train->ReleaseReservations();
    // A leaving train no longer serves the stations ahead.
    if (Ref<WorldController> world = train->GetWorld())
        world->MarkConnectionsDirty();
    // Wrapped for the comparison below, which keeps the locomotive from setting its own state
    // again.
    Ref<Locomotive> self(this);
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
    {
        Ref<Carriage> vehicle = train->GetVehicle(i);
        if (vehicle == self || vehicle->GetPartner())
            continue;
        // SetState is called only where the state really changes. A held vehicle stays held when
        // the train leaves, but goes back to running with it.
        const std::int32_t current = vehicle->GetState();
        if (value == Train::kLeaving && current == Train::kRunning)
            vehicle->SetState(Train::kLeaving);
        else if (value == Train::kRunning && current != Train::kRunning)
            vehicle->SetState(Train::kRunning);
    }
}

void Locomotive::QuarnDescribe(quarn::ClassBuilder<Locomotive>& quarnBuilder)
{
    QUARN_FIELD(speed);
    QUARN_METHOD(GetKind, quarn::MethodFlags::Virtual);
    QUARN_METHOD(RefreshOwner, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetSpeed);
    QUARN_METHOD(SetSpeed);
    QUARN_METHOD(Stop);
    QUARN_METHOD(UpdateSpeed);
    QUARN_METHOD(GetBrakingDistance);
    QUARN_METHOD(GetStoppingDistance);
    QUARN_METHOD(OnStateChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(LeadKind);
}

}  // namespace Game

QUARN_DEFINE(Game::Locomotive);
