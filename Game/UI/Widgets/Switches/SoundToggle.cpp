/*
 * Keeps a two-state button's picture, shortcut and opacity in step with IsOn. Activation runs
 * OnActivated, Toggle and then SetState, which swaps the shapes in Body; Toggle adds the interface
 * event, so a direct SetState call posts none. SetState and FadeContent share Fade and Body's
 * alpha, and whichever of them sets the alpha stops the running tween first.
 */
#include "Game/UI/Widgets/Switches/SoundToggle.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

void SoundToggle::QuarnDescribe(quarn::ClassBuilder<SoundToggle>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(IsOn, FieldFlags::Private);
    QUARN_FIELD(OffShape, FieldFlags::Private);
    QUARN_FIELD(OnShape, FieldFlags::Private);
    QUARN_FIELD(Fade, FieldFlags::Private);
    QUARN_METHOD(SetState);
    QUARN_METHOD(get_IsOn);
    QUARN_METHOD(Toggle);
    QUARN_METHOD(FadeContent);
}

SoundToggle::SoundToggle(Ref<MapTheme> theme, Ref<FocusGroup> group) : CircleButton(theme, group, -1, -1, false)
{
    AudioTag = kAudioTag;
    OffShape = MakeShape(kOffShapeIndex);
    OnShape = MakeShape(kOnShapeIndex);
    Body->AddChild(OffShape);
    Body->set_Alpha(0);
    KeyWhenDisabled = true;
    // Built off: the off state's shortcut goes with its shape.
    Key = kOffKey;
    // Must follow the creation of both shapes, since this class's SetTheme recolours them without
    // a null check.
    SetTheme(theme);
    UpdateRadius();
    // Asked once, here; an answer of false changes nothing, as SetState returns early on the state
    // already built.
    if (g_SoundSwitchQuery != nullptr)
        SetState(g_SoundSwitchQuery());
}

Ref<MeshObjectNode> SoundToggle::MakeShape(std::int32_t index)
{
    return ShapeLibrary::GetInstance()->CreatePadlockNode(index, UiPalette::Get(kShapeEntry)->Resolve(Theme),
                                                          ShapeLibrary::Layers()->GetLayer25Index(), kShapeDepth, 0.0f,
                                                          0.0f, kShapeScale);
}

void SoundToggle::Show(const Ref<MeshObjectNode>& shown, const Ref<MeshObjectNode>& hidden)
{
    hidden->RemoveFromContainer();
    Body->AddChild(shown);
}

void SoundToggle::SetState(bool on)
{
    if (on == IsOn)
        return;
    IsOn = on;
    if (!on)
    {
        // Turning off leaves Body's alpha and a running fade alone, so a faded-out body stays
        // hidden.
        Show(OffShape, OnShape);
        Key = kOffKey;
        return;
    }
    Show(OnShape, OffShape);
    Key = 0;
    // A fade still running would go on to overwrite the alpha set below.
    Stop(Fade);
    Body->set_Alpha(255);
    if (!IsEnabled)
        Fade = NodeTweens::TweenIntProperty(Body, 0, kAnimationSeconds);
}

void SoundToggle::Toggle()
{
    SetState(!IsOn);
    // IsOn already holds the new value here: from off, SetState stores true and 128 is posted.
    PostUiEvent(static_cast<UiEventType>(IsOn ? kTurnedOnEvent : kTurnedOffEvent));
}

void SoundToggle::FadeContent(bool visible)
{
    Stop(Fade);
    Fade = NodeTweens::TweenIntProperty(Body, visible ? 255 : 0, kAnimationSeconds);
}

void SoundToggle::UpdateRadius()
{
    if (!Interactable)
        SetRadius(0.0f);
    else
        SetRadius(IsHovered ? kRadiusHovered : kRadiusIdle);
}

void SoundToggle::OnFocusChanged(bool focused)
{
    CircleButton::OnFocusChanged(focused);
    UpdateRadius();
}

void SoundToggle::SetTheme(Ref<MapTheme> theme)
{
    CircleButton::SetTheme(theme);
    const OmbraEngine::Color32 colour = UiPalette::Get(kShapeEntry)->Resolve(theme);
    // Both are recoloured, including the one outside Body, so a later swap shows the current
    // theme's colour.
    OffShape->set_Color(colour);
    OnShape->set_Color(colour);
}

void SoundToggle::OnActivated()
{
    CircleButton::OnActivated();
    Toggle();
}

}  // namespace Game

QUARN_DEFINE(Game::SoundToggle);
