/*
 * Shows one map as a card: title, description or entry rule, thumbnail, colour swatches and a mark
 * for new modes. The mode (ApplyMode) picks the attached parts, the locale (Relabel, LayOut) sets
 * texts and sides, and FadeDistance, ScaleFloor and FocusBlend feed UpdateAppearance, which
 * recomputes scales, alphas and blend weights. Mode, layout and blend changes all end there, so it
 * needs every part built. Focus uses two separate tweens: FocusTween scales the whole card, while
 * BlendTween raises FocusBlend as the new mark shrinks away.
 */
#include "Game/UI/Widgets/Buttons/MapCard.h"

#include <algorithm>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/ColorUtil.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Screens/MenuHooks.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenChain.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"

// Sections: construction - state - mode and labels - appearance - focus.

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
float ClampToUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}
// Cuts the fraction off instead of rounding, so 127.5 gives 127. Nothing is clamped here: the
// callers' factors have to keep the value within 0 to 255.
std::int32_t ToByte(float value)
{
    return static_cast<std::int32_t>(value);
}
}  // namespace

void MapCard::QuarnDescribe(quarn::ClassBuilder<MapCard>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_IMPLEMENTS(ProfileModeListener);
    QUARN_FIELD(IsOpen, FieldFlags::Private);
    QUARN_FIELD(NeedsLayout, FieldFlags::Private);
    QUARN_FIELD(BlendTween, FieldFlags::Private);
    QUARN_FIELD(FocusBlend, FieldFlags::Private);
    QUARN_FIELD(FadeDistance, FieldFlags::Private);
    QUARN_FIELD(ScaleFloor, FieldFlags::Private);
    QUARN_FIELD(Thumbnail, FieldFlags::Private);
    QUARN_FIELD(ThumbnailScroll, FieldFlags::Private);
    QUARN_FIELD(LockIcon, FieldFlags::Private);
    QUARN_FIELD(RuleText, FieldFlags::Private);
    QUARN_FIELD(Map, FieldFlags::Private);
    QUARN_FIELD(FocusTween, FieldFlags::Private);
    QUARN_FIELD(Swatches, FieldFlags::Private);
    QUARN_FIELD(NewMark, FieldFlags::Private);
    QUARN_FIELD(Title, FieldFlags::Private);
    QUARN_FIELD(Description, FieldFlags::Private);
    QUARN_FIELD(Mode, FieldFlags::Private);
    QUARN_METHOD(get_Map);
    QUARN_METHOD(get_IsOpen);
    QUARN_METHOD(set_IsOpen);
    QUARN_METHOD(get_NeedsLayout);
    QUARN_METHOD(set_NeedsLayout);
    QUARN_METHOD(get_FadeDistance);
    QUARN_METHOD(set_FadeDistance);
    QUARN_METHOD(get_ScaleFloor);
    QUARN_METHOD(set_ScaleFloor);
    QUARN_METHOD(get_FocusBlend);
    QUARN_METHOD(set_FocusBlend);
    QUARN_METHOD(IsFullyFocused);
    QUARN_METHOD(PlayFocus);
    QUARN_METHOD(ApplyMode);
    QUARN_METHOD(ApplyCurrentMode);
    QUARN_METHOD(Relabel);
    QUARN_METHOD(UpdateAppearance);
    QUARN_METHOD(SetRuleTextSnap);
    QUARN_METHOD(StopFocusTween);
    QUARN_METHOD(StopReveal);
    QUARN_METHOD(Unsubscribe);
    QUARN_METHOD(IsPlayableInMode);
    QUARN_METHOD(get_Thumbnail);
    QUARN_METHOD(get_ThumbnailScroll);
    QUARN_METHOD(get_LockIcon);
    QUARN_METHOD(get_RuleText);
    QUARN_METHOD(get_Swatches);
    QUARN_METHOD(get_NewMark);
    QUARN_METHOD(get_Title);
    QUARN_METHOD(get_Description);
}

// The rows are not all positions: one is the thumbnail's size, and OnFocusChanged reads rows 0 to
// 2 as a target scale (x) and an ease type (y).
Vector2 MapCard::LayoutPoint(std::int32_t entry)
{
    return kLayout[entry].Get();
}

// --- construction ----------------------------------------------------------------

MapCard::MapCard(Ref<MapTheme> theme, Ref<MapDefinition> map, Ref<FocusGroup> group)
    : HitAreaButton(group), Map(map), Swatches(New<SwatchList>())
{
    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer25Index();
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    const float textWidth = LayoutValue(kTextWidth) + LayoutValue(kTextWidthAddition);

    LocalizedString name = map->GetDisplayName();
    // A name without its own locale takes the current one, and a name without text becomes an
    // empty string, so the label gets neither as null.
    Title = New<TextLabel>(theme, name.locale ? name.locale : locale, name.text ? name.text : quarn::Str(""),
                           FontSlots::Get(static_cast<std::int32_t>(LayoutValue(kTitleFont))),
                           UiPalette::Get(map->get_TitleVariant() != 0 ? 6 : 2), true, layer, LayoutValue(kTitleWidth),
                           1, nullptr);
    Title->SetBlendColour(map->GetTheme()->GetColour());
    Title->set_AnchorY(0.0f);
    AddChild(Title);

    Description = New<TextLabel>(theme, StringKey::FromTextId(static_cast<TextId>(map->get_DescriptionKey())),
                                 FontSlots::Get(static_cast<std::int32_t>(LayoutValue(kDescriptionFont))),
                                 UiPalette::Get(2), true, layer, 1, textWidth, nullptr);
    Description->SetBlendColour(UiPalette::Get(13));
    Description->set_AnchorY(0.5f);
    AddChild(Description);

    // A button used as a picture: no focus group, no touch, disabled. Like the rule text, the
    // thumbnail scroll and the new mark, it is not added to the card here; ShowPart attaches it
    // when the mode calls for it.
    LockIcon = New<IconCircleButton>(theme, kLockIconKind, UiPalette::Get(0), nullptr);
    LockIcon->DisableTouch();
    LockIcon->set_Scale(LayoutValue(kLockScale));
    LockIcon->set_Colour(ColorPair::ResolveCurrent(UiPalette::Get(2)));
    LockIcon->set_IsEnabled(false);

    RuleText =
        New<TextLabel>(theme, locale, quarn::Str(""), FontSlots::Get(static_cast<std::int32_t>(LayoutValue(kRuleFont))),
                       UiPalette::Get(2), true, layer, textWidth, 1, nullptr);
    RuleText->SetBlendColour(UiPalette::Get(13));
    RuleText->set_AnchorY(0.5f);

    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    // One swatch for each line colour, in order, because PlaceSwatches uses the same index for the
    // theme entry. They stay unattached until their alpha is above 0.
    for (std::int32_t i = 0; i < map->GetLineColourCount(); ++i)
        Swatches->Add(New<MeshNode>(library->GetUnitCircleLowDetail(), layer, 1, nullptr));

    NewMark = New<MeshNode>(library->GetUnitCircle(), layer, 1, nullptr);
    NewMark->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(2)));
    NewMark->set_Scale(LayoutValue(kNewMarkScale));
    const Vector2 mark = LayoutPoint(TitleIsRtl() ? kNewMarkPositionRtl : kNewMarkPosition);
    NewMark->SetPosition(mark.x, mark.y);

    ThumbnailScroll = New<ScrollPanel>(theme, false, nullptr, 0.0f);
    ThumbnailScroll->Clear();
    const Vector2 size = LayoutPoint(kThumbnailSize);
    Thumbnail = New<MapThumbnail>(map, size.x, size.y);
    ThumbnailScroll->AddChild(Thumbnail);
    const Vector2 at = LayoutPoint(kThumbnailPosition);
    ThumbnailScroll->SetPosition(at.x, at.y);

    SetHitRect(Rect(kHitX, kHitY, kHitWidth, kHitHeight));

    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
    MenuQueries::AddModeListener(Ref<quarn::Object>(this));
    // Comes last because ApplyMode and LayOut touch the parts built above. ApplyMode goes first so
    // that a locked card's rule text is in place before LayOut reads its direction.
    ApplyCurrentMode();
    LayOut();
}

// Undoes both registrations made at the end of the constructor; the locale and mode listeners are
// held separately, so each needs its own removal.
void MapCard::Unsubscribe()
{
    LocalisationManager::GetInstance()->RemoveListener(Ref<quarn::Object>(this));
    MenuQueries::RemoveModeListener(Ref<quarn::Object>(this));
}

Ref<quarn::String> MapCard::ToString()
{
    // A missing map and a map without an id both end up as "(none)".
    Ref<quarn::String> id = Map ? Map->GetId() : nullptr;
    return quarn::Str("MapCard " + (id ? id->ToUtf8() : std::string("(none)")));
}

bool MapCard::TitleIsRtl()
{
    return Title && Title->get_RightToLeft() != 0;
}

// Places each text by its own reading direction. Left to right, anchor 0 sits at the left edge;
// right to left, anchor 1 sits a text width further right, so the text grows leftwards. The new
// mark follows the title's direction and the lock follows the rule text's. It has to run again
// when a new text may have turned the direction.
void MapCard::LayOut()
{
    const Vector2 title = LayoutPoint(kTitlePosition);
    if (TitleIsRtl())
    {
        Title->set_AnchorX(1.0f);
        Title->SetPosition(title.x + LayoutValue(kTitleWidth) + LayoutValue(kTitleRtlOffset), title.y);
    }
    else
    {
        Title->set_AnchorX(0.0f);
        Title->SetPosition(title.x, title.y);
    }
    const Vector2 mark = LayoutPoint(TitleIsRtl() ? kNewMarkPositionRtl : kNewMarkPosition);
    NewMark->SetPosition(mark.x, mark.y);

    const Vector2 description = LayoutPoint(kDescriptionPosition);
    const bool descriptionRtl = Description->get_RightToLeft() != 0;
    Description->set_AnchorX(descriptionRtl ? 1.0f : 0.0f);
    Description->SetPosition(description.x + (descriptionRtl ? LayoutValue(kTextWidth) : 0.0f), description.y);

    const Vector2 rule = LayoutPoint(kRulePosition);
    const bool ruleRtl = RuleText->get_RightToLeft() != 0;
    const Vector2 lock = LayoutPoint(ruleRtl ? kLockPositionRtl : kLockPosition);
    LockIcon->SetPosition(lock.x, lock.y);
    RuleText->set_AnchorX(ruleRtl ? 1.0f : 0.0f);
    RuleText->set_Alignment(ruleRtl ? LabelNode::kAlignRight : LabelNode::kAlignLeft);
    RuleText->SetPosition(rule.x + (ruleRtl ? LayoutValue(kTextWidth) : 0.0f), rule.y);
    // Needed for the lock and the swatches, whose places depend on both direction and scale; the
    // plain lock position set above is replaced by the shifted one.
    UpdateAppearance();
}

// --- state -------------------------------------------------------------------------

void MapCard::set_IsOpen(bool open)
{
    if (open == IsOpen)
        return;
    IsOpen = open;
    // Opening redraws at once, closing only raises NeedsLayout. UpdateAppearance lowers that flag
    // when an enabled card's distance goes above 39.6.
    if (open)
        UpdateAppearance();
    else
        NeedsLayout = true;
}

void MapCard::set_FadeDistance(float distance)
{
    if (distance == FadeDistance)
        return;
    const float old = FadeDistance;
    FadeDistance = distance;
    // The first distance after -1 is drawn even on a disabled card. After that a disabled card
    // only stores new distances, and they show at the next redraw from elsewhere.
    if (old == -1.0f || IsEnabled)
        UpdateAppearance();
}

void MapCard::set_ScaleFloor(float floor)
{
    ScaleFloor = floor;
    UpdateAppearance();
}

void MapCard::set_FocusBlend(float blend)
{
    FocusBlend = blend;
    // This may lower the value just stored: on an enabled card at distance 10 with a reveal
    // running, a blend of 0.9 comes back as 0.75.
    UpdateAppearance();
}

// --- mode and labels -----------------------------------------------------------------

void MapCard::ShowPart(const Ref<SceneNode>& node, bool shown)
{
    node->set_IsVisible(shown);
    // Comparing the container first means a repeated call neither adds a part twice nor removes
    // one that is not there.
    const bool attached = node->container.Get() == static_cast<SceneContainer*>(this);
    if (shown && !attached)
        AddChild(node);
    else if (!shown && attached)
        RemoveChild(node);
}

void MapCard::ApplyMode(std::int32_t mode)
{
    Mode = mode;
    const bool playable = Map->CheckEntry(mode);
    ShowPart(LockIcon, !playable);
    ShowPart(RuleText, !playable);
    if (!playable)
        RuleText->SetText(Map->DescribeEntry(mode));
    // Unlike the parts passed to ShowPart, the description stays a child of the card and is only
    // hidden.
    Description->set_IsVisible(playable);
    ShowPart(ThumbnailScroll, playable);
    ShowPart(NewMark, MenuQueries::IsModeNew(Map->GetId(), mode));
    UpdateAppearance();
}

void MapCard::ApplyCurrentMode()
{
    ApplyMode(MenuQueries::Mode());
}

void MapCard::Relabel()
{
    Title->SetText(Map->GetDisplayName());
    RuleText->SetText(Map->DescribeEntry(MenuQueries::Mode()));
    // The new texts may read in the other direction, so anchors and positions are worked out again
    // after both are set.
    LayOut();
}

void MapCard::OnLocaleChanged(Ref<LocaleInfo>)
{
    Relabel();
}

// The swatches and the title's blend colour are left out on purpose of this method: they come from
// the map's own theme, not from the one the interface uses.
void MapCard::SetTheme(Ref<MapTheme> theme)
{
    Thumbnail->SetTheme(theme);
    Title->SetTheme(theme);
    Description->SetTheme(theme);
    RuleText->SetTheme(theme);
    LockIcon->SetTheme(theme);
    const Color32 ink = UiPalette::Get(2)->Resolve(theme);
    LockIcon->set_Colour(ink);
    NewMark->set_Color(ink);
}

void MapCard::SetRuleTextSnap(bool snap)
{
    RuleText->set_PixelSnap(snap);
}

// --- appearance ----------------------------------------------------------------------

void MapCard::UpdateAppearance()
{
    // A negative distance means no fade: b and v stay 1 and FocusBlend is untouched. Otherwise
    // three ranges apply: b runs out at 100, c at 40 and v at 35. Distance 10 gives b 0.9, c 0.75
    // and v about 0.71.
    const bool faded = FadeDistance >= 0.0f;
    const float d = FadeDistance;
    float b = 1.0f;
    if (faded)
    {
        b = 1.0f - ClampToUnit(d / 100.0f);
        if (IsEnabled)
        {
            const float c = 1.0f - ClampToUnit(d / 40.0f);
            // With no reveal running, a blend above 0 simply follows c. During a reveal c is only
            // a cap, so the tween can still raise the blend up to it. A blend of 0 stays 0, so
            // distance alone does not bring the focus look back.
            if (c < 1.0f)
                FocusBlend = (!BlendTween && FocusBlend > 0.0f) ? c : std::min(c, FocusBlend);
            // Reached above distance 39.6. The reveal has to be stopped here, or its next step
            // would raise the blend again.
            if (c < 0.01f)
            {
                if (BlendTween)
                {
                    BlendTween->Destroy();
                    BlendTween = nullptr;
                }
                FocusBlend = 0.0f;
                NeedsLayout = false;
            }
        }
    }
    // At distance 10 with blend 0.75 this is 1 + 0.045 + 0.0375 = 1.0825, unless ScaleFloor is
    // higher.
    Title->set_Scale(std::max(1.0f + 0.05f * b + 0.05f * FocusBlend, ScaleFloor));

    const float v = faded ? 1.0f - ClampToUnit(d / 35.0f) : 1.0f;
    // The title keeps at least half its weight (127 at v 0), while the other texts go down to 0.
    const std::int32_t titleWeight = ToByte((0.5f * v + 0.5f) * 255.0f);
    const std::int32_t textWeight = ToByte(v * 255.0f);
    Title->SetBlendWeight(titleWeight);
    Description->SetBlendWeight(textWeight);
    // Alpha is all or nothing; the gradual part of the fade is carried by the blend weight.
    Description->set_Alpha(textWeight == 0 ? 0 : 255);

    PlaceSwatches(v);

    // Runs from 0.85 at v 0 to 1.0 at v 1 with full blend. At 1.0 the push below is 0; at 0.85 it
    // moves the lock by 3 times its base scale on both axes.
    const float lockFactor = 0.85f + 0.12f * v * (1.0f + 0.25f * FocusBlend);
    const float lockBase = LayoutValue(kLockScale);
    LockIcon->SetIconAlpha(ToByte(0.8f * static_cast<float>(titleWeight)));
    LockIcon->set_Scale(lockFactor * lockBase);
    const Vector2 lock = LayoutPoint(RuleText->get_RightToLeft() != 0 ? kLockPositionRtl : kLockPosition);
    const float push = (1.0f - lockFactor) * lockBase;
    LockIcon->SetPosition(lock.x - 20.0f * push, lock.y + 20.0f * push);

    RuleText->SetBlendWeight(textWeight);
    RuleText->set_Alpha(textWeight == 0 ? 0 : 255);

    Thumbnail->set_Opacity(v);
    Thumbnail->set_Saturation(0.75f * v + 0.25f);

    NewMark->set_Alpha(titleWeight);
    // The mark shrinks as the blend grows and reaches size 0 at blend 1, just as the reveal ends.
    NewMark->set_Scale(LayoutValue(kNewMarkScale) * (1.0f - FocusBlend));
}

void MapCard::PlaceSwatches(float v)
{
    const bool playable = Map->CheckEntry(MenuQueries::Mode());
    // At v 1 a playable card goes from 0.75 to 1 as the blend rises, which gives alpha 191 to 255.
    // A locked card ignores the blend and stops at 0.75 * 0.8, alpha 153.
    const float w = playable ? 0.75f * v * (1.0f + FocusBlend / 3.0f) : 0.75f * v;
    const float alphaFactor = playable ? 1.0f : 0.8f;
    const float g = playable ? 0.12f * v * (1.0f + 0.25f * FocusBlend) : 0.15f * v;
    const bool rtl = TitleIsRtl();
    const Vector2 origin = LayoutPoint(rtl ? kSwatchOriginRtl : kSwatchOrigin);
    const float radius = LayoutValue(kSwatchRadius);
    const float scale = 0.85f + g;
    // The spacing uses the scaled radius, so the gap between neighbours stays the same while the
    // swatches grow or shrink.
    const float step = 2.0f * scale * radius + LayoutValue(kSwatchGap);
    const auto perRow = static_cast<std::int32_t>(LayoutValue(kSwatchesPerRow));
    const std::int32_t alpha = ToByte(w * alphaFactor * 255.0f);
    Ref<MapTheme> theme = Map->GetTheme();
    for (std::int32_t i = 0; i < Swatches->Count(); ++i)
    {
        Ref<MeshNode> swatch = (*Swatches)[i];
        const Color32 full = theme->GetEntry(i, false);
        Color32 colour = MapThumbnail::Blend(ColorUtil::ToGrey(full), full, w);
        // Only the colour channels are mixed with grey; the entry's own alpha is put back.
        colour.a = full.a;
        swatch->set_Color(colour);
        swatch->set_Alpha(alpha);
        swatch->set_Scale(scale * radius);
        // With 4 per row, swatch 5 lands in column 1 of row 1. On a right-to-left card the columns
        // run leftwards from the origin.
        const float column = static_cast<float>(i % perRow) * step;
        const float row = static_cast<float>(i / perRow) * step;
        const float shift = (1.0f - scale) * radius;
        swatch->SetPosition(origin.x + (rtl ? -column : column) + shift, origin.y - row - shift);
        // A swatch with alpha 0 is taken off the card rather than drawn invisibly, and comes back
        // once its alpha is above 0.
        const bool attached = swatch->container.Get() == static_cast<SceneContainer*>(this);
        if (alpha == 0 && attached)
            RemoveChild(swatch);
        else if (alpha != 0 && !attached)
            AddChild(swatch);
    }
}

// --- focus -----------------------------------------------------------------------------

void MapCard::StopFocusTween()
{
    if (FocusTween)
    {
        FocusTween->Destroy();
        FocusTween = nullptr;
    }
}

// Ends the reveal early: FocusBlend stays where the tween had brought it, and the mark goes at
// once.
void MapCard::StopReveal()
{
    if (BlendTween)
    {
        BlendTween->Destroy();
        BlendTween = nullptr;
    }
    ShowPart(NewMark, false);
}

void MapCard::OnFocusChanged(bool focused)
{
    if (!IsEnabled)
        return;
    // A tween from the previous focus change would otherwise go on driving the same scale as the
    // new one.
    StopFocusTween();
    Ref<MapCard> self(this);
    auto step = [](std::int32_t entry) {
        const Vector2 row = LayoutPoint(entry);
        return New<TweenConfig>()
            ->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, row.x)
            ->SetEaseType(static_cast<std::int32_t>(row.y));
    };
    if (focused)
    {
        // Focusing runs two steps in a row, a pop to row 0's scale and then a settle to row 1's;
        // losing focus takes a single step to row 2's.
        Ref<TweenChain> chain = New<TweenChain>();
        chain->Append(New<Tween>(self, kFocusPopSeconds, step(0)))
            ->Append(New<Tween>(self, kFocusSettleSeconds, step(1)));
        chain->Play();
        FocusTween = chain;
    }
    else
    {
        FocusTween = TweenManager::To(self, kFocusReleaseSeconds, step(2));
    }
}

void MapCard::PlayFocus(bool reveal)
{
    if (!reveal)
    {
        if (BlendTween)
        {
            BlendTween->Destroy();
            BlendTween = nullptr;
        }
        // The setter redraws, so on an enabled card with a distance above 0 the blend drops to
        // that distance's value straight away.
        set_FocusBlend(1.0f);
        // The mark goes at once here; with a reveal it stays attached and shrinks until
        // OnRevealComplete.
        ShowPart(NewMark, false);
    }
    else if (!BlendTween)
    {
        Ref<TweenConfig> config =
            New<TweenConfig>()
                ->AddFloatProperty(quarn::Str(kFocusBlendProperty), false, 1.0f)
                ->SetEaseType(kRevealEase)
                ->SetOnComplete(quarn::MakeDelegate(Ref<MapCard>(this), &MapCard::OnRevealComplete));
        BlendTween = TweenManager::To(Ref<MapCard>(this), kRevealSeconds, config);
    }
    // Recorded as soon as the focus plays, not when the reveal ends, so a reveal that is cut short
    // still counts as seen.
    MenuQueries::SetModeNew(Map->GetId(), MenuQueries::Mode(), false);
}

// The reveal has run: the blend rests at 1 and the card is no longer new.
void MapCard::OnRevealComplete(Ref<TweenBase>)
{
    // Without this PlayFocus would take the finished reveal for a running one and start no other,
    // and UpdateAppearance would keep treating the distance as a mere cap.
    BlendTween = nullptr;
    ShowPart(NewMark, false);
}

}  // namespace Game

QUARN_DEFINE(Game::MapCard);
