#pragma once
// TweenFlow: a timeline whose members each start at a time of their own.
//
//   auto flow = quarn::New<TweenFlow>();
//   flow->Insert(0.0f, fadeIn)->Insert(0.5f, slide);
//   flow->Play();
//
// Contract: as TweenCollection. The items are kept in start-time order
// (members with equal start times in the order they were inserted); the
// duration is the latest end of a member.

#include "Game/UI/Tween/TweenCollection.h"

namespace Game
{

class TweenFlow final : public TweenCollection
{
public:
    explicit TweenFlow(quarn::Ref<TweenCollectionConfig> config = nullptr) : TweenCollection(config) {}

    quarn::Ref<TweenFlow> Insert(float startTime, quarn::Ref<TweenBase> tween);

    QUARN_CLASS("Game", TweenFlow, TweenCollection);
};

}  // namespace Game
