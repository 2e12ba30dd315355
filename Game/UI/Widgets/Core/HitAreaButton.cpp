/*
 * Stores a button's hit rectangle already grown by its touch margin, so the hit test stays a plain
 * containment check.
 */
#include "Game/UI/Widgets/Core/HitAreaButton.h"

#include "Game/Foundation/BuildSwitches.h"

namespace Game
{

using OmbraEngine::Rect;

void HitAreaButton::QuarnDescribe(quarn::ClassBuilder<HitAreaButton>& quarnBuilder)
{
    QUARN_FIELD(HitRect);
    QUARN_FIELD(TouchMargin);
    QUARN_METHOD(ApplyTouchMargin, quarn::MethodFlags::Virtual);
    QUARN_METHOD(get_HitRect);
    QUARN_METHOD(SetHitRect);
    QUARN_METHOD(get_TouchMargin);
    QUARN_METHOD(set_TouchMargin);
}

Rect HitAreaButton::ApplyTouchMargin(Rect rect)
{
    if (TouchMargin <= 0.0f)
        return rect;
    // The origin moves back one margin and the size gains two, keeping the centre: x 10, width 20,
    // margin 5 become x 5, width 30.
    return Rect(rect.x - TouchMargin, rect.y - TouchMargin, rect.width + 2.0f * TouchMargin,
                rect.height + 2.0f * TouchMargin);
}

void HitAreaButton::SetHitRect(Rect rect)
{
    HitRect = BuildSwitches::kIsMobileBuild ? ApplyTouchMargin(rect) : rect;
}

}  // namespace Game

QUARN_DEFINE(Game::HitAreaButton);
