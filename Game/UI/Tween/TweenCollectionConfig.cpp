/*
 * Collects the settings for a timeline through chained setters, which store their argument without
 * checking it. The loop mode and the pass stay plain integers until the TweenCollection
 * constructor casts them to their enumerations.
 */
#include "Game/UI/Tween/TweenCollectionConfig.h"

#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

void TweenCollectionConfig::QuarnDescribe(quarn::ClassBuilder<TweenCollectionConfig>& quarnBuilder)
{
    using Self = TweenCollectionConfig;
    QUARN_FIELD(id);
    QUARN_FIELD(iterations);
    QUARN_FIELD(loopMode);
    QUARN_FIELD(updatePass);
    QUARN_FIELD(onComplete);
    QUARN_FIELD(onBegin);
    // SetIterations is overloaded, so its bare address is ambiguous: each cast picks one version,
    // and both are registered under the same name.
    QUARN_METHOD_AS("SetIterations", static_cast<Ref<Self> (Self::*)(std::int32_t)>(&Self::SetIterations));
    QUARN_METHOD_AS("SetIterations",
                    static_cast<Ref<Self> (Self::*)(std::int32_t, std::int32_t)>(&Self::SetIterations));
    QUARN_METHOD(SetUpdatePass);
    QUARN_METHOD(SetOnComplete);
    QUARN_METHOD(SetOnBegin);
    QUARN_METHOD(SetId);
}

// The manager's defaults are read at this moment; changing them later does not reach a config that
// already exists.
TweenCollectionConfig::TweenCollectionConfig()
    : loopMode(TweenManager::defaultLoopMode), updatePass(TweenManager::defaultUpdatePass)
{
}

Ref<TweenCollectionConfig> TweenCollectionConfig::SetIterations(std::int32_t count)
{
    // loopMode keeps its value, either the manager's default or one set by an earlier two-argument
    // call.
    iterations = count;
    return this;
}

Ref<TweenCollectionConfig> TweenCollectionConfig::SetIterations(std::int32_t count, std::int32_t mode)
{
    iterations = count;
    loopMode = mode;
    return this;
}

Ref<TweenCollectionConfig> TweenCollectionConfig::SetUpdatePass(std::int32_t pass)
{
    updatePass = pass;
    return this;
}

Ref<TweenCollectionConfig> TweenCollectionConfig::SetOnComplete(Ref<TweenCallback> callback)
{
    onComplete = callback;
    return this;
}

Ref<TweenCollectionConfig> TweenCollectionConfig::SetOnBegin(Ref<TweenCallback> callback)
{
    onBegin = callback;
    return this;
}

Ref<TweenCollectionConfig> TweenCollectionConfig::SetId(std::int32_t value)
{
    id = value;
    return this;
}

}  // namespace Game

QUARN_DEFINE(Game::TweenCollectionConfig);
