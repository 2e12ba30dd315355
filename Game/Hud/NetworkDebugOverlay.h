#pragma once
// NetworkDebugOverlay: a diagnostic view of the game in progress. Shown, it
// labels every train with its number and every appeared station with its
// shape, and draws from each station a grey line to every station that a
// train will reach next from it (the station's next-stop entries,
// Station::GetTransfer, which the world rebuilds from the trains' routes),
// labelled with those trains' numbers. It also highlights one selected
// marker. Map marks go on the main stage's debug layer, the legend on the
// overlay stage's.
// One lazily made instance; the game switches it on and off, never
// together with the station view.
//
// Contract:
// - Next stops group by next station in the order of first entry; a label
//   joins the train numbers (once per entry) with kSeparator and stands at
//   0.25 S + 0.75 T, moved (20, 20) when S lies higher than T, else
//   (-20, -20). A station without entries draws nothing.
// - Marks drawn once are not updated until the next Hide and Show.
// - SelectMarker of the selected marker deselects it and draws the next
//   stops again; of another one it deselects the old (or, with none
//   selected, clears the next stops), saves the new one's colour and
//   highlights it green. DeselectMarker gives the colour back.
// - IsToggleKeyDown: key 61 ("=") or 45 ("-") went down this frame.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class DebugDrawLayer;
class Station;
class WorldController;

class NetworkDebugOverlay final : public quarn::Object
{
public:
    static constexpr std::int32_t kToggleKey = 61;
    static constexpr std::int32_t kAlternateToggleKey = 45;
    static constexpr float kLabelShift = 20.0f;
    static constexpr const char* kSeparator = ", ";

    using IdList = quarn::List<std::int32_t>;

    // One next station of a station and the train numbers heading there.
    struct NextStopGroup
    {
        quarn::Ref<Station> station;
        std::vector<std::int32_t> trains;
    };

    static inline quarn::Ref<NetworkDebugOverlay> instance;

    quarn::Ref<WorldController> world;
    quarn::Ref<quarn::Object> selectedMarker;
    float savedR = 0.0f;
    float savedG = 0.0f;
    float savedB = 0.0f;
    float savedA = 0.0f;
    quarn::Ref<IdList> legendIds;
    quarn::Ref<IdList> trainLabelIds;
    quarn::Ref<IdList> stationLabelIds;
    quarn::Ref<IdList> nextStopIds;
    quarn::Ref<IdList> markerIds;
    quarn::Ref<IdList> markerOverlayIds;

    NetworkDebugOverlay();

    static quarn::Ref<NetworkDebugOverlay> GetInstance();

    void SetWorld(quarn::Ref<WorldController> value) { world = value; }
    quarn::Ref<WorldController> GetWorld() { return world; }

    void Show();
    void Hide();
    void SelectMarker(quarn::Ref<quarn::Object> marker);
    void DeselectMarker();
    quarn::Ref<quarn::Object> GetSelectedMarker() { return selectedMarker; }

    void DrawNextStops();
    void DrawTrainLabels();
    void DrawStationLabels();

    void ClearLegend();
    void ClearTrainLabels();
    void ClearStationLabels();
    void ClearNextStops();
    // Both marker lists.
    void ClearMarkerMarks();

    quarn::Ref<IdList> GetLegendIds() { return legendIds; }
    quarn::Ref<IdList> GetTrainLabelIds() { return trainLabelIds; }
    quarn::Ref<IdList> GetStationLabelIds() { return stationLabelIds; }
    quarn::Ref<IdList> GetNextStopIds() { return nextStopIds; }
    quarn::Ref<IdList> GetMarkerIds() { return markerIds; }
    quarn::Ref<IdList> GetMarkerOverlayIds() { return markerOverlayIds; }

    static bool IsToggleKeyDown();

    // The station's next stops grouped by next station.
    static std::vector<NextStopGroup> GroupNextStops(quarn::Ref<Station> station);
    static std::string JoinTrainNumbers(const std::vector<std::int32_t>& trains);
    // Where the label of the line from `from` to `to` stands.
    static OmbraEngine::Vector2 NextStopLabelPoint(OmbraEngine::Vector2 from, OmbraEngine::Vector2 to);

    QUARN_CLASS("Game", NetworkDebugOverlay, quarn::Object);

private:
    static quarn::Ref<DebugDrawLayer> MainLayer();
    static quarn::Ref<DebugDrawLayer> OverlayLayer();
};

}  // namespace Game
