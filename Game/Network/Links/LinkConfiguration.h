#pragma once
// LinkConfiguration: one candidate assignment of a slot and a lane to both
// ends of a link, with the scores the router fills in once it has tried the
// assignment on the link (whether each end's station accepts it, whether the
// path then lies over water, how many distinct points it crosses the
// world's lines at). LinkConfigurationSearchState: what the ordering of the
// candidates of one routing looks at besides their scores (the link, the
// anchor end, the slot and lane that end should keep, and the slot and lane
// of the line's neighbouring link at the anchor's station).
//
// Ordering (CompareTo, under LinkConfigurationSearchState::current; the
// first rule that separates two candidates decides):
//   1. valid (both ends accepted) first;  2. dry first;
//   3. fewer crossings first (the difference of the counts);
//   then at the anchor end, with W the opposite of the wanted slot:
//   same slot:  a. slot W, lanes differ: the lane opposite the wanted lane
//               first;  b. the kept slot, lanes differ: the kept lane first;
//   other slots: a short link (chord below 65) with a wanted slot: fewer
//               steps from W first; a link with a free end: the one
//               candidate marked as preferred (lane 0 off W, the kept pair,
//               or W with the opposite lane) first; then the kept slot, then
//               fewer steps from it (the difference, which may be 0);
//   8. more lanes at 0 first.
// Candidates the ordering cannot tell apart compare 0; the router sorts
// stably, so they keep the order it made them in.
//
// `current` is replaced for each sort and restored after it, so a routing
// started while another one sorts cannot change the other's order. Without
// a current state the ordering uses anchor end 0, no kept and no wanted
// slot, and treats the link as having both ends at stations.
// GetSlotAndLane outside 0-1 raises IndexOutOfRangeException. Main thread
// only.

#include <cstdint>

#include "Game/App/Data/SlotAndLane.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;

class LinkConfigurationSearchState final : public quarn::Object
{
public:
    // The state the ordering reads; see the contract.
    static inline quarn::Ref<LinkConfigurationSearchState> current;

    quarn::Ref<Link> link;
    std::int32_t anchorEnd = 0;
    SlotAndLane kept{-1, 0};
    SlotAndLane wanted{-1, 0};

    LinkConfigurationSearchState() = default;
    LinkConfigurationSearchState(quarn::Ref<Link> routed, std::int32_t anchor, SlotAndLane keptPair,
                                 SlotAndLane wantedPair)
        : link(routed), anchorEnd(anchor), kept(keptPair), wanted(wantedPair)
    {
    }

    // Described in LinkConfiguration.cpp.
    QUARN_CLASS("Game", LinkConfigurationSearchState, quarn::Object);
};

class LinkConfiguration final : public quarn::Object
{
public:
    // Below this chord length the anchor end turns towards the line's
    // neighbouring link before anything else.
    static constexpr float kShortChord = 65.0f;

    quarn::Ref<quarn::Array<SlotAndLane>> ends;
    bool startAccepted = false;
    bool endAccepted = false;
    bool overWater = false;
    std::int32_t intersectionCount = 0;

    LinkConfiguration(SlotAndLane end0, SlotAndLane end1);

    SlotAndLane GetSlotAndLane(std::int32_t i) { return (*ends)[i]; }
    SlotAndLane GetStart() { return (*ends)[0]; }
    SlotAndLane GetEnd() { return (*ends)[1]; }
    bool IsStartAccepted() { return startAccepted; }
    bool IsEndAccepted() { return endAccepted; }
    bool IsValid() { return startAccepted && endAccepted; }
    bool IsOverWater() { return overWater; }
    std::int32_t GetIntersectionCount() { return intersectionCount; }
    void SetStartAccepted(bool value) { startAccepted = value; }
    void SetEndAccepted(bool value) { endAccepted = value; }
    void SetOverWater(bool value) { overWater = value; }
    void SetIntersectionCount(std::int32_t value) { intersectionCount = value; }
    // How many of the two entries have lane 0.
    std::int32_t CountZeroLanes();

    // Negative: this one first; positive: the other first; 0 for a tie and
    // for anything that is not a LinkConfiguration.
    std::int32_t CompareTo(quarn::Ref<quarn::Object> other);
    quarn::Ref<quarn::String> ToString() override;

    // Described in LinkConfiguration.cpp.
    QUARN_CLASS("Game", LinkConfiguration, quarn::Object);

private:
    std::int32_t CompareUnder(quarn::Ref<LinkConfiguration> other, quarn::Ref<LinkConfigurationSearchState> state);
};

}  // namespace Game
