/*
 * Runs one fade-and-grow timeline at a time on the child and decides at each completion whether
 * another follows. The constructor, the owner and the completion callback all start ripples
 * through Play. Play alone tests the looping flag, so a change made during a ripple counts from
 * the next Play.
 */
#include "Game/Scene2D/Nodes/RippleNode.h"

#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenCollectionConfig.h"
#include "Game/UI/Tween/TweenConfig.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void RippleNode::QuarnDescribe(quarn::ClassBuilder<RippleNode>& quarnBuilder)
{
    QUARN_FIELD(child);
    QUARN_FIELD(looping);
    QUARN_FIELD(timeline);
    QUARN_METHOD(Play);
    QUARN_METHOD(get_Looping);
    QUARN_METHOD(set_Looping);
    QUARN_METHOD(ClearLooping);
    QUARN_METHOD(OnRippleComplete, quarn::MethodFlags::Private);
}

RippleNode::RippleNode(Ref<SceneNode> node, bool loop) : child(node)
{
    AddChild(node);
    // Play leaves the container instead of starting when the flag is false, so the first call
    // needs it true.
    looping = true;
    Play();
    looping = loop;
}

void RippleNode::Play()
{
    if (timeline)
    {
        Ref<TweenFlow> running = timeline;
        // Cleared before Destroy, so a completion raised by it no longer matches in
        // OnRippleComplete.
        timeline = nullptr;
        running->Destroy();
    }
    if (!looping)
    {
        RemoveFromContainer();
        return;
    }
    child->set_Scale(0.0f);
    child->set_Alpha(255);
    Ref<TweenConfig> fade =
        New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), 0, false)->SetEaseType(EaseType::ExpoOut);
    Ref<TweenConfig> grow = New<TweenConfig>()
                                ->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, kEndScale)
                                ->SetEaseType(EaseType::ExpoOut);
    auto config = New<TweenCollectionConfig>()->SetOnComplete(
        quarn::MakeDelegate(Ref<RippleNode>(this), &RippleNode::OnRippleComplete));
    timeline = New<TweenFlow>(config);
    // Both tweens start at 0: the timeline lasts the longer 1.667 seconds, the last 0.1 of them at
    // alpha 0.
    timeline->Insert(0.0f, New<Tween>(child, kFadeSeconds, fade))->Insert(0.0f, New<Tween>(child, kGrowSeconds, grow));
    timeline->Play();
}

void RippleNode::OnRippleComplete(Ref<TweenBase> completed)
{
    if (completed != Ref<TweenBase>(timeline))
        return;
    // Cleared first, or Play would destroy the timeline that has just completed.
    timeline = nullptr;
    if (!get_Container())
        looping = false;
    Play();
}

}  // namespace Game

QUARN_DEFINE(Game::RippleNode);
