#pragma once
// HitAreaButton: a button whose hit test is a rectangle in its own
// coordinates, grown by a touch margin.
//
// - The hit test accepts a point with x <= p.x < x + width and
//   y <= p.y < y + height (the engine rectangle's Contains); a zero
//   rectangle, the start value, accepts nothing.
// - SetHitRect passes the rectangle through ApplyTouchMargin first (this
//   build is the mobile one, where the margin is on) and stores the result:
//   a margin set later does not grow a rectangle already stored.
// - ApplyTouchMargin grows the rectangle by TouchMargin on every side when
//   the margin is above 0; a margin of 0 (the default) keeps it exact.
// Main thread only.

#include "Game/UI/Widgets/Core/Button.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class HitAreaButton : public Button
{
public:
    OmbraEngine::Rect HitRect;
    float TouchMargin = 0.0f;

    explicit HitAreaButton(quarn::Ref<FocusGroup> group) : Button(group) {}

    bool HitTest(OmbraEngine::Vector2 point) override { return HitRect.Contains(point); }

    // ---- Virtual operations added after Button's, in slot order ----
    virtual OmbraEngine::Rect ApplyTouchMargin(OmbraEngine::Rect rect);

    OmbraEngine::Rect get_HitRect() { return HitRect; }
    void SetHitRect(OmbraEngine::Rect rect);
    float get_TouchMargin() { return TouchMargin; }
    void set_TouchMargin(float margin) { TouchMargin = margin; }

    QUARN_CLASS("Game", HitAreaButton, Button);
};

}  // namespace Game
