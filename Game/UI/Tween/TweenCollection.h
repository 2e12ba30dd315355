#pragma once
// TweenCollection: a timeline that plays several tweens (its members) as one
// TweenBase. TweenFlow places each member at a start time of its own,
// TweenChain plays them one after another; both add members through AddItem.
//
// Contract:
// - Main thread only. A timeline is registered with the manager when it is
//   built, Paused: nothing moves until Play. The manager removes and destroys
//   it when it completes, like a tween.
// - A member leaves the manager when it is added and is driven only by the
//   timeline, through GoTo with the time since its start: its own delay
//   counts as done, its own time scale and pass play no part. Members whose
//   start time is not reached yet are not touched.
// - An invalid member (a tween without target) is refused silently; a member
//   of infinite duration is refused with an information message.
// - totalDuration is +infinity when iterations < 1, else duration ×
//   iterations. A timeline of no length (no members) never completes.
// - Complete puts every member at its end; the next update of the timeline
//   then completes it with one onComplete. Rewind rewinds the timeline only.
//
// File index: the member item; the timeline's fields and overrides; searches.

#include <cstdint>

#include "Game/UI/Tween/TweenBase.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Tween;
class TweenCollectionConfig;

// One member of a timeline: a tween, or a pause when tween is null.
class TweenTimelineItem final : public quarn::Object
{
public:
    float startTime = 0.0f;
    float duration = 0.0f;
    quarn::Ref<TweenBase> tween;

    // The tween's total duration is copied (a null tween raises
    // NullReferenceException).
    TweenTimelineItem(float start, quarn::Ref<TweenBase> member);
    // A pause of the given seconds.
    TweenTimelineItem(float start, float seconds) : startTime(start), duration(seconds) {}

    QUARN_CLASS("Game", TweenTimelineItem, quarn::Object);
};

class TweenCollection : public TweenBase
{
public:
    using ItemList = quarn::List<quarn::Ref<TweenTimelineItem>>;
    using TargetTweenList = quarn::List<quarn::Ref<Tween>>;

    quarn::Ref<ItemList> items;

    bool IsValid() override { return true; }
    bool RemoveProperty(quarn::Ref<TweenProperty> property) override;
    bool ContainsProperty(quarn::Ref<TweenProperty> property) override;
    quarn::Ref<TweenPropertyList> AllProperties() override;
    bool Update(float delta) override;
    void Rewind() override;
    void Complete() override;

    // The member tweens that animate the target, nested timelines searched
    // in place, in item order.
    quarn::Ref<TargetTweenList> TweensWithTarget(quarn::Ref<quarn::Object> target);
    bool ContainsTweenWithTarget(quarn::Ref<quarn::Object> target);
    // Whether a member tween drives a property of exactly this class.
    bool ContainsTweenPropertyOfType(quarn::Ref<quarn::SystemType> type);

    quarn::Ref<ItemList> GetItems() { return items; }

    QUARN_CLASS("Game", TweenCollection, TweenBase);

protected:
    // Registers the new timeline, Paused; a null config is the default one.
    explicit TweenCollection(quarn::Ref<TweenCollectionConfig> config);

    // Checks the item and takes its tween out of the manager; false when the
    // item is refused (then nothing changed).
    bool AcceptItem(const quarn::Ref<TweenTimelineItem>& item);
    // totalDuration after duration changed.
    void UpdateTotalDuration();
};

}  // namespace Game
