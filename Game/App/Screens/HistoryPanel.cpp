/*
 * Plays back the growth of the player's network as a row of snapshots and exports it as an image.
 * The controls do not draw anything themselves: they move the scrubber, whose value event reaches
 * OnScrubberMoved, which picks an index and has the history show it. Open builds the widgets on
 * first use and attaches the replay view; Close stops playback and detaches it. While an export
 * runs, Update advances it and the scrubber serves as progress bar, so its events are ignored. A
 * null scrubber means that the widgets are not built yet, which Open, Close and SetTheme test.
 */
#include "Game/App/Screens/HistoryPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Services/Platform.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void HistoryPanel::QuarnDescribe(quarn::ClassBuilder<HistoryPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_FIELD(controller, FieldFlags::Private);
    QUARN_FIELD(scrubber, FieldFlags::Private);
    QUARN_FIELD(history, FieldFlags::Private);
    QUARN_FIELD(shownIndex, FieldFlags::Private);
    QUARN_FIELD(returnSlot, FieldFlags::Private);
    QUARN_FIELD(replayContainer, FieldFlags::Private);
    QUARN_FIELD(backdrop, FieldFlags::Private);
    QUARN_FIELD(frame, FieldFlags::Private);
    QUARN_FIELD(shareButton, FieldFlags::Private);
    QUARN_FIELD(buttonPanel, FieldFlags::Private);
    QUARN_FIELD(sharePanel, FieldFlags::Private);
    QUARN_FIELD(focusGroup, FieldFlags::Private);
    QUARN_FIELD(buttons, FieldFlags::Private);
    QUARN_METHOD(Enter);
    QUARN_METHOD(Open);
    QUARN_METHOD(Close);
    QUARN_METHOD(OnScrubberMoved);
    QUARN_METHOD(Play);
    QUARN_METHOD(Stop);
    QUARN_METHOD(Pause);
    QUARN_METHOD(ToStart);
    QUARN_METHOD(ToEnd);
    QUARN_METHOD(ShowPlayButton);
    QUARN_METHOD(ShowPauseButton);
    QUARN_METHOD(Share);
    QUARN_METHOD(ShareText);
    QUARN_METHOD(GetButton);
}

namespace history_panel
{
float UiScale()
{
    // The sizes below are divided by this value, so the fallback of 1 leaves them unchanged.
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetUiScale() : 1.0f;
}
}  // namespace history_panel

// The base class is initialised before controller, so the theme is read through the parameter;
// game and its world must not be null.
HistoryPanel::HistoryPanel(Ref<GameController> game) : TwinLayerPanel(game->GetWorld()->GetTheme()), controller(game)
{
    AttachToOverlay(false);
    Front->set_IsVisible(false);
}

void HistoryPanel::BuildWidgets()
{
    // Built with the first opening: a game whose history is never looked at
    // draws none of it.
    using history_panel::UiScale;
    buttons = quarn::Array<Ref<IconButton>>::New(4);
    Ref<HistoryPanel> self(this);

    scrubber = New<ValueSlider>(Theme, false, kScrubberWidth);
    scrubber->SetPosition(0.0f, kScrubberY);
    scrubber->add_ValueChanged(quarn::MakeDelegate(self, &HistoryPanel::OnScrubberMoved));
    // A fill that reaches the end and one that is stopped share a handler, because both must bring
    // the play button back.
    scrubber->add_Filled(quarn::MakeDelegate(self, &HistoryPanel::OnFillEnded));
    scrubber->add_FillStopped(quarn::MakeDelegate(self, &HistoryPanel::OnFillEnded));
    Front->AddChild(scrubber);

    replayContainer = New<SceneContainer>();
    // With a UI scale of 2 the container gets 0.6 / 2 = 0.3.
    replayContainer->set_Scale(kReplayScale / UiScale());
    replayContainer->set_Y(kReplayY);
    Ref<StageLayers> layers = AppMain::GetInstance()->GetStageLayers();
    Ref<MeshData> square = ShapeLibrary::GetInstance()->GetUnitSquare();
    backdrop = New<MeshObjectNode>(square, layers->GetLayer19Index(), 0);
    // Far larger than the frame, which is 1024 wide at a half width of 512, so the backdrop shows
    // on all sides of it.
    backdrop->set_Scale(kBackdropScale);
    backdrop->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(0)));
    replayContainer->AddChild(backdrop);
    frame = New<MeshObjectNode>(square, layers->GetLayer19Index(), 1);
    frame->set_Color(ColorPair::ResolveCurrent(Theme->GetColour()));
    replayContainer->AddChild(frame);

    buttonPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    // One index ties together the icon kind, its scale, the x position and the constants kToStart
    // to kToEnd. A new control needs an entry in each table, a longer array and a higher loop
    // limit, and OnButton has to know it.
    for (std::int32_t i = 0; i < 4; ++i)
    {
        auto icon = New<IconWidget>(Theme, kIconKinds[i], UiPalette::Get(2), false, 0, 0.0f);
        icon->set_Scale(kIconScales[i]);
        Ref<IconButton> button =
            buttonPanel->AddIconButton(icon, quarn::MakeDelegate(self, &HistoryPanel::OnButton), 0, 15.0f);
        button->SetPosition(kButtonX[i], 0.0f);
        (*buttons)[i] = button;
    }
    // The panel's group orders the buttons' focus.
    focusGroup = buttonPanel->Group;
    (*buttons)[kPause]->set_IsVisible(false);
    // The y is provisional: PlaceFrame sets it again on each Open.
    Front->AddPanelAt(buttonPanel, 0.0f, -340.0f);

    sharePanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto shareIcon = New<IconWidget>(Theme, kShareIcon, UiPalette::Get(2), false, 0, 0.0f);
    // Added without a callback; the next line connects it to the handler of the four controls,
    // which tells it apart by identity.
    shareButton = sharePanel->AddIconButton(shareIcon, nullptr, 0, 15.0f);
    shareButton->add_Activated(quarn::MakeDelegate(self, &HistoryPanel::OnButton));
    sharePanel->UpdateContentPosition(1.0f, 1.0f);
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float m = CornerMargin;
    // Bottom right corner, inset by the margin. With half sizes 512 and 384, a margin of 32 and a
    // UI scale of 2 the panel goes to (240, -176). This is worked out once, when the widgets are
    // built.
    if (screen)
        Front->AddPanelAt(sharePanel, (screen->halfWidth - m) / UiScale(), (m - screen->halfHeight) / UiScale());
    else
        Front->AddPanelAt(sharePanel, 0.0f, 0.0f);
    SetCornerIcon(kCornerIcon);
}

// ---- Opening and closing ----

void HistoryPanel::PlaceFrame()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    // Without a screen manager a 1024 by 768 screen is assumed, which has the reference aspect of
    // 4:3.
    const float w = screen ? screen->halfWidth : 512.0f;
    const float h = screen ? screen->halfHeight : 384.0f;
    // At a half height of 384 and a UI scale of 1 this gives -230.4, close to kScrubberY.
    float y = h * -0.6f / history_panel::UiScale();
    if (controller->IsChallenge())
    {
        // A challenge gets the largest 4:3 frame that fits the screen, whatever its shape. Half
        // sizes 960 by 540 (1.78) are wide, so the height decides: 1440 by 1080. Half sizes 384 by
        // 512 (0.75) are narrow, so the width decides: 768 by 576.
        const bool wide = w / h > kReferenceAspect;
        frame->set_ScaleX(wide ? h * kReferenceAspect * 2.0f : w * 2.0f);
        frame->set_ScaleY(wide ? h * 2.0f : w / kReferenceAspect * 2.0f);
        y = kScrubberY;
    }
    else
    {
        frame->set_ScaleX(w * 2.0f);
        frame->set_ScaleY(h * 2.0f);
    }
    scrubber->set_Y(y);
    buttonPanel->set_Y(y - kButtonsBelowScrubber);
}

void HistoryPanel::Open()
{
    if (!scrubber)
        BuildWidgets();
    SetShown(true);
    Activate();
    Front->set_IsVisible(true);
    Front->set_InputLocked(false);
    // Has to be set before the scrubber is moved below, since OnScrubberMoved returns at once
    // while history is null.
    history = controller->GetNetworkHistory();
    // The replay world draws on the map's stage, under the panel's layers.
    AppMain::GetInstance()->GetStageLayers()->GetMainStack()->AddChild(replayContainer);
    history->GetReplayWorld()->GetView()->AttachTo(replayContainer);
    PlaceFrame();
    if (scrubber->get_Value() > 0.0f)
    {
        // Forces the event to draw. Left at 0.05 with 10 snapshots, the scrubber had index 0 on
        // show; moving it to 0 gives index 0 again, and without the -1 the event would return as
        // unchanged.
        shownIndex = -1;
        scrubber->SetValue(0.0f);
    }
    else
    {
        // The scrubber does not move here, so no value event can be relied on and the snapshot is
        // shown directly.
        shownIndex = 0;
        history->ShowSnapshot(controller, 0);
    }
}

void HistoryPanel::Close()
{
    // A panel that was never opened has no widgets to take down.
    if (!scrubber)
        return;
    // Playback ends before the replay view is detached, so no running fill asks for further
    // snapshots.
    Stop();
    if (history)
    {
        // An export the player walks away from is dropped with its target.
        if (history->IsExporting())
        {
            history->CancelExport();
            // Share disabled the controls, and the branch of Update that enables them is not
            // reached after a cancel.
            SetControlsEnabled(true);
        }
        history->GetReplayWorld()->GetView()->Detach();
    }
    replayContainer->RemoveFromContainer();
    LockInput();
    Front->set_IsVisible(false);
    SetShown(false);
    // Closed by its own button: the slot is given up too (the panel, no
    // longer shown, does not close again when left).
    if (!switching && controller->GetActivePanel() == GameController::kHistoryPanel)
        controller->SetActiveMode(-1);
}

void HistoryPanel::Enter(Ref<quarn::Object> previous)
{
    returnSlot = previous ? controller->GetPanels()->IndexOf(previous) : -1;
    Open();
}

void HistoryPanel::Leave(Ref<quarn::Object>)
{
    // When Close gives the slot up itself, the panel is already marked as not shown, so a Leave
    // that follows ends here instead of closing twice.
    if (!get_IsShown())
        return;
    // Set around Close so that it does not call SetActiveMode(-1) in the middle of the
    // controller's own switch.
    switching = true;
    Close();
    switching = false;
}

void HistoryPanel::OnCornerPressed()
{
    // Close is not called here: the change of slot reaches it through Leave.
    controller->SetActiveMode(returnSlot);
}

// ---- The frame ----

void HistoryPanel::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    if (!history || !history->IsExporting())
        return;
    // One step per update, so the export is spread over frames and the panel can show how far it
    // is.
    const float progress = history->ExportStep(controller);
    if (progress < 1.0f)
    {
        // The value event this raises is ignored by OnScrubberMoved while the history reports an
        // export, so progress does not change the snapshot.
        scrubber->SetValue(progress);
        return;
    }
    Front->set_InputLocked(false);
    SetControlsEnabled(true);
    scrubber->SetValue(0.0f);
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->GetPendingMessage();
}

// ---- The scrubber and the controls ----

void HistoryPanel::OnScrubberMoved(Ref<ValueSlider>, float value)
{
    // The empty case must return before the clamp below, whose upper bound would be -1, under its
    // lower bound of 0; std::clamp is undefined for that.
    if (!history || history->IsExporting() || history->GetCount() == 0)
        return;
    const std::int32_t count = history->GetCount();
    // With 10 snapshots, 0.37 gives floor(3.7) = 3. A value of 1 gives 10, which the clamp brings
    // back to 9, the last one.
    const std::int32_t index =
        std::clamp(static_cast<std::int32_t>(std::floor(static_cast<float>(count) * value)), 0, count - 1);
    // Small moves inside one snapshot's share of the scrubber do not draw it again.
    if (index == shownIndex)
        return;
    history->ShowSnapshot(controller, index);
    shownIndex = index;
}

void HistoryPanel::Play()
{
    const std::int32_t count = history ? history->GetCount() : 0;
    // 25 snapshots take 10 seconds. The time passed is for the whole count, wherever the scrubber
    // stands.
    scrubber->FillToEnd(static_cast<float>(count) * kSecondsPerSnapshot);
    ShowPauseButton();
}

void HistoryPanel::Stop()
{
    scrubber->StopFill();
    // Called directly as well as from the fill's event, so the button is right even when no fill
    // was running.
    ShowPlayButton();
}

void HistoryPanel::ToStart()
{
    scrubber->SetValue(0.0f);
    Stop();
}

void HistoryPanel::ToEnd()
{
    // The value 1 is clamped to the last index in OnScrubberMoved.
    scrubber->SetValue(1.0f);
    Stop();
}

void HistoryPanel::OnFillEnded(Ref<ValueSlider>)
{
    ShowPlayButton();
}

void HistoryPanel::ShowPlayButton()
{
    Ref<IconButton> pause = (*buttons)[kPause];
    Ref<IconButton> play = (*buttons)[kPlay];
    // Play and pause sit at the same x, so exactly one of them may be visible.
    pause->set_IsVisible(false);
    play->set_IsVisible(true);
}

void HistoryPanel::ShowPauseButton()
{
    Ref<IconButton> pause = (*buttons)[kPause];
    Ref<IconButton> play = (*buttons)[kPlay];
    pause->set_IsVisible(true);
    play->set_IsVisible(false);
}

void HistoryPanel::OnButton(Ref<Button> button, Ref<SceneTouch>)
{
    // The share button is not in the buttons array, so the loop below would never find it.
    if (button.Get() == shareButton.Get())
    {
        Share();
        return;
    }
    for (std::int32_t i = 0; i < buttons->Length(); ++i)
    {
        if (button.Get() != GetButton(i).Get())
            continue;
        switch (i)
        {
        case kToStart: ToStart(); break;
        case kPause: Pause(); break;
        case kPlay: Play(); break;
        default: ToEnd(); break;
        }
    }
}

void HistoryPanel::SetControlsEnabled(bool enabled)
{
    shareButton->set_IsEnabled(enabled);
    for (const Ref<IconButton>& button : *buttons)
        button->set_IsEnabled(enabled);
}

// ---- Sharing ----

Ref<quarn::String> HistoryPanel::ShareText()
{
    // Only our own texts and the map's display name go into it.
    const std::string city = controller->GetWorld()->GetMap()->GetDisplayName().text
                                 ? controller->GetWorld()->GetMap()->GetDisplayName().text->ToUtf8()
                                 : std::string();
    // The bare number is the fallback; it stays when there is no text table or the formatted text
    // is null.
    std::string passengers = std::to_string(controller->GetScoreCounter()->GetCount());
    if (Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable())
    {
        Ref<StringKey::Parameters> values = StringKey::NewParameters();
        values->set_Item(TextParam::Passengers, quarn::Str(passengers));
        if (Ref<quarn::String> text = locale->Format(StringKey(TextId::GameOverPassengers, values)).text)
            passengers = text->ToUtf8();
    }
    // With the name Oslo, a count of 1250 and no text table the result is "Oslo: 1250"; with an
    // empty name it is "1250".
    return quarn::Str(city.empty() ? passengers : city + ": " + passengers);
}

void HistoryPanel::Share()
{
    if (!history || history->IsExporting())
        return;
    // The text is built here, so the export carries the score as it stood when sharing began.
    history->StartExport(controller, ShareText());
    Stop();
    // The lock and the disabled controls last until Update sees the export finish; after a cancel,
    // Close enables the controls and the next Open lifts the lock.
    Front->set_InputLocked(true);
    SetControlsEnabled(false);
}

void HistoryPanel::SetTheme(Ref<MapTheme> theme)
{
    TwinLayerPanel::SetTheme(theme);
    // Before the first Open there is nothing to recolour; BuildWidgets reads the theme when it
    // runs.
    if (!scrubber)
        return;
    frame->set_Color(ColorPair::ResolveCurrent(controller->GetWorld()->GetTheme()->GetColour()));
    scrubber->ApplyTheme(theme);
}

}  // namespace Game

QUARN_DEFINE(Game::HistoryPanel);
