#include "Game/UI/Tween/TweenConfig.h"

#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Tween/TweenProperty.h"

namespace Game
{

using quarn::Ref;

void TweenConfig::QuarnDescribe(quarn::ClassBuilder<TweenConfig>& quarnBuilder)
{
    QUARN_FIELD(properties);
    QUARN_FIELD(id);
    QUARN_FIELD(delay);
    QUARN_FIELD(iterations);
    QUARN_FIELD(timeScale);
    QUARN_FIELD(loopMode);
    QUARN_FIELD(easeType);
    QUARN_FIELD(startPaused);
    QUARN_FIELD(updatePass);
    QUARN_FIELD(isFrom);
    QUARN_FIELD(onComplete);
    QUARN_FIELD(onBegin);
    QUARN_METHOD(SetDelay);
    QUARN_METHOD_AS("SetIterations",
                    static_cast<Ref<TweenConfig> (TweenConfig::*)(std::int32_t)>(&TweenConfig::SetIterations));
    QUARN_METHOD_AS("SetIterations", static_cast<Ref<TweenConfig> (TweenConfig::*)(std::int32_t, std::int32_t)>(
                                         &TweenConfig::SetIterations));
    QUARN_METHOD(SetTimeScale);
    QUARN_METHOD(SetEaseType);
    QUARN_METHOD(StartPaused);
    QUARN_METHOD(SetUpdatePass);
    QUARN_METHOD(SetIsFrom);
    QUARN_METHOD(SetOnComplete);
    QUARN_METHOD(SetOnBegin);
    QUARN_METHOD(SetId);
    QUARN_METHOD(AddTweenProperty);
    QUARN_METHOD(ClearProperties);
    QUARN_METHOD(GetProperties);
}

TweenConfig::TweenConfig()
    : properties(quarn::New<TweenPropertyList>()), loopMode(TweenManager::defaultLoopMode),
      easeType(TweenManager::defaultEaseType), updatePass(TweenManager::defaultUpdatePass)
{
}

Ref<TweenConfig> TweenConfig::SetDelay(float seconds)
{
    delay = seconds;
    return this;
}

Ref<TweenConfig> TweenConfig::SetIterations(std::int32_t count)
{
    iterations = count;
    return this;
}

Ref<TweenConfig> TweenConfig::SetIterations(std::int32_t count, std::int32_t mode)
{
    iterations = count;
    loopMode = mode;
    return this;
}

Ref<TweenConfig> TweenConfig::SetTimeScale(std::int32_t scale)
{
    timeScale = scale;
    return this;
}

Ref<TweenConfig> TweenConfig::SetEaseType(std::int32_t type)
{
    easeType = type;
    return this;
}

Ref<TweenConfig> TweenConfig::StartPaused()
{
    startPaused = true;
    return this;
}

Ref<TweenConfig> TweenConfig::SetUpdatePass(std::int32_t pass)
{
    updatePass = pass;
    return this;
}

Ref<TweenConfig> TweenConfig::SetIsFrom()
{
    isFrom = true;
    return this;
}

Ref<TweenConfig> TweenConfig::SetOnComplete(Ref<TweenCallback> callback)
{
    onComplete = callback;
    return this;
}

Ref<TweenConfig> TweenConfig::SetOnBegin(Ref<TweenCallback> callback)
{
    onBegin = callback;
    return this;
}

Ref<TweenConfig> TweenConfig::SetId(std::int32_t value)
{
    id = value;
    return this;
}

Ref<TweenConfig> TweenConfig::AddTweenProperty(Ref<TweenProperty> property)
{
    properties->Add(property);
    return this;
}

Ref<TweenConfig> TweenConfig::ClearProperties()
{
    properties->Clear();
    return this;
}

}  // namespace Game
