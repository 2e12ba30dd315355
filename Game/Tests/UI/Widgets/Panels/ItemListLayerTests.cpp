// ItemListLayer on the application's overlay stage: panels in (lock taken,
// content aligned, top-most child, moved), the one lock handed down, the
// group operations that skip panels without a group, removal with and
// without the panel's clean-up, and themes.

#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Widgets/Panels/ItemListLayer.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"

namespace GameTests::item_list_layer_tests
{
namespace
{

using Game::ItemListLayer;
using Game::ScrollPanel;
using OmbraEngine::Color32;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;
using quarn::Str;
using Trace = std::vector<std::string>;

// Gives each test its own layer, held by a handle and placed on the application's overlay stack.
// The panels made by the two helpers start outside a layer, so each test decides when they go in.
// Table tests build a fresh layer per case, so no case sees panels left by the one before.
class ItemListLayerTest : public ::testing::Test
{
protected:
    ItemListLayerTest() : layerHandle(New<ItemListLayer>())
    {
        Game::AppMain::instance->stageLayers->GetOverlayStack()->AddChild(layerHandle.Get());
    }

    // A panel 300 wide with one grid row ("ab": 20 tall) when `rows`.
    Ref<ScrollPanel> Panel(bool rows = true)
    {
        // The null theme and the fixed width both matter later: 300 / 2 = 150 gives the alignment
        // figures, and a panel built without a theme can only show the one its layer hands down.
        Ref<ScrollPanel> panel = New<ScrollPanel>(nullptr, false, nullptr, 300.0f);
        if (rows)
            panel->AddLocalizedRow(Game::LocalizedString(scene.english, Str("ab")), scene.gridSpec,
                                   Game::UiPalette::Get(2), ScrollPanel::kRowBlock, false, 0.0f, 0.0f);
        return panel;
    }
    // A panel whose own group holds one traced button `label`.
    Ref<ScrollPanel> PanelWithButton(char label, Ref<widgets::TraceButton>* made = nullptr)
    {
        // The panel is made without rows, and its group is set before the button is built, because
        // the button takes the group as a constructor argument.
        Ref<ScrollPanel> panel = Panel(false);
        panel->Group = New<Game::FocusGroup>();
        Ref<widgets::TraceButton> button = New<widgets::TraceButton>(panel->Group, label, 0.0f, 0.0f, 0);
        panel->AddItemAt(button, 0.0f, 0.0f);
        if (made)
            *made = button;
        return panel;
    }

    // Declared before layerHandle, so it is built first and destroyed last: the layer is created,
    // put on the stage and let go while the scene still stands.
    text_widgets::TextWidgetScene scene;
    // The fixture lives in native memory: a GC handle keeps the layer.
    quarn::Handle<ItemListLayer> layerHandle;
};

TEST_F(ItemListLayerTest, APanelTakesTheLockIsAlignedAboutItsCentreAndGoesOnTop)
{
    struct Case
    {
        const char* name;
        bool layerLocked;
        bool at;  // AddPanelAt (12, -7) rather than AddPanel
    };
    const Case cases[] = {
        {"unlocked layer", false, false},
        {"locked layer: the panel starts locked", true, false},
        {"at a position", false, true},
        {"locked, at a position", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ItemListLayer> fresh = New<ItemListLayer>();
        // This child takes index 0, so finding the panel at index 1 shows it went on top. It also
        // shows that a plain AddChild does not enter the panel list, whose count stays 1.
        fresh->AddChild(Panel());  // a node that is not a panel of the list
        // Set before the panel is added, so a locked panel can only have taken the lock from the
        // add itself.
        fresh->set_InputLocked(c.layerLocked);
        Ref<ScrollPanel> panel = Panel();
        if (c.at)
            fresh->AddPanelAt(panel, 12.0f, -7.0f);
        else
            fresh->AddPanel(panel);
        EXPECT_EQ(panel->get_InputLocked(), c.layerLocked);
        // Aligned by (0.5, 0.5): the 300 x 20 content centred on the origin.
        const Rect view = panel->get_Bounds();
        // Rows run downwards from y = 0, so the unaligned content covers x 0 to 300 and y -20 to
        // 0. Half the size moves it by -150 and +10, which gives x -150 to 150 and y -10 to 10.
        EXPECT_FLOAT_EQ(view.x, -150.0f);
        EXPECT_FLOAT_EQ(view.y, -10.0f);
        EXPECT_FLOAT_EQ(view.width, 300.0f);
        EXPECT_FLOAT_EQ(view.height, 20.0f);
        EXPECT_FLOAT_EQ(panel->GetContent()->get_X(), -150.0f);
        EXPECT_FLOAT_EQ(panel->GetContent()->get_Y(), 10.0f);
        EXPECT_EQ(fresh->GetChildAt(1).Get(), panel.Get()) << "the top-most child";
        EXPECT_EQ(fresh->get_Panels()->Count(), 1);
        // The alignment moves the content inside the panel and not the panel, so the panel's own
        // position is free to hold exactly what AddPanelAt was given.
        EXPECT_FLOAT_EQ(panel->get_X(), c.at ? 12.0f : 0.0f);
        EXPECT_FLOAT_EQ(panel->get_Y(), c.at ? -7.0f : 0.0f);
    }
}

TEST_F(ItemListLayerTest, AnAlignedPanelKeepsItsAlignment)
{
    Ref<ItemListLayer> layer = layerHandle.Get();
    Ref<ScrollPanel> panel = Panel();
    // This call closes the panel with its content at (0, 0). Had the layer aligned it again by
    // (0.5, 0.5), the left edge would be at -150.
    panel->UpdateContentPosition(0.0f, 0.0f);
    layer->AddPanel(panel);
    EXPECT_FLOAT_EQ(panel->get_Bounds().x, 0.0f) << "a closed panel ignores the layer's alignment";
}

TEST_F(ItemListLayerTest, TheLockGoesToEveryPanelOnlyWhenItChanges)
{
    Ref<ItemListLayer> layer = layerHandle.Get();
    Ref<ScrollPanel> first = Panel();
    Ref<ScrollPanel> second = Panel();
    layer->AddPanel(first);
    layer->AddPanel(second);
    layer->set_InputLocked(true);
    EXPECT_TRUE(layer->get_InputLocked());
    EXPECT_TRUE(first->get_InputLocked());
    EXPECT_TRUE(second->get_InputLocked());

    // A panel unlocked behind the layer's back stays so when the layer is
    // set to the lock it already has: no panel is touched.
    second->set_InputLocked(false);
    layer->set_InputLocked(true);
    EXPECT_FALSE(second->get_InputLocked());

    // A real change again, so it is handed down; the first panel still held the lock from the
    // start of the test and must lose it here.
    layer->set_InputLocked(false);
    EXPECT_FALSE(first->get_InputLocked());
    EXPECT_FALSE(second->get_InputLocked());
}

TEST_F(ItemListLayerTest, GroupOperationsSkipPanelsWithoutAGroup)
{
    Ref<ItemListLayer> layer = layerHandle.Get();
    struct Case
    {
        const char* name;
        bool keepSelection;
        Trace expected;
    };
    // Only A is focused, so only A loses the focus, and that comes before the resets. The resets
    // then follow the order in which the panels were added.
    const Case cases[] = {
        {"selections cleared: every member's reset hook", false, {"A:focus-", "A:reset", "B:reset"}},
        {"selections kept: the focus only", true, {"A:focus-"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ItemListLayer> fresh = New<ItemListLayer>();
        Ref<widgets::TraceButton> a;
        Ref<ScrollPanel> withA = PanelWithButton('A', &a);
        // Added first on purpose: a loop that stopped at a panel without a group, instead of
        // passing over it, would never reach A and B.
        fresh->AddPanel(Panel(false));  // no group
        fresh->AddPanel(withA);
        fresh->AddPanel(PanelWithButton('B'));
        // Makes A the focused member. The trace is cleared after this, so calls caused by the
        // set-up do not count.
        withA->Group->Current = a;
        widgets::s_Recorded = {"focus-", "reset"};
        widgets::s_Trace.clear();
        fresh->ClearToggleGroups(c.keepSelection);
        EXPECT_EQ(widgets::s_Trace, c.expected);
        EXPECT_FALSE(withA->Group->get_Current());
    }

    Ref<widgets::TraceButton> pressed;
    layer->AddPanel(Panel(false));
    layer->AddPanel(PanelWithButton('C', &pressed));
    pressed->IsPressed = true;
    // Widens the recording from the two kinds used above; otherwise the empty trace below could
    // merely mean that the calls were filtered out.
    widgets::s_Recorded = widgets::kButtonKinds;
    widgets::s_Trace.clear();
    layer->UnpressAll();
    EXPECT_FALSE(pressed->get_IsPressed());
    EXPECT_EQ(widgets::s_Trace, Trace{}) << "unpressed silently";
}

TEST_F(ItemListLayerTest, RemovingAPanelRunsItsCleanUpUnlessKept)
{
    Ref<ItemListLayer> layer = layerHandle.Get();
    // Only the release call is recorded, as it is the mark of the clean-up; other calls made
    // during a removal do not disturb the comparison.
    widgets::s_Recorded = {"release"};
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "kept" : "torn down");
        Ref<ScrollPanel> other = Panel();
        Ref<ScrollPanel> panel = PanelWithButton('A');
        layer->AddPanel(other);
        layer->AddPanel(panel);
        widgets::s_Trace.clear();
        layer->RemovePanel(panel, keep);
        EXPECT_EQ(widgets::s_Trace, keep ? Trace{} : Trace{"A:release"});
        EXPECT_FALSE(panel->get_Container());
        EXPECT_FALSE(layer->get_Panels()->Contains(panel));
        EXPECT_EQ(other->get_Container().Get(), layer.Get());
        // Empties the layer for the next round, which starts with new panels; the final count of 0
        // covers both rounds.
        layer->RemovePanel(other, true);
    }
    EXPECT_EQ(layer->get_Panels()->Count(), 0);
}

TEST_F(ItemListLayerTest, ThemesReachEveryPanel)
{
    Ref<ItemListLayer> layer = layerHandle.Get();
    Ref<Game::MapTheme> dark = text_widgets::Theme(Color32(20, 20, 20, 255));
    Ref<ScrollPanel> first = Panel();
    Ref<ScrollPanel> second = Panel();
    layer->AddPanel(first);
    layer->AddPanel(second);
    // Set after both panels are in, so the theme has to be passed on to panels already listed.
    // Label 0 is the "ab" row of each.
    layer->SetTheme(dark);
    for (const Ref<ScrollPanel>& panel : {first, second})
        EXPECT_EQ((*panel->Labels)[0]->GetTheme().Get(), dark.Get());
}

}  // namespace
}  // namespace GameTests::item_list_layer_tests
