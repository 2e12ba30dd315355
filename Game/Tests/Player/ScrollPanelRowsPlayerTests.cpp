// ScrollPanel's control rows in the running player, where every font slot
// is an engine-font face of the slot's size (slot 2 is 90, 6 is 60, 8 is 45,
// 11 is 30, 16 is 45): icons sized by the flags' font, switches sized by
// their caption's face and centred half their width right of the control
// column, and taps through the engine's touches reaching the rows' handlers.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/ScrollPanel.h"

namespace GameTests::widget_kit_player::scroll_panel_rows_tests
{
namespace
{

using Game::IconWidget;
using Game::ScrollPanel;
using Game::TextId;
using Trace = std::vector<std::string>;

constexpr TextId kCaption{4101};

Trace s_Handled;

class ScrollPanelRowsInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        s_Handled.clear();
        Ref<Game::LocaleInfo> locale = Game::LocalisationManager::GetInstance()->GetCurrentTable();
        ASSERT_TRUE(locale);
        auto forms = New<Game::LocaleInfo::TextForms>();
        forms->Add(quarn::Str("Sound"));
        locale->texts->Set(static_cast<std::int32_t>(kCaption), forms);
    }

    static Ref<ScrollPanel> Panel()
    {
        auto panel = New<ScrollPanel>(ThemeFor(false), false, nullptr, 400.0f);
        Stage()->AddChild(panel);
        return panel;
    }
    static Ref<IconWidget> Icon()
    {
        return New<IconWidget>(ThemeFor(false), IconWidget::kSun, UiPalette::Get(1), false, 1, 0);
    }
};

TEST_F(ScrollPanelRowsInPlayer, IconRowsTakeTheFaceSizeOfTheFlagsFont)
{
    struct Case
    {
        std::int32_t flags;
        float size;
    };
    const Case cases[] = {{0x100, 90.0f}, {0x00, 60.0f}, {0x10, 45.0f}, {0x08, 30.0f}, {0x40 | 0x08, 72.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        Ref<ScrollPanel> panel = Panel();
        Ref<IconWidget> icon = Icon();
        panel->AddIconButtonRow(icon, c.flags, nullptr, nullptr, 0.5f);
        EXPECT_EQ(icon->get_Size(), c.size);
        Ref<Game::PulseButton> pulse = panel->AddPulseButtonRow(c.flags, nullptr, 0.5f);
        EXPECT_EQ(pulse->get_MainIcon()->get_Size(), c.size);
        panel->RemoveFromContainer();
    }
}

TEST_F(ScrollPanelRowsInPlayer, ASwitchRowPutsItsCaptionBeforeTheSwitchOrBesideIt)
{
    struct Case
    {
        const char* name;
        bool beside;
        float anchorArg;
        float anchorX;   // the caption's
        float size;      // the switch's: the caption's face times 1.2 or 0.65
        bool textFirst;  // a row with gap after 3 first: the row starts 12 below it
    };
    // Slot 16's face (caption before) and slot 8's (beside) are both 45.
    const Case cases[] = {
        {"anchor -1, caption before: it ends at x = 0", false, -1.0f, 1.0f, 54.0f, false},
        {"an anchor given is kept", false, 0.5f, 0.5f, 54.0f, true},
        {"anchor -1, caption beside: it starts at the switch", true, -1.0f, 0.0f, 29.25f, false},
        {"a right-aligned caption beside", true, 1.0f, 1.0f, 29.25f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ScrollPanel> panel = Panel();
        float top = 0.0f;
        if (c.textFirst)
        {
            panel->AddGap(3.0f);
            top = 12.0f;
        }
        Ref<Game::CheckSwitch> check =
            panel->AddSwitchRow(kCaption, c.beside, true, nullptr, !c.beside, 1, c.anchorArg);
        Ref<Game::TextLabel> caption = (*panel->Labels)[0];
        const Rect text = caption->GetTextRect();
        const float h = text.height;
        ASSERT_GT(text.width, 0.0f);
        EXPECT_EQ(caption->get_AnchorX(), c.anchorX);
        EXPECT_EQ(caption->TextColour.Get(), UiPalette::Get(c.beside ? 7 : 2).Get()) << "greyed when not enabled";
        const float width = check->get_Bounds().width;
        if (!c.beside)
        {
            EXPECT_NEAR(width, 1.7f * c.size, 1e-3f);
            EXPECT_EQ(caption->get_Container().Get(), panel->GetContent().Get());
            EXPECT_NEAR(caption->get_X(), 0.0f, 1e-3f);
            EXPECT_NEAR(caption->get_Y(), -top, 1e-3f);
            if (c.anchorArg < 0.0f)
            {
                EXPECT_NEAR(caption->get_X() + text.x + text.width, 0.0f, 1e-3f) << "the caption ends at x = 0";
            }
            EXPECT_NEAR(check->get_X(), width / 2.0f + 40.0f, 1e-3f);
            EXPECT_NEAR(check->get_Y(), -h / 2.0f - top, 1e-3f);
            EXPECT_NEAR(panel->GetCursor(), top + 2.0f * h + 12.0f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(caption->get_Container().Get(), check->get_Content().Get());
            EXPECT_GT(width, 1.7f * c.size) << "the bounds cover the caption";
            EXPECT_NEAR(check->get_X(), (0.5f - c.anchorX) * width, 1e-3f);
            EXPECT_NEAR(caption->get_X(), check->get_X() + 10.0f - 20.0f * c.anchorX, 1e-3f);
            EXPECT_NEAR(caption->get_Y(), h / 2.0f, 1e-3f);
            EXPECT_NEAR(check->get_Y(), -0.45f * h - top, 1e-3f);
            EXPECT_NEAR(panel->GetCursor(), top + h + 12.0f, 1e-3f);
        }
        EXPECT_EQ(check->get_IsEnabled(), !c.beside);
        EXPECT_EQ(panel->LastGap, 12.0f);
        panel->RemoveFromContainer();
    }
}

TEST_F(ScrollPanelRowsInPlayer, ADotSwitchIsSizedByItsCaptionsFace)
{
    Ref<ScrollPanel> panel = Panel();
    Ref<Game::DotSwitch> dot = panel->AddDotSwitchRow(kCaption, false, nullptr);
    // Slot 21's face is 18: a dot of size 21.6, its own bounds 1.5 times that.
    EXPECT_NEAR(dot->get_X(), 0.75f * 21.6f + 40.0f, 1e-3f);
    EXPECT_NEAR(dot->get_Bounds().x + dot->get_Bounds().width, 0.75f * 21.6f, 1e-3f);
    EXPECT_LT(dot->get_Bounds().x, -0.75f * 21.6f - 25.0f) << "the bounds reach over the caption";
    panel->RemoveFromContainer();
}

TEST_F(ScrollPanelRowsInPlayer, TapsReachTheButtonAndSwitchHandlers)
{
    Ref<ScrollPanel> panel = Panel();
    Ref<Game::TextButton> button =
        panel->AddButton(Game::StringKey::FromTextId(kCaption), 0x10, nullptr,
                         Game::ButtonTouchHandler::FromCallable(
                             [](Ref<Game::Button>, Ref<Game::SceneTouch>) { s_Handled.push_back("activated"); }),
                         0, 1, 0.0f);
    Ref<Game::CheckSwitch> check =
        panel->AddSwitchRow(kCaption, false, false, Game::SwitchHandler::FromCallable([](Ref<Game::SwitchButton> b) {
                                s_Handled.push_back(b->get_IsOn() ? "on" : "off");
                            }),
                            true, 1, -1.0f);
    const Rect bounds = button->GetBounds();
    Tap(button->get_X() + bounds.x + bounds.width / 2.0f, button->get_Y() + bounds.y + bounds.height / 2.0f);
    Tap(check->get_X(), check->get_Y());
    Tap(check->get_X(), check->get_Y());
    EXPECT_EQ(s_Handled, (Trace{"activated", "on", "off"}));
    panel->RemoveFromContainer();
}

}  // namespace
}  // namespace GameTests::widget_kit_player::scroll_panel_rows_tests
