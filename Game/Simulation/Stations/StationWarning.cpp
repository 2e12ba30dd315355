/*
 * Animates a station's warning, one pulse at a time. SetActive starts a countdown, ConsumePulse
 * steps it, and Pulse then calls Play, which resets the rings, puts them on the effects layer and
 * fills one flow with tweens. The tweens write back into this object through its named properties,
 * whose ring setters pass scale and alpha on to the meshes. When the flow completes, OnPulseDone
 * drops it, takes the rings off the layer and sets the countdown again. Play stops both flow
 * fields before it stores a new flow, so at most one of them is filled.
 */
#include "Game/Simulation/Stations/StationWarning.h"

#include <algorithm>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

namespace
{

// One entry of a pulse's timeline: the shared configuration, its seconds
// and its start after the delay.
struct PulseStep
{
    // An index into the array from GetConfigs, 0 to 4, so it must follow the slot order there.
    std::int32_t config;
    float duration;
    float start;
};

constexpr PulseStep kOnScreenPulse[] = {
    {0, 0.5f, 0.0f},   {1, 0.1f, 0.5f},   {4, 1.4f, 0.6f},   {2, 0.07f, 0.6f},
    {1, 0.07f, 0.67f}, {3, 0.03f, 0.74f}, {1, 0.03f, 0.77f},
};
constexpr float kOffScreenDuration = 1.4f;
constexpr float kOffScreenStartA = 0.6f;
// Ring 2 follows ring 1 by 0.3 s: they end at 0.6 + 1.4 = 2.0 s and 0.9 + 1.4 = 2.3 s after the
// delay.
constexpr float kOffScreenStartB = 0.9f;
constexpr std::int32_t kPendingAfterPulse = 2;

Ref<TweenConfig> BounceTo(float value, std::int32_t ease)
{
    return quarn::New<TweenConfig>()
        ->AddFloatProperty(quarn::Str(StationWarning::kBounceProperty), false, value)
        ->SetEaseType(ease);
}

// One configuration moves both properties, so a ring fades to alpha 0 on the same curve as it
// grows and is gone when it reaches full size.
Ref<TweenConfig> SpreadTo(const char* scale, const char* alpha, float value)
{
    return quarn::New<TweenConfig>()
        ->AddFloatProperty(quarn::Str(scale), false, value)
        ->AddFloatProperty(quarn::Str(alpha), false, 0.0f)
        ->SetEaseType(EaseType::CubicOut);
}

Ref<MeshNode> RingNode(const Ref<MeshData>& mesh, std::int32_t variant, OmbraEngine::Vector2 at)
{
    auto node = quarn::New<MeshNode>(mesh, DrawLayers::IndexOf(DrawLayers::kStationEffectsLayerName), variant, nullptr);
    node->SetPosition(at.x, at.y);
    node->set_Scale(0.0f);
    return node;
}

}  // namespace

Ref<StationWarning::ConfigArray> StationWarning::GetConfigs()
{
    // The array is shared, so changing an entry changes the pulse of every station. Slot 1 serves
    // three steps of kOnScreenPulse, each return to normal size.
    if (!s_Configs)
    {
        s_Configs = ConfigArray::New(5);
        (*s_Configs)[0] = BounceTo(1.25f, EaseType::CubicOut);
        (*s_Configs)[1] = BounceTo(1.0f, EaseType::Linear);
        (*s_Configs)[2] = BounceTo(1.1f, EaseType::Linear);
        (*s_Configs)[3] = BounceTo(1.05f, EaseType::Linear);
        (*s_Configs)[4] = SpreadTo(kRing3ScaleProperty, kRing3AlphaProperty, kSpread);
    }
    return s_Configs;
}

// The owner's world must already have its theme and view, as both are read here. The position is
// also read just once. The rings must exist before ApplyTheme, which writes to all three; they
// join the layer only in Play.
StationWarning::StationWarning(Ref<Station> owner) : station(owner)
{
    bounce = 1.0f;
    reach = kDefaultReach;
    Ref<WorldController> world = station->GetWorld();
    Ref<ShapeLibrary> shapes = ShapeLibrary::GetInstance();
    const OmbraEngine::Vector2 at = station->GetPosition();
    ring1 = RingNode(shapes->GetUnitCircle(), world->GetVariant(), at);
    ring2 = RingNode(shapes->GetUnitRing(), world->GetVariant(), at);
    ring3 = RingNode(shapes->GetUnitRing(), world->GetVariant(), at);
    ApplyTheme(world->GetTheme());
    layer = world->GetView()->GetLayer(MapView::kEffectsLayer);
}

// ---- Rings ----

Ref<MeshNode> StationWarning::GetRing(std::int32_t index)
{
    // Any index other than 0 and 1 gives ring 3.
    return index == 0 ? ring1 : index == 1 ? ring2 : ring3;
}

void StationWarning::SetRing1Scale(float value)
{
    // The getter answers from the field while the mesh is what gets drawn, so both must change
    // together.
    ring1Scale = value;
    ring1->set_Scale(value);
}

void StationWarning::SetRing2Scale(float value)
{
    ring2Scale = value;
    ring2->set_Scale(value);
}

void StationWarning::SetRing3Scale(float value)
{
    ring3Scale = value;
    ring3->set_Scale(value);
}

// Alpha has no field here: the mesh holds it as an integer, and the accessors convert because the
// tweens work on floats.
float StationWarning::GetRing1Alpha()
{
    return static_cast<float>(ring1->get_Alpha());
}

float StationWarning::GetRing2Alpha()
{
    return static_cast<float>(ring2->get_Alpha());
}

float StationWarning::GetRing3Alpha()
{
    return static_cast<float>(ring3->get_Alpha());
}

void StationWarning::SetRing1Alpha(float value)
{
    // The cast drops the fraction: 12.9 is stored as 12, so a fade from 25 to 0 goes down in whole
    // steps.
    ring1->set_Alpha(static_cast<std::int32_t>(value));
}

void StationWarning::SetRing2Alpha(float value)
{
    ring2->set_Alpha(static_cast<std::int32_t>(value));
}

void StationWarning::SetRing3Alpha(float value)
{
    ring3->set_Alpha(static_cast<std::int32_t>(value));
}

void StationWarning::ApplyTheme(Ref<MapTheme> theme)
{
    const Color32 main = ColorPair::ResolveCurrent(theme->GetColour());
    // (127, 127, 127) counts as dark and gives white rings, while (0, 0, 128) counts as light
    // through its blue alone and gives black ones.
    const bool light = main.r >= 128 || main.g >= 128 || main.b >= 128;
    const Color32 colour = light ? Color32(0, 0, 0, 255) : Color32(255, 255, 255, 255);
    for (const Ref<MeshNode>& ring : {ring1, ring2, ring3})
    {
        // Both colours carry alpha 255, so the ring's own alpha is read first and put back
        // afterwards; a theme change in mid-pulse then leaves the fade where it was.
        const std::int32_t alpha = ring->get_Alpha();
        ring->set_Color(colour);
        ring->set_Alpha(alpha);
    }
}

// ---- The rhythm ----

void StationWarning::SetActive(bool flag)
{
    // Without this test, switching on twice would set a countdown of 2 back to 1 and bring the
    // next pulse forward.
    if (flag == active)
        return;
    if (flag)
    {
        active = true;
        pulsesPending = 1;
        return;
    }
    active = false;
    // The comparisons can be exact because Play writes these very values, 0 and 1, before a
    // timeline starts. A timeline whose values have moved off them runs on to OnPulseDone.
    if (onScreenTween && ring1Scale == 0.0f && bounce == 1.0f)
    {
        onScreenTween->Destroy();
        onScreenTween = nullptr;
    }
    if (offScreenTween && ring2Scale == 0.0f && bounce == 1.0f)
    {
        offScreenTween->Destroy();
        offScreenTween = nullptr;
    }
    pulsesPending = 0;
}

// True just on the step from 1 to 0. With 2 pending after a pulse, the first call answers false
// and the second true; at 0 it answers false, so one pulse is not reported as due twice.
bool StationWarning::ConsumePulse()
{
    if (pulsesPending <= 0)
        return false;
    --pulsesPending;
    return pulsesPending == 0;
}

void StationWarning::Pulse()
{
    if (pulsesPending > 0)
        return;
    pulsesPending = 0;
    // Built afresh because reach may have changed since the last pulse. Play uses these two as
    // they stand, so an off-screen Play needs an earlier Pulse, and a SetReach shows from the next
    // one.
    offScreenConfigA = SpreadTo(kRing1ScaleProperty, kRing1AlphaProperty, reach);
    offScreenConfigB = SpreadTo(kRing2ScaleProperty, kRing2AlphaProperty, reach);
    Play(0.0f);
}

void StationWarning::StopTimelines()
{
    // Pointers to the fields, not copies of the references, let the loop empty the members
    // themselves.
    for (Ref<TweenFlow>* timeline : {&onScreenTween, &offScreenTween})
    {
        if (*timeline)
            (*timeline)->Destroy();
        *timeline = nullptr;
    }
}

void StationWarning::AddRingsToLayer()
{
    // A ring already on the layer is skipped and keeps its place there; one held elsewhere leaves
    // that container before it joins.
    for (const Ref<MeshNode>& ring : {ring1, ring2, ring3})
        if (ring->get_Container() != layer)
        {
            ring->RemoveFromContainer();
            layer->AddChild(ring);
        }
}

void StationWarning::Play(float delay)
{
    // The old flow goes first, since two flows would write the same rings and bounce against each
    // other.
    StopTimelines();
    if (!active)
    {
        ring1->set_IsVisible(false);
        ring2->set_IsVisible(false);
        return;
    }
    // The tweens name only their end values, so what is set here is where they begin. Rings 1 and
    // 2 stay at scale 0 through an on-screen pulse, and ring 3 through an off-screen one.
    for (const Ref<MeshNode>& ring : {ring1, ring2, ring3})
    {
        ring->set_IsVisible(true);
        ring->set_Alpha(kRestAlpha);
    }
    SetRing1Scale(0.0f);
    SetRing2Scale(0.0f);
    SetRing3Scale(0.0f);
    bounce = 1.0f;
    AddRingsToLayer();
    Ref<StationWarning> self(this);
    auto flow = quarn::New<TweenFlow>();
    if (offScreen)
    {
        flow->Insert(delay + kOffScreenStartA, TweenManager::To(self, kOffScreenDuration, offScreenConfigA));
        flow->Insert(delay + kOffScreenStartB, TweenManager::To(self, kOffScreenDuration, offScreenConfigB));
        offScreenTween = flow;
    }
    else
    {
        Ref<ConfigArray> configs = GetConfigs();
        for (const PulseStep& step : kOnScreenPulse)
            flow->Insert(delay + step.start, TweenManager::To(self, step.duration, (*configs)[step.config]));
        // Stored before the flow is played, so IsPlaying is already true at the start and
        // OnPulseDone finds the field set.
        onScreenTween = flow;
    }
    // The flow's delegate refers to this warning and the warning to the flow; the loop ends when
    // OnPulseDone or StopTimelines empties the field.
    flow->onComplete = quarn::MakeDelegate<void(Ref<TweenBase>)>([self](Ref<TweenBase>) { self->OnPulseDone(); });
    flow->Play();
}

void StationWarning::OnPulseDone()
{
    onScreenTween = nullptr;
    offScreenTween = nullptr;
    // Set at the end of the pulse, not at its start, so the two periods are counted from here.
    pulsesPending = kPendingAfterPulse;
    for (const Ref<MeshNode>& ring : {ring1, ring2, ring3})
        ring->RemoveFromContainer();
}

// Leaves active and pulsesPending as they are and keeps the ring nodes, so a later Play can show
// them again.
void StationWarning::Remove()
{
    StopTimelines();
    for (const Ref<MeshNode>& ring : {ring1, ring2, ring3})
        ring->RemoveFromContainer();
}

void StationWarning::QuarnDescribe(quarn::ClassBuilder<StationWarning>& quarnBuilder)
{
    QUARN_STATIC_FIELD(s_Configs, quarn::FieldFlags::Private);
    QUARN_FIELD(station);
    QUARN_FIELD(layer);
    QUARN_FIELD(active);
    QUARN_FIELD(ring1);
    QUARN_FIELD(ring2);
    QUARN_FIELD(ring3);
    QUARN_FIELD(ring1Scale);
    QUARN_FIELD(ring2Scale);
    QUARN_FIELD(ring3Scale);
    QUARN_FIELD(bounce);
    QUARN_FIELD(onScreenTween);
    QUARN_FIELD(offScreenTween);
    QUARN_FIELD(pulsesPending);
    QUARN_FIELD(offScreen);
    QUARN_FIELD(reach);
    QUARN_FIELD(offScreenConfigA);
    QUARN_FIELD(offScreenConfigB);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(SetActive);
    QUARN_METHOD(GetBounce);
    QUARN_METHOD(SetBounce);
    QUARN_METHOD(IsOffScreen);
    QUARN_METHOD(SetOffScreen);
    QUARN_METHOD(GetReach);
    QUARN_METHOD(SetReach);
    QUARN_METHOD(GetPulsesPending);
    QUARN_METHOD(HasPendingPulses);
    QUARN_METHOD(ConsumePulse);
    QUARN_METHOD(IsPlaying);
    QUARN_METHOD(GetRing);
    QUARN_METHOD(Pulse);
    QUARN_METHOD(Play);
    QUARN_METHOD(OnPulseDone);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(Remove);
    QUARN_METHOD(GetConfigs);
    // The tweens find these accessors by name: "Bounce" in a configuration needs "get_Bounce" and
    // "set_Bounce" here. Renaming one of the seven property constants in the header means renaming
    // its pair as well.
    QUARN_METHOD_AS("get_Bounce", &StationWarning::GetBounce);
    QUARN_METHOD_AS("set_Bounce", &StationWarning::SetBounce);
    QUARN_METHOD_AS("get_Ring1Scale", &StationWarning::GetRing1Scale);
    QUARN_METHOD_AS("set_Ring1Scale", &StationWarning::SetRing1Scale);
    QUARN_METHOD_AS("get_Ring2Scale", &StationWarning::GetRing2Scale);
    QUARN_METHOD_AS("set_Ring2Scale", &StationWarning::SetRing2Scale);
    QUARN_METHOD_AS("get_Ring3Scale", &StationWarning::GetRing3Scale);
    QUARN_METHOD_AS("set_Ring3Scale", &StationWarning::SetRing3Scale);
    QUARN_METHOD_AS("get_Ring1Alpha", &StationWarning::GetRing1Alpha);
    QUARN_METHOD_AS("set_Ring1Alpha", &StationWarning::SetRing1Alpha);
    QUARN_METHOD_AS("get_Ring2Alpha", &StationWarning::GetRing2Alpha);
    QUARN_METHOD_AS("set_Ring2Alpha", &StationWarning::SetRing2Alpha);
    QUARN_METHOD_AS("get_Ring3Alpha", &StationWarning::GetRing3Alpha);
    QUARN_METHOD_AS("set_Ring3Alpha", &StationWarning::SetRing3Alpha);
    QUARN_METHOD(StopTimelines, quarn::MethodFlags::Private);
    QUARN_METHOD(AddRingsToLayer, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::StationWarning);
