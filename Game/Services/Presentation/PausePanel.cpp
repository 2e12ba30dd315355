/*
 * Builds a one-button sheet on the front layer once, then lets Open and Close switch it together
 * with the game's pause mark, the menu mark, the overlay's dimming and the emblem's slide. The
 * button does not close the panel: OnContinue goes through LeaveMode, which only changes the
 * game's active mode, and Close has to be called from outside. The emblem hangs on the overlay
 * stack rather than in the panel, so it can finish sliding out after the panel is inactive.
 */
#include "Game/Services/Presentation/PausePanel.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

// The fields are public in C++ but are registered with the Private flag.
void PausePanel::QuarnDescribe(quarn::ClassBuilder<PausePanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Controller, FieldFlags::Private);
    QUARN_FIELD(Emblem, FieldFlags::Private);
    QUARN_FIELD(Sheet, FieldFlags::Private);
    QUARN_FIELD(ContinueButton, FieldFlags::Private);
    QUARN_METHOD(Open);
    QUARN_METHOD(Close);
    QUARN_METHOD(LeaveMode);
    QUARN_METHOD(get_Emblem);
    QUARN_METHOD(get_Sheet);
    QUARN_METHOD(get_ContinueButton);
    QUARN_METHOD(EmblemOffStageY);
    QUARN_METHOD(OnContinue);
}

namespace
{

// Callers divide by the result, so a scale of zero or less is replaced by 1.
float PausePanelUiScale()
{
    const float scale = g_ApplicationHooks.GetUiScale();
    return scale > 0.0f ? scale : 1.0f;
}

}  // namespace

// The game must already have a world: its theme is read for the base class before the body runs.
PausePanel::PausePanel(Ref<quarn::Object> game)
    : TwinLayerPanel(g_GameControllerHooks.GetWorld(game)->GetTheme()), Controller(game)
{
    AttachToOverlay(false);
    Sheet = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kButtonIcon, UiPalette::Get(kButtonColour), false, 0, 0.0f);
    ContinueButton =
        Sheet->AddButton(StringKey::FromTextId(TextId::ContinueLong), kButtonFlags, icon,
                         quarn::MakeDelegate(Ref<PausePanel>(this), &PausePanel::OnContinue), kButtonKey, 1, 0.0f);
    Sheet->UpdateContentPosition(0.5f, 0.5f);

    const OmbraEngine::Rect bounds = Sheet->get_Bounds();
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float scale = PausePanelUiScale();
    // The point is the sheet's centre, measured from the stage's centre with y up. With a half
    // width of 960, scale 2, a sheet 200 wide and a margin of 20, x is 480 - 100 - 20 = 360.
    const float x = screen->halfWidth / scale - bounds.width * 0.5f - CornerMargin;
    const float y = -(screen->halfHeight / scale - bounds.height * 0.5f - CornerMargin);
    Front->AddPanelAt(Sheet, x, y);
    Front->set_IsVisible(false);
}

// Puts the emblem's top edge on the stage's bottom edge, counting the backdrop as 1 unit high from
// its centre before scaling. A stage half height of 540 and an emblem half height of 250 give
// -790.
float PausePanel::EmblemOffStageY(Ref<EmblemFigure> emblem)
{
    const float halfHeight = emblem->get_Backdrop()->get_ScaleY() * emblem->get_ScaleY();
    return -(SceneFramework::ScreenManager->halfHeight / PausePanelUiScale() + halfHeight);
}

void PausePanel::PostEvent(std::int32_t kind)
{
    SoundDirector::GetInstance()->PostEvent(GameEvent::CreateUiEvent(kind, nullptr, nullptr, 0, false, -1.0f));
}

void PausePanel::Open()
{
    Activate();
    PostEvent(kOpenedEvent);
    Front->set_IsVisible(true);
    Front->set_InputLocked(true);
    g_HudGameHooks.SetPausedByPanel(Controller, true);
    g_HudGameHooks.SetMenuOpen(Controller, true);
    if (Ref<ScreenOverlay> overlay = g_HudGameHooks.GetScreenOverlay())
        overlay->FadeTo(1, 1.0f, 1.0f, kOpenSeconds, 0.0f);

    // An emblem of an earlier opening still on its way out goes at once:
    // only the new one is on the stage.
    if (Emblem)
    {
        // Close leaves Emblem set, so this also runs for a figure that is already off the stage.
        // Its tweens end first, so none goes on moving a removed figure.
        TweenManager::KillTweensOf(Emblem);
        Emblem->RemoveFromContainer();
    }
    Emblem = New<EmblemFigure>();
    // Placed before it joins the stage, so it is not drawn in the middle first.
    Emblem->SetPosition(0.0f, EmblemOffStageY(Emblem));
    ShapeLibrary::Layers()->GetOverlayStack()->AddChild(Emblem);
    NodeTweens::MoveTo(Emblem, 0.0f, 0.0f, kOpenSeconds);
}

void PausePanel::Close()
{
    Front->set_InputLocked(false);
    Back->set_InputLocked(false);
    PostEvent(kClosedEvent);
    Front->set_IsVisible(false);
    g_HudGameHooks.SetPausedByPanel(Controller, false);
    g_HudGameHooks.SetMenuOpen(Controller, false);
    if (Ref<ScreenOverlay> overlay = g_HudGameHooks.GetScreenOverlay())
        overlay->FadeTo(2, 0.0f, 1.0f, kCloseSeconds, 0.0f);
    // Skips an emblem that was never made or has already left the stage, as on a second Close.
    if (Emblem && Emblem->get_Container())
    {
        // A Close within the 0.65 s of the slide-in would otherwise leave two tweens driving the
        // same position.
        TweenManager::KillTweensOf(Emblem);
        NodeTweens::MoveToAndRemove(Emblem, true, 0.0f, EmblemOffStageY(Emblem), kEmblemOutSeconds);
    }
    SetActive(false);
}

void PausePanel::LeaveMode()
{
    g_HudGameHooks.SetActiveMode(Controller, -1);
}

// The parameters are there for the button's delegate and are not used.
void PausePanel::OnContinue(Ref<Button> /*button*/, Ref<SceneTouch> /*touch*/)
{
    LeaveMode();
}

}  // namespace Game

QUARN_DEFINE(Game::PausePanel);
