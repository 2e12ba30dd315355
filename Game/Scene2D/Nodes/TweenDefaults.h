#pragma once
// TweenDefaults: shared pieces the game hands to its tween configs.
//
// - ApplyEase gives a config the shared default ease function: the tween it
//   starts eases every property with it in place of the config's ease type
//   (TweenConfig.h). The default ease is the game's back-out curve
//   (NormalisedEase::BackOut, overshoot 1.7) over the tween's duration: the
//   callers choose the back-out type before they apply it, and this is that
//   curve with the game's own overshoot. A duration of 0 or less gives the
//   end value at once, as every ease equation does. One delegate, made on
//   first use and shared.
// - AddFloat adds a non-relative FloatPropertyTween of the named property.
// - RemoveTargetOnComplete is a completion handler: when the finished item
//   is a Tween whose target is a scene node, the node leaves its container
//   (a node without one stays where it is). Anything else is left alone.
//
//   config->SetEaseType(EaseType::BackOut);
//   TweenDefaults::ApplyEase(config)->SetOnComplete(TweenDefaults::RemoveTargetOnCompleteHandler());

#include "Game/Foundation/EaseFunctions.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TweenDefaults final : public quarn::Object
{
public:
    static quarn::Ref<TweenConfig> ApplyEase(quarn::Ref<TweenConfig> config);
    // The default ease function's equation, (t, b, c, d) as every ease takes.
    static float DefaultEase(float t, float b, float c, float d);
    static quarn::Ref<TweenConfig> AddFloat(quarn::Ref<TweenConfig> config, quarn::Ref<quarn::String> name,
                                            float value);
    static void RemoveTargetOnComplete(quarn::Ref<TweenBase> tween);
    // One delegate of RemoveTargetOnComplete, made on first use and shared.
    static quarn::Ref<TweenCallback> RemoveTargetOnCompleteHandler();

    QUARN_CLASS("Game", TweenDefaults, quarn::Object)
    {
        QUARN_STATIC_FIELD(defaultEase, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(removeTargetHandler, quarn::FieldFlags::Private);
        QUARN_METHOD(ApplyEase);
        QUARN_METHOD(DefaultEase);
        QUARN_METHOD(AddFloat);
        QUARN_METHOD(RemoveTargetOnComplete);
        QUARN_METHOD(RemoveTargetOnCompleteHandler);
    }

private:
    static inline quarn::Ref<EaseFunction> defaultEase;
    static inline quarn::Ref<TweenCallback> removeTargetHandler;
};

}  // namespace Game
