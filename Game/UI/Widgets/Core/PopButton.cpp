/*
 * Answers a button's hooks by animating its scale and alpha. Most hooks stop the running
 * animation, update RecessedShown, may jump the scale, and then call PlayLook, which starts the
 * tweens and records the look. Look is what suppresses repeated requests, so code that leaves the
 * scale away from the look's resting value has to clear it; StopAnimation and SetScaleAtOnce do
 * that.
 */
#include "Game/UI/Widgets/Core/PopButton.h"

#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenChain.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void PopButton::QuarnDescribe(quarn::ClassBuilder<PopButton>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(Animation, quarn::FieldFlags::Private);
    QUARN_FIELD(RecessedShown, quarn::FieldFlags::Private);
    QUARN_FIELD(Look, quarn::FieldFlags::Private);
    QUARN_FIELD(Content, quarn::FieldFlags::Private);
    QUARN_METHOD(get_DisplayAlpha, MethodFlags::Virtual);
    QUARN_METHOD(set_DisplayAlpha, MethodFlags::Virtual);
    QUARN_METHOD(SnapToLook, MethodFlags::Virtual);
    QUARN_METHOD(AddContent);
    QUARN_METHOD(GetDisplayScale);
    QUARN_METHOD(SetDisplayScale);
    QUARN_METHOD(StopAnimation);
    QUARN_METHOD(PlayNormal);
    QUARN_METHOD(PlayRecessed);
    QUARN_METHOD(PlayRest);
    QUARN_METHOD(PlaySelected);
    QUARN_METHOD(PlayPressed);
    QUARN_METHOD(PlayActivated);
    QUARN_METHOD(get_Animation);
    QUARN_METHOD(get_Look);
    QUARN_METHOD(get_Content);
}

PopButton::PopButton(Ref<FocusGroup> group) : HitAreaButton(group)
{
    Content = New<SceneContainer>();
    AddChild(Content);
}

void PopButton::SetDisplayScale(float scale)
{
    set_Scale(scale);
    // The two scales cancel: 1.25 on the button puts 0.8 on the content, whose drawn size stays
    // the same. The scale must not be 0.
    Content->set_Scale(1.0f / scale);
}

// ---- Looks ----

Ref<TweenConfig> PopButton::MakeConfig(std::int32_t index)
{
    const PopTweenConfig& row = kPopTweenConfigs[static_cast<std::size_t>(index)];
    Ref<TweenConfig> config = New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, row.scale);
    // A row without alpha leaves it where the tween before ended: look 1 reaches 255 in
    // configuration 0, and configuration 1 then moves the scale alone.
    if (row.alpha != PopTweenConfig::kKeepAlpha)
        config->AddIntProperty(quarn::Str(kAlphaProperty), row.alpha, false);
    return config->SetEaseType(row.easeType);
}

Ref<TweenBase> PopButton::StartLook(const PopLook& look)
{
    Ref<PopButton> self(this);
    if (look.second == PopLook::kSingle)
        return TweenManager::To(self, kPopFirstTweenSeconds, MakeConfig(look.first));
    Ref<TweenChain> chain = New<TweenChain>();
    chain->Append(New<Tween>(self, kPopFirstTweenSeconds, MakeConfig(look.first)))
        ->Append(New<Tween>(self, kPopSecondTweenSeconds, MakeConfig(look.second)));
    chain->Play();
    return chain;
}

void PopButton::PlayLook(std::int32_t look)
{
    if (Look == look)
        return;
    StopAnimation();
    // Coming from pressed at 1.22, the scale runs down through 1.205 to 1.19; from rest at 1.0 it
    // climbs through 1.175 to 1.19.
    const bool fromAbove = look == kLookSelected && get_ScaleX() >= kPopSelectedThreshold;
    Animation = StartLook(fromAbove ? kPopSelectedFromAbove : kPopLooks[static_cast<std::size_t>(look)]);
    Look = look;
}

void PopButton::StopAnimation()
{
    if (Animation)
    {
        Animation->Destroy();
        Animation = nullptr;
    }
    if (get_ScaleX() != kPopLooks[static_cast<std::size_t>(Look)].restingScale)
        Look = kLookNone;
}

void PopButton::SnapToLook()
{
    StopAnimation();
    // Look is read after the stop: a recessed look cut at scale 0.9 has become look 0 and snaps to
    // 1 and 255, not to 0.85 and 191.
    const PopLook& look = kPopLooks[static_cast<std::size_t>(Look)];
    set_Scale(look.restingScale);
    set_DisplayAlpha(look.restingAlpha);
}

void PopButton::SetAtOnce(float scale, std::int32_t alpha)
{
    SetScaleAtOnce(scale);
    set_DisplayAlpha(alpha);
}

void PopButton::SetScaleAtOnce(float scale)
{
    set_Scale(scale);
    // Away from the look's resting scale the look is no longer shown: the
    // next request for it plays it again (a second press, or a second
    // activation by key, would otherwise stay at the jumped-to scale).
    if (scale != kPopLooks[static_cast<std::size_t>(Look)].restingScale)
        Look = kLookNone;
}

// ---- Button hooks ----

void PopButton::OnFocusChanged(bool focused)
{
    if (focused)
    {
        if (RecessedShown)
            return;
        StopAnimation();
        RecessedShown = true;
        PlayLook(kLookRecessed);
        return;
    }
    // A look cut short is forgotten here, so asking for the same look below plays it from the
    // current scale instead of being skipped.
    StopAnimation();
    // Without a group nothing else can be selected.
    const bool otherSelected = Group && Group->HasSelection() && !IsSelected;
    if (otherSelected)
    {
        RecessedShown = true;
        PlayLook(kLookRecessed);
        return;
    }
    RecessedShown = false;
    PlayLook(IsSelected ? kLookSelected : kLookRest);
}

void PopButton::OnGroupSelectionChanged(Ref<Button> selected)
{
    // SelectExclusive tells the selected member as well; without this test it would recess itself.
    if (selected != Ref<Button>(this))
        PlayLook(kLookRecessed);
}

void PopButton::OnEnabledChanged(bool enabled)
{
    if (!enabled)
        return;
    StopAnimation();
    RecessedShown = false;
    if (IsPressed)
        SetAtOnce(1.0f, 255);
    else
        PlayLook(kLookNormal);
}

void PopButton::OnPressedChanged(bool pressed)
{
    if (!pressed || !IsHovered)
        return;
    StopAnimation();
    RecessedShown = false;
    // Configuration 9 carries no alpha, so 255 is set here. The jump to 1 also lets a repeated
    // press grow to 1.22 again.
    SetAtOnce(1.0f, 255);
    PlayLook(kLookPressed);
}

void PopButton::OnActivated()
{
    StopAnimation();
    RecessedShown = false;
    // No look rests at 1.3, so this jump clears Look and the request below is not skipped; the
    // button then shrinks to 1.22.
    SetScaleAtOnce(kPopActivatedScale);
    PlayLook(kLookActivated);
}

}  // namespace Game

QUARN_DEFINE(Game::PopButton);
