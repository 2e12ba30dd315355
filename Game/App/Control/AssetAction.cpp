/*
 * Decides where a dragged asset may go and hands it over when it is dropped. The drag controller
 * asks CanApplyToLine while hovering, stores the accepted line or station through the setters, and
 * calls Apply once at the drop. Apply does not repeat the hover checks, so the stored target must
 * already have passed them.
 */
#include "Game/App/Control/AssetAction.h"

#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

void AssetAction::QuarnDescribe(quarn::ClassBuilder<AssetAction>& quarnBuilder)
{
    QUARN_FIELD(kind);
    QUARN_FIELD(vehicle);
    QUARN_FIELD(station);
    QUARN_FIELD(line);
    QUARN_METHOD(IsMapUpgradeKind);
    QUARN_METHOD(IsVehicleKind);
    QUARN_METHOD(GetTargetMask);
    QUARN_METHOD(CanUpgrade);
    QUARN_METHOD(CanApplyToLine);
    QUARN_METHOD(Apply);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(GetVehicle);
    QUARN_METHOD(SetVehicle);
    QUARN_METHOD(GetStation);
    QUARN_METHOD(SetStation);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(SetLine);
}

std::int32_t AssetAction::GetTargetMask(std::int32_t kind)
{
    if (kind == 0)
        return kMaskAll;
    if (IsVehicleKind(kind) || kind == kCarriageKind)
        return kMaskLines;
    if (kind == kInterchangeKind)
        return kMaskStations;
    return 0;
}

bool AssetAction::CanUpgrade(Ref<Station> target)
{
    return kind == kInterchangeKind && target && !target->IsInterchange();
}

bool AssetAction::CanApplyToLine(Ref<TransitLine> target)
{
    if (!target || !(IsVehicleKind(kind) || kind == kCarriageKind))
        return false;
    // Comes before the carriage case so that a closing line refuses carriages as well as
    // locomotives.
    if (target->AllLinksKind8())
        return false;
    if (kind == kCarriageKind)
        return true;
    if (vehicle)
    {
        // A train already on this line adds nothing to its count, so a full line still accepts its
        // own locomotive back.
        Ref<Train> own = vehicle->GetTrain();
        for (std::int32_t i = 0; i < target->GetTrainCount(); ++i)
            if (own && target->GetTrain(i).Get() == own.Get())
                return true;
    }
    // With three active trains the line still takes a fourth; with four it refuses.
    return target->CountActiveTrains() <= kMaxTrainsBeforeFull;
}

bool AssetAction::Apply(TrackPosition position, bool reversed, Ref<Carriage> picked)
{
    // The line wins if both targets are set, and its refusal does not fall through to the station.
    if (line)
        return line->DeployVehicle(kind, position, reversed, picked, true);
    if (station)
        return !picked && station->Upgrade(kind);
    return false;
}

void AssetAction::SetVehicle(Ref<Carriage> value)
{
    if (vehicle.Get() != value.Get())
        vehicle = value;
}

void AssetAction::SetStation(Ref<Station> value)
{
    if (station.Get() != value.Get())
        station = value;
}

void AssetAction::SetLine(Ref<TransitLine> value)
{
    if (line.Get() != value.Get())
        line = value;
}

}  // namespace Game
QUARN_DEFINE(Game::AssetAction);
