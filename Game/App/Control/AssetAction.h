#pragma once
// AssetAction: the asset the player is placing by drag (a train, a vehicle
// or an upgrade) and the line or station it is over.
//
// Contract:
// - Kinds 2, 3, 4 (locomotives) and 6 (carriages) target lines, kind 8
//   (interchanges) targets stations; GetTargetMask names what may be
//   picked while the kind is dragged: 1 stations, 2 lines, 15 everything
//   (kind 0), 0 nothing.
// - CanApplyToLine: a line whose links are all Retired (it is closing)
//   takes nothing; a carriage goes onto any other line; a locomotive goes
//   onto the line its own train runs on, else onto a line with at most 3
//   trains.
// - Apply hands the asset to the target: a line places the train or
//   vehicle at the track position (the picked-up vehicle moved when there
//   is one, else one from the stock); a station is upgraded (never with a
//   vehicle). False when neither target is set or the target refuses.
// - The setters change the field only when the value differs.
// Main thread only.

#include <cstdint>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AssetAction final : public quarn::Object
{
public:
    static constexpr std::int32_t kMaskStations = 1;
    static constexpr std::int32_t kMaskLines = 2;
    static constexpr std::int32_t kMaskAll = 15;
    static constexpr std::int32_t kCarriageKind = 6;
    static constexpr std::int32_t kInterchangeKind = 8;
    // A line holding more trains than this takes no new one.
    static constexpr std::int32_t kMaxTrainsBeforeFull = 3;

    std::int32_t kind = 0;
    quarn::Ref<Carriage> vehicle;
    quarn::Ref<Station> station;
    quarn::Ref<TransitLine> line;

    explicit AssetAction(std::int32_t assetKind) : kind(assetKind) {}
    AssetAction(std::int32_t assetKind, quarn::Ref<Carriage> picked) : kind(assetKind), vehicle(picked) {}
    AssetAction(std::int32_t assetKind, quarn::Ref<Station> target) : kind(assetKind), station(target) {}
    AssetAction(std::int32_t assetKind, quarn::Ref<TransitLine> target) : kind(assetKind), line(target) {}

    static bool IsMapUpgradeKind(std::int32_t kind) { return kind == 1 || kind == 7 || kind == 9; }
    static bool IsVehicleKind(std::int32_t kind) { return kind == 2 || kind == 3 || kind == 4; }
    static std::int32_t GetTargetMask(std::int32_t kind);

    bool CanUpgrade(quarn::Ref<Station> target);
    bool CanApplyToLine(quarn::Ref<TransitLine> target);
    bool Apply(TrackPosition position, bool reversed, quarn::Ref<Carriage> picked);

    std::int32_t GetKind() { return kind; }
    quarn::Ref<Carriage> GetVehicle() { return vehicle; }
    void SetVehicle(quarn::Ref<Carriage> value);
    quarn::Ref<Station> GetStation() { return station; }
    void SetStation(quarn::Ref<Station> value);
    quarn::Ref<TransitLine> GetLine() { return line; }
    void SetLine(quarn::Ref<TransitLine> value);

    // Described in AssetAction.cpp.
    QUARN_CLASS("Game", AssetAction, quarn::Object);
};

}  // namespace Game
