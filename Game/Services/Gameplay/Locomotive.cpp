#include "Game/Services/Gameplay/Locomotive.h"

#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace Game
{

using quarn::Ref;

Locomotive::Locomotive(Ref<Train> owner, std::int32_t vehicleIndex) : Carriage(owner, vehicleIndex, LeadKind(owner)) {}

Locomotive::Locomotive(Ref<Train> owner, Ref<VehicleRecord> record) : Carriage(owner, record, LeadKind(owner)) {}

TallyKind Locomotive::LeadKind(Ref<Train> owner)
{
    Ref<TrainSpec> spec = owner ? owner->GetSpec() : nullptr;
    return spec ? spec->GetId() : TallyKind::Kind0;
}

void Locomotive::QuarnDescribe(quarn::ClassBuilder<Locomotive>& quarnBuilder)
{
    QUARN_FIELD(speed);
    QUARN_METHOD(GetKind, quarn::MethodFlags::Virtual);
    QUARN_METHOD(RefreshOwner, quarn::MethodFlags::Virtual);
    QUARN_METHOD(GetSpeed);
    QUARN_METHOD(SetSpeed);
    QUARN_METHOD(LeadKind);
}

}  // namespace Game

QUARN_DEFINE(Game::Locomotive);
