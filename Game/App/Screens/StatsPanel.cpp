/*
 * Keeps a list of statistics beside a divider and up to three graphs on the other side. The
 * constructor builds the items and their switches, while the charts wait for the first Enter,
 * which needs the graph area BuildList worked out. Switches, legend and Enter change the selection
 * through Select, which keeps selectedSlots, the items' colour indices, the charts and the
 * switches in step. Reset drops the charts and clears entered, so the next Enter builds them
 * again.
 */
#include "Game/App/Screens/StatsPanel.h"

#include <algorithm>
#include <array>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/UI/Widgets/Switches/DotSwitch.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void StatsPanel::QuarnDescribe(quarn::ClassBuilder<StatsPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_FIELD(controller, FieldFlags::Private);
    QUARN_FIELD(items, FieldFlags::Private);
    QUARN_FIELD(selectedSlots, FieldFlags::Private);
    QUARN_FIELD(list, FieldFlags::Private);
    QUARN_FIELD(divider, FieldFlags::Private);
    QUARN_FIELD(focus, FieldFlags::Private);
    QUARN_FIELD(graphLeft, FieldFlags::Private);
    QUARN_FIELD(graphWidth, FieldFlags::Private);
    QUARN_FIELD(entered, FieldFlags::Private);
    QUARN_METHOD(Select);
    QUARN_METHOD(OnLegendHover);
    QUARN_METHOD(OnLegendTap);
    QUARN_METHOD(GetExpandedItem);
    QUARN_METHOD(Reset);
    QUARN_METHOD(GetSelectedSeries);
    QUARN_METHOD(IsSelected);
    QUARN_METHOD(IsExpanded);
    QUARN_METHOD(GetItem);
    QUARN_METHOD(OnSwatch);
}

namespace stats_panel
{
float UiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetUiScale() : 1.0f;
}

// The panel's vertical figures from the screen's height H (points): the
// divider from s1 to s2, the graphs from s3 to s4, about the centre.
struct Heights
{
    // Values are offsets from the screen's centre in panel units, negative below it.
    float s1, s2, s3, s4;
};
// Quarters of the screen height place the divider, and the graphs reach slightly further at both
// ends. With a height of 768 and a scale of 1 the divider runs from -192 to 192 and the graphs
// from -211.2 to 211.2. The fallback sizes serve when no screen manager exists.
Heights ScreenHeights()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float a = screen ? screen->height : 768.0f;
    const float b = screen ? screen->halfHeight : 384.0f;
    const float scale = UiScale();
    return {(0.25f * a - b) / scale, (0.75f * a - b) / scale, (0.225f * a - b) / scale, (0.775f * a - b) / scale};
}
}  // namespace stats_panel

StatsPanel::StatsPanel(Ref<GameController> game)
    : TwinLayerPanel(game->GetWorld()->GetTheme()), controller(game), items(New<EntryList>()),
      selectedSlots(SlotArray::New(kGraphSlots))
{
    // Zero is a valid series index, so an empty entry has to be marked with -1.
    for (std::int32_t i = 0; i < kGraphSlots; ++i)
        (*selectedSlots)[i] = -1;
    AttachToOverlay(false);
    Front->set_IsVisible(false);
    // Items are added in series order because GetItem uses the series number as the list index.
    for (std::int32_t i = 0; i < DailyStats::kSeriesCount; ++i)
        items->Add(New<StatChartEntry>(game, Ref<quarn::Object>(this), i));
    // Comes last, since it gives switches to the items made just above.
    BuildList();
}

void StatsPanel::BuildList()
{
    Ref<DailyStats> stats = controller->GetDailyStats();
    list = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    Ref<StatsPanel> self(this);
    for (const Ref<StatChartEntry>& item : *items)
    {
        Ref<StatSeries> series = stats ? stats->GetSeries(item->Stat) : nullptr;
        // Such an item stays in the list without a switch, which is why Swatch is tested for null
        // wherever it is used.
        if (!series || series->GetSeriesKind() == 0)
            continue;
        item->Swatch =
            list->AddDotSwitchRow(series->GetTitleText(), false, quarn::MakeDelegate(self, &StatsPanel::OnSwatch));
    }
    list->UpdateContentPosition(1.0f, 0.5f);
    const stats_panel::Heights h = stats_panel::ScreenHeights();
    // The list on the left, the divider right of it, the graphs beyond.
    const float dividerX = -kListWidth / 2.0f;
    Front->AddPanelAt(list, dividerX - kGraphGap / 2.0f, 0.0f);
    Ref<StageLayers> layers = AppMain::GetInstance()->GetStageLayers();
    divider = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitSquare(), layers->GetLayer19Index(), 0);
    divider->SetPosition(dividerX, (h.s1 + h.s2) / 2.0f);
    divider->set_ScaleX(kDividerWidth);
    divider->set_ScaleY(h.s2 - h.s1);
    Front->AddChild(divider);
    // With a list width of 300 and a gap of 40 the divider stands at -150, the list is anchored at
    // -170 and the graphs start at -130. BuildGraphs reads both figures later, so they are fields.
    graphLeft = dividerX + kGraphGap / 2.0f;
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float halfWidth = (screen ? screen->halfWidth : 512.0f) / stats_panel::UiScale();
    // On a narrow screen the margin could exceed the room left; the width then stops at zero
    // instead of going negative.
    graphWidth = std::max(0.0f, halfWidth - CornerMargin - graphLeft);
    SetCornerIcon(kCornerIcon);
    // Called once the divider exists, so that it receives its ink colour.
    SetTheme(Theme);
}

void StatsPanel::BuildGraphs()
{
    Ref<DailyStats> stats = controller->GetDailyStats();
    const stats_panel::Heights h = stats_panel::ScreenHeights();
    // A fresh group for each build, so charts removed by Reset are not shared with the new ones.
    focus = New<FocusGroup>();
    for (const Ref<StatChartEntry>& item : *items)
    {
        Ref<StatSeries> series = stats ? stats->GetSeries(item->Stat) : nullptr;
        if (!series || series->GetShown() == 0)
            continue;
        item->CreateChart(focus, 0.0f, 0.0f, graphWidth, h.s4 - h.s3);
        item->GetChart()->SetPosition(graphLeft, h.s3);
        Front->AddChild(item->GetChart());
        // The index does not change; it is applied again now that the chart exists.
        item->SetColourIndex(item->ColourIndex);
    }
}

// ---- Selection ----

bool StatsPanel::IsSelected(std::int32_t series)
{
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
        if ((*selectedSlots)[e] == series)
            return true;
    return false;
}

bool StatsPanel::IsExpanded(std::int32_t series)
{
    return IsSelected(series) && GetItem(series)->IsChartSelected();
}

Ref<StatChartEntry> StatsPanel::GetExpandedItem()
{
    // The test for a negative entry comes before GetItem, which would raise on -1.
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
        if (const std::int32_t series = (*selectedSlots)[e]; series >= 0 && GetItem(series)->IsChartSelected())
            return GetItem(series);
    return nullptr;
}

// Leaves selectedSlots alone: the caller has to clear or overwrite the entry itself.
void StatsPanel::Deselect(const Ref<StatChartEntry>& item)
{
    item->SetChartSelected(false);
    item->SetChartVisible(false);
    if (item->Swatch)
        item->Swatch->set_IsOn(false);
}

// Example: entries {4, 7, 2} have colours 0, 1 and 2. Selecting 9 drops series 4, shifts the
// others to {7, 2, 9} and gives 9 colour 0, while 7 and 2 keep theirs. With {4, -1, 2} and colours
// 0 and 2 in use, 9 goes into entry 1 with colour 1.
void StatsPanel::Select(std::int32_t series, bool on)
{
    // Fetched before any change, so an index out of range raises while the selection is still
    // intact.
    Ref<StatChartEntry> item = GetItem(series);
    if (!on)
    {
        for (std::int32_t e = 0; e < kGraphSlots; ++e)
        {
            if ((*selectedSlots)[e] != series)
                continue;
            (*selectedSlots)[e] = -1;
            Deselect(item);
            return;
        }
        return;
    }
    // Collapsed first, so that the new series comes to the front in its place.
    if (Ref<StatChartEntry> expanded = GetExpandedItem())
        expanded->SetChartSelected(false);
    // A series selected again gives up its old entry first.
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
        if ((*selectedSlots)[e] == series)
            (*selectedSlots)[e] = -1;
    std::array<bool, kGraphSlots> used{};
    std::int32_t empty = -1;
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
    {
        const std::int32_t shown = (*selectedSlots)[e];
        if (shown < 0)
        {
            if (empty < 0)
                empty = e;
            continue;
        }
        const std::int32_t colour = GetItem(shown)->ColourIndex;
        // Colours are tracked apart from entries, because after a shift an item's entry number and
        // its colour index no longer match.
        if (colour >= 0 && colour < kGraphSlots)
            used[colour] = true;
    }
    std::int32_t colour = 0;
    if (empty < 0)
    {
        // All three are graphed: the oldest goes and its colour is reused.
        Ref<StatChartEntry> oldest = GetItem((*selectedSlots)[0]);
        Deselect(oldest);
        colour = oldest->ColourIndex;
        (*selectedSlots)[0] = (*selectedSlots)[1];
        (*selectedSlots)[1] = (*selectedSlots)[2];
        empty = kGraphSlots - 1;
    }
    else
    {
        // An empty entry means at most two colours are taken, so the search ends at 2 or lower.
        while (colour < kGraphSlots && used[colour])
            ++colour;
    }
    (*selectedSlots)[empty] = series;
    item->SetColourIndex(colour);
    item->SetChartVisible(true);
    item->SetChartSelected(true);
    if (item->Swatch)
        item->Swatch->set_IsOn(true);
}

void StatsPanel::OnSwatch(Ref<SwitchButton> swatch)
{
    // The rows share this one handler, so the switch is matched to its item by identity.
    for (const Ref<StatChartEntry>& item : *items)
        if (item->Swatch && item->Swatch.Get() == swatch.Get())
            Select(item->Stat, swatch->get_IsOn());
}

// Hovering expands or collapses just the matching chart; the selection and its entries stay as
// they are.
void StatsPanel::OnLegendHover(std::int32_t colourSlot, bool on)
{
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
        if (const std::int32_t series = (*selectedSlots)[e]; series >= 0 && GetItem(series)->ColourIndex == colourSlot)
            GetItem(series)->SetChartSelected(on);
}

void StatsPanel::OnLegendTap(std::int32_t colourSlot)
{
    Ref<StatChartEntry> target = GetItem(0);
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
        if (const std::int32_t series = (*selectedSlots)[e]; series >= 0 && GetItem(series)->ColourIndex == colourSlot)
            target = GetItem(series);
    // Item 0 stands in when no item has the colour, and it may be unselected. Select then returns
    // without touching the switch, so it is turned off here.
    if (target->Swatch)
        target->Swatch->set_IsOn(false);
    Select(target->Stat, false);
}

void StatsPanel::Reset()
{
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
    {
        if ((*selectedSlots)[e] >= 0)
            Deselect(GetItem((*selectedSlots)[e]));
        (*selectedSlots)[e] = -1;
    }
    // The graphs are of the old game's days: the next Enter makes them anew.
    for (const Ref<StatChartEntry>& item : *items)
        item->RemoveChart();
    entered = false;
}

// ---- The panel ----

void StatsPanel::Enter(Ref<quarn::Object>)
{
    // The selection survives Leave, so it is cleared here. Series 0 then lands in entry 0 with
    // colour 0 each time the panel is entered.
    for (std::int32_t e = 0; e < kGraphSlots; ++e)
    {
        if ((*selectedSlots)[e] >= 0)
            Deselect(GetItem((*selectedSlots)[e]));
        (*selectedSlots)[e] = -1;
    }
    if (!entered)
    {
        entered = true;
        // Built before Select below, which shows and expands the chart of series 0.
        BuildGraphs();
    }
    SetShown(true);
    Activate();
    Front->set_IsVisible(true);
    Front->set_InputLocked(false);
    Select(0, true);
}

void StatsPanel::Leave(Ref<quarn::Object>)
{
    // A second Leave has no effect.
    if (!get_IsShown())
        return;
    Front->set_IsVisible(false);
    SetShown(false);
}

void StatsPanel::OnCornerPressed()
{
    controller->SetActiveMode(-1);
}

Ref<MapTheme> StatsPanel::GetChartTheme()
{
    Ref<WorldController> world = controller->GetWorld();
    return world ? world->GetTheme() : nullptr;
}

void StatsPanel::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    // The focus group does not exist before the first Enter.
    if (focus)
        focus->UpdateFocus();
}

void StatsPanel::SetTheme(Ref<MapTheme> theme)
{
    TwinLayerPanel::SetTheme(theme);
    // The base constructor or an early theme change may come before the divider is made.
    if (divider)
    {
        OmbraEngine::Color32 ink = UiPalette::Get(kInkEntry)->Resolve(theme);
        // The palette colour is made partly transparent: 192 of 255 is about three quarters
        // opaque.
        ink.a = kDividerAlpha;
        divider->set_Color(ink);
    }
    for (const Ref<StatChartEntry>& item : *items)
    {
        item->ApplyTheme(theme);
        // Repeated after the theme is applied, with the index unchanged, so the item's slot colour
        // is set under the new theme.
        item->SetColourIndex(item->ColourIndex);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::StatsPanel);
