#pragma once
// MapCard: the large button that stands for one map in the map selection:
// the map's name, its description, one colour swatch per line colour, a
// thumbnail of its shapes, and, where the map cannot be played in the
// current game mode, a padlock with the text of the requirement instead of
// the description and thumbnail. A dot (the new-mark) says the map is new in
// the current mode until the card has been focused.
//
// Appearance (UpdateAppearance, after every change of the fade distance,
// focus blend, scale floor, open state or mode), with d the fade distance
// and clamp to 0..1:
// - b = 1 - clamp(d / 100) (1 without a distance, d = -1). An enabled card
//   with a distance also takes c = 1 - clamp(d / 40): below 1 it lowers the
//   focus blend to c (to the smaller of c and the blend while a blend tween
//   runs or the blend is 0); below 0.01 the blend tween stops, the blend is
//   0 and NeedsLayout is cleared.
// - v = 1 - clamp(d / 35) (1 without a distance). Title scale max(1 + 0.05 b
//   + 0.05 FocusBlend, ScaleFloor); title blend weight (0.5 v + 0.5) x 255;
//   description and requirement text blend weight v x 255, their alpha 0
//   when that weight is 0, else 255.
// - Swatches, nine a row from the row origin (mirrored for a right-to-left
//   title): colour weight w, alpha w x (1 or 0.8 when locked) x 255, scale
//   (0.85 + g) x radius, with w = 0.75 v (1 + FocusBlend / 3) and g = 0.12 v
//   (1 + FocusBlend / 4) on a playable map, w = 0.75 v and g = 0.15 v on a
//   locked one; each swatch is the map's line colour blended from its grey
//   (ColorUtil::ToGrey) by w. Alpha 0 takes every swatch off the card.
// - Lock: icon alpha 0.8 x the title's weight, scale (0.85 + 0.12 v (1 +
//   FocusBlend / 4)) x its base scale, pushed (-20, 20) x (1 - factor) x base.
// - Thumbnail opacity v, saturation 0.75 v + 0.25; new-mark alpha the title's
//   weight, scale its base x (1 - FocusBlend).
//
// Focus: gaining focus pops the card to 1.05 (ease 4 over 0.1 s, then ease 5
// over 1/3 s), losing it returns to 1.0 (ease 6, 0.1 s); a disabled card
// does neither. PlayFocus (reveal) tweens FocusBlend to 1 (ease 9, 0.15 s),
// or without reveal sets it at once and drops the new-mark; either way the
// map stops being new in the current mode.
//
// The card listens to the localisation manager (relabel) and to the
// profile's mode (ApplyMode) until Unsubscribe, which its owner calls when
// it lets the card go. Main thread only; needs a running application
// controller (stage layers, fonts) and the shape library.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/Foundation/ProfileModeListener.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Game/UI/Widgets/Buttons/IconCircleButton.h"
#include "Game/UI/Widgets/Buttons/MapThumbnail.h"
#include "Game/UI/Widgets/Core/HitAreaButton.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ScrollPanel;

class MapCard : public HitAreaButton, public LocaleChangeListener, public ProfileModeListener
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using SwatchList = quarn::List<quarn::Ref<MeshNode>>;

    // Entries of the layout table (kLayout): a desktop and a mobile value
    // each (this build reads the mobile one); entries 0-2 and 7 have one
    // value for both.
    enum Layout : std::int32_t
    {
        kSwatchOrigin = 3,
        kSwatchOriginRtl = 4,
        kSwatchRadius = 5,
        kSwatchGap = 6,
        kSwatchesPerRow = 7,
        kLockPosition = 8,
        kLockPositionRtl = 9,
        kLockScale = 10,
        kNewMarkScale = 11,
        kNewMarkPosition = 12,
        kNewMarkPositionRtl = 13,
        kThumbnailSize = 14,
        kThumbnailPosition = 15,
        kTitleFont = 16,
        kTitlePosition = 17,
        kTitleWidth = 18,
        kTitleRtlOffset = 19,
        kDescriptionFont = 21,
        kDescriptionPosition = 22,
        kTextWidth = 23,
        kTextWidthAddition = 24,
        kRuleFont = 25,
        kRulePosition = 26,
        kLayoutCount = 27,
    };
    static constexpr PlatformPoint kLayout[kLayoutCount] = {
        {1.05f, 4.0f, 1.05f, 4.0f},          // 0 focus pop, first step: scale, ease
        {1.05f, 5.0f, 1.05f, 5.0f},          // 1 focus pop, second step
        {1.0f, 6.0f, 1.0f, 6.0f},            // 2 focus release
        {14.0f, -245.0f, -2.0f, -4.0f},      // 3
        {204.0f, -245.0f, 213.0f, -4.0f},    // 4
        {9.8f, 0.0f, 11.5f, 0.0f},           // 5
        {4.0f, 0.0f, 4.75f, 0.0f},           // 6
        {9.0f, 0.0f, 9.0f, 0.0f},            // 7
        {39.0f, -60.0f, 30.0f, -85.0f},      // 8
        {39.0f, -60.0f, 180.0f, -85.0f},     // 9
        {1.58f, 0.0f, 2.26f, 0.0f},          // 10
        {7.0f, 0.0f, 14.0f, 0.0f},           // 11
        {0.0f, 27.0f, -35.0f, 38.0f},        // 12
        {220.0f, 27.0f, 247.0f, 38.0f},      // 13
        {208.0f, 208.0f, 233.0f, 233.0f},    // 14
        {110.0f, -125.0f, 109.0f, -153.0f},  // 15
        {11.0f, 0.0f, 10.0f, 0.0f},          // 16 font slot
        {10.0f, 10.0f, -14.0f, 14.0f},       // 17
        {180.0f, 0.0f, 215.0f, 0.0f},        // 18
        {20.0f, 0.0f, 22.0f, 0.0f},          // 19
        {0.0f, 0.0f, 0.0f, 0.0f},            // 20 not used by the card
        {22.0f, 0.0f, 19.0f, 0.0f},          // 21 font slot
        {5.0f, -265.0f, -10.0f, -286.0f},    // 22
        {205.0f, 0.0f, 233.0f, 0.0f},        // 23
        {-20.0f, 0.0f, 12.0f, 0.0f},         // 24
        {19.0f, 0.0f, 19.0f, 0.0f},          // 25 font slot
        {10.0f, -115.0f, -14.0f, -155.0f},   // 26
    };
    // The entry for this build, as a point and as its first value.
    static Vector2 LayoutPoint(std::int32_t entry);
    static float LayoutValue(std::int32_t entry) { return LayoutPoint(entry).x; }

    // The hit rectangle in card units.
    static constexpr float kHitX = -35.0f, kHitY = -390.0f, kHitWidth = 280.0f, kHitHeight = 550.0f;
    static constexpr std::int32_t kLockIconKind = 7;
    static constexpr float kFocusPopSeconds = 0.1f;
    static constexpr float kFocusSettleSeconds = 0.333f;
    static constexpr float kFocusReleaseSeconds = 0.1f;
    static constexpr float kRevealSeconds = 0.15f;
    static constexpr std::int32_t kRevealEase = 9;
    static constexpr const char* kFocusBlendProperty = "FocusBlend";

    bool IsOpen = false;
    bool NeedsLayout = false;
    quarn::Ref<TweenBase> BlendTween;
    float FocusBlend = 0.0f;
    float FadeDistance = -1.0f;
    float ScaleFloor = 1.0f;
    quarn::Ref<MapThumbnail> Thumbnail;
    quarn::Ref<ScrollPanel> ThumbnailScroll;
    quarn::Ref<IconCircleButton> LockIcon;
    quarn::Ref<TextLabel> RuleText;
    quarn::Ref<MapDefinition> Map;
    quarn::Ref<TweenBase> FocusTween;
    quarn::Ref<SwatchList> Swatches;
    quarn::Ref<MeshNode> NewMark;
    quarn::Ref<TextLabel> Title;
    quarn::Ref<TextLabel> Description;
    // The mode ApplyMode last showed.
    std::int32_t Mode = 0;

    MapCard(quarn::Ref<MapTheme> theme, quarn::Ref<MapDefinition> map, quarn::Ref<FocusGroup> group);

    quarn::Ref<MapDefinition> get_Map() { return Map; }
    LocalizedString GetDisplayName() { return Map->GetDisplayName(); }
    bool get_IsOpen() { return IsOpen; }
    void set_IsOpen(bool open);
    bool get_NeedsLayout() { return NeedsLayout; }
    void set_NeedsLayout(bool value) { NeedsLayout = value; }
    float get_FadeDistance() { return FadeDistance; }
    void set_FadeDistance(float distance);
    float get_ScaleFloor() { return ScaleFloor; }
    void set_ScaleFloor(float floor);
    float get_FocusBlend() { return FocusBlend; }
    void set_FocusBlend(float blend);
    bool IsFullyFocused() { return FocusBlend >= 0.999f; }

    void PlayFocus(bool reveal);
    void ApplyMode(std::int32_t mode);
    void ApplyCurrentMode();
    void Relabel();
    void UpdateAppearance();
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    // The requirement text's pixel snapping, on while the page shows.
    void SetRuleTextSnap(bool snap);

    // A selected card makes no hover sound.
    bool PlaysOwnSound(UiEventType type) override { return type == UiEventType::HoverStarted && IsSelected; }
    void OnFocusChanged(bool focused) override;
    void StopFocusTween();
    // Stops the reveal and takes the new-mark off the card.
    void StopReveal();
    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;
    void OnModeChanged(std::int32_t mode) override { ApplyMode(mode); }
    // Off the localisation manager and the profile's mode listeners.
    void Unsubscribe();
    quarn::Ref<quarn::String> ToString() override;

    bool IsPlayableInMode(std::int32_t mode) { return !Map->IsHiddenInList() && Map->CheckEntry(mode); }
    quarn::Ref<MapThumbnail> get_Thumbnail() { return Thumbnail; }
    quarn::Ref<ScrollPanel> get_ThumbnailScroll() { return ThumbnailScroll; }
    quarn::Ref<IconCircleButton> get_LockIcon() { return LockIcon; }
    quarn::Ref<TextLabel> get_RuleText() { return RuleText; }
    quarn::Ref<SwatchList> get_Swatches() { return Swatches; }
    quarn::Ref<MeshNode> get_NewMark() { return NewMark; }
    quarn::Ref<TextLabel> get_Title() { return Title; }
    quarn::Ref<TextLabel> get_Description() { return Description; }

    QUARN_CLASS("Game", MapCard, HitAreaButton);

private:
    bool TitleIsRtl();
    void LayOut();
    void ShowPart(const quarn::Ref<SceneNode>& node, bool shown);
    void PlaceSwatches(float v);
    void OnRevealComplete(quarn::Ref<TweenBase> tween);
};

}  // namespace Game
