#pragma once
// RewardPanel: the week's reward choice (slot 2 of the controller's panels).
// When the controller opens it, the game pauses under the darkened screen
// and the panel offers, one after the other, the items the pending rewards
// allow: first the map's reward table 0 (the vehicles, within the vehicle
// capacity), then table 1 (a choice of up to two options per reward). Each
// tap hands the item out (the tally, the profile's seen kinds, a flight to
// the HUD) and shows the next offer; after the last one the panel switches
// the controller back to no panel, which leaves it.
//
// Life cycle: built hidden on the overlay stack with the controller's
// panels and kept as long as the game; Enter opens it, Leave closes it.
//
// Contract:
// - Capacity: 4 x the map's line colours less the tally's counts of the
//   locomotive kinds 2, 3 and 4 (may be negative).
// - Title: text 4077 in game mode 1, else 4076 with the week (week + 1);
//   the header is centred on x = 0 by the wider of the title and 450.
// - Enter: activate; UI event 1024 (value 2); the visit's counts cleared;
//   pause, menu open and the HUD's focus frozen; the HUD's panels pinned
//   (remembering whether they already were); the front layer locked; the
//   title; table1Offers = the pending rewards, table0Offers from the
//   allowance (ComputeTable0Offers); the first offer (table 1 when no
//   table-0 offer is due, so a visit with nothing pending still shows one);
//   the scripted kinds, when the controller holds some, become the next
//   table-1 offer (first option of table 1 of each kind); the overlay
//   fades in (mode 1, 1.0, 1.0, 0.5 s); the front layer unlocks.
// - ComputeTable0Offers (allowance n, capacity c): 0 for n <= 0, c <= 0 or
//   an empty table 0; one option: one offer handing out min(n x Amount, c)
//   (mode 1: min(n, c)) at once, nothing for kind 0; several: min(c, n)
//   offers, in mode 1 min(n, c) single items shared out by deficit over
//   the options (Allocate) and one offer per kind.
// - SelectOptions (table): the kind-7 option is forced with chance 0.4
//   when one crossing is in stock, 0.95 (a visible station without links)
//   or 0.7 when none is, and only while its remaining count is 1 or more
//   (an unlimited one is never forced); in mode 1 the line option is
//   forced while fewer milestones are left than lines remain; then up to
//   2 - forced weighted draws without repetition from the open options
//   whose FromWeek <= week + 1. A draw that float error leaves unreached
//   takes nothing. The result is sorted by kind, then Amount.
// - Offers: a table-0 offer caps each count at max(1, capacity), caption
//   4078 counted (one option or an allocation) or 4079; a table-1 offer
//   gives each option's Amount, caption 4080 (one option) or 4081, joined
//   by " - " with 4082 counted by the offers still to come when more than
//   one is. An empty selection shows nothing and moves on as a tap would.
// - OnItemChosen (button of kind k, count c): givenThisVisit[k] += c, the
//   item's flight to the HUD's button of the kind (when the HUD has one),
//   c grants through the world, the kind marked seen in the profile; then
//   the next table-0 offer (while due and capacity is left), else the next
//   table-1 offer, else the controller's SetActiveMode(-1).
// - Leave: both layers unlocked; the line weights' level (counter B) + 1;
//   UI event 2048 (value 2); hidden; the overlay fades out (mode 2, 0,
//   1.0, 0.5 s); the pending rewards cleared (ApplyOverflowGraceToAll);
//   the HUD's panels unpinned unless they were pinned before; the HUD's
//   focus unfrozen; menu closed; unpaused.
// - RefreshTexts (locale): the title, the row's captions and the stored
//   caption key resolved again in that table (the caption's joined second
//   part is not rebuilt).
// - GetGivenThisVisit and the save's CountUnconfirmed: kinds outside 0-9
//   raise IndexOutOfRangeException.
// Needs AppMain's stage layers. Main thread only.

#include <cstdint>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/App/Data/MapRule.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/App/Screens/RewardRow.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LocaleInfo;

// Mode 1's share of table 0 still to hand out: count items of one kind.
class RewardAllocation
{
public:
    RewardAllocation(std::int32_t itemKind, std::int32_t itemCount) : kind(itemKind), count(itemCount) {}

    std::int32_t GetKind() const { return kind; }
    void SetKind(std::int32_t value) { kind = value; }
    std::int32_t GetCount() const { return count; }
    void SetCount(std::int32_t value) { count = value; }

    bool operator==(const RewardAllocation&) const = default;

private:
    std::int32_t kind;
    std::int32_t count;
};

class RewardPanel final : public TwinLayerPanel, public InteractionPanel, public UnconfirmedRewards
{
public:
    using OptionList = quarn::List<quarn::Ref<MapRule>>;
    using Counts = quarn::Array<std::int32_t>;

    static constexpr float kHeaderWidth = 450.0f;
    static constexpr float kHeaderX = 0.0f;
    static constexpr float kHeaderY = 155.0f;
    static constexpr float kRowX = 0.0f;
    static constexpr float kRowY = -35.0f;
    static constexpr std::int32_t kTitleFontSlot = 5;
    static constexpr std::int32_t kCaptionFontSlot = 18;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr std::int32_t kCapacityPerColour = 4;
    // Interface events and their value.
    static constexpr std::int32_t kOpenedEvent = 1024;
    static constexpr std::int32_t kClosedEvent = 2048;
    static constexpr std::int32_t kEventValue = 2;
    // The kinds the offers treat apart.
    static constexpr std::int32_t kLineKind = 1;
    static constexpr std::int32_t kCrossingKind = 7;
    static constexpr float kCrossingChanceInStock = 0.4f;
    static constexpr float kCrossingChanceUnlinked = 0.95f;
    static constexpr float kCrossingChance = 0.7f;
    static constexpr std::int32_t kMaxOptions = 2;
    // Between the caption and the count of offers to come.
    static constexpr const char* kCaptionSeparator = " - ";

    quarn::Ref<GameController> controller;
    quarn::Ref<ScrollPanel> header;
    quarn::Ref<TextLabel> title;
    quarn::Ref<TextLabel> caption;
    quarn::Ref<RewardRow> row;
    StringKey captionKey;
    std::int32_t table0Offers = 0;
    std::vector<RewardAllocation> allocations;
    std::int32_t table1Offers = 0;
    quarn::Ref<OptionList> forcedOptions;
    quarn::Ref<Counts> givenThisVisit;
    bool hudWasFlagged = false;

    explicit RewardPanel(quarn::Ref<GameController> game);

    // ---- The controller's mode ----
    void Enter(quarn::Ref<quarn::Object> previous) override;
    void Leave(quarn::Ref<quarn::Object> next) override;
    void OnProfileChanged() override {}
    std::int32_t CountUnconfirmed(std::int32_t kind) override { return GetGivenThisVisit(kind); }
    bool IsOpen() { return open; }

    // ---- Offers ----
    std::int32_t GetCapacity();
    std::int32_t ComputeTable0Offers(std::int32_t allowance, std::int32_t capacity);
    // Mode 1: `items` single items of table 0 added to the allocations by
    // deficit.
    void Allocate(std::int32_t items);
    quarn::Ref<OptionList> SelectOptions(std::int32_t table);
    // Each shows its offer and returns true, or returns false for an empty
    // selection (the offer is used up all the same).
    bool ShowTable0Offer();
    bool ShowTable1Offer();
    void OnItemChosen(quarn::Ref<RewardItemButton> button);
    void RefreshTexts(quarn::Ref<LocaleInfo> locale);
    std::int32_t GetGivenThisVisit(std::int32_t kind) { return (*givenThisVisit)[kind]; }

    // ---- Accessors ----
    quarn::Ref<RewardRow> GetRow() { return row; }
    quarn::Ref<TextLabel> GetTitle() { return title; }
    quarn::Ref<TextLabel> GetCaption() { return caption; }
    quarn::Ref<ScrollPanel> GetHeader() { return header; }
    StringKey GetCaptionKey() { return captionKey; }
    std::int32_t GetTable0Offers() { return table0Offers; }
    std::int32_t GetTable1Offers() { return table1Offers; }
    const std::vector<RewardAllocation>& GetAllocations() { return allocations; }

    QUARN_CLASS("Game", RewardPanel, TwinLayerPanel);

private:
    StringKey TitleKey();
    void SetTitle(quarn::Ref<LocaleInfo> locale);
    // The next offer after a tap (or an empty selection), or the end.
    void ShowNextOffer();
    void ShowFirstOffer();
    // The previous row off the front layer, a new one subscribed.
    quarn::Ref<RewardRow> NewRow();
    void PlaceRow();
    void SetCaption(StringKey key, quarn::Ref<LocaleInfo> locale);
    void PinHudPanels(bool pinned);
    bool AnyHudPanelPinned();
    std::int32_t Week();

    bool open = false;
};

}  // namespace Game
