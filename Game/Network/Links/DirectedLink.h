#pragma once
// DirectedLink: a link taken in one of its two travel directions, direction
// 0 from end 0 to end 1 (forward), 1 the reverse. Trains, the editor's drag
// ends and the route walks move along a line's chain with it without caring
// which end of each link is which. A plain value; the empty directed link
// is (null, 0). Distances along a reversed link are measured from its end 1.
//
// Walk lists the directed links of a route: from this one on through the
// next links; at an end of the line (no next link, or a line end cap) the
// route turns back onto the same link. It stops when the stop test holds
// (true) or when the route comes back to a directed link it has listed
// (false). Given no list, it fills a shared scratch list.
// Main thread only.

#include <cstdint>

#include "Game/Network/Links/LinkKind.h"
#include "Game/Simulation/Tracks/DirectedTrack.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;
class LinkEnd;
class TransitLine;
struct DirectedLink;

using DirectedLinkList = quarn::List<DirectedLink>;
// The stop test of a walk: (link, direction).
using DirectedLinkStopTest = quarn::Delegate<bool(quarn::Ref<Link>, std::int32_t)>;
// A test of one directed link (DirectedLink::NeverMatches is the one that
// holds for none).
using DirectedLinkPredicate = quarn::Delegate<bool(DirectedLink)>;

struct DirectedLink
{
    quarn::Ref<Link> link;
    std::int32_t direction = 0;

    static inline quarn::Ref<DirectedLinkList> scratch;

    DirectedLink() = default;
    DirectedLink(quarn::Ref<Link> target, std::int32_t travel) : link(target), direction(travel) {}

    static DirectedLink Empty() { return DirectedLink(); }
    quarn::Ref<Link> get_Link() const { return link; }
    std::int32_t get_Direction() const { return direction; }
    bool IsEmpty() const { return !link; }

    // 0 becomes 1, anything else 0.
    void Reverse() { direction = direction == 0 ? 1 : 0; }
    // The link beyond the finishing end, same direction; empty when none.
    DirectedLink GetNext() const;
    DirectedLink GetPrevious() const;
    DirectedLink GetChainStart() const;
    DirectedLink GetChainEnd() const;
    quarn::Ref<LinkEnd> GetStartEnd() const;
    quarn::Ref<LinkEnd> GetFinishEnd() const;
    // The first (last) piece met in the travel direction, with the
    // direction; (null, 0) without tracks.
    DirectedTrack GetFirstTrack() const;
    DirectedTrack GetLastTrack() const;
    float GetLength() const;
    // The position `distance` from the starting end.
    TrackPosition GetPositionAt(float distance) const;
    LinkKind GetKind() const;
    quarn::Ref<TransitLine> GetLinkOwner() const;
    void SetKind(LinkKind kind) const;
    void DestroyLink() const;
    // A new Dangling link of the line continuing this one at its finishing
    // end, same direction; empty when none was made.
    DirectedLink Extend(bool join) const;
    // The link's id, negated for direction 1.
    std::int32_t GetSignedId() const;
    bool Is(quarn::Ref<Link> target, std::int32_t travel) const;
    bool Equals(const DirectedLink& other) const { return Is(other.link, other.direction); }
    // False for anything that is not a boxed DirectedLink.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    friend bool operator==(const DirectedLink& a, const DirectedLink& b) { return a.Equals(b); }
    bool Walk(quarn::Ref<DirectedLinkList> list, quarn::Ref<DirectedLinkStopTest> stopTest) const;
    // The other link in this direction; empty for no link.
    DirectedLink WithLink(quarn::Ref<Link> other) const;
    // "<link> forward" or "<link> reverse" ("none" for no link).
    quarn::Ref<quarn::String> ToString() const;
    // The link is Built (kind 4); a null link raises NullReferenceException.
    static bool IsBuilt(quarn::Ref<Link> target);
    // A DirectedLinkPredicate that is false for every directed link.
    static bool NeverMatches(DirectedLink candidate);

    // Described in DirectedLink.cpp.
    QUARN_STRUCT("Game", DirectedLink);
};

}  // namespace Game
