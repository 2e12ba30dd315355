#pragma once
// TweenCollectionConfig: the settings a timeline (TweenFlow, TweenChain) is
// built with. Every setter returns the config itself, so calls chain.
//
// Contract:
// - A new config: id 0, iterations 1, loop mode and update pass from the
//   manager's defaults (TweenManager), no callbacks.
// - The timeline reads the config once, when it is built.

#include <cstdint>

#include "Game/UI/Tween/TweenBase.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TweenCollectionConfig final : public quarn::Object
{
public:
    std::int32_t id = 0;
    std::int32_t iterations = 1;
    std::int32_t loopMode = 0;
    std::int32_t updatePass = 0;
    quarn::Ref<TweenCallback> onComplete;
    quarn::Ref<TweenCallback> onBegin;

    TweenCollectionConfig();

    quarn::Ref<TweenCollectionConfig> SetIterations(std::int32_t count);
    quarn::Ref<TweenCollectionConfig> SetIterations(std::int32_t count, std::int32_t mode);
    quarn::Ref<TweenCollectionConfig> SetUpdatePass(std::int32_t pass);
    quarn::Ref<TweenCollectionConfig> SetOnComplete(quarn::Ref<TweenCallback> callback);
    quarn::Ref<TweenCollectionConfig> SetOnBegin(quarn::Ref<TweenCallback> callback);
    quarn::Ref<TweenCollectionConfig> SetId(std::int32_t value);

    QUARN_CLASS("Game", TweenCollectionConfig, quarn::Object);
};

}  // namespace Game
