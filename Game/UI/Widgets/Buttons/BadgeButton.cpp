/*
 * Builds a disc and an icon under one container, so that a single alpha shows or hides the whole
 * badge. Construction, theme changes and enabled changes all end in Paint, which reads the palette
 * again and colours the disc and the icon's parts. SetInteractable fades the container and
 * SnapFace jumps to the same resting alpha; both go through Fade, so at most one fade of theirs
 * drives the face.
 */
#include "Game/UI/Widgets/Buttons/BadgeButton.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

void BadgeButton::QuarnDescribe(quarn::ClassBuilder<BadgeButton>& quarnBuilder)
{
    QUARN_FIELD(Face, quarn::FieldFlags::Private);
    QUARN_FIELD(Disc, quarn::FieldFlags::Private);
    QUARN_FIELD(Interactable, quarn::FieldFlags::Private);
    QUARN_FIELD(Fade, quarn::FieldFlags::Private);
    QUARN_METHOD(SetInteractable);
    QUARN_METHOD(SnapFace);
    QUARN_METHOD(get_Interactable);
    QUARN_METHOD(get_Face);
    QUARN_METHOD(get_Disc);
    QUARN_METHOD(get_FaceAlpha);
}

BadgeButton::BadgeButton(Ref<quarn::Object> game)
    : PopIconButton(g_GameControllerHooks.GetWorld(game)->GetTheme(), kIconKind, nullptr, kIconSize)
{
    // The disc goes under the icon; both fade as one face.
    Face = New<SceneContainer>();
    Disc = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircleMidDetail(),
                               ShapeLibrary::Layers()->GetLayer25Index(), kEngineLayer);
    // The mesh is a circle of radius 1, so the scale is the radius: 19 / 2 = 9.5.
    Disc->set_Scale(kDiscDiameter / 2.0f);
    Face->AddChild(Disc);
    // The icon comes from the base constructor; it has to sit under Face to fade with the disc.
    Face->AddChild(Icon);
    AddChild(Face);
    const float half = kTouchSide / 2.0f;
    // The square is centred on the node and runs from -11 to 11, which leaves 1.5 beyond the
    // disc's edge on each side.
    SetHitRect(OmbraEngine::Rect(-half, -half, kTouchSide, kTouchSide));
    // Overrides of this class are not reached while the base constructor runs, so the first
    // painting has to be asked for here.
    Paint();
}

void BadgeButton::SetTheme(Ref<MapTheme> theme)
{
    PopIconButton::SetTheme(theme);
    Paint();
}

void BadgeButton::OnEnabledChanged(bool enabled)
{
    PopIconButton::OnEnabledChanged(enabled);
    Paint();
}

std::int32_t BadgeButton::get_TouchPriority()
{
    Ref<Button> wearer = quarn::As<Button>(get_Container());
    // A priority of -1 means none was set. A wearer with priority 3 gives the badge 4; without a
    // button as container, the base's answer stands.
    if (TouchPriority == -1 && wearer)
        return wearer->get_TouchPriority() + 1;
    return PopIconButton::get_TouchPriority();
}

void BadgeButton::SetInteractable(bool interactable)
{
    if (interactable == Interactable)
        return;
    Interactable = interactable;
    set_IsEnabled(interactable);
    // The old fade has to go first, or two tweens would write the same alpha.
    if (Fade)
        Fade->Destroy();
    Fade = NodeTweens::TweenIntProperty(Face, interactable ? 255 : 0, kFadeSeconds);
}

void BadgeButton::SnapFace()
{
    if (Fade)
        Fade->Destroy();
    // Emptying the field keeps the next SetInteractable from destroying this tween a second time.
    Fade = nullptr;
    Face->set_Alpha(Interactable ? 255 : 0);
}

// The pop icon button's own colouring runs first (construction, theme,
// enabled changes); the badge paints over it.
void BadgeButton::Paint()
{
    // Before the constructor has made the face there is no disc to colour either.
    if (!Face)
        return;
    Ref<ColorPair> disc = UiPalette::Get(kDiscEntry);
    Ref<ColorPair> icon = UiPalette::Get(kIconEntry);
    Disc->set_Color(IsDarkTheme ? disc->get_Second() : disc->get_First());
    const Color32 ink = IsDarkTheme ? icon->get_Second() : icon->get_First();
    // The icon is a container of separate parts, so the ink is applied to each child in turn.
    for (std::int32_t i = 0; i < Icon->get_ChildCount(); ++i)
        IconWidget::PaintPart(Icon->GetChildAt(i), ink);
}

}  // namespace Game

QUARN_DEFINE(Game::BadgeButton);
