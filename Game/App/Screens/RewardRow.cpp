/*
 * Builds the tappable items of one offer and turns a tap on one of them into a single event for
 * the row's owner. AddItem creates a button in the row's focus group, subscribes OnItemActivated
 * to it and lays out the whole row again. A tap comes back through OnItemActivated, which raises
 * ItemChosen with the button. Enabling and caption refreshes go the other way, from the row
 * through its button list.
 */
#include "Game/App/Screens/RewardRow.h"

#include "Game/App/Data/TallyKind.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Services/ProfileStore.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

// ---- RewardItemButton ----

void RewardItemButton::QuarnDescribe(quarn::ClassBuilder<RewardItemButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(kind, FieldFlags::Private);
    QUARN_FIELD(count, FieldFlags::Private);
    QUARN_FIELD(icon, FieldFlags::Private);
    QUARN_FIELD(caption, FieldFlags::Private);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(RefreshCaption);
}

RewardItemButton::RewardItemButton(Ref<WorldController> world, std::int32_t itemKind, std::int32_t itemCount,
                                   Ref<FocusGroup> group)
    : PopButton(group), kind(itemKind), count(itemCount)
{
    set_AudioTag(kStyle);
    icon = New<AssetIcon>(world, kind, count, false, 0.0f);
    AddChild(icon);
    // An item the player has never received comes with the line that says
    // what it is.
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Without a profile store the kind counts as new. The answer is taken once, here, so marking
    // the kind as seen later affects only buttons built after that.
    const bool isNew = !store || !store->HasSeenUpgradeKind(static_cast<TallyKind>(kind));
    caption = New<KindCaption>(world, kind, isNew, count);
    AddContent(caption);
    caption->SetPosition(kCaptionX, kCaptionY);
    // Runs from -71 to 71 on both axes. Two neighbours' touch margins of 45 take 90 of the 150 gap
    // between them, which leaves 60; a margin above 75 would make them overlap.
    bounds = OmbraEngine::Rect(-kSide * 0.5f, -kSide * 0.5f, kSide, kSide);
    set_TouchMargin(kTouchGrowth);
    SetHitRect(bounds);
}

void RewardItemButton::RefreshCaption(Ref<LocaleInfo> locale)
{
    caption->Relocalise(locale);
}

std::string RewardItemButton::Describe()
{
    // A kind outside the name table prints as its number instead of indexing the table: kind -1
    // with count 3 gives "-1 x3".
    const std::string name = kind >= 0 && kind < kTallyKindCount
                                 ? std::string(MapDataKeys::kTallyKindNames[static_cast<std::size_t>(kind)])
                                 : std::to_string(kind);
    return name + " x" + std::to_string(count);
}

// ---- RewardRow ----

void RewardRow::QuarnDescribe(quarn::ClassBuilder<RewardRow>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(buttons, FieldFlags::Private);
    QUARN_FIELD(focus, FieldFlags::Private);
    QUARN_FIELD(enabled, FieldFlags::Private);
    QUARN_FIELD(ItemChosen, FieldFlags::Private);
    QUARN_METHOD(AddItem);
    QUARN_METHOD(get_IsEnabled);
    QUARN_METHOD(set_IsEnabled);
    QUARN_METHOD(RefreshCaptions);
    QUARN_METHOD(OnItemActivated);
}

RewardRow::RewardRow(Ref<MapTheme> theme) : ScrollPanel(theme, false, nullptr, kRowWidth)
{
    buttons = New<ButtonList>();
    focus = New<FocusGroup>();
    // The row's own group: the panel runs its focus update every frame.
    Group = focus;
}

Ref<RewardItemButton> RewardRow::AddItem(Ref<WorldController> world, std::int32_t kind, std::int32_t count)
{
    const float contentHeight = GetCursor();
    auto button = New<RewardItemButton>(world, kind, count, focus);
    button->add_Activated(quarn::MakeDelegate(Ref<RewardRow>(this), &RewardRow::OnItemActivated));
    buttons->Add(button);
    AdoptItem(button);

    const float w = button->GetBounds().width;
    const float h = button->GetBounds().height;
    const std::int32_t n = buttons->Count();
    const float top = n > 1 ? (*buttons)[0]->get_Y() + h * 0.5f : -contentHeight - kTopMargin;
    const float step = w + kGap;
    const float first = get_Width() * 0.5f - step * static_cast<float>(n - 1) * 0.5f;
    // Places every button again, since each new one shifts the earlier ones left by half a step.
    // The step is 142 + 150 = 292, so a lone button at 175 moves to 29 when a second joins it.
    for (std::int32_t i = 0; i < n; ++i)
        (*buttons)[i]->SetPosition(static_cast<float>(i) * step + first, top - h * 0.5f);
    // Set to one button's height, not increased by it, because all items stand in one line.
    SetCursor(h);
    return button;
}

void RewardRow::set_IsEnabled(bool value)
{
    enabled = value;
    for (const Ref<RewardItemButton>& button : *buttons)
        button->set_IsEnabled(value);
}

void RewardRow::RefreshCaptions(Ref<LocaleInfo> locale)
{
    for (const Ref<RewardItemButton>& button : *buttons)
        button->RefreshCaption(locale);
}

void RewardRow::add_ItemChosen(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedCombine(ItemChosen, quarn::Cast<RewardItemHandler>(handler));
}

void RewardRow::remove_ItemChosen(Ref<quarn::DelegateBase> handler)
{
    quarn::InterlockedRemove(ItemChosen, quarn::Cast<RewardItemHandler>(handler));
}

void RewardRow::OnItemActivated(Ref<Button> sender, Ref<SceneTouch>)
{
    // The cast gives null for a sender that is not a reward item, and ItemChosen is null while
    // nobody subscribes; either way the tap ends here.
    Ref<RewardItemButton> item = quarn::As<RewardItemButton>(sender);
    if (item && ItemChosen)
        ItemChosen->Invoke(item);
}

}  // namespace Game

QUARN_DEFINE(Game::RewardItemButton);
QUARN_DEFINE(Game::RewardRow);
