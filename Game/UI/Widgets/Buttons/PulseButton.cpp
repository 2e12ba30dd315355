/*
 * Plays one tween flow after another to move a number, and turns that number into the marker's
 * colour. SetPulsing starts the first flow, OnPulseComplete chains the next one or ends the cycle,
 * and StopPulse cuts it short. IsPulsing says what is wanted and Flow what is running; the two may
 * differ while a last pulse plays out.
 */
#include "Game/UI/Widgets/Buttons/PulseButton.h"

#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenCollectionConfig.h"
#include "Game/UI/Tween/TweenConfig.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

void PulseButton::QuarnDescribe(quarn::ClassBuilder<PulseButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Marker, FieldFlags::Private);
    QUARN_FIELD(PulseValue, FieldFlags::Private);
    QUARN_FIELD(IsPulsing, FieldFlags::Private);
    QUARN_FIELD(Flow, FieldFlags::Private);
    QUARN_METHOD(get_IsPulsing);
    QUARN_METHOD(SetPulsing);
    QUARN_METHOD(StopPulse);
    QUARN_METHOD(SetPulse);
    QUARN_METHOD(get_PulseValue);
    QUARN_METHOD(set_PulseValue);
    QUARN_METHOD(get_Marker);
    QUARN_METHOD(get_Flow);
    QUARN_METHOD(StartPulse, quarn::MethodFlags::Private);
    QUARN_METHOD(OnPulseComplete, quarn::MethodFlags::Private);
}

PulseButton::PulseButton(Ref<MapTheme> theme, Ref<IconWidget> icon, Ref<ColorPair> backColour, Ref<FocusGroup> group,
                         float anchorX, float anchorY)
    : TextButton(theme, icon, backColour, nullptr, group, kDepth, anchorX, anchorY)
{
    // The text button laid itself out before this class's reserved width
    // could take part: once more with it.
    Relayout();
    Marker = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircle(),
                                 ShapeLibrary::Layers()->GetLayer25Index(), kDepth);
    Marker->set_Scale(icon->get_Size() * kMarkerScale);
    // Measured from half the width left of the origin, which is the left edge at an AnchorX of
    // 0.5. A height of 50 and a width of 80 give 19 - 40 = -21, inside the 30 reserved.
    Marker->set_X(kMarkerX * Bounds.height - 0.5f * Bounds.width);
    Marker->set_Color(kIdleColour);
    AddChild(Marker);
}

float PulseButton::GetExtraWidth(float, float h)
{
    return kExtraWidth * h;
}

void PulseButton::HandleRemovedFromContainer()
{
    TextButton::HandleRemovedFromContainer();
    // Cleared first, because StopPulse returns without doing anything while IsPulsing is set.
    IsPulsing = false;
    StopPulse();
}

void PulseButton::SetPulsing(bool on)
{
    if (on == IsPulsing)
        return;
    IsPulsing = on;
    // If Flow is set, an earlier pulse is still playing; its completion sees IsPulsing and starts
    // the next, so two never overlap.
    if (on && !Flow)
        StartPulse();
}

void PulseButton::StartPulse()
{
    set_PulseValue(0.0f);
    auto config = New<TweenCollectionConfig>()->SetOnComplete(
        quarn::MakeDelegate(Ref<PulseButton>(this), &PulseButton::OnPulseComplete));
    Ref<TweenConfig> pulse =
        New<TweenConfig>()->AddFloatProperty(quarn::Str(kPulseProperty), false, 1.0f)->SetEaseType(EaseType::Linear);
    Flow = New<TweenFlow>(config);
    Flow->Insert(0.0f, New<Tween>(Ref<PulseButton>(this), kPulseSeconds, pulse));
    Flow->Play();
}

void PulseButton::OnPulseComplete(Ref<TweenBase> flow)
{
    // A completion from a flow that is no longer the current one must not drop or restart the
    // pulse.
    if (flow != Ref<TweenBase>(Flow))
        return;
    Flow = nullptr;
    if (IsPulsing)
        StartPulse();
}

void PulseButton::StopPulse()
{
    if (IsPulsing || !Flow)
        return;
    Ref<TweenFlow> running = Flow;
    // Emptied before Destroy, so a completion raised by that call would no longer match Flow.
    Flow = nullptr;
    running->Destroy();
    set_PulseValue(0.0f);
}

void PulseButton::set_PulseValue(float value)
{
    PulseValue = value;
    SetPulse(value);
}

void PulseButton::SetPulse(float t)
{
    // t = 0.25 and t = 0.75 both give x = 0.5, which puts the red channel halfway between 54 and
    // 255.
    const float x = t < 0.5f ? 2.0f * t : 1.0f - 2.0f * (t - 0.5f);
    const Color pulse = kPulseColour;
    const Color idle = kIdleColour;
    const auto mix = [x](float p, float i) { return p * x + i * (1.0f - x); };
    Marker->set_Color(
        Color32(Color(mix(pulse.r, idle.r), mix(pulse.g, idle.g), mix(pulse.b, idle.b), mix(pulse.a, idle.a))));
}

}  // namespace Game

QUARN_DEFINE(Game::PulseButton);
