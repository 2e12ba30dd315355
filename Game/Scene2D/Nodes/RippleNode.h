#pragma once
// RippleNode: a container holding one node that ripples: from scale 0 and
// alpha 255 it grows to scale 6 over kGrowSeconds while fading to alpha 0
// over kFadeSeconds (both ease type 17, exponential out), as one timeline of
// the tween engine on the node's registered "Scale" and "Alpha" properties.
//
//   layer->AddChild(quarn::New<RippleNode>(disc, true));    // ripples until removed
//   layer->AddChild(quarn::New<RippleNode>(disc, false));   // once, then leaves
//
// Contract:
// - The constructor adds the node as the ripple's child and starts the first
//   ripple at once, whatever the loop flag; the caller then adds the ripple
//   to a container.
// - Each time a ripple's timeline completes, Play runs again: while looping
//   it starts the next ripple (so a looping ripple restarts every
//   kGrowSeconds); otherwise the ripple takes itself out of its container
//   and stops.
// - A ripple its owner took out of its container stops looping when the
//   running timeline completes: nothing keeps a detached ripple animating.
// - Play may be called by the owner as well: it starts the ripple over, the
//   running timeline dropped without completing, so one timeline at most
//   drives the child.

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class RippleNode final : public SceneContainer
{
public:
    static constexpr float kFadeSeconds = 1.567f;
    static constexpr float kGrowSeconds = 1.667f;
    static constexpr float kEndScale = 6.0f;

    quarn::Ref<SceneNode> child;
    bool looping = false;
    // The running ripple's timeline, null once the ripple stopped.
    quarn::Ref<TweenFlow> timeline;

    RippleNode(quarn::Ref<SceneNode> node, bool loop);

    void Play();
    bool get_Looping() { return looping; }
    void set_Looping(bool value) { looping = value; }
    void ClearLooping() { looping = false; }

    QUARN_CLASS("Game", RippleNode, SceneContainer);

private:
    void OnRippleComplete(quarn::Ref<TweenBase> timeline);
};

}  // namespace Game
