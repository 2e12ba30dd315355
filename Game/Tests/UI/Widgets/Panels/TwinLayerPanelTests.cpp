// TwinLayerPanel over the application's real overlay stage: the new panel,
// attaching (admitted or refused, from nowhere or from another container,
// the layers ending as the stack's last two children), showing and hiding
// with the hook trace, removal, moving, turning and scaling both layers,
// activation, theme hand-over, the corner panel's placement over stage
// sizes and UI scales, and the corner button: its kinds, rebuilding and
// removal, its tags, and Escape or a tap reaching OnCornerPressed.

#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"

namespace GameTests::twin_layer_panel_tests
{
namespace
{

using Game::IconButton;
using Game::ItemListLayer;
using Game::SceneContainer;
using Game::ScrollPanel;
using Game::TwinLayerPanel;
using OmbraEngine::Color32;
using OmbraEngine::TouchPhase;
using quarn::New;
using quarn::Ref;
using quarn::Str;
using Trace = std::vector<std::string>;

// A panel that answers CanShow as told and writes its hooks into a trace.
class ProbePanel final : public TwinLayerPanel
{
public:
    // The hooks below have traces to write to from the start, so a hook called after construction
    // cannot be missed.
    explicit ProbePanel(Ref<Game::MapTheme> theme) : TwinLayerPanel(theme) {}

    // The answer comes from admit and the argument is just written down, so a test can refuse a
    // panel and still see which flag was passed on.
    bool CanShow(bool flag) override
    {
        trace.push_back(std::string("CanShow(") + (flag ? "true" : "false") + ")");
        return admit;
    }
    void SetActive(bool active) override
    {
        trace.push_back(std::string("SetActive(") + (active ? "true" : "false") + ")");
        // The lock state has to be caught inside the hook. Looking after Activate has returned
        // could not tell whether the locks came before or after this call.
        lockedWhenActivated = Front->get_InputLocked() && Back->get_InputLocked();
    }
    // The traces hold just the value passed, so two equal entries in a row would mean a hook
    // called without a change.
    void OnShownChanged(bool shown) override
    {
        trace.push_back(std::string("OnShownChanged(") + (shown ? "true" : "false") + ")");
    }
    void OnCornerPressed() override { trace.push_back("OnCornerPressed"); }

    // Tests set it to false for a refusal, and also to have Stack set without the layers being
    // moved.
    bool admit = true;
    bool lockedWhenActivated = false;
    Trace trace;

    QUARN_CLASS("GameTests", ProbePanel, TwinLayerPanel) {}
};

// A button whose group-reset hook drops its selection, as the kit's toggle
// buttons do; its focus and reset hooks go into the widget trace.
class ResettingButton final : public Game::Button
{
public:
    // The label is the letter in front of each trace entry, as in "A:focus-", and tells the
    // buttons apart.
    ResettingButton(Ref<Game::FocusGroup> group, char label) : Button(group), label(label) {}
    void OnFocusChanged(bool focused) override { widgets::Record(label, focused ? "focus+" : "focus-"); }
    void OnGroupReset() override
    {
        widgets::Record(label, "reset");
        // The selection must go here, as the activation test expects no selected button after the
        // groups are reset.
        set_IsSelected(false);
    }

    char label;

    QUARN_CLASS("GameTests", ResettingButton, Game::Button) {}
};

// Fixture for the panel on the application's overlay stage. That stage outlives a single case, so
// the tests that attach layers in a loop take them off again before the next round.
class TwinLayerPanelTest : public ::testing::Test
{
protected:
    Ref<ProbePanel> Panel() { return New<ProbePanel>(light()); }
    // Fetched anew at each call, so the fixture keeps no reference to the stage itself.
    Ref<Game::Stage> Overlay() { return Game::AppMain::instance->stageLayers->GetOverlayStack(); }
    // A grid row ("ab") in a panel `width` wide, or `height` of space.
    Ref<ScrollPanel> Sheet(float width = 300.0f, float height = -1.0f)
    {
        // A negative height asks for the text row. Zero is a real height and goes to AddSpace,
        // which the case of a corner without size relies on.
        Ref<ScrollPanel> sheet = New<ScrollPanel>(light(), false, nullptr, width);
        if (height < 0.0f)
            sheet->AddLocalizedRow(Game::LocalizedString(scene.english, Str("ab")), scene.gridSpec,
                                   Game::UiPalette::Get(2), ScrollPanel::kRowBlock, false, 0.0f, 0.0f);
        else
            sheet->AddSpace(height);
        return sheet;
    }
    static Ref<Game::SceneNode> Last(const Ref<SceneContainer>& stack, std::int32_t fromTop)
    {
        // 0 is the last child and 1 the one before it. Attached layers are expected with the front
        // at 1 and the back at 0.
        return stack->GetChildAt(stack->get_ChildCount() - 1 - fromTop);
    }
    // The corner panel's one button.
    static Ref<IconButton> CornerButton(const Ref<TwinLayerPanel>& panel)
    {
        // Null stands for no corner, but also for a corner with some other number of items, so a
        // test that asserts on the result checks both.
        if (!panel->Corner || panel->Corner->Items->get_Count() != 1)
            return nullptr;
        return quarn::As<IconButton>((*panel->Corner->Items)[0]);
    }
    // The fields are written directly, so the two halves must be set along with the sizes: the
    // corner position is counted from half the width and half the height. Call it before the
    // corner is built or moved.
    static void SetStage(float width, float height, float uiScale)
    {
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        screen->width = width;
        screen->height = height;
        screen->halfWidth = width / 2.0f;
        screen->halfHeight = height / 2.0f;
        Game::AppMain::instance->uiScale = uiScale;
    }

    text_widgets::TextWidgetScene scene;
    // The fixture lives in native memory: a GC handle keeps the theme.
    quarn::Handle<Game::MapTheme> lightTheme{text_widgets::Theme(Color32(250, 250, 250, 255))};
    // Returns the one theme held by the handle, so tests can compare themes by identity.
    Ref<Game::MapTheme> light() { return lightTheme.Get(); }
};

// The starting state that the other tests build on: no stack, both layers locked and without a
// container, and a corner icon of -1, which means none.
TEST_F(TwinLayerPanelTest, ANewPanelIsHiddenWithBothLayersLocked)
{
    Ref<ProbePanel> panel = Panel();
    EXPECT_FALSE(panel->get_IsShown());
    EXPECT_FALSE(panel->Stack);
    EXPECT_TRUE(panel->get_Front()->get_InputLocked());
    EXPECT_TRUE(panel->get_Back()->get_InputLocked());
    EXPECT_NE(panel->get_Front().Get(), panel->get_Back().Get());
    // The root is the front layer itself and not a node around both layers.
    EXPECT_EQ(panel->get_Root().Get(), panel->get_Front().Get());
    EXPECT_FALSE(panel->get_Front()->get_Container());
    EXPECT_FALSE(panel->get_Back()->get_Container());
    EXPECT_TRUE(panel->get_CornerVisible());
    EXPECT_EQ(panel->get_CornerIcon(), -1);
    EXPECT_EQ(panel->get_Theme().Get(), light().Get());
    EXPECT_FLOAT_EQ(TwinLayerPanel::CornerMargin, 15.0f);
    EXPECT_EQ(panel->trace, Trace{}) << "construction calls no hook";
}

// Attaching sets the stack first and asks CanShow about the layers. A refusal therefore leaves
// Stack changed and the layers in the container where they were, if they had one.
TEST_F(TwinLayerPanelTest, AttachingMovesBothLayersToTheEndOfTheOverlayStackUnlessRefused)
{
    struct Case
    {
        const char* name;
        bool admit;
        bool fromElsewhere;  // the layers start in another container
        bool attachTwice;
    };
    const Case cases[] = {
        {"admitted, from nowhere", true, false, false},
        {"admitted, from another container", true, true, false},
        {"admitted twice: still the last two", true, false, true},
        {"refused, from nowhere", false, false, false},
        {"refused, from another container", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ProbePanel> panel = Panel();
        panel->admit = c.admit;
        Ref<SceneContainer> elsewhere = New<SceneContainer>();
        if (c.fromElsewhere)
        {
            // Both layers get a parent beforehand, so an admitted attachment has to take them out
            // of it and a refused one has to leave them in it.
            elsewhere->AddChild(panel->get_Front());
            elsewhere->AddChild(panel->get_Back());
        }
        panel->AttachToOverlay(true);
        if (c.attachTwice)
        {
            // This pushes the layers away from the end. The second attachment has to move them
            // back behind it, although they are already on the stack.
            Overlay()->AddChild(New<SceneContainer>());  // something added after the layers
            panel->AttachToOverlay(false);
        }
        EXPECT_EQ(panel->Stack.Get(), static_cast<SceneContainer*>(Overlay().Get())) << "Stack changes either way";
        // Being on the stack and being shown are separate: attaching puts the layers there without
        // setting the shown flag.
        EXPECT_FALSE(panel->get_IsShown());
        if (c.admit)
        {
            // The order counts: the front layer is added first and the back layer after it.
            EXPECT_EQ(Last(Overlay(), 1).Get(), static_cast<Game::SceneNode*>(panel->get_Front().Get()));
            EXPECT_EQ(Last(Overlay(), 0).Get(), static_cast<Game::SceneNode*>(panel->get_Back().Get()));
            EXPECT_EQ(elsewhere->get_ChildCount(), 0);
        }
        else
        {
            Ref<SceneContainer> expected = c.fromElsewhere ? elsewhere : nullptr;
            EXPECT_EQ(panel->get_Front()->get_Container().Get(), expected.Get()) << "the layers stay where they are";
            EXPECT_EQ(panel->get_Back()->get_Container().Get(), expected.Get());
        }
        // The argument of AttachToOverlay arrives in CanShow as it was given, and each attachment
        // asks again.
        EXPECT_EQ(panel->trace, c.attachTwice ? (Trace{"CanShow(true)", "CanShow(false)"}) : Trace{"CanShow(true)"});
        // The overlay stage is shared by the cases, so the layers are taken off before the next
        // panel is made.
        panel->RemoveLayers();
    }
}

TEST_F(TwinLayerPanelTest, AttachingToAGameUsesItsMapViewsPanelLayer)
{
    // The game is a plain object whose world the game controller's hook
    // gives.
    const Game::GameControllerHooks kept = Game::g_GameControllerHooks;
    // Static so that the lambda below can use it without a capture. The handle holds the world
    // while the cases run.
    static quarn::Handle<Game::WorldController> s_World;
    s_World =
        quarn::Handle<Game::WorldController>(New<Game::WorldController>(New<Game::MapDefinition>(), nullptr, 0, false));
    // The hook returns the same world whatever object it is given, which is why a plain object can
    // serve as the game.
    Game::g_GameControllerHooks.GetWorld = [](Ref<quarn::Object>) { return s_World.Get(); };
    // The container in which the layers must end up, taken from the world's view once and compared
    // in each case.
    Ref<SceneContainer> panelLayer = s_World.Get()->GetView()->GetPanelLayer();
    Ref<quarn::Object> game = New<quarn::Object>();

    // One value for each way to reach a stack, so the loop can run cases whose calls differ.
    enum class Attach
    {
        World,
        Game,
        ReattachToGame,
        ReattachWithoutGame,
        OverlayAfterGame,
    };
    struct Case
    {
        const char* name;
        Attach attach;
        bool admit;
        // For the overlay case it is false as well: those layers leave the panel layer again for
        // the overlay.
        bool onPanelLayer;  // else where they were
        // Attaching to a game stores it even when CanShow refuses. Attaching to a world directly
        // stores none, and a later attachment to the overlay drops the stored one.
        bool keepsGame;
        Trace trace;
    };
    // The traces show when CanShow is asked: once for each attachment, with the flag of that call,
    // and not at all when there is no stored game to attach to again.
    const Case cases[] = {
        {"to a world, admitted", Attach::World, true, true, false, {"CanShow(true)"}},
        {"to a world, refused", Attach::World, false, false, false, {"CanShow(true)"}},
        {"to a game, admitted", Attach::Game, true, true, true, {"CanShow(true)"}},
        {"to a game, refused: the game is kept", Attach::Game, false, false, true, {"CanShow(true)"}},
        {"again to its game", Attach::ReattachToGame, true, true, true, {"CanShow(true)", "CanShow(false)"}},
        {"again without a game: nothing", Attach::ReattachWithoutGame, true, false, false, {}},
        {"to the overlay after a game",
         Attach::OverlayAfterGame,
         true,
         false,
         false,
         {"CanShow(true)", "CanShow(true)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ProbePanel> panel = Panel();
        panel->admit = c.admit;
        Ref<SceneContainer> elsewhere = New<SceneContainer>();
        switch (c.attach)
        {
        case Attach::World: panel->AttachToWorld(s_World.Get(), true); break;
        case Attach::Game: panel->AttachToGame(game, true); break;
        case Attach::ReattachToGame:
            panel->AttachToGame(game, true);
            // The layers are moved away and another node is put at the end of the panel layer, so
            // attaching again must both bring them back and place them last.
            elsewhere->AddChild(panel->get_Front());
            elsewhere->AddChild(panel->get_Back());
            panelLayer->AddChild(New<SceneContainer>());  // something added after the layers
            panel->ReattachToGame(false);
            break;
        case Attach::ReattachWithoutGame: panel->ReattachToGame(true); break;
        case Attach::OverlayAfterGame:
            panel->AttachToGame(game, true);
            // The second attachment has to take the layers over from the panel layer and forget
            // the game.
            panel->AttachToOverlay(true);
            break;
        }
        EXPECT_EQ(panel->trace, c.trace);
        EXPECT_EQ(panel->get_Game().Get(), c.keepsGame ? game.Get() : nullptr);
        if (c.attach == Attach::ReattachWithoutGame)
        {
            // Without a stored game the call returns before a stack is set or CanShow is asked.
            EXPECT_FALSE(panel->Stack);
        }
        else if (c.attach != Attach::OverlayAfterGame)
        {
            EXPECT_EQ(panel->Stack.Get(), panelLayer.Get()) << "Stack changes either way";
        }
        if (c.onPanelLayer)
        {
            EXPECT_EQ(Last(panelLayer, 1).Get(), static_cast<Game::SceneNode*>(panel->get_Front().Get()));
            EXPECT_EQ(Last(panelLayer, 0).Get(), static_cast<Game::SceneNode*>(panel->get_Back().Get()));
        }
        else
        {
            // Holds for layers with no container at all and for layers that went on to the
            // overlay.
            EXPECT_NE(panel->get_Front()->get_Container().Get(), panelLayer.Get());
            EXPECT_NE(panel->get_Back()->get_Container().Get(), panelLayer.Get());
        }
        panel->RemoveLayers();
    }
    // The static handle would otherwise hold the world beyond this test, and the hooks are a
    // global that other tests use. The checks in the loop do not end the test when they fail, so
    // these two lines are still reached.
    s_World = quarn::Handle<Game::WorldController>();
    Game::g_GameControllerHooks = kept;
}

// SetShown compares with the current state first: a repeated value changes no child count and
// calls no hook. A real change moves both layers, so the count goes up or down by two.
TEST_F(TwinLayerPanelTest, ShowingAndHidingChangeTheStackOnceAndTellTheHookAfterEachChange)
{
    struct Step
    {
        bool shown;
        // Counted from the start of the case and not from the step before, so showing twice still
        // expects 2.
        std::int32_t childrenAdded;  // on the overlay stack, since the start
        bool layersOnStack;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        Trace trace;
    };
    const Case cases[] = {
        {"hiding a hidden panel does nothing", {{false, 0, false}}, {}},
        {"showing twice adds once", {{true, 2, true}, {true, 2, true}}, {"OnShownChanged(true)"}},
        {"shown, then hidden twice",
         {{true, 2, true}, {false, 0, false}, {false, 0, false}},
         {"OnShownChanged(true)", "OnShownChanged(false)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ProbePanel> panel = Panel();
        // With admit at false the attachment gives the panel its stack but adds no layers, so
        // whatever the steps add comes from SetShown. The refusal does not stop SetShown, which
        // adds the layers without asking CanShow.
        panel->admit = false;  // Stack set, layers left alone
        panel->AttachToOverlay(false);
        // Drops the CanShow entry of the attachment, so the expected traces hold just what the
        // steps cause.
        panel->trace.clear();
        const std::int32_t before = Overlay()->get_ChildCount();
        for (const Step& step : c.steps)
        {
            panel->SetShown(step.shown);
            EXPECT_EQ(panel->get_IsShown(), step.shown);
            EXPECT_EQ(Overlay()->get_ChildCount(), before + step.childrenAdded);
            EXPECT_EQ(panel->get_Front()->get_Container().Get() == Overlay().Get(), step.layersOnStack);
            EXPECT_EQ(panel->get_Back()->get_Container().Get() == Overlay().Get(), step.layersOnStack);
        }
        if (panel->get_IsShown())
        {
            EXPECT_EQ(Last(Overlay(), 1).Get(), static_cast<Game::SceneNode*>(panel->get_Front().Get()));
            EXPECT_EQ(Last(Overlay(), 0).Get(), static_cast<Game::SceneNode*>(panel->get_Back().Get()));
        }
        EXPECT_EQ(panel->trace, c.trace);
        // Takes the layers of the middle case off the shared overlay again; for the others it is a
        // repeated hide that does nothing.
        panel->SetShown(false);
    }
}

// Without a stack there is nowhere to put the layers, so SetShown logs one error, leaves the flag
// at false and calls no hook.
TEST_F(TwinLayerPanelTest, APanelShownBeforeItIsAttachedIsReportedAndStaysHidden)
{
    Ref<ProbePanel> panel = Panel();
    LogCapture log;
    panel->SetShown(true);
    // Fatal, because the checks below read the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text, "TwinLayerPanel.SetShown: the panel is not attached to a stack; it stays hidden");
    EXPECT_FALSE(panel->get_IsShown());
    EXPECT_EQ(panel->trace, Trace{});
}

// RemoveLayers takes the nodes out of their container and nothing more. A caller who wants the
// flag cleared and the hook called has to use SetShown(false).
TEST_F(TwinLayerPanelTest, RemovingTheLayersLeavesTheShownFlag)
{
    Ref<ProbePanel> panel = Panel();
    panel->AttachToOverlay(true);
    panel->SetShown(true);
    panel->trace.clear();
    panel->RemoveLayers();
    EXPECT_FALSE(panel->get_Front()->get_Container());
    EXPECT_FALSE(panel->get_Back()->get_Container());
    EXPECT_TRUE(panel->get_IsShown());
    EXPECT_EQ(panel->trace, Trace{});
    panel->RemoveLayers();  // layers without a container are left alone
    EXPECT_FALSE(panel->get_Front()->get_Container());
}

// The setters write to both layers, apart from SetFrontPosition, and the getters read the front
// one. After the front was moved alone, GetPosition says nothing about the back layer.
TEST_F(TwinLayerPanelTest, BothLayersMoveTurnAndScaleTogetherButTheFrontCanMoveAlone)
{
    Ref<ProbePanel> panel = Panel();
    Ref<ItemListLayer> front = panel->get_Front();
    Ref<ItemListLayer> back = panel->get_Back();
    panel->SetPosition(40.0f, -25.0f);
    EXPECT_FLOAT_EQ(back->get_X(), 40.0f);
    EXPECT_FLOAT_EQ(back->get_Y(), -25.0f);
    panel->SetFrontPosition(7.0f, 8.0f);
    EXPECT_FLOAT_EQ(panel->GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(panel->GetPosition().y, 8.0f);
    EXPECT_FLOAT_EQ(back->get_X(), 40.0f) << "the back layer stays";
    EXPECT_FLOAT_EQ(back->get_Y(), -25.0f);

    panel->SetRotation(45.0f);
    EXPECT_FLOAT_EQ(panel->GetRotation(), 45.0f);
    EXPECT_FLOAT_EQ(back->get_Rotation(), 45.0f);
    // The back layer is turned by itself, so that a getter reading from it would now give 10.
    back->set_Rotation(10.0f);
    EXPECT_FLOAT_EQ(panel->GetRotation(), 45.0f) << "read from the front layer";

    panel->SetScale(0.65f);
    EXPECT_FLOAT_EQ(panel->GetScaleX(), 0.65f);
    for (const Ref<ItemListLayer>& layer : {front, back})
    {
        EXPECT_FLOAT_EQ(layer->get_ScaleX(), 0.65f);
        EXPECT_FLOAT_EQ(layer->get_ScaleY(), 0.65f);
    }
}

// Activate locks both layers, clears the focus and selection in their panels' groups and calls
// SetActive(true).
TEST_F(TwinLayerPanelTest, ActivationLocksBothLayersAndLeavesNoFocusedOrSelectedMember)
{
    Ref<ProbePanel> panel = Panel();
    quarn::GcVector<Ref<ResettingButton>> buttons;
    quarn::GcVector<Ref<ScrollPanel>> sheets;
    // The buttons are made in the order A, B, C but sit in front, back, front. The expected order
    // A, C, B can thus come from going through the layers and not from the order of creation.
    for (const auto& [layer, label] :
         {std::pair{panel->get_Front(), 'A'}, std::pair{panel->get_Back(), 'B'}, std::pair{panel->get_Front(), 'C'}})
    {
        Ref<ScrollPanel> sheet = Sheet();
        sheet->Group = New<Game::FocusGroup>();
        Ref<ResettingButton> button = New<ResettingButton>(sheet->Group, label);
        button->set_IsToggle(true);
        // Each button is made a toggle that can be deselected before it is selected, so the reset
        // has a selection to take away.
        button->set_CanDeselect(true);
        sheet->AddItemAt(button, 0.0f, 0.0f);
        button->set_IsSelected(true);
        // The focus is put in place by hand, without input; Activate must take it away, which
        // gives the "focus-" entries.
        sheet->Group->Current = button;
        layer->AddPanel(sheet);
        buttons.push_back(button);
        sheets.push_back(sheet);
    }
    // The layers start out locked, so they are opened here; otherwise the lock checks below would
    // pass without Activate doing anything.
    panel->get_Front()->set_InputLocked(false);
    panel->get_Back()->set_InputLocked(false);
    // Set after the buttons were prepared, and the trace is emptied with it, so selecting and
    // focusing them leaves no entries.
    widgets::s_Recorded = {"focus-", "reset"};
    widgets::s_Trace.clear();

    panel->Activate();

    EXPECT_EQ(panel->trace, Trace{"SetActive(true)"});
    EXPECT_TRUE(panel->lockedWhenActivated) << "both layers are locked before SetActive";
    EXPECT_TRUE(panel->get_Front()->get_InputLocked());
    EXPECT_TRUE(panel->get_Back()->get_InputLocked());
    // Front first (its panels in order), then back.
    EXPECT_EQ(widgets::s_Trace, (Trace{"A:focus-", "A:reset", "C:focus-", "C:reset", "B:focus-", "B:reset"}));
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_FALSE(sheets[i]->Group->get_Current());
        EXPECT_FALSE(buttons[i]->get_IsSelected());
        // The lock goes down from the layer through its panels to the buttons.
        EXPECT_TRUE(buttons[i]->get_InputLocked());
    }

    // Just the front layer is opened, so LockInput meets one open and one locked layer and must
    // leave both locked.
    panel->get_Front()->set_InputLocked(false);
    panel->LockInput();
    EXPECT_TRUE(panel->get_Front()->get_InputLocked());
    EXPECT_TRUE(panel->get_Back()->get_InputLocked());
}

// SetTheme hands a theme down to what the layers hold now. What the panel builds later uses the
// theme from its constructor, which SetTheme leaves as it was.
TEST_F(TwinLayerPanelTest, TheThemeGoesToBothLayersAndTheCornerButThePanelKeepsItsOwn)
{
    Ref<ProbePanel> panel = Panel();
    Ref<ScrollPanel> front = Sheet();
    Ref<ScrollPanel> back = Sheet();
    panel->get_Front()->AddPanel(front);
    panel->get_Back()->AddPanel(back);
    Ref<Game::MapTheme> dark = text_widgets::Theme(Color32(20, 20, 20, 255));
    panel->SetTheme(dark);  // no corner panel yet
    EXPECT_EQ((*front->Labels)[0]->GetTheme().Get(), dark.Get());
    EXPECT_EQ((*back->Labels)[0]->GetTheme().Get(), dark.Get());

    // A corner made by hand: the field is set and the sheet is added to the front layer, as the
    // panel would do with its own.
    panel->Corner = Sheet();
    panel->get_Front()->AddPanel(panel->Corner);
    panel->SetTheme(light());
    EXPECT_EQ((*panel->Corner->Labels)[0]->GetTheme().Get(), light().Get());
    EXPECT_EQ((*back->Labels)[0]->GetTheme().Get(), light().Get());
    panel->SetTheme(dark);
    EXPECT_EQ(panel->get_Theme().Get(), light().Get()) << "the panel's own theme stays";

    // The stored icon kind is still -1, so this counts as a new kind and the sheet made by hand
    // gives way to a corner with a button. The theme last handed down was the dark one, but the
    // new icon gets the light one.
    panel->SetCornerIcon(Game::IconWidget::kSun);  // a built corner: its button's icon takes it
    ASSERT_TRUE(CornerButton(panel));
    EXPECT_EQ(CornerButton(panel)->get_Icon()->Theme.Get(), light().Get()) << "built with the panel's theme";
    panel->SetTheme(dark);
    EXPECT_EQ(CornerButton(panel)->get_Icon()->Theme.Get(), dark.Get());
    EXPECT_EQ(panel->Corner->GetThemeContext().Get(), light().Get()) << "the corner panel keeps its own";
}

// The corner is placed from the stage's size in overlay units, so the distances of 18 and 13 are
// divided by the UI scale together with the rest.
TEST_F(TwinLayerPanelTest, TheCornerPanelLiesInTheTopLeftCornerInOverlayUnits)
{
    struct Case
    {
        const char* name;
        float stageWidth, stageHeight, uiScale;
        // The width counts in full for x and the height by half for y, because the corner panel
        // lies around its own middle line.
        float cornerWidth, cornerHeight;
        float x, y;
    };
    // x = (W + 18 - half width) / scale; y = (half height - (H/2 + 13)) / scale.
    const Case cases[] = {
        {"tablet at scale 2", 2048.0f, 1536.0f, 2.0f, 100.0f, 40.0f, -453.0f, 367.5f},
        {"the same stage at scale 1", 2048.0f, 1536.0f, 1.0f, 100.0f, 40.0f, -906.0f, 735.0f},
        {"1024 x 768 at scale 1", 1024.0f, 768.0f, 1.0f, 100.0f, 40.0f, -394.0f, 351.0f},
        {"wide phone at scale 2", 1136.0f, 640.0f, 2.0f, 60.0f, 60.0f, -245.0f, 138.5f},
        {"a corner of no size at scale 0.5", 1024.0f, 768.0f, 0.5f, 0.0f, 0.0f, -988.0f, 742.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStage(c.stageWidth, c.stageHeight, c.uiScale);
        Ref<ProbePanel> panel = Panel();
        // The width is given and the height is made of plain space, so the position depends on no
        // font.
        panel->Corner = Sheet(c.cornerWidth, c.cornerHeight);
        panel->get_Front()->AddPanel(panel->Corner);
        const OmbraEngine::Vector2 at = panel->GetCornerPosition();
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, c.y);
        // GetCornerPosition just calculates. The corner panel moves when RepositionCorner applies
        // the result.
        panel->RepositionCorner();
        EXPECT_FLOAT_EQ(panel->Corner->get_X(), c.x);
        EXPECT_FLOAT_EQ(panel->Corner->get_Y(), c.y);
    }
}

// Resizing and the visibility setter both have to cope with a panel that has no corner yet.
TEST_F(TwinLayerPanelTest, TheCornerFollowsAResizeAndItsVisibilityOnlyOnAChange)
{
    SetStage(1024.0f, 768.0f, 1.0f);
    Ref<ProbePanel> panel = Panel();
    panel->RepositionCorner();  // no corner panel: nothing
    panel->OnResize();
    panel->SetCornerVisible(false);
    EXPECT_FALSE(panel->get_CornerVisible()) << "without a corner panel only the flag is stored";

    panel->Corner = Sheet(100.0f, 40.0f);
    panel->get_Front()->AddPanel(panel->Corner);
    // A change of the stage moves nothing by itself; OnResize is what calculates the position
    // again.
    SetStage(2048.0f, 1536.0f, 2.0f);
    panel->OnResize();
    EXPECT_FLOAT_EQ(panel->Corner->get_X(), -453.0f);
    EXPECT_FLOAT_EQ(panel->Corner->get_Y(), 367.5f);

    EXPECT_TRUE(panel->Corner->get_IsVisible()) << "the stored flag is not applied to a new corner panel";
    panel->SetCornerVisible(false);
    EXPECT_TRUE(panel->Corner->get_IsVisible()) << "unchanged: nothing happens";
    // Going through true makes the false that follows a real change, and so it reaches the corner
    // panel.
    panel->SetCornerVisible(true);
    EXPECT_TRUE(panel->get_CornerVisible());
    panel->SetCornerVisible(false);
    EXPECT_FALSE(panel->Corner->get_IsVisible());
    EXPECT_FALSE(panel->get_CornerVisible());
}

// The same set-up must come out for each kind; the icon's kind is what differs.
TEST_F(TwinLayerPanelTest, TheCornerButtonIsAnEscapeIconButtonAboveThePage)
{
    SetStage(1024.0f, 768.0f, 1.0f);
    const std::int32_t kinds[] = {Game::IconWidget::kArrow, Game::IconWidget::kTriangle, Game::IconWidget::kPeople,
                                  Game::IconWidget::kSun, Game::IconWidget::kMedal};
    for (std::int32_t kind : kinds)
    {
        SCOPED_TRACE(kind);
        Ref<ProbePanel> panel = Panel();
        panel->SetCornerIcon(kind);
        EXPECT_EQ(panel->get_CornerIcon(), kind);
        ASSERT_TRUE(panel->Corner);
        EXPECT_EQ(panel->Corner->get_Container().Get(), static_cast<SceneContainer*>(panel->get_Front().Get()));
        // The corner is entered in the front layer's list of panels as well as being its child,
        // which is how it receives the layer's lock and themes.
        ASSERT_EQ(panel->get_Front()->get_Panels()->get_Count(), 1);
        EXPECT_EQ((*panel->get_Front()->get_Panels())[0].Get(), panel->Corner.Get());
        EXPECT_EQ(panel->get_Back()->get_ChildCount(), 0);
        EXPECT_EQ(panel->Corner->GetThemeContext().Get(), light().Get());

        Ref<IconButton> button = CornerButton(panel);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->get_Icon()->get_Kind(), kind);
        EXPECT_EQ(button->get_Icon()->get_Colour().Get(), Game::UiPalette::Get(2).Get());
        EXPECT_FALSE(button->get_Icon()->Flip);
        EXPECT_EQ(button->get_AudioTag(), 2);
        // Both the stored priority and the one in effect are 1000.
        EXPECT_EQ(button->get_RawTouchPriority(), 1000);
        EXPECT_EQ(button->get_TouchPriority(), 1000);
        EXPECT_EQ(button->get_Key(), 27) << "Escape";
        ASSERT_TRUE(panel->Corner->Group);
        EXPECT_TRUE(panel->Corner->OwnsGroup) << "the panel's own group runs the shortcut";
        EXPECT_TRUE(panel->Corner->Group->get_Members()->Contains(button));
        EXPECT_EQ(button->get_Container().Get(), panel->Corner->GetContent().Get());
        // A new panel's front layer is locked, and the button takes that lock over as it is built
        // in.
        EXPECT_TRUE(button->get_InputLocked()) << "the locked front layer's lock";

        // The icon is unsized here (font slot 2 has no face size), so the
        // corner panel has no extent: 18 right of the left edge, 13 below the top.
        EXPECT_FLOAT_EQ(panel->Corner->get_X(), -494.0f);
        // With an extent of 0, x is 0 + 18 - 512 = -494 and y is 384 - (0 + 13) = 371.
        EXPECT_FLOAT_EQ(panel->Corner->get_Y(), 371.0f);
        EXPECT_TRUE(panel->Corner->get_IsVisible());
        EXPECT_EQ(panel->trace, Trace{}) << "building presses nothing";
    }
}

// SetCornerIcon compares the new kind with the stored one. Equal values change nothing, -1 takes
// the corner away, and another kind drops the old corner panel and makes a new one.
TEST_F(TwinLayerPanelTest, TheCornerIsRebuiltOnlyForANewKindAndMinusOneRemovesIt)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> kinds;  // SetCornerIcon in turn
        // False covers both a kept corner and a removed one; the loop tells them apart by whether
        // the kind is -1.
        std::vector<bool> rebuilt;        // after each call: a new corner panel
        std::int32_t finalKind;
    };
    // In the last case the second 3 builds again because the removal stored -1, so it is not taken
    // for a repeat of the first.
    const Case cases[] = {
        {"-1 without a corner does nothing", {-1}, {false}, -1},
        {"the current kind keeps the button", {3, 3}, {true, false}, 3},
        {"another kind rebuilds", {3, 5}, {true, true}, 5},
        {"-1 removes the button", {3, -1}, {true, false}, -1},
        {"-1 twice", {3, -1, -1}, {true, false, false}, -1},
        {"a kind after a removal builds again", {3, -1, 3}, {true, false, true}, 3},
    };
    SetStage(1024.0f, 768.0f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ProbePanel> panel = Panel();
        quarn::GcVector<Ref<ScrollPanel>> dropped;
        for (std::size_t i = 0; i < c.kinds.size(); ++i)
        {
            SCOPED_TRACE(i);
            // The state before the call is kept, so that after it the same corner panel can be
            // told from a new one.
            Ref<ScrollPanel> before = panel->Corner;
            Ref<IconButton> button = CornerButton(panel);
            panel->SetCornerIcon(c.kinds[i]);
            EXPECT_EQ(panel->get_CornerIcon(), c.kinds[i]);
            const bool exists = c.kinds[i] != -1;
            EXPECT_EQ(static_cast<bool>(panel->Corner), exists);
            EXPECT_EQ(panel->get_Front()->get_Panels()->get_Count(), exists ? 1 : 0);
            EXPECT_EQ(panel->get_Front()->get_ChildCount(), exists ? 1 : 0);
            // Identity decides: a new corner is another object than before, or the first one after
            // none.
            EXPECT_EQ(c.rebuilt[i], exists && panel->Corner.Get() != before.Get());
            if (!c.rebuilt[i] && exists)
            {
                EXPECT_EQ(CornerButton(panel).Get(), button.Get()) << "the same button";
            }
            // Gathers the corners that were replaced or removed, so they can be checked for
            // leftovers once the calls are over.
            if (before && panel->Corner.Get() != before.Get())
                dropped.push_back(before);
        }
        EXPECT_EQ(panel->get_CornerIcon(), c.finalKind);
        for (const Ref<ScrollPanel>& old : dropped)
        {
            EXPECT_FALSE(old->get_Container()) << "a dropped corner panel leaves the front layer";
            // A corner that stayed in this list would go on receiving locks and themes from the
            // layer although nothing refers to it as the corner.
            EXPECT_FALSE(panel->get_Front()->get_Panels()->Contains(old));
        }
    }
}

// BuildCorner is called directly here, because it takes the key, the options and the size, which
// SetCornerIcon does not ask for.
TEST_F(TwinLayerPanelTest, TheCornerPanelLiesAtTheCornerPositionForItsButtonsSize)
{
    struct Case
    {
        const char* name;
        float stageWidth, stageHeight, uiScale;
        // An option value of 1 flips the icon, and 0 leaves it as it is.
        std::int32_t kind, options;
        // A negative size leaves the icon unsized, and the corner panel then has no extent.
        float size;
        float x, y;
    };
    // A button of size s is a corner panel s/2 wide (its right edge) and s
    // high: x = (s/2 + 18 - half width) / scale, y = (half height - (s/2 + 13)) / scale.
    const Case cases[] = {
        {"tablet at scale 2", 2048.0f, 1536.0f, 2.0f, Game::IconWidget::kSun, 0, 40.0f, -493.0f, 367.5f},
        {"1024 x 768 at scale 1", 1024.0f, 768.0f, 1.0f, Game::IconWidget::kSun, 0, 40.0f, -474.0f, 351.0f},
        {"wide phone at scale 2, flipped triangle", 1136.0f, 640.0f, 2.0f, Game::IconWidget::kTriangle, 1, 60.0f,
         -260.0f, 138.5f},
        {"unsized at scale 0.5", 1024.0f, 768.0f, 0.5f, Game::IconWidget::kPeople, 0, -1.0f, -988.0f, 742.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStage(c.stageWidth, c.stageHeight, c.uiScale);
        Ref<ProbePanel> panel = Panel();
        // The key is 13 and not Escape, so the check below shows that the argument reaches the
        // button.
        panel->BuildCorner(c.kind, 13, c.options, c.size);
        Ref<IconButton> button = CornerButton(panel);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->get_Key(), 13);
        EXPECT_EQ(button->get_Icon()->Flip, c.options == 1);
        EXPECT_FLOAT_EQ(panel->Corner->get_X(), c.x);
        EXPECT_FLOAT_EQ(panel->Corner->get_Y(), c.y);
        const OmbraEngine::Vector2 at = panel->GetCornerPosition();
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, c.y);
        // Aligned by (0, 0.5): the button's centre is the panel's origin.
        const float extent = c.size > 0.0f ? c.size : 0.0f;
        // Just the right half of the button counts, since its centre lies at x = 0 and the panel's
        // width is its right edge.
        EXPECT_FLOAT_EQ(panel->Corner->get_Bounds().width, extent / 2.0f);
        EXPECT_FLOAT_EQ(panel->Corner->get_Bounds().height, extent);
        EXPECT_FLOAT_EQ(button->get_X(), 0.0f);
        // The button sits half its height below the top of the content, and aligning raises the
        // content by the same amount: -20 + 20 for a size of 40.
        EXPECT_FLOAT_EQ(button->get_Y() + panel->Corner->GetContent()->get_Y(), 0.0f);
    }
}

// The button's key goes through the corner panel's own group and a tap through the touch handling;
// both end in the same hook. A locked front layer blocks both ways.
TEST_F(TwinLayerPanelTest, EscapeOrATapOnTheCornerButtonCallsOnCornerPressed)
{
    tween::TweenScope tweens;  // the pop button's look tweens when it fires
    SetStage(1024.0f, 768.0f, 1.0f);
    struct Case
    {
        const char* name;
        bool unlocked;
        bool removeFirst;  // SetCornerIcon(-1) before the input
        bool tap;          // a tap on the button, else the keys
        // The keys of a single frame. Other keys beside 27 neither block it nor add a call.
        std::vector<std::int32_t> keys;
        Trace trace;
    };
    const Case cases[] = {
        {"Escape", true, false, false, {27}, {"OnCornerPressed"}},
        {"Escape with other keys", true, false, false, {13, 27, 32}, {"OnCornerPressed"}},
        {"another key", true, false, false, {13}, {}},
        {"Escape on a locked front layer", false, false, false, {27}, {}},
        {"Escape after the button was removed", true, true, false, {27}, {}},
        {"a tap", true, false, true, {}, {"OnCornerPressed"}},
        {"a tap on a locked front layer", false, false, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ProbePanel> panel = Panel();
        panel->SetCornerIcon(Game::IconWidget::kArrow);
        // The layers have to be on the stage for the input to reach the button. The panel is not
        // shown by SetShown here, so being attached is enough.
        panel->AttachToOverlay(true);
        // Taken while the button exists, because CornerButton returns null once the icon has been
        // set to -1.
        const OmbraEngine::Vector2 centre = CornerButton(panel)->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f));
        // Both states are set explicitly, as the front layer is locked from construction.
        panel->get_Front()->set_InputLocked(!c.unlocked);
        if (c.removeFirst)
            panel->SetCornerIcon(-1);
        // Drops the CanShow entry of the attachment, so the trace holds just what the input
        // causes.
        panel->trace.clear();
        if (c.tap)
            scene.widgets.Run({widgets::Finger(TouchPhase::Began, centre.x, centre.y),
                               widgets::Finger(TouchPhase::Ended, centre.x, centre.y), widgets::NoInput()});
        else
            scene.widgets.Run({widgets::Keys(c.keys), widgets::NoInput()});
        EXPECT_EQ(panel->trace, c.trace);
        // Otherwise the next case's Escape would also meet this panel's button on the shared
        // overlay.
        panel->RemoveLayers();
    }
}

}  // namespace
}  // namespace GameTests::twin_layer_panel_tests

QUARN_DEFINE(GameTests::twin_layer_panel_tests::ProbePanel);
QUARN_DEFINE(GameTests::twin_layer_panel_tests::ResettingButton);
