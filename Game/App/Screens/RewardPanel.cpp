/*
 * Runs the reward visit of a game: it pauses the game, puts up one offer after another and grants
 * what the player picks. Enter works out how many offers tables 0 and 1 of the map give, and
 * ShowFirstOffer and ShowNextOffer work through them, table 0 first. Each offer builds a fresh
 * row, whose choice comes back through OnItemChosen, which grants the items and asks for the next
 * offer. When both counters are used up the controller's active mode is set to -1, and Leave
 * undoes the pause and the HUD changes. The open flag guards this whole loop, so it has to be set
 * before the first offer is made.
 */
#include "Game/App/Screens/RewardPanel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/AssetFlight.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

// Named, not anonymous: the game's sources are compiled in batches.
namespace reward_panel
{
Ref<LocaleInfo> Locale()
{
    return LocalisationManager::GetInstance()->GetCurrentTable();
}

// Null when there is no AppMain instance; the callers then leave out the fade and carry on.
Ref<ScreenOverlay> Overlay()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetScreenOverlay() : nullptr;
}

void PostUiEvent(std::int32_t kind)
{
    if (Ref<SoundDirector> director = SoundDirector::GetInstance())
        director->PostEvent(GameEvent::CreateUiEvent(kind, nullptr, nullptr, RewardPanel::kEventValue, false, -1.0f));
}

// Without a locale nothing is formatted, so callers may pass on a null table, as they get it from
// Locale.
LocalizedString Resolve(const Ref<LocaleInfo>& locale, const StringKey& key)
{
    return locale ? locale->Format(key) : LocalizedString(nullptr, quarn::Str(""));
}

std::int32_t KindOf(const Ref<MapRule>& option)
{
    return static_cast<std::int32_t>(option->Kind);
}
}  // namespace reward_panel

using reward_panel::KindOf;
using reward_panel::PostUiEvent;
using reward_panel::Resolve;

void RewardPanel::QuarnDescribe(quarn::ClassBuilder<RewardPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_FIELD(controller, FieldFlags::Private);
    QUARN_FIELD(header, FieldFlags::Private);
    QUARN_FIELD(title, FieldFlags::Private);
    QUARN_FIELD(caption, FieldFlags::Private);
    QUARN_FIELD(row, FieldFlags::Private);
    QUARN_FIELD(table0Offers, FieldFlags::Private);
    QUARN_FIELD(table1Offers, FieldFlags::Private);
    QUARN_FIELD(forcedOptions, FieldFlags::Private);
    QUARN_FIELD(givenThisVisit, FieldFlags::Private);
    QUARN_FIELD(hudWasFlagged, FieldFlags::Private);
    QUARN_METHOD(Enter);
    QUARN_METHOD(Leave);
    QUARN_METHOD(GetCapacity);
    QUARN_METHOD(SelectOptions);
    QUARN_METHOD(ShowTable0Offer);
    QUARN_METHOD(ShowTable1Offer);
    QUARN_METHOD(OnItemChosen);
    QUARN_METHOD(RefreshTexts);
    QUARN_METHOD(GetGivenThisVisit);
}

// ---- Construction ----

RewardPanel::RewardPanel(Ref<GameController> game) : TwinLayerPanel(game->GetWorld()->GetTheme()), controller(game)
{
    givenThisVisit = Counts::New(kTallyKindCount);
    AttachToOverlay(false);
    header = New<ScrollPanel>(Theme, false, nullptr, kHeaderWidth);
    Ref<StringKey::Parameters> week = StringKey::NewParameters();
    // A placeholder number: Enter calls SetTitle, which sets the real key, before an offer is
    // made.
    week->set_Item(TextParam::Week, quarn::Str("2"));
    title = header->AddText(StringKey(TextId::RewardWeek, week), FontSlots::Get(kTitleFontSlot), ScrollPanel::kRowBlock,
                            10.0f, 10.0f);
    // The caption shows resolved text only: RefreshTexts resolves it again.
    caption = header->AddLocalizedText(LocalizedString(reward_panel::Locale(), quarn::Str("")),
                                       FontSlots::Get(kCaptionFontSlot), ScrollPanel::kRowBlock, 4.0f, 4.0f);
    header->UpdateContentPosition(0.0f, 1.0f);
    Ref<LocaleInfo> locale = reward_panel::Locale();
    if (locale && locale->IsRightToLeft())
    {
        // In right-to-left languages the labels hang from their right edge, so they move by the
        // full header width to end at its right side instead of its left.
        for (const Ref<TextLabel>& label : {title, caption})
        {
            label->set_AnchorX(1.0f);
            label->set_X(label->get_X() + kHeaderWidth);
        }
    }
    Front->AddPanelAt(header, kHeaderX, kHeaderY);
    // Attached layers stand on the stack: the panel waits hidden.
    SetShown(true);
    SetShown(false);
}

// ---- Titles and captions ----

std::int32_t RewardPanel::Week()
{
    return controller->GetWorld()->GetClock()->GetWeek();
}

StringKey RewardPanel::TitleKey()
{
    if (controller->IsModeOne())
        return StringKey::FromTextId(TextId::RewardMilestone);
    Ref<StringKey::Parameters> week = StringKey::NewParameters();
    // The title counts one ahead of the clock: at clock week 3 it says 4. Mode one takes the
    // milestone text above, which has no number.
    week->set_Item(TextParam::Week, quarn::Str(std::to_string(Week() + 1)));
    return StringKey(TextId::RewardWeek, week);
}

void RewardPanel::SetTitle(Ref<LocaleInfo> locale)
{
    const StringKey key = TitleKey();
    title->SetKey(key);
    if (locale)
        title->SetText(locale->Format(key));
    // Centres the header on its anchor by the wider of title and panel, so a long title grows to
    // both sides: a 500-wide title on a 400-wide header gives an X of -250. The text must be set
    // first, since its rectangle is measured here.
    const float width = std::max(title->GetTextRect().width, header->get_Width());
    header->set_X(-width * 0.5f);
}

void RewardPanel::SetCaption(StringKey key, Ref<LocaleInfo> locale)
{
    captionKey = key;
    caption->SetText(Resolve(locale, key));
}

// ---- Entering and leaving ----

bool RewardPanel::AnyHudPanelPinned()
{
    Ref<HudScreen> hud = controller->GetHud();
    if (!hud || !hud->get_Panels())
        return false;
    for (const Ref<HudPanel>& panel : *hud->get_Panels()->get_Panels())
        if (panel->get_IsPinned())
            return true;
    return false;
}

void RewardPanel::PinHudPanels(bool pinned)
{
    if (Ref<HudScreen> hud = controller->GetHud())
        if (Ref<PanelGroup> group = hud->get_Panels())
            group->SetPinned(pinned);
}

void RewardPanel::Enter(Ref<quarn::Object>)
{
    // Set before any offer is made: ShowNextOffer loops only while this is true, and after the
    // first offer it tells whether the visit is still running.
    open = true;
    SetShown(true);
    Activate();
    PostUiEvent(kOpenedEvent);
    for (std::int32_t kind = 0; kind < kTallyKindCount; ++kind)
        (*givenThisVisit)[kind] = 0;
    controller->SetPaused(true);
    controller->SetMenuOpen(true);
    Ref<HudScreen> hud = controller->GetHud();
    if (hud)
        hud->set_FocusFrozen(true);
    // The pins must be read before the next line sets them all; Leave uses this to remove the pins
    // only when no panel was pinned on entry.
    hudWasFlagged = AnyHudPanelPinned();
    PinHudPanels(true);
    if (hud && hud->get_Panels())
        hud->get_Panels()->ClearFocus();
    // The front stays locked while the offers are worked out, so no tap reaches a half-built row.
    Front->set_InputLocked(true);
    Ref<LocaleInfo> locale = reward_panel::Locale();
    SetTitle(locale);
    table1Offers = controller->rewardsAvailable;
    table0Offers = ComputeTable0Offers(controller->GetRewardsAvailable(), GetCapacity());
    ShowFirstOffer();
    if (Ref<GameController::PanelList> kinds = controller->GetScriptedRewardChoices())
    {
        forcedOptions = New<OptionList>();
        Ref<MapDefinition> map = controller->GetWorld()->GetMap();
        // Kinds that table 1 of this map does not hold are skipped. The list is then taken off the
        // controller, so that a later visit does not use it again.
        for (const Ref<quarn::Object>& boxed : *kinds)
            if (Ref<MapRule> option = map->FindReward(1, quarn::Unbox<std::int32_t>(boxed)))
                forcedOptions->Add(option);
        controller->SetScriptedRewardChoices(nullptr);
    }
    // Nothing to offer: the first offer closed the panel again.
    if (!open)
        return;
    // The veil starts only once an offer stands; a visit with nothing to offer has returned above
    // and must not darken the screen after closing.
    if (Ref<ScreenOverlay> overlay = reward_panel::Overlay())
        overlay->FadeTo(1, 1.0f, 1.0f, kFadeSeconds, 0.0f);
    // The offer is on screen: its buttons take taps.
    Front->set_InputLocked(false);
}

void RewardPanel::Leave(Ref<quarn::Object>)
{
    open = false;
    Front->set_InputLocked(false);
    Back->set_InputLocked(false);
    // The line weights' level: their second counter.
    if (Ref<quarn::Object> weights = controller->GetWorld()->GetLineWeights())
        g_LineWeightsHooks.SetCounter(weights, 1, g_LineWeightsHooks.GetCounter(weights, 1) + 1);
    PostUiEvent(kClosedEvent);
    SetShown(false);
    if (Ref<ScreenOverlay> overlay = reward_panel::Overlay())
        overlay->FadeTo(2, 0.0f, 1.0f, kFadeSeconds, 0.0f);
    controller->ApplyOverflowGraceToAll();
    // The pins set by Enter are removed only if no panel was pinned before the visit.
    if (!hudWasFlagged)
        PinHudPanels(false);
    if (Ref<HudScreen> hud = controller->GetHud())
        hud->set_FocusFrozen(false);
    controller->SetMenuOpen(false);
    // The game runs on only as the last step, after the overflow grace has been applied and the
    // HUD is released.
    controller->SetPaused(false);
}

// ---- Offers ----

std::int32_t RewardPanel::GetCapacity()
{
    Ref<KindTally> tally = controller->GetKindTally();
    std::int32_t vehicles = 0;
    for (std::int32_t kind : GameController::kVehicleKinds)
        vehicles += tally->GetCount(kind);
    return kCapacityPerColour * controller->GetWorld()->GetMap()->GetLineColourCount() - vehicles;
}

// Returns the number of table 0 offers, not of items, and fills allocations where the contents are
// settled beforehand. If allocations stays empty, ShowTable0Offer draws its options through
// SelectOptions instead.
std::int32_t RewardPanel::ComputeTable0Offers(std::int32_t allowance, std::int32_t capacity)
{
    Ref<MapDefinition> map = controller->GetWorld()->GetMap();
    const std::int32_t options = map->GetRewardCount(0);
    if (allowance <= 0 || capacity <= 0 || options == 0)
        return 0;
    if (options > 1)
    {
        // Outside mode one each unit of the allowance is a choice of its own. Mode one shares the
        // items out at once and gives one offer per kind: 5 items split 3 and 2 over two kinds
        // make 2 offers.
        if (!controller->IsModeOne())
            return std::min(capacity, allowance);
        Allocate(std::min(allowance, capacity));
        return static_cast<std::int32_t>(allocations.size());
    }
    Ref<MapRule> only = map->GetReward(0, 0);
    // A single entry of kind None cannot be granted as a fixed lot, so no allocation is made and
    // the offer goes through SelectOptions.
    if (only->Kind == TallyKind::None)
        return 1;
    // All units are merged into one offer, capped by the room: an allowance of 2 with Order 3
    // makes 6 items, and a capacity of 5 cuts them to 5.
    const std::int32_t count = controller->IsModeOne() ? allowance : allowance * only->Order;
    allocations.emplace_back(KindOf(only), std::min(count, capacity));
    return 1;
}

// Shares the items out one at a time so that the totals, earned ones included, keep to the ratio
// of the options' Order values. With Orders 1 and 2 and nothing earned, the first item goes to the
// first option on a tie, then the level is 1 and the second option lacks 2, so it gets the next
// two: 3 items end as 1 and 2. The caller makes sure that the table has options.
void RewardPanel::Allocate(std::int32_t items)
{
    Ref<MapDefinition> map = controller->GetWorld()->GetMap();
    Ref<KindTally> tally = controller->GetKindTally();
    const std::int32_t options = map->GetRewardCount(0);
    auto allocated = [this](std::int32_t kind) {
        for (const RewardAllocation& entry : allocations)
            if (entry.GetKind() == kind)
                return entry.GetCount();
        return 0;
    };
    for (std::int32_t item = 0; item < items; ++item)
    {
        // The level every option should reach: the highest whole number of
        // picks any option already stands at (rounded up).
        std::int32_t level = 0;
        for (std::int32_t i = 0; i < options; ++i)
        {
            Ref<MapRule> option = map->GetReward(0, i);
            const std::int32_t kind = KindOf(option);
            const std::int32_t had = allocated(kind) + tally->GetEarnedCount(kind);
            // Whole-number division rounded up: 3 items at Order 2 give (3 + 1) / 2 = 2 picks. An
            // Order of 0 counts as no picks, which also avoids dividing by zero.
            const std::int32_t picks = option->Order != 0 ? (had + option->Order - 1) / option->Order : 0;
            level = std::max(level, picks);
        }
        std::int32_t best = -1;
        std::int32_t bestDeficit = 0;
        for (std::int32_t i = 0; i < options; ++i)
        {
            Ref<MapRule> option = map->GetReward(0, i);
            const std::int32_t kind = KindOf(option);
            const std::int32_t deficit = level * option->Order - allocated(kind) - tally->GetEarnedCount(kind);
            // The strict comparison leaves ties with the earlier option; the test for best below 0
            // accepts the first option even when its deficit is 0.
            if (best < 0 || deficit > bestDeficit)
            {
                best = i;
                bestDeficit = deficit;
            }
        }
        const std::int32_t kind = KindOf(map->GetReward(0, best));
        auto entry = std::find_if(allocations.begin(), allocations.end(),
                                  [kind](const RewardAllocation& a) { return a.GetKind() == kind; });
        if (entry != allocations.end())
            entry->SetCount(entry->GetCount() + 1);
        else
            allocations.emplace_back(kind, 1);
    }
}

// Builds one offer in three steps: options forced by the state of the game, then weighted random
// draws from the remaining open ones up to kMaxOptions, then a sort into display order. The result
// may be empty, which the callers report as an offer not shown.
Ref<RewardPanel::OptionList> RewardPanel::SelectOptions(std::int32_t table)
{
    Ref<WorldController> world = controller->GetWorld();
    Ref<MapDefinition> map = world->GetMap();
    Ref<KindTally> tally = controller->GetKindTally();
    const std::int32_t colours = map->GetLineColourCount();
    const std::int32_t count = map->GetRewardCount(table);
    std::int32_t crossingsLeft = 0;
    std::int32_t linesLeft = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<MapRule> option = map->GetReward(table, i);
        if (!option->IsOpen(tally, colours))
            continue;
        if (KindOf(option) == kCrossingKind)
            crossingsLeft = option->Remaining(tally, colours);
        if (KindOf(option) == kLineKind)
            linesLeft = option->Remaining(tally, colours);
    }
    Ref<SeededRandom> random = controller->GetRandom();
    // Drawn on every call, even if no crossing can be forced, so the stock does not change how
    // many numbers are taken here. Moving it into the branch would shift the later draws of the
    // same seed.
    const float u = random->RangeFloat(0.0f, 1.0f);
    auto forced = New<OptionList>();
    if (crossingsLeft >= 1)
    {
        const std::int32_t inStock = tally->GetAvailable(kCrossingKind);
        bool force = false;
        // Only a stock of 0 or 1 can force a crossing. With none in stock, the chance depends on
        // whether some station that has appeared has no link yet.
        if (inStock == 1)
        {
            force = u < kCrossingChanceInStock;
        }
        else if (inStock == 0)
        {
            bool unlinked = false;
            for (const Ref<Station>& station : *world->stations)
                if (station->HasAppeared() && station->GetLinkEnds()->Count() == 0)
                    unlinked = true;
            force = u < (unlinked ? kCrossingChanceUnlinked : kCrossingChance);
        }
        if (force)
            if (Ref<MapRule> option = map->FindReward(table, kCrossingKind))
                forced->Add(option);
    }
    // Mode one forces the line option when fewer thresholds are left than lines still to give: 2
    // thresholds and 3 lines force it, 3 and 3 do not.
    if (controller->IsModeOne() && controller->GetThresholdsLeft() < linesLeft)
        if (Ref<MapRule> option = map->FindReward(table, kLineKind))
            forced->Add(option);

    const std::int32_t week = Week();
    auto pool = New<OptionList>();
    float total = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<MapRule> option = map->GetReward(table, i);
        // Forced options stay out of the pool so that none is offered twice. Param is the earliest
        // title week: at clock week 1 an option with Param 2 may come, one with 3 has to wait.
        if (forced->Contains(option) || !option->IsOpen(tally, colours) || option->Param > week + 1)
            continue;
        pool->Add(option);
        total += option->Scale;
    }
    auto result = New<OptionList>();
    for (const Ref<MapRule>& option : *forced)
        result->Add(option);
    const std::int32_t draws = std::min(kMaxOptions - forced->Count(), pool->Count());
    for (std::int32_t draw = 0; draw < draws; ++draw)
    {
        // A weighted draw: the weights are taken off the random value in turn, and the option that
        // brings it to 0 or below wins. With weights 1 and 3 a value of 2.5 falls to 1.5, then to
        // -1.5, so the second wins.
        float left = random->RangeFloat(0.0f, total);
        for (std::int32_t i = 0; i < pool->Count(); ++i)
        {
            Ref<MapRule> option = (*pool)[i];
            left -= option->Scale;
            if (left <= 0.0f)
            {
                result->Add(option);
                pool->RemoveAt(i);
                // The total has to shrink with the pool, or the next draw could land beyond the
                // weights that are left.
                total -= option->Scale;
                break;
            }
        }
    }
    quarn::GcVector<Ref<MapRule>> sorted;
    for (const Ref<MapRule>& option : *result)
        sorted.push_back(option);
    // The stable sort keeps options that compare equal in the order they were added, forced ones
    // first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Ref<MapRule>& a, const Ref<MapRule>& b) { return MapRule::Compare(a, b) < 0; });
    result->Clear();
    for (const Ref<MapRule>& option : sorted)
        result->Add(option);
    return result;
}

// Takes the old row off the front layer but does not place the new one: the caller adds the items
// first and then calls PlaceRow, which positions the filled row.
Ref<RewardRow> RewardPanel::NewRow()
{
    if (row)
        Front->RemovePanel(row, false);
    row = New<RewardRow>(Theme);
    row->add_ItemChosen(quarn::MakeDelegate(Ref<RewardPanel>(this), &RewardPanel::OnItemChosen));
    return row;
}

void RewardPanel::PlaceRow()
{
    row->UpdateContentPosition(0.5f, 0.5f);
    Front->AddPanelAt(row, kRowX, kRowY);
}

bool RewardPanel::ShowTable0Offer()
{
    Ref<WorldController> world = controller->GetWorld();
    // At least 1, so that an offer never shows an item with a count of 0 when there is no room.
    const std::int32_t most = std::max(1, GetCapacity());
    // Counted down before anything can fail: an offer without options still uses one up, which
    // lets the loop in ShowNextOffer end.
    --table0Offers;
    StringKey key;
    if (allocations.empty())
    {
        Ref<OptionList> options = SelectOptions(0);
        if (options->Count() == 0)
            return false;
        NewRow();
        std::int32_t shown = 0;
        for (const Ref<MapRule>& option : *options)
        {
            // After the loop this holds the last option's count; the caption uses it only when
            // there is a single option, where the two are the same.
            shown = std::min(most, option->Order);
            row->AddItem(world, KindOf(option), shown);
        }
        key = options->Count() == 1 ? StringKey::StringKeyCounted(TextId::RewardTakeItems, shown, nullptr)
                                    : StringKey::FromTextId(TextId::RewardChooseItem);
    }
    else
    {
        // The smallest kind first (the earliest entry of equal kinds).
        auto next = std::min_element(
            allocations.begin(), allocations.end(),
            [](const RewardAllocation& a, const RewardAllocation& b) { return a.GetKind() < b.GetKind(); });
        const std::int32_t shown = std::min(most, next->GetCount());
        const std::int32_t kind = next->GetKind();
        // Count and kind are copied above because erasing the entry invalidates the iterator.
        allocations.erase(next);
        NewRow();
        row->AddItem(world, kind, shown);
        key = StringKey::StringKeyCounted(TextId::RewardTakeItems, shown, nullptr);
    }
    PlaceRow();
    SetCaption(key, reward_panel::Locale());
    return true;
}

bool RewardPanel::ShowTable1Offer()
{
    // Scripted options serve one offer only: the reference is cleared at once, and later offers
    // are drawn by SelectOptions.
    Ref<OptionList> options = forcedOptions ? forcedOptions : SelectOptions(1);
    forcedOptions = nullptr;
    // Taken before the countdown, so it includes the offer now being shown: with 3 left the text
    // says 3, and the last offer has no such addition.
    const std::int32_t toCome = table1Offers;
    --table1Offers;
    if (options->Count() == 0)
        return false;
    Ref<WorldController> world = controller->GetWorld();
    NewRow();
    for (const Ref<MapRule>& option : *options)
        row->AddItem(world, KindOf(option), option->Order);
    PlaceRow();
    Ref<LocaleInfo> locale = reward_panel::Locale();
    SetCaption(StringKey::FromTextId(options->Count() == 1 ? TextId::RewardTakeBonus : TextId::RewardChooseBonus),
               locale);
    if (toCome > 1 && locale)
    {
        Ref<StringKey::Parameters> number = StringKey::NewParameters();
        number->set_Item(TextParam::Number, quarn::Str(std::to_string(toCome)));
        const LocalizedString first = locale->Format(captionKey);
        const LocalizedString second =
            locale->Format(StringKey::StringKeyCounted(TextId::RewardMoreToCome, toCome, number));
        const std::string joined = first.text->ToUtf8() + kCaptionSeparator + second.text->ToUtf8();
        caption->SetText(LocalizedString(first.locale, quarn::Str(joined)));
    }
    return true;
}

void RewardPanel::ShowFirstOffer()
{
    const bool shown = table0Offers <= 0 ? ShowTable1Offer() : ShowTable0Offer();
    if (!shown)
        ShowNextOffer();
}

void RewardPanel::ShowNextOffer()
{
    // Every offer shown or passed over uses one up, so this ends.
    while (open)
    {
        // The capacity is asked for again each time, because items granted since the last offer
        // may have used up the room; any table 0 offers left are then passed over in favour of
        // table 1.
        if (table0Offers > 0 && GetCapacity() > 0)
        {
            if (ShowTable0Offer())
                return;
        }
        else if (table1Offers > 0)
        {
            if (ShowTable1Offer())
                return;
        }
        else
        {
            if (row)
            {
                Front->RemovePanel(row, false);
                row = nullptr;
            }
            controller->SetActiveMode(-1);
            return;
        }
    }
}

void RewardPanel::OnItemChosen(Ref<RewardItemButton> button)
{
    // A choice that arrives after the visit has ended must not grant anything.
    if (!open)
        return;
    const std::int32_t kind = button->GetKind();
    const std::int32_t count = button->GetCount();
    (*givenThisVisit)[kind] += count;
    // The flight starts while the button's row still stands, since ShowNextOffer below takes that
    // row away. Without a HUD or a matching button there is no flight, but the items are still
    // granted.
    if (controller->GetHud())
        if (Ref<KindButton> target = controller->FindKindButton(kind))
            AssetFlight::FlyToHud(controller, button->GetIcon(), target);
    Ref<WorldController> world = controller->GetWorld();
    // All items are granted before ShowNextOffer, whose capacity check reads the tally.
    for (std::int32_t i = 0; i < count; ++i)
        world->GrantItem(kind);
    if (Ref<ProfileStore> store = ProfileStore::GetInstance())
        store->MarkUpgradeKindSeen(static_cast<TallyKind>(kind));
    ShowNextOffer();
}

void RewardPanel::RefreshTexts(Ref<LocaleInfo> locale)
{
    SetTitle(locale);
    // There is no row once the last offer has been taken down, so only the title and the caption
    // are then resolved again.
    if (row)
        row->RefreshCaptions(locale);
    caption->SetText(Resolve(locale, captionKey));
}

}  // namespace Game

QUARN_DEFINE(Game::RewardPanel);
