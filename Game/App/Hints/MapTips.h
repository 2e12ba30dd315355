#pragma once
// MapTips: the tips the hint controller puts on the map the first time a
// situation comes up, each once per profile. A tip is a MapElementNode of
// the world it explains: shown for the node's 6 s of game time, in the map
// view's panel layer at its target, with one text in the current locale.
//
// Keys: a tip is marked in the profile under its class's name (kKey);
// CrossingTip and LineCountTip both answer NetworkItemTip's, so showing
// either one marks both.
//
// Contract:
// - StationEventTip (world, report): text 4113, at the report's point plus
//   the report's tip offset (50, 20).
// - CrossingTip (world, x, y): text 4114 when the map's item variant is 1,
//   else 4115, at (x, y).
// - LineCountTip (world, x, y): text 4117 while the world has fewer lines
//   than the map has line colours, else 4116, at (x, y) plus (50, 20).
// - LineEndTip (world, cap, station): text 4111, at the station, pointed
//   from the cap's anchor point (half-way along its first track piece, or
//   its station end's position without one) to the station.
// - LineEndTip::Find (world): see MapTips.cpp; null when no visible
//   station lacks a link, or the world has no line.
// - ShowLabel builds the plate (none without a loaded locale or the
//   application's stages, as the bubbles); Tick takes the step's game time
//   off the remaining time and answers whether some is left (>= 0).
// Main thread only.

#include "Game/App/Localisation/StringKey.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Hints/MapElementNode.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapTip : public MapElementNode
{
public:
    using Vector2 = OmbraEngine::Vector2;

    static constexpr float kFadeSeconds = 0.45f;

    Vector2 target;

    MapTip(quarn::Ref<WorldController> shownIn, Vector2 at) : MapElementNode(shownIn), target(at) {}

    // ---- Virtual operations ----
    // The profile key the tip is marked under.
    virtual const char* GetKey() = 0;
    virtual TextId GetTextId() = 0;
    virtual void ShowLabel();

    bool Tick(quarn::Ref<TimeStep> step);
    // Fades out over kFadeSeconds, then leaves its container.
    void Hide();
    Vector2 GetTarget() { return target; }

    // Described in MapTips.cpp.
    QUARN_CLASS("Game", MapTip, MapElementNode);
};

class StationEventTip final : public MapTip
{
public:
    static constexpr const char* kKey = "StationEventTip";

    StationEventTip(quarn::Ref<WorldController> shownIn, quarn::Ref<StationSlotReport> report);
    const char* GetKey() override { return kKey; }
    TextId GetTextId() override { return TextId::HintUnservedStation; }

    QUARN_CLASS("Game", StationEventTip, MapTip);
};

// The shared base of the two tips about the network's items, whose class
// name is the key both are marked under.
class NetworkItemTip : public MapTip
{
public:
    static constexpr const char* kKey = "NetworkItemTip";

    using MapTip::MapTip;
    const char* GetKey() override { return kKey; }

    QUARN_CLASS("Game", NetworkItemTip, MapTip);
};

class CrossingTip final : public NetworkItemTip
{
public:
    // The map's item variant whose crossings are bridges.
    static constexpr std::int32_t kBridgeVariant = 1;

    CrossingTip(quarn::Ref<WorldController> shownIn, float x, float y) : NetworkItemTip(shownIn, Vector2(x, y)) {}
    TextId GetTextId() override;

    QUARN_CLASS("Game", CrossingTip, NetworkItemTip);
};

class LineCountTip final : public NetworkItemTip
{
public:
    LineCountTip(quarn::Ref<WorldController> shownIn, float x, float y)
        : NetworkItemTip(shownIn, Vector2(x + NoLineReport::kTipOffsetX, y + NoLineReport::kTipOffsetY))
    {
    }
    TextId GetTextId() override;

    QUARN_CLASS("Game", LineCountTip, NetworkItemTip);
};

class LineEndTip final : public MapTip
{
public:
    static constexpr const char* kKey = "LineEndTip";

    quarn::Ref<LineEndLink> cap;
    quarn::Ref<Station> station;
    Vector2 from;

    LineEndTip(quarn::Ref<WorldController> shownIn, quarn::Ref<LineEndLink> endLink, quarn::Ref<Station> unlinked);
    const char* GetKey() override { return kKey; }
    TextId GetTextId() override { return TextId::HintExtendLine; }

    // The first visible station without a link that a line end could
    // reach, with the nearest such end; null when there is none.
    static quarn::Ref<LineEndTip> Find(quarn::Ref<WorldController> world);
    // Whether the line can take the station's passengers or bring it
    // passengers (see MapTips.cpp).
    static bool CanServe(quarn::Ref<TransitLine> line, quarn::Ref<Station> station);

    quarn::Ref<LineEndLink> GetCap() { return cap; }
    quarn::Ref<Station> GetStation() { return station; }
    Vector2 GetFrom() { return from; }

    QUARN_CLASS("Game", LineEndTip, MapTip);
};

}  // namespace Game
