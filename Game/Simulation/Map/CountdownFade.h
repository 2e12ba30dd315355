#pragma once
// The fill and fade rules a countdown shares however it is drawn (the ring's
// mesh, the pie's vector shapes): a falling fill starts one fade-out of the
// countdown (kFadeSeconds from fade 1), a rising one fades it back in, the
// same value changes nothing and a new countdown (fill 0) takes any fill at
// full fade. The countdown keeps `fill`, `fade`, `fadingOut` and `fadeTween`
// and a float property "Fade" the tween drives; the caller redraws.
// Main thread only.

#include <cmath>

#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Platform/Quarn/Quarn.h"

namespace Game::CountdownFade
{

inline constexpr float kFadeSeconds = 1.33f;
inline constexpr const char* kFadeProperty = "Fade";

template <class Countdown>
void Stop(Countdown& countdown)
{
    if (countdown.fadeTween)
        countdown.fadeTween->Destroy();
    countdown.fadeTween = nullptr;
}

// Tweens the fade to `target`, as long as the distance takes at full speed.
template <class Countdown>
void To(Countdown& countdown, float target)
{
    Stop(countdown);
    const float duration = std::fabs(target - countdown.fade) * kFadeSeconds;
    if (duration <= 0.0f)
        return;
    quarn::Ref<TweenConfig> config =
        quarn::New<TweenConfig>()->AddFloatProperty(quarn::Str(kFadeProperty), false, target)->SetEaseType(0);
    countdown.fadeTween = TweenManager::To(quarn::Ref<Countdown>(&countdown), duration, config);
}

// Shows `f` at once, at full fade.
template <class Countdown>
void SetImmediate(Countdown& countdown, float f)
{
    countdown.fill = f;
    countdown.fade = 1.0f;
    countdown.fadingOut = false;
    Stop(countdown);
}

// Takes `f` by the rules above; false when it is the fill already.
template <class Countdown>
bool Set(Countdown& countdown, float f)
{
    if (f == countdown.fill)
        return false;
    if (countdown.fill == 0.0f)
    {
        countdown.fade = 1.0f;
        countdown.fadingOut = false;
        Stop(countdown);
    }
    else if (f < countdown.fill && !countdown.fadingOut)
    {
        countdown.fadingOut = true;
        To(countdown, 0.0f);
    }
    else if (f > countdown.fill && countdown.fadingOut)
    {
        countdown.fadingOut = false;
        To(countdown, 1.0f);
    }
    countdown.fill = f;
    return true;
}

}  // namespace Game::CountdownFade
