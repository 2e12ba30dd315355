/*
 * Keeps a round button's set radius and colour apart from what is drawn. UpdateRadius picks a
 * radius from the button's state, SetRadius stores it and moves the hit area at once, and the
 * OnRadiusChanged and OnColourChanged hooks tell subclasses that a set value changed. The Animate
 * methods bring the body's scale and the disc's colour to the set values over time, the Snap
 * methods at once. PlusButton replaces the choice of radius with one that follows hovering.
 */
#include "Game/UI/Widgets/Buttons/CircleButton.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/ButtonBadge.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

void CircleButton::QuarnDescribe(quarn::ClassBuilder<CircleButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_FIELD(Body, FieldFlags::Private);
    QUARN_FIELD(Disc, FieldFlags::Private);
    QUARN_FIELD(Radius, FieldFlags::Private);
    QUARN_FIELD(Colour, FieldFlags::Private);
    QUARN_FIELD(IsHighlighted, FieldFlags::Private);
    QUARN_FIELD(Interactable, FieldFlags::Private);
    QUARN_FIELD(RadiusTween, FieldFlags::Private);
    QUARN_FIELD(ColourTween, FieldFlags::Private);
    QUARN_FIELD(Theme, FieldFlags::Private);
    QUARN_FIELD(RadiusNormal, FieldFlags::Private);
    QUARN_FIELD(RadiusInactive, FieldFlags::Private);
    QUARN_FIELD(RadiusSelected, FieldFlags::Private);
    QUARN_FIELD(RadiusHighlighted, FieldFlags::Private);
    QUARN_METHOD(OnRadiusChanged, MethodFlags::Virtual);
    QUARN_METHOD(OnColourChanged, MethodFlags::Virtual);
    QUARN_METHOD(UpdateRadius, MethodFlags::Virtual);
    QUARN_METHOD(OnInteractableChanged, MethodFlags::Virtual);
    QUARN_METHOD(SetRadius);
    QUARN_METHOD(get_Radius);
    QUARN_METHOD(GetBodyScale);
    QUARN_METHOD(get_Colour);
    QUARN_METHOD(set_Colour);
    QUARN_METHOD(get_Interactable);
    QUARN_METHOD(SetInteractable);
    QUARN_METHOD(get_IsHighlighted);
    QUARN_METHOD(set_IsHighlighted);
    QUARN_METHOD(get_Theme);
    QUARN_METHOD(get_Disc);
    QUARN_METHOD(get_Body);
    QUARN_METHOD(get_RadiusNormal);
    QUARN_METHOD(set_RadiusNormal);
    QUARN_METHOD(get_RadiusInactive);
    QUARN_METHOD(set_RadiusInactive);
    QUARN_METHOD(get_RadiusSelected);
    QUARN_METHOD(set_RadiusSelected);
    QUARN_METHOD(get_RadiusHighlighted);
    QUARN_METHOD(set_RadiusHighlighted);
    QUARN_METHOD(AnimateRadius);
    QUARN_METHOD(SnapRadius);
    QUARN_METHOD(AnimateColour);
    QUARN_METHOD(SnapAll);
}

CircleButton::CircleButton(Ref<MapTheme> theme, Ref<FocusGroup> group, std::int32_t discOrder, std::int32_t layer,
                           bool large)
    : HitAreaButton(group)
{
    // A layer of -1 asks for the default, layer 20.
    if (layer == -1)
        layer = ShapeLibrary::Layers()->GetLayer20Index();
    TouchMargin = kTouchMargin;
    const CircleStyle& style = kCircleStyles[large ? 1 : 0];
    RadiusNormal = style.normal;
    RadiusInactive = style.inactive;
    RadiusSelected = style.selected;
    RadiusHighlighted = style.highlighted;
    Body = New<SceneContainer>();
    AddChild(Body);
    // A negative order builds a button without a disc. Disc then stays null, which GetBadgeParent,
    // AnimateColour and SnapAll all test for.
    if (discOrder >= 0)
    {
        Disc = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircleMidDetail(), layer, discOrder);
        Body->AddChild(Disc);
    }
    // While this constructor runs, the virtual hook resolves to this class's version, so a
    // subclass with its own radius rule has to call UpdateRadius again in its constructor.
    SetRadius(RadiusNormal);
    Theme = theme;
}

void CircleButton::SetTheme(Ref<MapTheme> theme)
{
    Theme = theme;
    // The cast gives null when there is no badge or when it does not implement ButtonBadge; such a
    // badge is left alone.
    if (ButtonBadge* badge = quarn::AsInterface<ButtonBadge>(Badge))
        badge->UpdateColour();
}

Ref<SceneContainer> CircleButton::GetBadgeParent()
{
    // Body's scale is the drawn radius, so whatever hangs in it is measured in radii and grows and
    // shrinks with the button.
    return Disc ? Body : nullptr;
}

void CircleButton::SetRadius(float radius)
{
    // An unchanged radius leaves early, so callers can run UpdateRadius freely without restarting
    // an animation from the hook.
    if (radius == Radius)
        return;
    Radius = radius;
    // Touches follow the new radius immediately, even while the drawing is still on its way. A
    // radius of 12 gives a square from -12 to 12.
    SetHitRect(OmbraEngine::Rect(-radius, -radius, 2.0f * radius, 2.0f * radius));
    OnRadiusChanged();
}

void CircleButton::set_Colour(Color32 colour)
{
    if (colour == Colour)
        return;
    Colour = colour;
    OnColourChanged();
}

void CircleButton::SetInteractable(bool interactable)
{
    if (interactable == Interactable)
        return;
    // The flag is stored before UpdateRadius, which reads it, and the hook comes last so that it
    // finds the new radius in place.
    Interactable = interactable;
    set_IsEnabled(interactable);
    UpdateRadius();
    OnInteractableChanged();
}

void CircleButton::set_IsHighlighted(bool highlighted)
{
    // No test for a changed value is needed here, since SetRadius ignores a radius that stays the
    // same.
    IsHighlighted = highlighted;
    UpdateRadius();
}

void CircleButton::UpdateRadius()
{
    // The order of the tests is the precedence: a button both selected and highlighted takes
    // RadiusSelected, and RadiusInactive as soon as it stops being interactable.
    if (!Interactable)
        SetRadius(RadiusInactive);
    else if (IsSelected)
        SetRadius(RadiusSelected);
    else if (IsHighlighted)
        SetRadius(RadiusHighlighted);
    else
        SetRadius(RadiusNormal);
}

void CircleButton::OnSelectedChanged(bool selected)
{
    HitAreaButton::OnSelectedChanged(selected);
    UpdateRadius();
    // Only gaining the selection changes the order among siblings; losing it leaves the button
    // where it is.
    if (selected)
        MoveToFront();
}

// ---- Drawing follows the set values ----

void CircleButton::Stop(Ref<Tween>& tween)
{
    if (!tween)
        return;
    // The parameter is a reference to the caller's field, so clearing it makes a second Stop do
    // nothing.
    tween->Destroy();
    tween = nullptr;
}

void CircleButton::AnimateRadius()
{
    // Stopping first freezes the body, so the scale read next is where the new motion starts.
    Stop(RadiusTween);
    const float drawn = Body->get_ScaleX();
    if (drawn == Radius)
        return;
    // The direction is judged from the drawn size, not from the previous set radius. If growth
    // towards 14 is cut off at 10 and the new radius is 12, the body still grows and takes the
    // elastic ease with kGrowSeconds.
    const bool shrinking = drawn > Radius;
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, Radius)
                                  ->SetEaseType(shrinking ? EaseType::BackOut : EaseType::ElasticOut);
    RadiusTween = TweenManager::To(Body, shrinking ? kAnimationSeconds : kGrowSeconds, config);
}

void CircleButton::SnapRadius()
{
    // A tween left running would overwrite the scale set below on its next update.
    Stop(RadiusTween);
    Body->set_Scale(Radius);
}

void CircleButton::AnimateColour()
{
    Stop(ColourTween);
    if (!Disc)
        return;
    // A button that is not visible takes its colour directly, with no tween started for a change
    // nobody sees.
    if (!get_IsVisibleInHierarchy())
    {
        Disc->set_Color(Colour);
        return;
    }
    // The value comes before the flag here, the other way round from AddFloatProperty.
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddColor32Property(quarn::Str(kColourProperty), Colour, false)
                                  ->SetEaseType(EaseType::QuadInOut);
    ColourTween = TweenManager::To(Disc, kAnimationSeconds, config);
}

void CircleButton::SnapAll()
{
    // Values that already match are not written again, but both tweens are stopped in either case,
    // so neither moves the drawing afterwards.
    if (Body->get_ScaleX() != Radius)
        Body->set_Scale(Radius);
    Stop(RadiusTween);
    if (Disc && Disc->get_Color() != Colour)
        Disc->set_Color(Colour);
    Stop(ColourTween);
}

// ---- PlusButton ----

void PlusButton::QuarnDescribe(quarn::ClassBuilder<PlusButton>& quarnBuilder)
{
    QUARN_FIELD(RadiusIdle, quarn::FieldFlags::Private);
    QUARN_FIELD(RadiusHovered, quarn::FieldFlags::Private);
    QUARN_FIELD(PlusSign, quarn::FieldFlags::Private);
    QUARN_METHOD(OnHoverChanged);
    QUARN_METHOD(get_PlusSign);
}

// A disc order of 1 means that a plus button always has a disc; -1 selects the default layer and
// false the first style.
PlusButton::PlusButton(Ref<quarn::Object> game, Ref<FocusGroup> group)
    : CircleButton(g_GameControllerHooks.GetWorld(game)->GetTheme(), group, 1, -1, false)
{
    AudioTag = kAudioTag;
    // Theme is already set by the base constructor. The sign hangs in Body, so kSignScale is
    // relative to the radius, not a size of its own.
    PlusSign = ShapeLibrary::GetInstance()->BuildPlusSign(UiPalette::Get(0)->Resolve(Theme),
                                                          ShapeLibrary::Layers()->GetLayer20Index(), 1, kSignScale);
    Body->AddChild(PlusSign);
    // The lambda captures nothing and takes the button from the event's argument, so the delegate
    // holds no reference back to its button. One delegate serves both events because
    // OnHoverChanged reads the hover state afresh.
    auto follow = quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
        [](Ref<Button> button, Ref<SceneTouch>) { quarn::Cast<PlusButton>(button)->OnHoverChanged(); });
    add_HoverStarted(follow);
    add_HoverEnded(follow);
    // The base constructor could only apply RadiusNormal; this call reaches the override below and
    // sets the idle or hovered radius.
    UpdateRadius();
    // The base constructor only stored the theme, so this call gives the disc its first colour.
    SetTheme(Theme);
}

void PlusButton::SetTheme(Ref<MapTheme> theme)
{
    CircleButton::SetTheme(theme);
    // The disc's colour goes through set_Colour and its hook, while the sign is recoloured
    // directly.
    set_Colour(UiPalette::Get(2)->Resolve(theme));
    if (PlusSign)
        PlusSign->set_Color(UiPalette::Get(0)->Resolve(theme));
}

void PlusButton::UpdateRadius()
{
    // Radius 0 empties the hit rectangle, and once the body's scale follows, the disc and the sign
    // vanish together. Selection and highlighting play no part in this version.
    if (!Interactable)
        SetRadius(0.0f);
    else
        SetRadius(IsHovered ? RadiusHovered : RadiusIdle);
}

void PlusButton::OnHoverChanged()
{
    UpdateRadius();
}

Ref<quarn::String> PlusButton::ToString()
{
    return quarn::String::Concat(quarn::Str("PlusButton "), CircleButton::ToString());
}

}  // namespace Game

QUARN_DEFINE(Game::CircleButton);
QUARN_DEFINE(Game::PlusButton);
