#pragma once
// HintGesture: a bubble that shows a gesture instead of a text: a pointer
// appears at a point, slides to a target and fades, with two sound cues.
//
// Contract:
// - Play (owner, follow, x, y, targetX, targetY): with an owner and
//   `follow`, (x, y) is a stage point kept as the anchor and converted to
//   the map each frame, so the gesture stays put while the map moves. The
//   pointer fades in (0.5 s) while it shrinks from 3 x size to size and
//   turns to 20 degrees (1 s); from 1.5 s it slides to the target (2 s);
//   from 4 s it grows by 3 x size, turns to -20 degrees and fades out. The
//   second cue is due 3.5 s after the start.
// - PlaySimple: fade in, slide (2 s), fade out from 2.5 s; no cues.
// - Update (step) replaces the bubble's ageing: false without an animation
//   or once it has ended. A cue timer above 0 counts down in real time
//   (paused or not); once it is within the sound director's look-ahead the
//   cue is posted (kinds kCueA, kCueB) at the audio time it is due and the
//   timer goes off (-1), so each cue sounds once.
// Main thread only.

#include <cstdint>

#include "Game/App/Hints/HintNode.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class HintController;

class HintGesture final : public HintNode
{
public:
    static constexpr std::uint64_t kCueA = 0x400000000;
    static constexpr std::uint64_t kCueB = 0x800000000;
    static constexpr float kSecondCueAt = 3.5f;
    static constexpr float kSize = 65.0f;

    quarn::Ref<SceneContainer> marker;
    quarn::Ref<TweenFlow> timeline;
    float cueTimerA = -1.0f;
    float cueTimerB = -1.0f;
    float size = kSize;
    OmbraEngine::Vector2 anchor;
    bool following = false;
    quarn::Ref<HintController> owner;

    explicit HintGesture(quarn::Ref<HintController> controller);

    void Play(quarn::Ref<HintController> follower, bool follow, float x, float y, float targetX, float targetY);
    void PlaySimple(float x, float y, float targetX, float targetY);
    bool Update(quarn::Ref<TimeStep> step) override;
    void ShowLabel() override {}
    void StopFollowing();

    // Described in HintGesture.cpp.
    QUARN_CLASS("Game", HintGesture, HintNode);

private:
    OmbraEngine::Vector2 AnchorOnMap();
    void PostCue(std::uint64_t kind, float timer);
};

}  // namespace Game
