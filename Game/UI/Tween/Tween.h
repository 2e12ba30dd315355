#pragma once
// Tween: a TweenBase that animates one target through its tween properties.
//
// Contract:
// - Built from a target, a duration and a TweenConfig (TweenManager::To does
//   it and registers the tween). A null target or config raises
//   NullReferenceException. The config's properties are taken in order; one
//   that another tween already initialised is replaced by its clone, so a
//   config can start several tweens.
// - AddProperty refuses (with an information message naming the property) a
//   property whose target check fails and one equal to a property already in
//   the list.
// - Update waits out the delay first (counted in pass seconds: the tween's own
//   time scale does not shorten it); the frame that ends the delay moves
//   nothing. At the first update after it, Begin has every property read its
//   start values; then each update ticks every property, in list order, with
//   the time into the iteration (mirrored while a ping-pong loop runs back).
// - While TweenManager::validateTargets is set, a target that is gone (a null
//   reference, or an engine object whose native object was destroyed) ends
//   the tween with one warning naming the target's type, without onComplete
//   (one warning however often a timeline drives the tween afterwards).
// - Destroy empties the property list and drops the target.

#include <cstdint>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TweenConfig;

class Tween : public TweenBase
{
public:
    quarn::Ref<quarn::Object> target;
    float delay = 0.0f;
    float elapsedDelay = 0.0f;
    bool delayComplete = false;
    bool isFrom = false;
    quarn::Ref<TweenPropertyList> properties;
    quarn::Ref<quarn::String> targetTypeName;
    std::int32_t easeType = 0;
    // The config's ease function, when it gave one: it takes the ease
    // type's place for the properties that have no ease of their own.
    quarn::Ref<EaseFunction> easeFunction;
    // Whether the loss of the target was reported (once is enough).
    bool targetLossReported = false;

    Tween(quarn::Ref<quarn::Object> target, float duration, quarn::Ref<TweenConfig> config,
          quarn::Ref<TweenCallback> onCompleteOverride = nullptr);

    void Begin() override;
    bool Update(float delta) override;
    bool IsValid() override { return bool(target); }
    bool RemoveProperty(quarn::Ref<TweenProperty> property) override;
    bool ContainsProperty(quarn::Ref<TweenProperty> property) override;
    quarn::Ref<TweenPropertyList> AllProperties() override { return properties; }
    void Destroy() override;
    void Rewind() override { RewindSkippingDelay(true); }
    void Complete() override;
    void GoTo(float time) override;

    void AddProperty(quarn::Ref<TweenProperty> property);
    void ClearProperties() { properties->Clear(); }
    // The type's ease function for every property, and for those added
    // later (a config's ease function is dropped).
    void SetEaseType(std::int32_t type);
    void RewindSkippingDelay(bool skipDelay);

    quarn::Ref<quarn::Object> get_Target() { return target; }
    bool get_IsFrom() { return isFrom; }
    std::int32_t get_EaseType() { return easeType; }
    float GetDelay() { return delay; }
    void SetDelay(float value) { delay = value; }
    void SetIsFrom(bool value) { isFrom = value; }

    QUARN_CLASS("Game", Tween, TweenBase);

private:
    bool TargetIsGone();
};

}  // namespace Game
