/*
 * Drives a list of tweens and pauses from one clock. AcceptItem lets an item in and takes its
 * tween away from the manager; from then on Update advances the timeline's own clock through
 * TweenBase and hands the resulting position to the started members with GoTo. Once the state is
 * Complete, Update finishes the members first and then the timeline itself. The property and
 * target searches walk the same list and descend into nested timelines.
 */
#include "Game/UI/Tween/TweenCollection.h"

#include <cmath>
#include <limits>

#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenCollectionConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Tween/TweenProperty.h"

namespace Game
{

using quarn::Ref;

void TweenTimelineItem::QuarnDescribe(quarn::ClassBuilder<TweenTimelineItem>& quarnBuilder)
{
    QUARN_FIELD(startTime);
    QUARN_FIELD(duration);
    QUARN_FIELD(tween);
}

// The length is a snapshot: if the member's totalDuration changes later, its slot in the timeline
// does not. An endless member brings +infinity here, which AcceptItem then refuses.
TweenTimelineItem::TweenTimelineItem(float start, Ref<TweenBase> member)
    : startTime(start), duration(member->totalDuration), tween(member)
{
}

void TweenCollection::QuarnDescribe(quarn::ClassBuilder<TweenCollection>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(items);
    QUARN_METHOD(IsValid, MethodFlags::Virtual);
    QUARN_METHOD(RemoveProperty, MethodFlags::Virtual);
    QUARN_METHOD(ContainsProperty, MethodFlags::Virtual);
    QUARN_METHOD(AllProperties, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(Rewind, MethodFlags::Virtual);
    QUARN_METHOD(Complete, MethodFlags::Virtual);
    QUARN_METHOD(TweensWithTarget);
    QUARN_METHOD(ContainsTweenWithTarget);
    QUARN_METHOD(ContainsTweenPropertyOfType);
    QUARN_METHOD(GetItems);
}

TweenCollection::TweenCollection(Ref<TweenCollectionConfig> config)
{
    if (!config)
        config = quarn::New<TweenCollectionConfig>();
    items = quarn::New<ItemList>();
    id = config->id;
    iterations = config->iterations;
    // The config holds plain integers and these casts check nothing: a loop mode other than
    // PingPong acts as Restart, and a pass outside TweenPass leaves the timeline without updates.
    loopMode = static_cast<LoopMode>(config->loopMode);
    updatePass = static_cast<TweenPass>(config->updatePass);
    onComplete = config->onComplete;
    onBegin = config->onBegin;
    timeScale = 1.0f;
    autoRemoveOnComplete = true;
    state = TweenState::Paused;
    // Registered last, so that the manager receives an item whose id, pass and Paused state are
    // already set.
    TweenManager::AddTween(this);
}

bool TweenCollection::AcceptItem(const Ref<TweenTimelineItem>& item)
{
    Ref<TweenBase> member = item->tween;
    if (member && !member->IsValid())
        return false;
    // Pauses reach this test too, so an infinite delay is refused like an endless tween. Both
    // refusals come before RemoveTween, so a refused tween stays registered as it was.
    if (std::isinf(item->duration))
    {
        TweenManager::LogInfo(quarn::Str("A timeline cannot hold a member of infinite duration: not added"));
        return false;
    }
    if (member)
        TweenManager::RemoveTween(member);
    return true;
}

void TweenCollection::UpdateTotalDuration()
{
    // Zero iterations count as endless here, just as negative ones do. A duration of 2.5 with 3
    // iterations gives 7.5.
    totalDuration = iterations < 1 ? std::numeric_limits<float>::infinity() : duration * static_cast<float>(iterations);
}

bool TweenCollection::RemoveProperty(Ref<TweenProperty> property)
{
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenBase> member = (*items)[i]->tween;
        if (member && member->RemoveProperty(property))
            return true;
    }
    return false;
}

bool TweenCollection::ContainsProperty(Ref<TweenProperty> property)
{
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenBase> member = (*items)[i]->tween;
        if (member && member->ContainsProperty(property))
            return true;
    }
    return false;
}

Ref<TweenPropertyList> TweenCollection::AllProperties()
{
    auto all = quarn::New<TweenPropertyList>();
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenBase> member = (*items)[i]->tween;
        if (!member)
            continue;
        Ref<TweenPropertyList> properties = member->AllProperties();
        for (std::int32_t j = 0; j < properties->Count(); ++j)
            all->Add((*properties)[j]);
    }
    return all;
}

bool TweenCollection::Update(float delta)
{
    // A timeline of no length has no iteration to finish: it begins and then
    // stays where it is.
    if (!(duration > 0.0f))
    {
        if (!didBegin)
            Begin();
        return false;
    }
    TweenBase::Update(delta);
    // A backward iteration reads the clock from the far end: duration 4 with elapsedTime 1 gives
    // position 3.
    const float time = isLoopingBack ? duration - elapsedTime : elapsedTime;
    // Indexed reads: a member's callback may change the list.
    if (state == TweenState::Complete)
    {
        for (std::int32_t i = 0; i < items->Count(); ++i)
        {
            Ref<TweenBase> member = (*items)[i]->tween;
            if (!member || member->state == TweenState::Complete)
                continue;
            member->Complete();
            // The zero delta adds no time; it gives the member the update in which it can
            // complete, since the manager no longer updates it.
            member->Update(0.0f);
        }
        if (!didComplete)
            Finish();
        return true;
    }
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenTimelineItem> item = (*items)[i];
        // The comparison is strict, so a member that starts exactly at this time is not moved yet.
        // One already past its end is still called: start 1 at time 5 gives GoTo(4), whatever its
        // length.
        if (item->tween && item->startTime < time)
            item->tween->GoTo(time - item->startTime);
    }
    return false;
}

void TweenCollection::Rewind()
{
    // Play is needed before the timeline moves again. didBegin and didComplete keep their values,
    // and no member is moved back.
    state = TweenState::Paused;
    completedIterations = 0;
    isLoopingBack = false;
    elapsedTime = totalElapsedTime = 0.0f;
}

void TweenCollection::Complete()
{
    // A timeline of no iterations has no end either (its total duration is
    // infinite): nothing to complete.
    if (iterations < 1)
        return;
    TweenBase::Complete();
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenBase> member = (*items)[i]->tween;
        if (member)
            member->GoTo(member->totalDuration);
    }
}

Ref<TweenCollection::TargetTweenList> TweenCollection::TweensWithTarget(Ref<quarn::Object> target)
{
    auto found = quarn::New<TargetTweenList>();
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenBase> member = (*items)[i]->tween;
        if (Ref<Tween> tween = quarn::As<Tween>(member))
        {
            // Compares the objects by identity. A member that is neither a Tween nor a timeline is
            // passed over.
            if (tween->target.Get() == target.Get())
                found->Add(tween);
        }
        else if (Ref<TweenCollection> nested = quarn::As<TweenCollection>(member))
        {
            Ref<TargetTweenList> inner = nested->TweensWithTarget(target);
            for (std::int32_t j = 0; j < inner->Count(); ++j)
                found->Add((*inner)[j]);
        }
    }
    return found;
}

bool TweenCollection::ContainsTweenWithTarget(Ref<quarn::Object> target)
{
    // The same walk as TweensWithTarget, but it builds no list and stops at the first match.
    for (std::int32_t i = 0; i < items->Count(); ++i)
    {
        Ref<TweenBase> member = (*items)[i]->tween;
        if (Ref<Tween> tween = quarn::As<Tween>(member))
        {
            if (tween->target.Get() == target.Get())
                return true;
        }
        else if (Ref<TweenCollection> nested = quarn::As<TweenCollection>(member))
        {
            if (nested->ContainsTweenWithTarget(target))
                return true;
        }
    }
    return false;
}

bool TweenCollection::ContainsTweenPropertyOfType(Ref<quarn::SystemType> type)
{
    // AllProperties already flattens nested timelines, so one loop covers every depth. type is
    // dereferenced as soon as there is a property to compare, so it has to be non-null.
    Ref<TweenPropertyList> properties = AllProperties();
    for (std::int32_t i = 0; i < properties->Count(); ++i)
    {
        if ((*properties)[i]->GetType()->GetRuntimeClass() == type->GetRuntimeClass())
            return true;
    }
    return false;
}

}  // namespace Game

QUARN_DEFINE(Game::TweenTimelineItem);
QUARN_DEFINE(Game::TweenCollection);
