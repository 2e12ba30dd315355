#pragma once
// TweenDefaults: shared pieces the game hands to its tween configs.
//
// RemoveTargetOnComplete is a completion handler: when the finished item is
// a Tween whose target is a scene node, the node leaves its container (a
// node without one stays where it is). Anything else is left alone.
//
//   config->SetOnComplete(TweenDefaults::RemoveTargetOnCompleteHandler());

#include "Game/UI/Tween/TweenBase.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TweenDefaults final : public quarn::Object
{
public:
    static void RemoveTargetOnComplete(quarn::Ref<TweenBase> tween);
    // One delegate of RemoveTargetOnComplete, made on first use and shared.
    static quarn::Ref<TweenCallback> RemoveTargetOnCompleteHandler();

    QUARN_CLASS("Game", TweenDefaults, quarn::Object)
    {
        QUARN_STATIC_FIELD(removeTargetHandler, quarn::FieldFlags::Private);
        QUARN_METHOD(RemoveTargetOnComplete);
        QUARN_METHOD(RemoveTargetOnCompleteHandler);
    }

private:
    static inline quarn::Ref<TweenCallback> removeTargetHandler;
};

}  // namespace Game
