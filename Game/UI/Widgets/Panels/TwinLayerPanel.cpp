#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "ScriptingApi/Core/Logging.h"

// Sections: construction and layers - placement on a stack - activation -
// position, rotation, scale - corner panel.

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// The corner panel's offsets from the stage's edges beyond CornerMargin:
// its width plus the margin plus this from the left edge, its half height
// plus the margin less this from the top edge.
constexpr float kCornerExtraX = 3.0f;
constexpr float kCornerLessY = 2.0f;
// The corner button: the key SetCornerIcon binds (Escape), its icon's
// palette entry, touch margin, sound family and touch priority (above the
// page's own buttons), and the panel's alignment fractions.
constexpr std::int32_t kEscapeKey = 27;
constexpr std::int32_t kCornerIconEntry = 2;
constexpr float kCornerTouchMargin = 15.0f;
constexpr std::int32_t kCornerAudioTag = 2;
constexpr std::int32_t kCornerTouchPriority = 1000;
constexpr float kCornerAlignX = 0.0f;
constexpr float kCornerAlignY = 0.5f;
constexpr std::int32_t kFlipOption = 1;

}  // namespace

// --- construction and layers ---------------------------------------------------------

TwinLayerPanel::TwinLayerPanel(Ref<MapTheme> theme)
{
    Theme = theme;
    Front = New<ItemListLayer>();
    Back = New<ItemListLayer>();
    Front->set_InputLocked(true);
    Back->set_InputLocked(true);
}

void TwinLayerPanel::RemoveLayers()
{
    Front->RemoveFromContainer();
    Back->RemoveFromContainer();
}

void TwinLayerPanel::SetTheme(Ref<MapTheme> theme)
{
    Front->SetTheme(theme);
    Back->SetTheme(theme);
    if (Corner)
        Corner->SetTheme(theme);
}

// --- placement on a stack ------------------------------------------------------------

void TwinLayerPanel::MoveLayersToStack()
{
    Front->RemoveFromContainer();
    Stack->AddChild(Front);
    Back->RemoveFromContainer();
    Stack->AddChild(Back);
}

void TwinLayerPanel::AttachToWorld(Ref<WorldController> world, bool flag)
{
    Stack = world->GetView()->GetPanelLayer();
    if (!CanShow(flag))
        return;
    MoveLayersToStack();
}

void TwinLayerPanel::AttachToGame(Ref<quarn::Object> game, bool flag)
{
    AttachToWorld(g_GameControllerHooks.GetWorld(game), flag);
    Game = game;
}

void TwinLayerPanel::ReattachToGame(bool flag)
{
    if (Game)
        AttachToWorld(g_GameControllerHooks.GetWorld(Game), flag);
}

void TwinLayerPanel::AttachToOverlay(bool flag)
{
    Stack = g_ApplicationHooks.GetStageLayers()->GetOverlayStack();
    Game = nullptr;
    if (!CanShow(flag))
        return;
    MoveLayersToStack();
}

void TwinLayerPanel::SetShown(bool shown)
{
    if (shown == IsShown)
        return;
    // A panel shown before it was attached has nowhere to go: storing the
    // flag would leave it claiming layers that are on no stack.
    if (shown && !Stack)
    {
        OmbraEngine::Debug::LogError(
            quarn::Str("TwinLayerPanel.SetShown: the panel is not attached to a stack; it stays hidden"));
        return;
    }
    IsShown = shown;
    if (shown)
    {
        Stack->AddChild(Front);
        Stack->AddChild(Back);
    }
    else
    {
        Front->RemoveFromContainer();
        Back->RemoveFromContainer();
    }
    OnShownChanged(IsShown);
}

// --- activation ----------------------------------------------------------------------

void TwinLayerPanel::Activate()
{
    Front->set_InputLocked(true);
    Front->ClearToggleGroups(false);
    Back->set_InputLocked(true);
    Back->ClearToggleGroups(false);
    SetActive(true);
}

void TwinLayerPanel::LockInput()
{
    Front->set_InputLocked(true);
    Back->set_InputLocked(true);
}

// --- position, rotation, scale -------------------------------------------------------

Vector2 TwinLayerPanel::GetPosition()
{
    return Front->GetPosition();
}

void TwinLayerPanel::SetPosition(float x, float y)
{
    Front->SetPosition(x, y);
    Back->SetPosition(x, y);
}

void TwinLayerPanel::SetFrontPosition(float x, float y)
{
    Front->SetPosition(x, y);
}

float TwinLayerPanel::GetRotation()
{
    return Front->get_Rotation();
}

void TwinLayerPanel::SetRotation(float degrees)
{
    Front->set_Rotation(degrees);
    Back->set_Rotation(degrees);
}

float TwinLayerPanel::GetScaleX()
{
    return Front->get_ScaleX();
}

void TwinLayerPanel::SetScale(float scale)
{
    Front->set_Scale(scale);
    Back->set_Scale(scale);
}

// --- corner panel --------------------------------------------------------------------

void TwinLayerPanel::SetCornerIcon(std::int32_t kind)
{
    if (kind != CornerIcon)
        BuildCorner(kind, kEscapeKey, 0, -1.0f);
}

void TwinLayerPanel::BuildCorner(std::int32_t kind, std::int32_t key, std::int32_t options, float size)
{
    CornerIcon = kind;
    if (Corner)
    {
        // The old corner panel is torn down; it also leaves the front
        // layer's list, which would otherwise keep handing it locks and themes.
        Corner->DisposeGroup();
        Corner->RemoveFromContainer();
        Front->Panels->Remove(Corner);
        Corner = nullptr;
    }
    if (kind == -1)
        return;
    Corner = New<ScrollPanel>(Theme, false, nullptr, -1.0f);
    auto icon = New<IconWidget>(Theme, kind, UiPalette::Get(kCornerIconEntry), (options & kFlipOption) != 0, 0, size);
    Ref<ButtonTouchHandler> handler =
        quarn::MakeDelegate(Ref<TwinLayerPanel>(this), &TwinLayerPanel::OnCornerActivated);
    Ref<IconButton> button = Corner->AddIconButton(icon, handler, key, kCornerTouchMargin);
    button->set_AudioTag(kCornerAudioTag);
    button->set_TouchPriority(kCornerTouchPriority);
    Corner->UpdateContentPosition(kCornerAlignX, kCornerAlignY);
    const Vector2 position = GetCornerPosition();
    Front->AddPanelAt(Corner, position.x, position.y);
}

void TwinLayerPanel::OnCornerActivated(Ref<Button>, Ref<SceneTouch>)
{
    OnCornerPressed();
}

void TwinLayerPanel::SetCornerVisible(bool visible)
{
    if (visible == CornerVisible)
        return;
    CornerVisible = visible;
    if (Corner)
        Corner->set_IsVisible(visible);
}

void TwinLayerPanel::RepositionCorner()
{
    if (!Corner)
        return;
    const Vector2 position = GetCornerPosition();
    Corner->SetPosition(position.x, position.y);
}

void TwinLayerPanel::OnResize()
{
    if (Front && Back)
        RepositionCorner();
}

Vector2 TwinLayerPanel::GetCornerPosition()
{
    const OmbraEngine::Rect view = Corner->get_Bounds();
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float x = (view.width + CornerMargin + kCornerExtraX) - screen->halfWidth;
    const float y = screen->halfHeight - (view.height * 0.5f + CornerMargin - kCornerLessY);
    // The overlay stack is drawn at the UI scale. A panel in a game's map
    // view would keep the point as it is; no panel is attached to a game yet.
    const float scale = g_ApplicationHooks.GetUiScale();
    return Vector2(x / scale, y / scale);
}

}  // namespace Game

QUARN_DEFINE(Game::TwinLayerPanel);
