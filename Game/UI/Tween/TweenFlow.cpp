/*
 * Adds members to a timeline at given start times, keeping the items sorted and the total length
 * up to date on each insertion.
 */
#include "Game/UI/Tween/TweenFlow.h"

#include <algorithm>

namespace Game
{

using quarn::Ref;

void TweenFlow::QuarnDescribe(quarn::ClassBuilder<TweenFlow>& quarnBuilder)
{
    QUARN_METHOD(Insert);
}

Ref<TweenFlow> TweenFlow::Insert(float startTime, Ref<TweenBase> tween)
{
    auto item = quarn::New<TweenTimelineItem>(startTime, tween);
    if (!AcceptItem(item))
        return this;
    items->Add(item);
    // A stable sort: equal start times keep their insertion order.
    items->Sort(
        [](const Ref<TweenTimelineItem>& a, const Ref<TweenTimelineItem>& b) { return a->startTime < b->startTime; });
    // With a duration of 1.0, a 0.4 item inserted at 0.8 gives max(1.0, 1.2) = 1.2.
    duration = std::max(duration, startTime + item->duration);
    UpdateTotalDuration();
    return this;
}

}  // namespace Game

QUARN_DEFINE(Game::TweenFlow);
