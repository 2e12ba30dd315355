#pragma once
// StationDebugOverlay: a diagnostic view of the game in progress that writes
// each appeared station's spawn factor next to it, shows a three-line
// legend in the lower left corner and holds a ValueGraph in the upper left
// corner for a selected station. Everything is drawn on the overlay stage's
// debug layer (StageLayers::GetOverlayDebugLayer). One lazily made instance;
// the game switches it on and off, never together with the network view.
//
// Contract:
// - Show draws the legend and the labels and puts the graph on the layer;
//   Hide takes labels and legend away and deselects, which removes the
//   graph. Labels drawn once are not updated (RefreshLabels redraws them).
// - SetSelected of the selected station does nothing; of another station it
//   clears the graph's plot (the graph stays); of null it removes the graph.
//   A station's shift-tap (Station::OnSelect) reaches it through
//   StationDebugHooks, installed here: the station is selected, or
//   deselected when it is the selected one.
// - A label stands at the station's map position + (-4.5, 29), through the
//   map view onto the stage, + (0, 10) there.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class DebugDrawLayer;
class Station;
class ValueGraph;
class WorldController;

class StationDebugOverlay final : public quarn::Object
{
public:
    static constexpr float kGraphSize = 100.0f;
    static constexpr float kGraphX = 75.0f;
    static constexpr float kGraphY = -125.0f;
    static constexpr float kLabelOffsetX = -4.5f;
    static constexpr float kLabelOffsetY = 29.0f;
    static constexpr float kLabelLift = 10.0f;

    using IdList = quarn::List<std::int32_t>;

    static inline quarn::Ref<StationDebugOverlay> instance;

    quarn::Ref<WorldController> world;
    quarn::Ref<Station> selected;
    quarn::Ref<IdList> legendIds;
    quarn::Ref<IdList> stationLabelIds;
    quarn::Ref<ValueGraph> graph;

    StationDebugOverlay();

    static quarn::Ref<StationDebugOverlay> GetInstance();

    void SetWorld(quarn::Ref<WorldController> value) { world = value; }
    quarn::Ref<WorldController> GetWorld() { return world; }
    quarn::Ref<Station> GetSelected() { return selected; }
    quarn::Ref<ValueGraph> GetGraph() { return graph; }

    void Show();
    void Hide();
    void RefreshLabels();
    void SetSelected(quarn::Ref<Station> station);

    // Where the station's label is drawn, in the overlay debug layer's space.
    OmbraEngine::Vector2 LabelPoint(quarn::Ref<Station> station);

    QUARN_CLASS("Game", StationDebugOverlay, quarn::Object);

private:
    static quarn::Ref<DebugDrawLayer> Layer();
    void DrawLegend();
    void DrawStationLabels();
    void ClearLegend();
    void ClearStationLabels();
};

}  // namespace Game
