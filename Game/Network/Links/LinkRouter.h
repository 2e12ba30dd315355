#pragma once
// LinkRouter: chooses the slots and lanes of a link's two ends (the link's
// TryRoute asks it), and the slot of an end cap; one shared object, made on
// first use.
//
// Route: a link with an end that has no position, or whose ends coincide,
// is accepted as it stands. Otherwise the line's zone may first follow the
// free end (while every live link of the line is a Dangling link leaving a
// station that has a map label), then a link between two stations that lie
// on one of the eight directions is routed straight (three candidates, one
// per lane pair), any other link with one bend (RouteBend). Choose scores
// the candidates on the link itself, sorts them (LinkConfiguration gives
// the order) and applies the best one, slots first, then lanes.
//
// Results: true when both ends' stations accept the best candidate and the
// link can hold the water crossing it needs. A refused end of a link longer
// than 75 gets a StationSlotReport for its station; a crossing of water
// without a crossing in stock gets a CrossingReport at the crossing point.
// A link that no longer crosses water gives back a crossing it held.
//
// Reentrancy: the slots still to try and the candidates belong to one call,
// and the ordering's search state is restored after each sort, so a routing
// that starts while another is under way (a zone change re-routing a link)
// neither sees nor changes the other's state.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/SlotAndLane.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;
class LinkConfiguration;
class LineEndLink;

class LinkRouter final : public quarn::Object
{
public:
    using CandidateList = quarn::List<quarn::Ref<LinkConfiguration>>;
    using DirectionList = quarn::List<std::int32_t>;

    // The half width of the corridor in which a held end keeps to the slot
    // another link already leaves its station in: lane spacing x 4 x 0.5.
    static constexpr float kCorridorHalfWidth = 24.0f;
    // A refused end of a link longer than this is reported at its station.
    static constexpr float kReportChord = 75.0f;

    static inline quarn::Ref<LinkRouter> instance;

    static quarn::Ref<LinkRouter> GetInstance();

    // Whether the link can be laid with its ends where they are; the ends
    // take the chosen slots and lanes.
    bool Route(quarn::Ref<Link> link);
    // Three candidates leaving end 0 in direction d: lanes (-1, 1), (0, 0),
    // (1, -1).
    bool RouteStraight(quarn::Ref<Link> link, std::int32_t d);
    bool RouteBend(quarn::Ref<Link> link);
    // The candidates the two routings hand to Choose, in creation order
    // (the ends are left with the slots and lanes they had).
    quarn::Ref<CandidateList> StraightCandidates(quarn::Ref<Link> link, std::int32_t d);
    quarn::Ref<CandidateList> BendCandidates(quarn::Ref<Link> link);
    // The slots (the held end's and the other end's) of the
    // two-piece path between the ends. The held end is end 1 when
    // `endZeroFree` (end 0 at no station), else end 0. `forChoice`: taken
    // between the ends' positions, else between their anchor points.
    void BendSlots(quarn::Ref<Link> link, bool forChoice, bool endZeroFree, std::int32_t& heldSlot,
                   std::int32_t& otherSlot);
    bool Choose(quarn::Ref<Link> link, quarn::Ref<CandidateList> candidates);
    // The cap's station end takes the first free slot around the line's end
    // there; its far end the opposite. Always true.
    bool RouteCap(quarn::Ref<LineEndLink> cap);
    bool IsOverWater(quarn::Ref<Link> link);

    // Sorts stably: equal candidates keep their creation order.
    static void SortCandidates(quarn::Ref<CandidateList> candidates);

    // Described in LinkRouter.cpp.
    QUARN_CLASS("Game", LinkRouter, quarn::Object);
};

}  // namespace Game
