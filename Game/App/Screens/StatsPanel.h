#pragma once
// StatsPanel: the interaction panel (slot 5 of the game's panels, built only
// off mobile builds) that lists the game's daily statistics and graphs up to
// three of them at once, each in its own colour slot (0, 1, 2) of the map's
// theme.
//
// Items: one StatChartEntry per series (DailyStats::kSeriesCount), its swatch
// (a dot switch with the series' title) the item's list button; only series
// whose kind is not 0 are listed. An item is selected while it stands in one
// of the three entries of selectedSlots; its graph is the entry's chart,
// made on the first Enter for the series the views draw (shown 1): a series
// with shown 0 is listed and may be selected, but nothing is drawn for it.
// An item is expanded while its chart is selected (brought to the front).
//
// Contract:
// - Select (series, true): an expanded item collapses; the item takes the
//   first empty entry and the first colour slot no selected item uses; with
//   all three entries taken, the item in entry 0 is deselected (its swatch
//   off), its colour slot reused, the entries move down and the item goes
//   into entry 2. The item is then selected, coloured and expanded. A
//   series already selected is selected again in place of its old entry.
// - Select (series, false): the entry showing the series is cleared and its
//   item deselected; a series that is not selected changes nothing.
// - Enter: every selected item is deselected, its swatch off and its entry
//   cleared; the first Enter makes the graphs; then series 0 is selected and
//   its swatch on. Leave deselects nothing (the next Enter starts again).
// - The legend (OnLegendHover, OnLegendTap) addresses the selected item of
//   a colour slot; a tap on a slot no item has deselects item 0.
// - Series indices outside 0-10 raise ArgumentOutOfRangeException.
// Needs AppMain's instance (stage layers, UI scale). Main thread only.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Widgets/Controls/StatChart.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StatsPanel : public TwinLayerPanel, public InteractionPanel, public StatChartScreen
{
public:
    using EntryList = quarn::List<quarn::Ref<StatChartEntry>>;
    using SlotArray = quarn::Array<std::int32_t>;

    static constexpr std::int32_t kGraphSlots = 3;
    static constexpr float kDividerWidth = 2.0f;
    static constexpr std::int32_t kDividerAlpha = 192;
    // The shared ink colour of the divider (UiPalette entry 2).
    static constexpr std::int32_t kInkEntry = 2;
    static constexpr float kListWidth = 300.0f;
    static constexpr float kGraphGap = 40.0f;
    static constexpr std::int32_t kCornerIcon = 6;

    quarn::Ref<GameController> controller;
    quarn::Ref<EntryList> items;
    quarn::Ref<SlotArray> selectedSlots;
    quarn::Ref<ScrollPanel> list;
    quarn::Ref<MeshObjectNode> divider;
    quarn::Ref<FocusGroup> focus;
    float graphLeft = 0.0f;
    float graphWidth = 0.0f;
    bool entered = false;

    explicit StatsPanel(quarn::Ref<GameController> game);

    void Select(std::int32_t series, bool on);
    void OnLegendHover(std::int32_t colourSlot, bool on);
    void OnLegendTap(std::int32_t colourSlot);
    // The first selected item (entry order) that is expanded, or null.
    quarn::Ref<StatChartEntry> GetExpandedItem();
    void Reset();

    // The series graphed in entry 0-2 of the selection, -1 for an empty one.
    std::int32_t GetSelectedSeries(std::int32_t entry) { return (*selectedSlots)[entry]; }
    bool IsSelected(std::int32_t series);
    bool IsExpanded(std::int32_t series);
    quarn::Ref<StatChartEntry> GetItem(std::int32_t series) { return (*items)[series]; }

    // ---- InteractionPanel ----
    void Enter(quarn::Ref<quarn::Object> previous) override;
    void Leave(quarn::Ref<quarn::Object> next) override;
    void OnProfileChanged() override {}

    // ---- StatChartScreen ----
    quarn::Ref<MapTheme> GetChartTheme() override;
    void OnStatisticSwitched(std::int32_t stat, bool on) override { Select(stat, on); }

    void Update(quarn::Ref<TimeStep> step) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnCornerPressed() override;

    QUARN_CLASS("Game", StatsPanel, TwinLayerPanel);

private:
    void BuildList();
    void BuildGraphs();
    // The item out of the selection: graph hidden, collapsed, swatch off.
    void Deselect(const quarn::Ref<StatChartEntry>& item);
    void OnSwatch(quarn::Ref<SwitchButton> swatch);
};

}  // namespace Game
