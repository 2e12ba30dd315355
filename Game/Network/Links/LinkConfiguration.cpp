/*
 * Ranks the slot-and-lane candidates of one link so that a sort puts the preferred one first.
 * CompareTo turns away other object types, reads the shared static search state once and hands it
 * to CompareUnder, which tests rule after rule and returns at the first difference. The scores
 * weigh more than the anchor end's slot and lane, so they must be filled in before candidates are
 * compared.
 */
#include "Game/Network/Links/LinkConfiguration.h"

#include <string>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Equals the slot that the search state's wanted pair starts with, so a default state has no
// wanted slot.
constexpr std::int32_t kNoWantedSlot = -1;

// The preference mark of a link with a free end: lane 0 off the wanted
// side, the kept pair, or the wanted side's slot on the lane beside the
// neighbouring link's.
bool IsPreferenceMarked(const SlotAndLane& entry, const LinkConfigurationSearchState& state, std::int32_t wantedSide)
{
    // Without a wanted slot, an entry on lane 0 is marked whatever its slot.
    if (entry.lane == 0 && (state.wanted.slot == kNoWantedSlot || entry.slot != wantedSide))
        return true;
    if (entry == state.kept)
        return true;
    // Mirrored lanes add up to zero: wanted lane 2 marks lane -2 here, and lane 0 passes only if
    // the wanted lane is 0 too.
    if (state.wanted.slot != kNoWantedSlot && entry.slot == wantedSide)
        return entry.lane + state.wanted.lane == 0;
    return false;
}

bool RoutedBetweenStations(const Ref<Link>& link)
{
    // A missing link counts as routed between stations, which switches the preference marks off.
    return !link || (link->GetEnd0()->GetStation() && link->GetEnd1()->GetStation());
}

}  // namespace

// Both accepted flags start false, so a new candidate ranks behind the valid ones until both are
// set.
LinkConfiguration::LinkConfiguration(SlotAndLane end0, SlotAndLane end1) : ends(quarn::Array<SlotAndLane>::New(2))
{
    (*ends)[0] = end0;
    (*ends)[1] = end1;
}

std::int32_t LinkConfiguration::CountZeroLanes()
{
    return ((*ends)[0].lane == 0 ? 1 : 0) + ((*ends)[1].lane == 0 ? 1 : 0);
}

std::int32_t LinkConfiguration::CompareTo(Ref<quarn::Object> other)
{
    Ref<LinkConfiguration> b = quarn::As<LinkConfiguration>(other);
    if (!b)
        return 0;
    Ref<LinkConfigurationSearchState> state = LinkConfigurationSearchState::current;
    // A default state stands in for the missing one, because CompareUnder dereferences it without
    // a check.
    if (!state)
        state = quarn::New<LinkConfigurationSearchState>();
    return CompareUnder(b, state);
}

std::int32_t LinkConfiguration::CompareUnder(Ref<LinkConfiguration> b, Ref<LinkConfigurationSearchState> state)
{
    if (IsValid() != b->IsValid())
        return IsValid() ? -1 : 1;
    if (overWater != b->overWater)
        return overWater ? 1 : -1;
    if (intersectionCount != b->intersectionCount)
        return intersectionCount - b->intersectionCount;

    const LinkConfigurationSearchState& s = *state;
    // Only the anchor end's pairs are compared directly; the far end counts through the scores and
    // the zero lanes.
    const SlotAndLane ea = (*ends)[s.anchorEnd];
    const SlotAndLane eb = (*b->ends)[s.anchorEnd];
    const bool hasWanted = s.wanted.slot != kNoWantedSlot;
    const std::int32_t wantedSide = hasWanted ? CompassDirection::Opposite(s.wanted.slot) : kNoWantedSlot;

    if (ea.slot == eb.slot)
    {
        // The lanes differ, so at most one of them mirrors the wanted lane. With wanted lane 1,
        // lane -1 beats lane 0; lanes 0 and 2 both miss and go on to the kept lane.
        if (hasWanted && ea.lane != eb.lane && ea.slot == wantedSide)
        {
            // Straight on through the station: beside the neighbouring link
            // on the mirrored lane.
            if (ea.lane + s.wanted.lane == 0)
                return -1;
            if (eb.lane + s.wanted.lane == 0)
                return 1;
        }
        if (ea.lane != eb.lane && ea.slot == s.kept.slot)
        {
            if (ea.lane == s.kept.lane)
                return -1;
            if (eb.lane == s.kept.lane)
                return 1;
        }
    }
    else
    {
        // A chord of exactly 65 is not short. One step from the wanted side against three gives
        // -2; equal distances go on to the rules below.
        if (hasWanted && s.link && s.link->GetChordLength() < kShortChord)
        {
            const std::int32_t stepsA = Direction8::Distance(ea.slot, wantedSide);
            const std::int32_t stepsB = Direction8::Distance(eb.slot, wantedSide);
            if (stepsA != stepsB)
                return stepsA - stepsB;
        }
        if (!RoutedBetweenStations(s.link))
        {
            const bool markedA = IsPreferenceMarked(ea, s, wantedSide);
            const bool markedB = IsPreferenceMarked(eb, s, wantedSide);
            if (markedA != markedB)
                return markedA ? -1 : 1;
        }
        if (ea.slot == s.kept.slot)
            return -1;
        if (eb.slot == s.kept.slot)
            return 1;
        // Returns even a difference of 0, so the zero-lane count below decides only between
        // candidates with the same anchor slot.
        return Direction8::Distance(ea.slot, s.kept.slot) - Direction8::Distance(eb.slot, s.kept.slot);
    }
    // The operands are swapped to put more zero lanes first: two here against one in b gives 1 - 2
    // = -1.
    return b->CountZeroLanes() - CountZeroLanes();
}

Ref<quarn::String> LinkConfiguration::ToString()
{
    return quarn::Str("LinkConfiguration(" + (*ends)[0].ToString()->ToUtf8() + " - " + (*ends)[1].ToString()->ToUtf8() +
                      ", over water " + (overWater ? "yes" : "no") + ", crossings " +
                      std::to_string(intersectionCount) + ")");
}

void LinkConfigurationSearchState::QuarnDescribe(quarn::ClassBuilder<LinkConfigurationSearchState>& quarnBuilder)
{
    QUARN_STATIC_FIELD(current);
    QUARN_FIELD(link);
    QUARN_FIELD(anchorEnd);
    QUARN_FIELD(kept);
    QUARN_FIELD(wanted);
}

void LinkConfiguration::QuarnDescribe(quarn::ClassBuilder<LinkConfiguration>& quarnBuilder)
{
    QUARN_FIELD(ends);
    QUARN_FIELD(startAccepted);
    QUARN_FIELD(endAccepted);
    QUARN_FIELD(overWater);
    QUARN_FIELD(intersectionCount);
    QUARN_METHOD(GetSlotAndLane);
    QUARN_METHOD(GetStart);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(IsStartAccepted);
    QUARN_METHOD(IsEndAccepted);
    QUARN_METHOD(IsValid);
    QUARN_METHOD(IsOverWater);
    QUARN_METHOD(GetIntersectionCount);
    QUARN_METHOD(SetStartAccepted);
    QUARN_METHOD(SetEndAccepted);
    QUARN_METHOD(SetOverWater);
    QUARN_METHOD(SetIntersectionCount);
    QUARN_METHOD(CountZeroLanes);
    QUARN_METHOD(CompareTo);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    QUARN_METHOD(CompareUnder, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkConfigurationSearchState);
QUARN_DEFINE(Game::LinkConfiguration);
