#pragma once
// TweenChain: a timeline whose members and pauses play one after another.
//
//   auto chain = quarn::New<TweenChain>();
//   chain->Append(slideIn)->AppendDelay(0.5f)->Append(slideOut);
//   chain->Play();
//
// Contract: as TweenCollection. Append starts the member at the chain's
// current end; Prepend starts it at 0 and moves every other member later by
// its duration (it is still added at the end of the list: list order is not
// time order). The duration is the sum of the members' durations.

#include "Game/UI/Tween/TweenCollection.h"

namespace Game
{

class TweenChain final : public TweenCollection
{
public:
    explicit TweenChain(quarn::Ref<TweenCollectionConfig> config = nullptr) : TweenCollection(config) {}

    quarn::Ref<TweenChain> Append(quarn::Ref<TweenBase> tween);
    quarn::Ref<TweenChain> AppendDelay(float seconds);
    quarn::Ref<TweenChain> Prepend(quarn::Ref<TweenBase> tween);
    quarn::Ref<TweenChain> PrependDelay(float seconds);

    QUARN_CLASS("Game", TweenChain, TweenCollection);

private:
    void AppendItem(quarn::Ref<TweenTimelineItem> item);
    void PrependItem(quarn::Ref<TweenTimelineItem> item);
};

}  // namespace Game
