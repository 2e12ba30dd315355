/*
 * Plays a pointer gesture as one tween timeline on a marker inside the node. The node carries the
 * position and the marker the alpha, scale and turn, so slide and fade run independently. Play or
 * PlaySimple builds and starts the timeline; Update then reports whether it is still running,
 * posts sound cues ahead of time and, while following, re-places the node from its stage anchor.
 */
#include "Game/App/Hints/HintGesture.h"

#include <algorithm>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintController.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
constexpr std::int32_t kEase = 3;
constexpr float kTurn = 20.0f;

Ref<TweenBase> AlphaTo(const Ref<SceneNode>& node, std::int32_t alpha, float duration)
{
    return New<Tween>(node, duration, New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), alpha, false));
}

// Scale and rotation share one tween, so they keep the same duration and easing. `relative`
// applies to the scale alone; the angle is an absolute target.
Ref<TweenBase> ScaleAndTurn(const Ref<SceneNode>& node, float scale, bool relative, float degrees, float duration)
{
    return New<Tween>(node, duration,
                      New<TweenConfig>()
                          ->AddFloatProperty(quarn::Str(NodeTweens::kScale), relative, scale)
                          ->AddFloatProperty(quarn::Str("Rotation"), false, degrees)
                          ->SetEaseType(kEase));
}

Ref<TweenBase> MoveTo(const Ref<SceneNode>& node, float x, float y, float duration)
{
    return New<Tween>(node, duration,
                      New<TweenConfig>()
                          ->AddFloatProperty(quarn::Str(NodeTweens::kX), false, x)
                          ->AddFloatProperty(quarn::Str(NodeTweens::kY), false, y)
                          ->SetEaseType(kEase));
}
}  // namespace

void HintGesture::QuarnDescribe(quarn::ClassBuilder<HintGesture>& quarnBuilder)
{
    QUARN_FIELD(marker);
    QUARN_FIELD(timeline);
    QUARN_FIELD(cueTimerA);
    QUARN_FIELD(cueTimerB);
    QUARN_FIELD(size);
    QUARN_FIELD(anchor);
    QUARN_FIELD(following);
    QUARN_FIELD(owner);
    QUARN_METHOD(Play);
    QUARN_METHOD(PlaySimple);
    QUARN_METHOD(StopFollowing);
}

// The node adds itself to the map view's panel layer, so its position is in map coordinates.
// Without a world or view it stays unparented.
HintGesture::HintGesture(Ref<HintController> controller)
    : HintNode(controller->GetController()->GetWorld()), marker(New<SceneContainer>())
{
    if (world && world->GetView())
        world->GetView()->GetPanelLayer()->AddChild(Ref<HintGesture>(this));
    marker->set_IsVisible(true);
    AddChild(marker);
}

// Without an owner or a view the anchor comes back unconverted, as the raw stage point.
Vector2 HintGesture::AnchorOnMap()
{
    Ref<MapView> view = owner ? owner->GetController()->GetWorld()->GetView() : nullptr;
    return view ? view->ScreenToMap(anchor.x, anchor.y) : anchor;
}

void HintGesture::Play(Ref<HintController> follower, bool follow, float x, float y, float targetX, float targetY)
{
    if (follower && follow)
    {
        // The stage point must be stored before x and y are overwritten with map coordinates,
        // because Update converts it again each frame. The target is not converted, so callers
        // pass it in map coordinates.
        anchor = Vector2(x, y);
        owner = follower;
        following = true;
        const Vector2 at = AnchorOnMap();
        x = at.x;
        y = at.y;
    }
    SetPosition(x, y);
    marker->set_Alpha(0);
    marker->set_IsVisible(true);
    marker->set_Scale(3.0f * size);
    timeline = New<TweenFlow>();
    // With size 65 the marker shrinks from 195 to 65, and the relative scale at 4 s adds 195,
    // ending at 260. The last tween ends at 4 + 1 = 5 s.
    timeline->Insert(0.0f, AlphaTo(marker, 255, 0.5f))
        ->Insert(0.0f, ScaleAndTurn(marker, size, false, kTurn, 1.0f))
        ->Insert(1.5f, MoveTo(Ref<HintGesture>(this), targetX, targetY, 2.0f))
        ->Insert(4.0f, ScaleAndTurn(marker, 3.0f * size, true, -kTurn, 1.0f))
        ->Insert(4.0f, AlphaTo(marker, 0, 0.5f));
    // 3.5 s is the moment the slide arrives: it starts at 1.5 s and takes 2 s.
    cueTimerB = kSecondCueAt;
    timeline->Play();
}

void HintGesture::PlaySimple(float x, float y, float targetX, float targetY)
{
    SetPosition(x, y);
    marker->set_Alpha(0);
    marker->set_IsVisible(true);
    timeline = New<TweenFlow>();
    timeline->Insert(0.0f, AlphaTo(marker, 255, 0.5f))
        ->Insert(0.0f, MoveTo(Ref<HintGesture>(this), targetX, targetY, 2.0f))
        ->Insert(2.5f, AlphaTo(marker, 0, 0.5f));
    timeline->Play();
}

// The timeline alone decides how long the gesture lasts: `life` is not counted down here, so the 6
// s of a plain bubble do not apply.
bool HintGesture::Update(Ref<TimeStep> step)
{
    if (!timeline || timeline->state == TweenState::Complete || timeline->state == TweenState::Destroyed)
        return false;
    const float lookAhead = SoundDirector::GetInstance()->GetLeadTime();
    if (cueTimerA > 0.0f)
    {
        cueTimerA -= step->GetRealDelta();
        if (cueTimerA <= lookAhead)
        {
            PostCue(kCueA, cueTimerA);
            cueTimerA = -1.0f;
        }
    }
    if (cueTimerB > 0.0f)
    {
        cueTimerB -= step->GetRealDelta();
        // Posting early lets the audio side schedule the cue exactly. With a lead time of 0.1 s, a
        // timer at 0.08 is posted now, due 0.08 s later. Setting -1 afterwards fails the > 0 test,
        // so the cue is not posted again.
        if (cueTimerB <= lookAhead)
        {
            PostCue(kCueB, cueTimerB);
            cueTimerB = -1.0f;
        }
    }
    if (following)
    {
        const Vector2 at = AnchorOnMap();
        SetPosition(at.x, at.y);
    }
    return true;
}

void HintGesture::PostCue(std::uint64_t kind, float timer)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    // A long frame can take the timer below 0; the clamp then makes the cue due now instead of in
    // the past.
    director->PostEvent(GameEvent::Create(kind, world ? world->GetClock() : nullptr, nullptr,
                                          director->GetDspTime() + std::max(0.0f, timer), 0.5f, 1.0f));
}

// Drops the reference to the controller as well; the node stays at its last position, since Update
// no longer re-places it.
void HintGesture::StopFollowing()
{
    owner = nullptr;
    following = false;
}

}  // namespace Game

QUARN_DEFINE(Game::HintGesture);
