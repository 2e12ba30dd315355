/*
 * Builds a timeline whose items run end to end: duration doubles as the start time of the next
 * appended item. The public calls wrap a tween or a pause in an item and hand it to AppendItem or
 * PrependItem; when the item is refused, the timing stays as it was.
 */
#include "Game/UI/Tween/TweenChain.h"

namespace Game
{

using quarn::Ref;

void TweenChain::QuarnDescribe(quarn::ClassBuilder<TweenChain>& quarnBuilder)
{
    QUARN_METHOD(Append);
    QUARN_METHOD(AppendDelay);
    QUARN_METHOD(Prepend);
    QUARN_METHOD(PrependDelay);
}

Ref<TweenChain> TweenChain::Append(Ref<TweenBase> tween)
{
    AppendItem(quarn::New<TweenTimelineItem>(duration, tween));
    return this;
}

Ref<TweenChain> TweenChain::AppendDelay(float seconds)
{
    AppendItem(quarn::New<TweenTimelineItem>(duration, seconds));
    return this;
}

Ref<TweenChain> TweenChain::Prepend(Ref<TweenBase> tween)
{
    PrependItem(quarn::New<TweenTimelineItem>(0.0f, tween));
    return this;
}

Ref<TweenChain> TweenChain::PrependDelay(float seconds)
{
    PrependItem(quarn::New<TweenTimelineItem>(0.0f, seconds));
    return this;
}

void TweenChain::AppendItem(Ref<TweenTimelineItem> item)
{
    if (!AcceptItem(item))
        return;
    items->Add(item);
    duration += item->duration;
    UpdateTotalDuration();
}

void TweenChain::PrependItem(Ref<TweenTimelineItem> item)
{
    if (!AcceptItem(item))
        return;
    // Shifted before the new item joins the list, or it would move itself: items at 0 and 2 go to
    // 1.5 and 3.5 when one of length 1.5 is put at 0.
    for (std::int32_t i = 0; i < items->Count(); ++i)
        (*items)[i]->startTime += item->duration;
    items->Add(item);
    duration += item->duration;
    UpdateTotalDuration();
}

}  // namespace Game

QUARN_DEFINE(Game::TweenChain);
