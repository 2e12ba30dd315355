/*
 * Builds a row of icon buttons for one game, keeps their state in step with the game and the
 * screen recorder, and turns presses into mode changes or recorder calls. BuildBar creates the
 * buttons, and Append puts them in BarButtons, whose order is also the layout order. Refresh then
 * decides which of them show and ends by placing them. A recording's start is split in two:
 * OnRecord asks for it and sets StartPending, and Update begins the pulse once the recorder
 * reports that it runs.
 */
#include "Game/UI/Screens/InGame/GameActionBar.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/ScreenRecorder.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void GameActionBar::QuarnDescribe(quarn::ClassBuilder<GameActionBar>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    // These are registered as private although the C++ members are public; the Virtual flags below
    // match the virtual methods of the class.
    QUARN_FIELD(Controller, FieldFlags::Private);
    QUARN_FIELD(BarButtons, FieldFlags::Private);
    QUARN_FIELD(SecondButton, FieldFlags::Private);
    QUARN_FIELD(ThirdButton, FieldFlags::Private);
    QUARN_FIELD(PreviewButton, FieldFlags::Private);
    QUARN_FIELD(RecordButton, FieldFlags::Private);
    QUARN_FIELD(RecordMode, FieldFlags::Private);
    QUARN_FIELD(StartPending, FieldFlags::Private);
    QUARN_METHOD(BuildBar);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(LayoutButtons);
    QUARN_METHOD(ResetZoom, MethodFlags::Virtual);
    QUARN_METHOD(OnAnyPressed, MethodFlags::Virtual);
    QUARN_METHOD(OnFirst, MethodFlags::Virtual);
    QUARN_METHOD(OnSecond, MethodFlags::Virtual);
    QUARN_METHOD(OnThird, MethodFlags::Virtual);
    QUARN_METHOD(OnPreview, MethodFlags::Virtual);
    QUARN_METHOD(OnRecord, MethodFlags::Virtual);
    QUARN_METHOD(get_BarButtons);
    QUARN_METHOD(get_StartPending);
}

// The theme comes from the game's world while the base is being constructed, so the world must
// exist before the bar is made.
GameActionBar::GameActionBar(Ref<quarn::Object> game, bool recordMode)
    : TwinLayerPanel(g_GameControllerHooks.GetWorld(game)->GetTheme()), Controller(game), RecordMode(recordMode)
{
    BarButtons = New<ButtonList>();
}

void GameActionBar::Append(const Ref<TextButton>& button)
{
    // This comes on top of the button's own handler, so OnAnyPressed is one place to react to a
    // press of whichever button.
    button->add_Pressed(quarn::MakeDelegate(Ref<GameActionBar>(this), &GameActionBar::OnAnyPressed));
    BarButtons->Add(button);
}

Ref<TextButton> GameActionBar::AddBarButton(const Ref<ScrollPanel>& bar, std::int32_t iconKind, std::int32_t audioTag,
                                            Ref<ButtonTouchHandler> handler)
{
    // The buttons share one row.
    if (BarButtons->Count() > 0)
        bar->SetCursor(0.0f);
    const std::int32_t flags = BuildSwitches::kIsMobileBuild ? kMobileFlags : kDesktopFlags;
    auto icon = New<IconWidget>(Theme, iconKind, UiPalette::Get(kIconEntry), false, 0, 0.0f);
    Ref<TextButton> button = bar->AddIconButtonRow(icon, flags, nullptr, handler, 0.5f);
    button->set_AudioTag(audioTag);
    Append(button);
    return button;
}

Ref<ScrollPanel> GameActionBar::BuildBar()
{
    auto bar = New<ScrollPanel>(Theme, false, nullptr, -1.0f);
    Ref<GameActionBar> self(this);
    AddBarButton(bar, kFirstIcon, kFirstTag, quarn::MakeDelegate(self, &GameActionBar::OnFirst));
    SecondButton = AddBarButton(bar, kSecondIcon, kSecondTag, quarn::MakeDelegate(self, &GameActionBar::OnSecond));
    if (!BuildSwitches::kIsMobileBuild)
        ThirdButton = AddBarButton(bar, kThirdIcon, kThirdTag, quarn::MakeDelegate(self, &GameActionBar::OnThird));
    if (ScreenRecorder::IsSupported() && ScreenRecorder::IsAvailable())
    {
        if (RecordMode)
        {
            // The pulse button does not go through AddBarButton, so the cursor reset, the flags
            // and Append are repeated here. No count check is needed, as the first two buttons are
            // already in the row.
            bar->SetCursor(0.0f);
            const std::int32_t flags = BuildSwitches::kIsMobileBuild ? kMobileFlags : kDesktopFlags;
            RecordButton = bar->AddPulseButtonRow(flags, quarn::MakeDelegate(self, &GameActionBar::OnRecord), 0.5f);
            Append(RecordButton);
        }
        else
        {
            PreviewButton = AddBarButton(bar, kRecorderIcon, 1, quarn::MakeDelegate(self, &GameActionBar::OnPreview));
        }
    }
    bar->UpdateContentPosition(1.0f, 1.0f);
    return bar;
}

void GameActionBar::Refresh()
{
    Activate();
    // The third button is settled first because the second one's state below reads its visibility.
    if (ThirdButton)
        ThirdButton->set_IsVisible(g_HudGameHooks.GetPlayedMapCount(Controller) > kThirdButtonCount);
    if (SecondButton)
    {
        // With more than one entry the second button works. With fewer it stays as a disabled
        // button while the third is visible, and otherwise disappears: one entry and 6 played maps
        // show it disabled, one entry and 5 maps hide both.
        if (g_HudGameHooks.GetModeEntryCount(Controller) > 1)
        {
            SecondButton->set_IsEnabled(true);
            SecondButton->set_IsVisible(true);
        }
        else if (ThirdButton && ThirdButton->get_IsVisible())
        {
            SecondButton->set_IsVisible(true);
            SecondButton->set_IsEnabled(false);
        }
        else
        {
            SecondButton->set_IsVisible(false);
        }
    }
    // The pulse is set directly from the recorder below, so a pending start has nothing left to
    // do.
    StartPending = false;
    if (PreviewButton)
    {
        const bool enabled = ScreenRecorder::IsRecording() || ScreenRecorder::IsPreviewReady();
        PreviewButton->set_IsEnabled(enabled);
        PreviewButton->set_IsVisible(enabled);
    }
    else if (RecordButton)
    {
        RecordButton->SetPulsing(ScreenRecorder::IsRecording());
        if (!RecordButton->get_IsPulsing())
            RecordButton->StopPulse();
    }
    // Layout comes last because it skips hidden buttons and so needs the final visibility.
    LayoutButtons();
}

void GameActionBar::LayoutButtons()
{
    // Each button moves x left by 0.55 of its width before and after it is placed. Widths of 100,
    // 100 and 60 give centres at 0, -110 and -198.
    float x = 0.0f;
    for (std::int32_t i = 0; i < BarButtons->Count(); ++i)
    {
        Ref<TextButton> button = (*BarButtons)[i];
        if (!button->get_IsVisible())
            continue;
        const float w = kStepShare * button->GetBounds().width;
        // The test is on the list index, not on the number of buttons placed: if the first button
        // is hidden, a second one 100 wide lands at -55.
        if (i > 0)
            x -= w;
        button->set_X(x);
        x -= w;
    }
}

void GameActionBar::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    // The pulse waits for the recorder's own report, so it does not run while a start is still
    // being asked for or if none follows.
    if (RecordButton && StartPending && ScreenRecorder::IsRecording())
    {
        RecordButton->SetPulsing(true);
        StartPending = false;
    }
}

void GameActionBar::ResetZoom()
{
    g_HudGameHooks.ResetZoomRange(Controller, false);
}

void GameActionBar::OnFirst(Ref<Button>, Ref<SceneTouch>)
{
    g_HudGameHooks.SetActiveMode(Controller, kFirstMode);
}

void GameActionBar::OnSecond(Ref<Button>, Ref<SceneTouch>)
{
    g_HudGameHooks.SetActiveMode(Controller, kSecondMode);
}

void GameActionBar::OnThird(Ref<Button>, Ref<SceneTouch>)
{
    g_HudGameHooks.SetActiveMode(Controller, kThirdMode);
}

void GameActionBar::OnPreview(Ref<Button>, Ref<SceneTouch>)
{
    ScreenRecorder::ShowPreview();
    if (PreviewButton)
    {
        // The button goes away at once on a press; the next Refresh brings it back if the recorder
        // is recording or has a preview ready.
        PreviewButton->set_IsEnabled(false);
        PreviewButton->set_IsVisible(false);
    }
}

void GameActionBar::OnRecord(Ref<Button>, Ref<SceneTouch>)
{
    if (ScreenRecorder::IsRecording())
    {
        ScreenRecorder::StopRecording(true);
        if (RecordButton)
            RecordButton->SetPulsing(false);
        return;
    }
    if (RecordButton && RecordButton->get_IsPulsing())
        RecordButton->SetPulsing(false);
    else
        StartPending = true;
    // The pending mark is set before this call, so an Update that follows can pick up the start.
    ScreenRecorder::StartRecording();
}

}  // namespace Game

QUARN_DEFINE(Game::GameActionBar);
