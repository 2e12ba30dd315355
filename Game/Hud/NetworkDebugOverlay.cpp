/*
 * Draws train, station and next-stop marks from the current world onto debug layers and keeps the
 * id of each mark, so that it can be removed later. Every kind of mark has its own id list, filled
 * by a draw method and handed to DebugOverlayMarks::ClearIds by the matching clear method, with
 * the same layer on both sides. Show and Hide run these in bulk. Marker selection shares the
 * next-stop list: selecting a first marker clears those marks, and selecting it again draws them
 * anew.
 */
#include "Game/Hud/NetworkDebugOverlay.h"

#include <algorithm>

#include "Game/Hud/DebugOverlayMarks.h"
#include "Game/Hud/DebugSelectableMarker.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
// The array takes its size from the shared kLegendLines: more strings than that do not compile,
// fewer leave null pointers at the end. The colours named here must match those passed in the draw
// methods below.
const char* const kNetworkLegend[DebugOverlayMarks::kLegendLines] = {
    "Network debug",
    "Black: train numbers, station shapes",
    "Grey: next stops, by train",
};
constexpr float kNextStopGrey = 0.5f;
const Color kMarkerHighlight(0.0f, 1.0f, 0.0f, 1.0f);
}  // namespace

// The two private layer getters and the helpers that pass std::vector are not listed here.
void NetworkDebugOverlay::QuarnDescribe(quarn::ClassBuilder<NetworkDebugOverlay>& quarnBuilder)
{
    QUARN_STATIC_FIELD(instance);
    QUARN_FIELD(world);
    QUARN_FIELD(selectedMarker);
    QUARN_FIELD(savedR);
    QUARN_FIELD(savedG);
    QUARN_FIELD(savedB);
    QUARN_FIELD(savedA);
    QUARN_FIELD(legendIds);
    QUARN_FIELD(trainLabelIds);
    QUARN_FIELD(stationLabelIds);
    QUARN_FIELD(nextStopIds);
    QUARN_FIELD(markerIds);
    QUARN_FIELD(markerOverlayIds);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(SetWorld);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(Show);
    QUARN_METHOD(Hide);
    QUARN_METHOD(SelectMarker);
    QUARN_METHOD(DeselectMarker);
    QUARN_METHOD(GetSelectedMarker);
    QUARN_METHOD(DrawNextStops);
    QUARN_METHOD(DrawTrainLabels);
    QUARN_METHOD(DrawStationLabels);
    QUARN_METHOD(ClearLegend);
    QUARN_METHOD(ClearTrainLabels);
    QUARN_METHOD(ClearStationLabels);
    QUARN_METHOD(ClearNextStops);
    QUARN_METHOD(ClearMarkerMarks);
    QUARN_METHOD(GetLegendIds);
    QUARN_METHOD(GetTrainLabelIds);
    QUARN_METHOD(GetStationLabelIds);
    QUARN_METHOD(GetNextStopIds);
    QUARN_METHOD(GetMarkerIds);
    QUARN_METHOD(GetMarkerOverlayIds);
    QUARN_METHOD(IsToggleKeyDown);
    QUARN_METHOD(NextStopLabelPoint);
}

// The draw methods call Add on these lists without a null check, so all six must exist from
// construction on.
NetworkDebugOverlay::NetworkDebugOverlay()
    : legendIds(New<IdList>()), trainLabelIds(New<IdList>()), stationLabelIds(New<IdList>()),
      nextStopIds(New<IdList>()), markerIds(New<IdList>()), markerOverlayIds(New<IdList>())
{
}

Ref<NetworkDebugOverlay> NetworkDebugOverlay::GetInstance()
{
    if (!instance)
        instance = New<NetworkDebugOverlay>();
    return instance;
}

// The layer is looked up on each call, so the overlay holds no reference to it between calls.
Ref<DebugDrawLayer> NetworkDebugOverlay::MainLayer()
{
    return ShapeLibrary::Layers()->GetMainDebugLayer();
}

Ref<DebugDrawLayer> NetworkDebugOverlay::OverlayLayer()
{
    return ShapeLibrary::Layers()->GetOverlayDebugLayer();
}

bool NetworkDebugOverlay::IsToggleKeyDown()
{
    return OmbraEngine::Input::GetKeyDown(kToggleKey) || OmbraEngine::Input::GetKeyDown(kAlternateToggleKey);
}

// ---- Showing and hiding ----

void NetworkDebugOverlay::Show()
{
    DebugOverlayMarks::DrawLegend(OverlayLayer(), kNetworkLegend, legendIds);
    DrawTrainLabels();
    DrawStationLabels();
    DrawNextStops();
}

// Works from the stored ids alone and does not read the world. DeselectMarker also gives a
// highlighted marker its own colour back, and unlike a repeated SelectMarker it draws no next
// stops.
void NetworkDebugOverlay::Hide()
{
    ClearTrainLabels();
    ClearStationLabels();
    ClearLegend();
    ClearNextStops();
    DeselectMarker();
}

void NetworkDebugOverlay::DrawTrainLabels()
{
    if (!world)
        return;
    Ref<DebugDrawLayer> layer = MainLayer();
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        for (const Ref<Train>& train : *world->GetLine(i)->trains)
        {
            const Vector2 at = train->position;
            trainLabelIds->Add(
                layer->DrawText(quarn::Str(std::to_string(train->GetIndex())), -1, at.x, at.y, 0.0f, 0.0f, 0.0f, 1.0f));
        }
    }
}

void NetworkDebugOverlay::DrawStationLabels()
{
    DebugOverlayMarks::ForEachVisibleStation(world, [this](const Ref<Station>& station) {
        const Vector2 at = station->GetPosition();
        stationLabelIds->Add(MainLayer()->DrawText(quarn::Str(std::to_string(station->GetShape())), -1, at.x, at.y,
                                                   0.0f, 0.0f, 0.0f, 1.0f));
    });
}

// ---- Next stops ----

std::vector<NetworkDebugOverlay::NextStopGroup> NetworkDebugOverlay::GroupNextStops(Ref<Station> station)
{
    // A vector searched in order keeps the groups in order of first entry. Entries (A, train 3),
    // (B, train 1), (A, train 5) give A with 3 and 5, then B with 1.
    std::vector<NextStopGroup> groups;
    for (std::int32_t i = 0; i < station->GetTransferCount(); ++i)
    {
        Ref<StationTransfer> entry = station->GetTransfer(i);
        Ref<Station> next = entry->from;
        Ref<Train> train = entry->train;
        // An entry lacking its station or its train is skipped, since both are dereferenced later.
        if (!next || !train)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&next](const NextStopGroup& g) { return g.station.Get() == next.Get(); });
        if (group == groups.end())
        {
            groups.push_back({next, {}});
            // push_back may move the storage and invalidate the iterator, so it is taken again
            // from the new end.
            group = groups.end() - 1;
        }
        group->trains.push_back(train->GetIndex());
    }
    return groups;
}

std::string NetworkDebugOverlay::JoinTrainNumbers(const std::vector<std::int32_t>& trains)
{
    std::string text;
    for (std::size_t i = 0; i < trains.size(); ++i)
    {
        if (i > 0)
            text += kSeparator;
        text += std::to_string(trains[i]);
    }
    return text;
}

Vector2 NetworkDebugOverlay::NextStopLabelPoint(Vector2 from, Vector2 to)
{
    // The shift depends on direction, so the labels of a line drawn both ways stay apart. From (0,
    // 100) to (100, 0) the label stands at (75 + 20, 25 + 20) = (95, 45); the other way it stands
    // at (25 - 20, 75 - 20) = (5, 55). Equal heights take the negative shift.
    const float shift = from.y > to.y ? kLabelShift : -kLabelShift;
    return Vector2(0.25f * from.x + 0.75f * to.x + shift, 0.25f * from.y + 0.75f * to.y + shift);
}

void NetworkDebugOverlay::DrawNextStops()
{
    // The world's table is rebuilt on demand: a network changed since its
    // last rebuild is read as it is now.
    if (world)
        world->RebuildConnections();
    DebugOverlayMarks::ForEachVisibleStation(world, [this](const Ref<Station>& station) {
        Ref<DebugDrawLayer> layer = MainLayer();
        const Vector2 from = station->GetPosition();
        for (const NextStopGroup& group : GroupNextStops(station))
        {
            const Vector2 to = group.station->GetPosition();
            // The line and its label put their ids in the same list, so ClearNextStops removes
            // both together.
            nextStopIds->Add(
                layer->DrawLine(-1, from.x, from.y, to.x, to.y, kNextStopGrey, kNextStopGrey, kNextStopGrey, 1.0f));
            const Vector2 at = NextStopLabelPoint(from, to);
            nextStopIds->Add(layer->DrawText(quarn::Str(JoinTrainNumbers(group.trains)), -1, at.x, at.y, kNextStopGrey,
                                             kNextStopGrey, kNextStopGrey, 1.0f));
        }
    });
}

// ---- The selected marker ----

void NetworkDebugOverlay::SelectMarker(Ref<quarn::Object> marker)
{
    // An object that is not a DebugSelectableMarker is ignored and leaves the current selection as
    // it is.
    auto* selectable = quarn::AsInterface<DebugSelectableMarker>(marker);
    if (!selectable)
        return;
    if (marker == selectedMarker)
    {
        DeselectMarker();
        DrawNextStops();
        return;
    }
    // The old marker must be deselected before the new colour is saved, because there is only one
    // set of saved values and DeselectMarker still needs the old one. The next stops were already
    // cleared when the first marker was selected.
    if (selectedMarker)
        DeselectMarker();
    else
        ClearNextStops();
    selectedMarker = marker;
    // The colour has to be read before ApplyStyle, or the highlight itself would be saved and
    // later restored.
    const Color colour = selectable->GetColour();
    savedR = colour.r;
    savedG = colour.g;
    savedB = colour.b;
    savedA = colour.a;
    selectable->ApplyStyle(kMarkerHighlight);
}

void NetworkDebugOverlay::DeselectMarker()
{
    if (selectedMarker)
    {
        if (auto* selectable = quarn::AsInterface<DebugSelectableMarker>(selectedMarker))
            selectable->ApplyStyle(Color(savedR, savedG, savedB, savedA));
        selectedMarker = nullptr;
    }
    // Runs even with nothing selected, so Hide can call this method in any state.
    ClearMarkerMarks();
}

// ---- Clearing ----

void NetworkDebugOverlay::ClearLegend()
{
    DebugOverlayMarks::ClearIds(OverlayLayer(), legendIds);
}

void NetworkDebugOverlay::ClearTrainLabels()
{
    DebugOverlayMarks::ClearIds(MainLayer(), trainLabelIds);
}

void NetworkDebugOverlay::ClearStationLabels()
{
    DebugOverlayMarks::ClearIds(MainLayer(), stationLabelIds);
}

void NetworkDebugOverlay::ClearNextStops()
{
    DebugOverlayMarks::ClearIds(MainLayer(), nextStopIds);
}

// Two lists are needed because the marks lie on two layers, and each id must go back to the layer
// that issued it.
void NetworkDebugOverlay::ClearMarkerMarks()
{
    DebugOverlayMarks::ClearIds(MainLayer(), markerIds);
    DebugOverlayMarks::ClearIds(OverlayLayer(), markerOverlayIds);
}

}  // namespace Game

QUARN_DEFINE(Game::NetworkDebugOverlay);
