#pragma once
// PopButton: a hit-area button that holds its drawing in a content container
// and animates its own scale and alpha through seven named looks as its focus,
// press, activation, enabled state and group selection change.
//
// Looks (kPopLooks), each played by the real tween engine on the button:
// 1 normal, 2 recessed, 3 rest unselected, 4 rest selected, 5 pressed,
// 6 activated; 0 means no look is known. A look is either a TweenChain of a
// tween of its first configuration over 0.1 s and one of its second over
// 0.333 s, or one tween of 0.1 s (TweenManager::To). The configurations
// (kPopTweenConfigs) drive the "Scale" property (x and y together) and, where
// they give one, the alpha through the virtual DisplayAlpha accessors.
//
// Contract:
// - Asking for the current look starts nothing; every new look first stops
//   the running animation, so at most one runs per button.
// - StopAnimation destroys the running animation; a look cut short (the
//   scale away from its resting scale) sets Look to 0, so it can play again.
// - SnapToLook puts scale and alpha at the resting values of Look (1 and
//   255 for Look 0). A look's resting values are its animation's end values.
// - Look 4 reads the current scale when it starts: below 1.2 it plays
//   configurations 5, 6, otherwise 7, 8.
// - A scale set at once (press, activation) away from the resting scale of
//   Look sets Look to 0 as well, so that look plays again when asked for.
// - The focus hook runs on every hover change of a button without a group
//   too; a missing group counts as a group without a selected member.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Game/UI/Widgets/Core/HitAreaButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TweenConfig;

// One tween configuration of the looks: the scale and alpha it ends at
// (kKeepAlpha: the alpha is not animated) and its ease type.
struct PopTweenConfig
{
    static constexpr std::int32_t kKeepAlpha = -1;
    float scale;
    std::int32_t alpha;
    std::int32_t easeType;
};

// clang-format off
inline constexpr std::array<PopTweenConfig, 11> kPopTweenConfigs = {{
    {1.0f,   255,                         EaseType::CubicIn},     // 0
    {1.0f,   PopTweenConfig::kKeepAlpha,  EaseType::CubicOut},    // 1
    {0.9f,   204,                         EaseType::CubicIn},     // 2
    {0.85f,  191,                         EaseType::CubicOut},    // 3
    {1.0f,   255,                         EaseType::CubicInOut},  // 4
    {1.175f, 255,                         EaseType::CubicIn},     // 5
    {1.19f,  PopTweenConfig::kKeepAlpha,  EaseType::CubicOut},    // 6
    {1.205f, 255,                         EaseType::CubicIn},     // 7
    {1.19f,  PopTweenConfig::kKeepAlpha,  EaseType::CubicOut},    // 8
    {1.22f,  PopTweenConfig::kKeepAlpha,  EaseType::CubicIn},     // 9
    {1.22f,  PopTweenConfig::kKeepAlpha,  EaseType::CubicInOut},  // 10
}};
// clang-format on

// How a look plays and where it rests: a sequence of `first` then `second`
// (kSingle: one tween of `first`), and the resting scale and alpha, equal to
// the end values of its animation. Look 4's second row is `alternate`, the
// sequence it plays from a scale of 1.2 or more.
struct PopLook
{
    static constexpr std::int32_t kSingle = -1;
    std::int32_t first;
    std::int32_t second;
    float restingScale;
    std::int32_t restingAlpha;
};

inline constexpr float kPopFirstTweenSeconds = 0.1f;
inline constexpr float kPopSecondTweenSeconds = 0.333f;
inline constexpr float kPopSelectedThreshold = 1.2f;
inline constexpr float kPopActivatedScale = 1.3f;

// clang-format off
inline constexpr std::array<PopLook, 7> kPopLooks = {{
    {PopLook::kSingle, PopLook::kSingle, 1.0f, 255},   // 0 none
    {0, 1,                               1.0f, 255},   // 1 normal
    {2, 3,                               0.85f, 191},  // 2 recessed
    {4, PopLook::kSingle,                1.0f, 255},   // 3 rest, not selected
    {5, 6,                               1.19f, 255},  // 4 rest, selected (below 1.2)
    {9, PopLook::kSingle,                1.22f, 255},  // 5 pressed
    {10, PopLook::kSingle,               1.22f, 255},  // 6 activated
}};
inline constexpr PopLook kPopSelectedFromAbove = {7, 8, 1.19f, 255};
// clang-format on

class PopButton : public HitAreaButton
{
public:
    enum LookId : std::int32_t
    {
        kLookNone = 0,
        kLookNormal = 1,
        kLookRecessed = 2,
        kLookRest = 3,
        kLookSelected = 4,
        kLookPressed = 5,
        kLookActivated = 6,
    };

    quarn::Ref<TweenBase> Animation;
    bool RecessedShown = false;
    std::int32_t Look = kLookNone;
    quarn::Ref<SceneContainer> Content;

    explicit PopButton(quarn::Ref<FocusGroup> group);

    // ---- Virtual operations added after HitAreaButton's, in slot order ----
    // The node's alpha; the looks apply alpha through the setter.
    virtual std::int32_t get_DisplayAlpha() { return get_Alpha(); }
    virtual void set_DisplayAlpha(std::int32_t value) { set_Alpha(value); }
    virtual void SnapToLook();

    // ---- Button hooks ----
    void OnFocusChanged(bool focused) override;
    void OnGroupSelectionChanged(quarn::Ref<Button> selected) override;
    void OnEnabledChanged(bool enabled) override;
    void OnPressedChanged(bool pressed) override;
    void OnActivated() override;

    void AddContent(quarn::Ref<SceneNode> node) { Content->AddChild(node); }
    float GetDisplayScale() { return get_ScaleX(); }
    // The button's scale, and the inverse on the content.
    void SetDisplayScale(float scale);
    void StopAnimation();

    void PlayNormal() { PlayLook(kLookNormal); }
    void PlayRecessed() { PlayLook(kLookRecessed); }
    void PlayRest() { PlayLook(kLookRest); }
    void PlaySelected() { PlayLook(kLookSelected); }
    void PlayPressed() { PlayLook(kLookPressed); }
    void PlayActivated() { PlayLook(kLookActivated); }

    quarn::Ref<TweenBase> get_Animation() { return Animation; }
    std::int32_t get_Look() { return Look; }
    quarn::Ref<SceneContainer> get_Content() { return Content; }

    // The property the configurations drive besides "Scale".
    static constexpr const char* kAlphaProperty = "DisplayAlpha";

    QUARN_CLASS("Game", PopButton, HitAreaButton);

private:
    void PlayLook(std::int32_t look);
    // Scale (and alpha) at once, no animation; a scale away from the resting
    // scale of Look sets Look to 0.
    void SetAtOnce(float scale, std::int32_t alpha);
    void SetScaleAtOnce(float scale);
    quarn::Ref<TweenBase> StartLook(const PopLook& look);
    static quarn::Ref<TweenConfig> MakeConfig(std::int32_t index);
};

}  // namespace Game
