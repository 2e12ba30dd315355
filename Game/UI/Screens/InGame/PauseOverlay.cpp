/*
 * Builds the pause panel and switches it between open and closed. Open and Close write the same
 * states with opposite values (front visibility, input lock, the paused and menu-open hooks, the
 * screen fade), so a state added to one needs its reverse in the other. The resume button does not
 * call Close: OnResume only changes the interaction mode, and closing follows from the game
 * controller.
 */
#include "Game/UI/Screens/InGame/PauseOverlay.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void PauseOverlay::QuarnDescribe(quarn::ClassBuilder<PauseOverlay>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_FIELD(Controller, FieldFlags::Private);
    QUARN_FIELD(Sheet, FieldFlags::Private);
    QUARN_METHOD(Open, MethodFlags::Virtual);
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(OnResume);
    QUARN_METHOD(get_Sheet);
}

// The base is constructed before Controller is set, so the theme has to come from the game
// argument. The game's world must already exist, since its theme is read here.
PauseOverlay::PauseOverlay(Ref<quarn::Object> game)
    : TwinLayerPanel(g_GameControllerHooks.GetWorld(game)->GetTheme()), Controller(game)
{
    AttachToOverlay(false);
    Front->set_IsVisible(false);
}

void PauseOverlay::PostEvent(std::int32_t kind)
{
    SoundDirector::GetInstance()->PostEvent(
        GameEvent::CreateUiEvent(kind, nullptr, nullptr, kEventValue, false, -1.0f));
}

void PauseOverlay::BuildSheet()
{
    Sheet = New<ScrollPanel>(Theme, false, nullptr, kSheetWidth);
    Ref<TextLabel> title =
        Sheet->AddText(StringKey::FromTextId(TextId::GameTitle), FontSlots::Get(kTitleFontSlot), 1, 10.0f, 50.0f);
    // Centres the title by its measured width: a title 200 wide on the 500 wide sheet gets x 150.
    title->set_X((kSheetWidth - title->GetTextRect().width) * 0.5f);
    title->set_PixelSnap(true);
    for (TextId line : {TextId::PausedNotice, TextId::PausedHint})
    {
        // The second line closes the text block, so it passes 60 where the first passes 10.
        const bool last = line == TextId::PausedHint;
        Ref<TextLabel> label = Sheet->AddLabelKey(StringKey::FromTextId(line), FontSlots::Get(kTextFontSlot), false,
                                                  10.0f, last ? 60.0f : 10.0f);
        label->set_PixelSnap(true);
    }
    auto icon = New<IconWidget>(Theme, kResumeIcon, UiPalette::Get(2), false, 0, 0.0f);
    Ref<TextButton> resume =
        Sheet->AddButton(StringKey::FromTextId(TextId::Play), kResumeFlags, icon,
                         quarn::MakeDelegate(Ref<PauseOverlay>(this), &PauseOverlay::OnResume), kResumeKey, 1, 0.5f);
    resume->set_X(kSheetWidth * 0.5f);
    Front->AddPanelAt(Sheet, 0.0f, 0.0f);
}

void PauseOverlay::Open()
{
    Activate();
    PostEvent(kOpenedEvent);
    // Built once only: a second build would replace Sheet while the earlier panel had already been
    // added to Front.
    if (!Sheet)
        BuildSheet();
    Front->set_IsVisible(true);
    Front->set_InputLocked(false);
    g_HudGameHooks.SetPaused(Controller, true);
    g_HudGameHooks.SetMenuOpen(Controller, true);
    // The pause hooks are already set here, so the game stays paused even when there is no overlay
    // to dim.
    if (Ref<ScreenOverlay> overlay = g_HudGameHooks.GetScreenOverlay())
        overlay->FadeTo(1, 1.0f, 1.0f, 0.0f, 0.0f);
}

void PauseOverlay::Close()
{
    LockInput();
    PostEvent(kClosedEvent);
    Front->set_IsVisible(false);
    Front->set_InputLocked(true);
    g_HudGameHooks.SetPaused(Controller, false);
    g_HudGameHooks.SetMenuOpen(Controller, false);
    if (Ref<ScreenOverlay> overlay = g_HudGameHooks.GetScreenOverlay())
        overlay->FadeTo(2, 0.0f, 1.0f, kCloseFadeSeconds, 0.0f);
    SetActive(false);
}

void PauseOverlay::OnResume(Ref<Button> /*button*/, Ref<SceneTouch> /*touch*/)
{
    g_HudGameHooks.SetActiveMode(Controller, -1);
}

}  // namespace Game

QUARN_DEFINE(Game::PauseOverlay);
