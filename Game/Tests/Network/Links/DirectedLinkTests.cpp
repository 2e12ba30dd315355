// Directed links along a chain of a test line: directions, neighbours,
// ends and tracks in the travel direction, positions measured from the
// starting end, signed ids and equality, extending, and walking a route
// (turning back at the line's ends and at end caps); and the directed
// track pieces of the same links: neighbours across links, equality and
// hashes, positions at a distance and the empty value's errors.

#include <string>
#include <vector>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Tracks/DirectedTrack.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::directed_link_tests
{
namespace
{

using Game::DirectedLink;
using Game::DirectedLinkList;
using Game::DirectedLinkStopTest;
using Game::DirectedTrack;
using Game::LineEndLink;
using Game::Link;
using Game::LinkJoint;
using Game::LinkKind;
using Game::Station;
using Game::TransitLine;
using quarn::New;
using quarn::Ref;

// Lays out a straight chain of three joined links through stations at x = 0, 100, 200 and 300, and
// checks directed links and directed track pieces against it. SetUp rebuilds the chain for each
// test, so a test may change kinds, extend the line or attach a cap without affecting the next.
// Direction 0 runs from a link's end 0 towards rising x, and 1 runs back. The walk tests pass a
// stop test into Walk and compare the visited entries as text, built by Text for the result and by
// Id for the expectation.
class DirectedLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: each ExtendFrom starts from the link finished just before it, so the
        // links join up as first, second, last. Finish gives each one its far station.
        line = net.NewLine(a);
        first = NetworkScope::Finish(line->GetLink(0), b);
        second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        last = NetworkScope::Finish(line->ExtendFrom(second, false, true), d);
        for (const Ref<Link>& link : {Ref<Link>(first), Ref<Link>(second), Ref<Link>(last)})
        {
            // Taking x from end 0 gives each link the same split, a 40 piece and then a 60 piece.
            // For second, x is 100, so its pieces cover 100 to 140 and 140 to 200. The unequal
            // lengths let a test tell which piece it was given.
            const float x = link->GetEnd0()->GetPosition().x;
            NetworkScope::AddTrack(link, x, 0, x + 40, 0);
            NetworkScope::AddTrack(link, x + 40, 0, x + 100, 0);
            link->needsRedraw = true;
            link->FinishRefresh();
        }
    }

    // The walk's entries as "id+" / "id-".
    static std::string Text(const Ref<DirectedLinkList>& list)
    {
        // Each entry ends in a space, the last one too, so an expected route is just a
        // concatenation of Id results.
        std::string out;
        for (const DirectedLink& entry : *list)
            out += std::to_string(entry.link->GetId()) + (entry.direction == 0 ? "+ " : "- ");
        return out;
    }
    // With this stop test a walk can end only through its own rules, which is how a test sees the
    // whole route.
    static Ref<DirectedLinkStopTest> Never()
    {
        return quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>([](Ref<Link>, std::int32_t) { return false; });
    }
    // Must give the same format as Text, including the trailing space, or the route comparisons
    // fail.
    std::string Id(const Ref<Link>& link, bool forward) const
    {
        return std::to_string(link->GetId()) + (forward ? "+ " : "- ");
    }

    // Declared before the stations because their initialisers call net.AddStation, and members are
    // initialised in declaration order. It is also destroyed after the handles below it.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(100, 0);
    quarn::Handle<Station> c = net.AddStation(200, 0);
    quarn::Handle<Station> d = net.AddStation(300, 0);
    // Empty until SetUp fills them, unlike the stations.
    quarn::Handle<TransitLine> line;
    quarn::Handle<Link> first;
    quarn::Handle<Link> second;
    quarn::Handle<Link> last;
};

TEST_F(DirectedLinkTest, ReverseFlipsTheDirection)
{
    struct Row
    {
        std::int32_t direction;
        std::int32_t reversed;
    };
    // Reversing is not 1 - direction: 0 becomes 1 and every other value tried becomes 0. For 5,
    // the subtraction would give -4.
    for (const Row& row : {Row{0, 1}, Row{1, 0}, Row{5, 0}, Row{-1, 0}})
    {
        DirectedLink directed(first, row.direction);
        directed.Reverse();
        EXPECT_EQ(directed.get_Direction(), row.reversed) << row.direction;
    }
}

TEST_F(DirectedLinkTest, NeighboursEndsAndTracksFollowTheDirection)
{
    const DirectedLink forward(second, 0);
    const DirectedLink backward(second, 1);
    // Next and previous are meant in the travel direction, so they swap when the link is reversed,
    // and the neighbour carries the same direction on.
    EXPECT_TRUE(forward.GetNext().Is(last, 0));
    EXPECT_TRUE(forward.GetPrevious().Is(first, 0));
    EXPECT_TRUE(backward.GetNext().Is(first, 1));
    EXPECT_TRUE(backward.GetPrevious().Is(last, 1));
    EXPECT_TRUE(DirectedLink(last, 0).GetNext().IsEmpty()) << "the end of the line";
    // The chain's start and end also swap with the direction: reversed, the chain starts at last
    // and finishes at first.
    EXPECT_TRUE(forward.GetChainStart().Is(first, 0));
    EXPECT_TRUE(forward.GetChainEnd().Is(last, 0));
    EXPECT_TRUE(backward.GetChainStart().Is(last, 1));
    EXPECT_TRUE(backward.GetChainEnd().Is(first, 1));

    EXPECT_EQ(forward.GetStartEnd(), second->GetEnd0());
    EXPECT_EQ(forward.GetFinishEnd(), second->GetEnd1());
    EXPECT_EQ(backward.GetStartEnd(), second->GetEnd1());
    // Travelling in reverse, the first piece met is the link's last one, and it is handed back
    // with direction 1 as well.
    EXPECT_EQ(backward.GetFirstTrack().GetTrack(), second->GetLastTrack());
    EXPECT_EQ(backward.GetFirstTrack().GetDirection(), 1);
    EXPECT_EQ(backward.GetLastTrack().GetTrack(), second->GetFirstTrack());
    // The last piece of second runs from 140 to 200, hence 60.
    EXPECT_EQ(forward.GetLastTrack().GetLength(), 60.0f);
    EXPECT_FALSE(DirectedLink(line->CreateLinkAt(a, 0), 0).GetFirstTrack().GetTrack()) << "no tracks: (null, 0)";

    EXPECT_EQ(forward.GetLength(), 100.0f);
    EXPECT_EQ(forward.GetKind(), LinkKind::Pending);
    EXPECT_EQ(forward.GetLinkOwner(), line);
    // SetKind works on a const directed link because it changes the link referred to, not the
    // value itself. The change therefore shows through second.
    forward.SetKind(LinkKind::Built);
    EXPECT_EQ(second->GetKind(), LinkKind::Built);
}

TEST_F(DirectedLinkTest, PositionsAreMeasuredFromTheStartingEnd)
{
    const DirectedLink backward(second, 1);
    // Reversed, a distance is counted back from the link's 100 length, while GetDistanceAlongLink
    // still counts from end 0: 0 gives 100, and 30 gives 100 - 30 = 70.
    Game::TrackPosition start = backward.GetPositionAt(0);
    EXPECT_EQ(start.GetTrack(), second->GetLastTrack());
    EXPECT_FLOAT_EQ(start.GetDistanceAlongLink(), 100.0f) << "a reversed link's 0 is its end 1";
    EXPECT_FLOAT_EQ(backward.GetPositionAt(30).GetDistanceAlongLink(), 70.0f);
    EXPECT_FLOAT_EQ(DirectedLink(second, 0).GetPositionAt(30).GetDistanceAlongLink(), 30.0f);
    // The map point adds the link's own start: 100 + 30 = 130.
    EXPECT_FLOAT_EQ(DirectedLink(second, 0).GetPositionAt(30).GetPoint().x, 130.0f);
}

TEST_F(DirectedLinkTest, SignedIdsAndEquality)
{
    // The sign carries the direction, so one number tells both the link and the way it is
    // travelled.
    EXPECT_EQ(DirectedLink(second, 0).GetSignedId(), second->GetId());
    EXPECT_EQ(DirectedLink(second, 1).GetSignedId(), -second->GetId());
    EXPECT_TRUE(DirectedLink(second, 1) == DirectedLink(second, 1));
    EXPECT_FALSE(DirectedLink(second, 1) == DirectedLink(second, 0));
    EXPECT_FALSE(DirectedLink(second, 0) == DirectedLink(first, 0));
    const DirectedLink empty = DirectedLink::Empty();
    EXPECT_TRUE(empty.Is(nullptr, 1)) << "the empty directed link is any direction of no link";
    EXPECT_FALSE(empty.Is(first, 0));
    // Equals takes a boxed object: another type or a null reference gives false and does not
    // raise.
    EXPECT_TRUE(DirectedLink(second, 0).Equals(quarn::Box(DirectedLink(second, 0))));
    EXPECT_FALSE(DirectedLink(second, 0).Equals(quarn::Box(std::int32_t{3})));
    EXPECT_FALSE(DirectedLink(second, 0).Equals(Ref<quarn::Object>()));
}

TEST_F(DirectedLinkTest, WithLinkTextAndTheBuiltTest)
{
    // Swapping the link keeps the direction.
    EXPECT_TRUE(DirectedLink(second, 1).WithLink(first).Is(first, 1));
    EXPECT_TRUE(DirectedLink(second, 1).WithLink(nullptr).Is(nullptr, 0)) << "no link: the empty value";
    EXPECT_EQ(Utf8(DirectedLink(second, 1).ToString()), Utf8(second->ToString()) + " reverse");
    EXPECT_EQ(Utf8(DirectedLink(second, 0).ToString()), Utf8(second->ToString()) + " forward");
    EXPECT_EQ(Utf8(DirectedLink::Empty().ToString()), "none forward");

    // Writes the field directly to step through the four kinds. Built alone passes, so a Pending
    // link does not count as built.
    for (LinkKind kind : {LinkKind::Dangling, LinkKind::Pending, LinkKind::Built, LinkKind::Retired})
    {
        second->kind = kind;
        EXPECT_EQ(DirectedLink::IsBuilt(second), kind == LinkKind::Built) << static_cast<int>(kind);
    }
    // A null link raises here; it is not treated as simply not built.
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([] { DirectedLink::IsBuilt(nullptr); }));

    // The predicate refuses whatever it is given, the empty value included.
    auto never = quarn::MakeDelegate<bool(DirectedLink)>(&DirectedLink::NeverMatches);
    for (const DirectedLink& candidate : {DirectedLink(first, 0), DirectedLink(last, 1), DirectedLink::Empty()})
        EXPECT_FALSE(never->Invoke(candidate));
}

// ---- Directed track pieces ----

TEST_F(DirectedLinkTest, TrackNeighboursFollowTheDirectionAcrossLinks)
{
    const Ref<Game::Track> firstEnd = first->GetLastTrack();       // 40 - 100
    const Ref<Game::Track> secondStart = second->GetFirstTrack();  // 100 - 140
    const Ref<Game::Track> secondEnd = second->GetLastTrack();     // 140 - 200
    struct Row
    {
        const char* name;
        DirectedTrack from;
        DirectedTrack next;
        DirectedTrack previous;
    };
    // In each row, next and previous follow the travel direction. For secondEnd reversed (200 down
    // to 140), next is secondStart in the same link, while previous lies across the joint, in
    // last's first piece.
    const Row rows[] = {
        {"forward within a link", DirectedTrack(secondStart, 0), DirectedTrack(secondEnd, 0),
         DirectedTrack(firstEnd, 0)},
        {"reverse within a link", DirectedTrack(secondEnd, 1), DirectedTrack(secondStart, 1),
         DirectedTrack(last->GetFirstTrack(), 1)},
        {"forward into the next link", DirectedTrack(firstEnd, 0), DirectedTrack(secondStart, 0),
         DirectedTrack(first->GetFirstTrack(), 0)},
        {"reverse into the previous link", DirectedTrack(secondStart, 1), DirectedTrack(firstEnd, 1),
         DirectedTrack(secondEnd, 1)},
        {"the line's end", DirectedTrack(last->GetLastTrack(), 0), DirectedTrack(),
         DirectedTrack(last->GetFirstTrack(), 0)},
        {"the line's start, reversed", DirectedTrack(first->GetFirstTrack(), 1), DirectedTrack(),
         DirectedTrack(firstEnd, 1)},
    };
    for (const Row& row : rows)
    {
        // Compared as text because it includes the direction. Equality ignores the direction when
        // there is no piece, so it could not tell an empty result with direction 1 from one with
        // 0.
        EXPECT_EQ(Utf8(row.from.GetNext().ToString()), Utf8(row.next.ToString())) << row.name;
        EXPECT_EQ(Utf8(row.from.GetPrevious().ToString()), Utf8(row.previous.ToString())) << row.name;
        EXPECT_EQ(row.from.GetLink(), row.from.GetTrack()->GetLink()) << row.name;
    }
    EXPECT_EQ(DirectedTrack(secondEnd, 1).GetNext().GetDirection(), 1) << "the direction is kept";
    // Reversed at the line's far end there is nothing behind, and the empty result does not keep
    // the direction 1 it was asked from.
    EXPECT_EQ(DirectedTrack(last->GetLastTrack(), 1).GetPrevious().GetDirection(), 0) << "none: (null, 0)";
}

TEST_F(DirectedLinkTest, TrackEqualityHashesAndTheEmptyValue)
{
    const Ref<Game::Track> piece = second->GetFirstTrack();
    const DirectedTrack forward(piece, 0);
    const DirectedTrack reverse(piece, 1);
    EXPECT_FALSE(forward == reverse);
    EXPECT_TRUE(forward == DirectedTrack(piece, 0));
    EXPECT_FALSE(forward == DirectedTrack(second->GetLastTrack(), 0));
    // The hash is the piece's id, negated for reverse, so the two directions of one piece, which
    // are unequal, also hash apart.
    EXPECT_EQ(forward.GetHashCode(), piece->GetId());
    EXPECT_EQ(reverse.GetHashCode(), -piece->GetId());
    EXPECT_TRUE(DirectedTrack() == DirectedTrack(nullptr, 1)) << "no piece is no piece, whatever the direction";
    EXPECT_FALSE(DirectedTrack() == forward);
    EXPECT_TRUE(forward.Equals(quarn::Box(DirectedTrack(piece, 0))));
    // A boxed TrackPosition on the same piece is still a different type, so it is not equal.
    EXPECT_FALSE(forward.Equals(quarn::Box(Game::TrackPosition(piece, 0))));
    EXPECT_FALSE(forward.Equals(Ref<quarn::Object>()));
    EXPECT_EQ(Utf8(reverse.ToString()), Utf8(piece->ToString()) + " reverse");
    // Swapping the piece keeps the direction, and a null piece gives a value equal to the empty
    // one.
    EXPECT_TRUE(forward.WithTrack(second->GetLastTrack()) == DirectedTrack(second->GetLastTrack(), 0));
    EXPECT_TRUE(reverse.WithTrack(nullptr) == DirectedTrack());

    // The empty value answers for its length, link and text, but its neighbours, hash and
    // positions need a piece and raise. Check for a piece before calling those, or before using
    // the value as a hash key.
    const DirectedTrack empty = DirectedTrack::Empty();
    EXPECT_EQ(empty.GetLength(), 0.0f);
    EXPECT_FALSE(empty.GetLink());
    EXPECT_EQ(Utf8(empty.ToString()), "none forward");
    using quarn::NullReferenceException;
    using quarn::testing::Raises;
    EXPECT_TRUE(Raises<NullReferenceException>([&] { empty.GetNext(); }));
    EXPECT_TRUE(Raises<NullReferenceException>([&] { empty.GetPrevious(); }));
    EXPECT_TRUE(Raises<NullReferenceException>([&] { empty.GetHashCode(); }));
    EXPECT_TRUE(Raises<NullReferenceException>([&] { empty.GetPositionAt(1.0f); }));
}

TEST_F(DirectedLinkTest, TrackPositionsAreMeasuredInTheTravelDirection)
{
    const Ref<Game::Track> piece = second->GetFirstTrack();  // 100 - 140
    struct Row
    {
        const char* name;
        DirectedTrack from;
        float distance;
        float x;  // the position's map point
        Ref<Game::Track> on;
    };
    // Distances that overrun the piece carry on into its neighbour. Forward 50 from 100 reaches
    // 150, in second's 140 to 200 piece. Reverse 55 from 140 reaches 85, across the joint in
    // first's 40 to 100 piece.
    const Row rows[] = {
        {"forward", DirectedTrack(piece, 0), 10.0f, 110.0f, piece},
        {"reverse: from the far end", DirectedTrack(piece, 1), 10.0f, 130.0f, piece},
        {"reverse at 0: the far end", DirectedTrack(piece, 1), 0.0f, 140.0f, piece},
        {"forward past the end", DirectedTrack(piece, 0), 50.0f, 150.0f, second->GetLastTrack()},
        {"reverse past the start, into the previous link", DirectedTrack(piece, 1), 55.0f, 85.0f,
         first->GetLastTrack()},
    };
    for (const Row& row : rows)
    {
        const Game::TrackPosition at = row.from.GetPositionAt(row.distance);
        EXPECT_FLOAT_EQ(at.GetPoint().x, row.x) << row.name;
        EXPECT_EQ(at.GetTrack(), row.on) << row.name;
    }
    // The length is the same in both directions.
    EXPECT_EQ(DirectedTrack(piece, 1).GetLength(), 40.0f);
}

TEST_F(DirectedLinkTest, ExtendingAtTheFinishingEnd)
{
    // Extending adds a link at the finishing end. With true it is also joined, so last finds it as
    // its next link.
    DirectedLink ahead = DirectedLink(last, 0).Extend(true);
    ASSERT_FALSE(ahead.IsEmpty());
    EXPECT_EQ(ahead.get_Direction(), 0);
    EXPECT_EQ(ahead.link->GetKind(), LinkKind::Dangling);
    EXPECT_EQ(ahead.link->GetEnd0()->GetStation(), d);
    EXPECT_EQ(last->NextLink(), ahead.link);

    // Reversed, first finishes at its end 0, at station a. The new link therefore touches a with
    // its own end 1 and keeps direction 1.
    DirectedLink behind = DirectedLink(first, 1).Extend(false);
    EXPECT_EQ(behind.get_Direction(), 1);
    EXPECT_EQ(behind.link->GetEnd1()->GetStation(), a) << "reversed: the new link comes before";
    EXPECT_FALSE(behind.link->GetEnd1()->GetJoint()) << "not joined";
    EXPECT_EQ(JointHoldingFaults({first, second, last, ahead.link, behind.link}), "");
}

TEST_F(DirectedLinkTest, AWalkFromTheLastLinkTurnsBackAtOnce)
{
    // The full route takes each link once in each direction, six entries for three links. It turns
    // at last, runs back to first, turns again and ends when the next entry would be last forward,
    // where it began. Walk returns false because the stop test never said yes.
    auto list = New<DirectedLinkList>();
    EXPECT_FALSE(DirectedLink(last, 0).Walk(list, Never())) << "the route closes on itself";
    EXPECT_EQ(Text(list), Id(last, true) + Id(last, false) + Id(second, false) + Id(first, false) + Id(first, true) +
                              Id(second, true));

    // Stops on the second question. The entry that stops the walk is already in the list, so two
    // entries are expected, and Walk returns true.
    int asked = 0;
    auto secondAsked =
        quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>([&asked](Ref<Link>, std::int32_t) { return ++asked == 2; });
    // Without a list of its own, the walk records into the static DirectedLink::scratch, so read
    // the result before another such walk.
    EXPECT_TRUE(DirectedLink(last, 0).Walk(nullptr, secondAsked));
    EXPECT_EQ(Text(DirectedLink::scratch), Id(last, true) + Id(last, false)) << "the shared list, from empty";
}

TEST_F(DirectedLinkTest, AWalkTurnsBackAtAnEndCap)
{
    auto cap = New<LineEndLink>(line, net.world->TakeLinkId(), 1.0f);
    cap->GetEnd0()->Attach(d, Game::SlotAndLane(2, 0));
    // The cap is joined by hand: both ends must hold the same joint. The assertion below confirms
    // that last now leads to the cap, as otherwise the walk would merely turn at an open end.
    auto joint = New<LinkJoint>(cap->GetEnd0(), last->GetEnd1());
    cap->GetEnd0()->SetJoint(joint);
    last->GetEnd1()->SetJoint(joint);
    ASSERT_EQ(last->NextLink(), Ref<Link>(cap));

    auto list = New<DirectedLinkList>();
    // Compares the link alone, so it stops at first whichever way the walk reaches it.
    auto atFirst = quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>(
        [first = Ref<Link>(first)](Ref<Link> link, std::int32_t) { return link == first; });
    EXPECT_TRUE(DirectedLink(second, 0).Walk(list, atFirst));
    // The cap turns the walk round without being listed: second and last forward, then last,
    // second and first in reverse, where the stop test answers.
    EXPECT_EQ(Text(list), Id(second, true) + Id(last, true) + Id(last, false) + Id(second, false) + Id(first, false));
    // The cap is Built although nothing here sets its kind, and its view sits at the built links'
    // depth.
    EXPECT_EQ(cap->GetKind(), LinkKind::Built);
    EXPECT_EQ(cap->GetView()->GetDepth(), NetworkScope::Depth(Game::DrawLayers::kBuiltLinksLayerName));
}

}  // namespace
}  // namespace GameTests::directed_link_tests
