// Track pieces, positions and the walker on hand-built pieces: a line of
// straight links along the x axis whose pieces the test chains itself (no
// joint curves), so every distance is known.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Game/Simulation/Tracks/TrackWalker.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::track_tests
{
namespace
{

using Game::Link;
using Game::LinkEnd;
using Game::Station;
using Game::Track;
using Game::TrackPosition;
using Game::TrackWalker;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// A line through stations at x = 0, 100, 200, ... with one link per pair;
// each link's pieces have the given lengths, end to end along y = 0.
class TrackLine
{
public:
    TrackLine(NetworkScope& net, const std::vector<std::vector<float>>& links)
    {
        quarn::GcVector<Ref<Station>> stations;
        float x = 0.0f;
        stations.push_back(net.AddStation(0, 0));
        for (const std::vector<float>& pieces : links)
        {
            float span = 0.0f;
            for (float piece : pieces)
                span += piece;
            // Zero-length pieces would put two stations on the same point, so stations are kept at
            // least 1 apart. The pieces themselves still use their given lengths.
            x += std::max(span, 1.0f);
            stations.push_back(net.AddStation(x, 0));
        }
        line = net.NewLine(stations[0]);
        Ref<Link> link = NetworkScope::Finish(line->GetLink(0), stations[1]);
        float at = 0.0f;
        for (std::size_t i = 0; i < links.size(); ++i)
        {
            // The first link comes with the new line; later ones extend from the link finished
            // just before, so links must be built in order.
            if (i > 0)
                link = NetworkScope::Finish(line->ExtendFrom(link, false, true), stations[i + 1]);
            // Starts empty for each link, so pieces are chained only within their own link.
            // Getting from one link to the next is left to the link ends set below.
            Ref<Track> before;
            float length = 0.0f;
            for (float piece : links[i])
            {
                Ref<Track> track = NetworkScope::AddTrack(link, at, 0, at + piece, 0);
                if (before)
                {
                    // Both directions are set, since walks go forward and backward.
                    before->SetNext(track);
                    track->SetPrevious(before);
                }
                before = track;
                at += piece;
                length += piece;
            }
            // The pieces are added by hand, so the link's length is set to their sum to match.
            link->length = length;
            // Only the outermost pieces carry a link end: End0 on the first and End1 on the last.
            // With a single piece, both go on the same one.
            link->GetFirstTrack()->SetStartLinkEnd(link->GetEnd0());
            link->GetLastTrack()->SetEndLinkEnd(link->GetEnd1());
        }
    }

    Ref<Link> GetLink(std::int32_t i)
    {
        // Counting begins at the chain's start, so index 0 is the link between the first two
        // stations.
        Ref<Link> link = line->GetLink(0)->GetChainStart();
        for (std::int32_t n = 0; n < i; ++n)
            link = link->NextLink();
        return link;
    }
    Ref<Track> Piece(std::int32_t link, std::int32_t piece) { return GetLink(link)->GetTrack(piece); }

    Ref<TransitLine> line;
};

class TrackTest : public ::testing::Test
{
protected:
    NetworkScope net;
};

// ---- Positions along the pieces ----

TEST_F(TrackTest, AdvanceCrossesPiecesAndKeepsOvershootsPastTheLine)
{
    TrackLine two(net, {{4, 6}});
    TrackLine one(net, {{10}});
    struct Case
    {
        const char* name;
        Ref<Track> from;
        float distance;
        Ref<Track> piece;
        float offset;
    };
    // A piece is left only when the distance exceeds its length: 4.0 stays on the piece of length
    // 4, while 4.5 leaves 4.5 - 4 = 0.5 on the next. With no further piece, the excess stays in
    // the offset, which may then be negative or longer than the piece.
    const Case cases[] = {
        {"a distance equal to a piece's length stays on it", two.Piece(0, 0), 4.0f, two.Piece(0, 0), 4.0f},
        {"past the first piece onto the second", two.Piece(0, 0), 4.5f, two.Piece(0, 1), 0.5f},
        {"beyond the line's end", one.Piece(0, 0), 12.0f, one.Piece(0, 0), 12.0f},
        {"before the line's start", one.Piece(0, 0), -3.0f, one.Piece(0, 0), -3.0f},
        {"exactly the end", one.Piece(0, 0), 10.0f, one.Piece(0, 0), 10.0f},
    };
    for (const Case& c : cases)
    {
        const TrackPosition p = TrackPosition::Advance(c.from, c.distance);
        EXPECT_EQ(p.GetTrack(), c.piece) << c.name;
        EXPECT_FLOAT_EQ(p.Offset, c.offset) << c.name;
    }
}

TEST_F(TrackTest, LinkEndSearchesMeasureAlongThePieces)
{
    TrackLine line(net, {{10}, {5, 5}});
    Ref<Track> piece = line.Piece(0, 0);
    float distance = 0.0f;
    EXPECT_EQ(TrackPosition(piece, 3).FindNextLinkEnd(distance), line.GetLink(0)->GetEnd1());
    // From offset 3 on a piece of length 10, 7 remain.
    EXPECT_FLOAT_EQ(distance, 7.0f);
    EXPECT_FALSE(TrackPosition(piece, 11).FindNextLinkEnd(distance)) << "already past the end";
    // A failed search sets the distance to -1, so the value from the search before does not
    // linger.
    EXPECT_EQ(distance, -1.0f);
    EXPECT_EQ(TrackPosition(line.Piece(1, 1), 2).FindPreviousLinkEnd(distance), line.GetLink(1)->GetEnd0());
    // Offset 2 on the second piece plus the 5 of the first.
    EXPECT_FLOAT_EQ(distance, 7.0f) << "across the link's first piece";
    EXPECT_FALSE(TrackPosition(piece, -1).FindPreviousLinkEnd(distance));
    EXPECT_EQ(distance, -1.0f);
    // Measured from the start of the link, not of the line, which would give 17.
    EXPECT_FLOAT_EQ(TrackPosition(line.Piece(1, 1), 2).GetDistanceAlongLink(), 7.0f);
}

TEST_F(TrackTest, PositionsCompareByPieceAndOffset)
{
    TrackLine line(net, {{4, 6}});
    const TrackPosition zero(line.Piece(0, 0), 0.0f);
    // The two zeros compare equal but differ in their bits, so a hash taken from the raw bits
    // would break the rule that equal positions hash alike.
    const TrackPosition negativeZero(line.Piece(0, 0), -0.0f);
    EXPECT_TRUE(zero == negativeZero);
    EXPECT_EQ(zero.GetHashCode(), negativeZero.GetHashCode());
    EXPECT_TRUE(zero != TrackPosition(line.Piece(0, 1), 0.0f)) << "another piece";
    const TrackPosition nan(line.Piece(0, 0), std::nanf(""));
    EXPECT_FALSE(nan == nan) << "a NaN offset equals nothing";
    // The second piece starts at x = 4, so the point at x = 7 lies 3 along it.
    EXPECT_FLOAT_EQ(TrackPosition(line.Piece(0, 1), Vector2(7, 0)).Offset, 3.0f) << "from a point on the piece";
}

TEST_F(TrackTest, BoundedNeighboursCrossOnlySmoothJoints)
{
    TrackLine line(net, {{10}, {10}});
    Ref<Track> last = line.Piece(0, 0);
    Ref<LinkEnd> end = line.GetLink(0)->GetEnd1();
    ASSERT_TRUE(end->GetJoint());
    // The constructor never chained these two pieces directly; the step to the next link goes
    // through the link end and its joint.
    EXPECT_EQ(last->GetNext(), line.Piece(1, 0));
    end->GetJoint()->SetBendAllowed(false);
    EXPECT_FALSE(last->GetNextBounded()) << "a joint the line doubles back at";
    EXPECT_FALSE(line.Piece(1, 0)->GetPreviousBounded());
    EXPECT_EQ(last->GetNext(), line.Piece(1, 0)) << "the unbounded chain still crosses";
}

TEST_F(TrackTest, ABrokenChainLoopEndsTheWalk)
{
    // With no length, the pieces never use up any of the distance, so a walk that stopped only
    // when it ran out would circle for good.
    TrackLine line(net, {{0, 0}});
    Ref<Track> a = line.Piece(0, 0);
    Ref<Track> b = line.Piece(0, 1);
    b->SetNext(a);  // a half-edited chain: a -> b -> a, no length
    // The constructor already linked a to b, so these two calls close the loop both ways, and the
    // walks below try each direction.
    a->SetPrevious(b);
    float distance = 5.0f;
    EXPECT_FALSE(a->Walk(distance));
    distance = -5.0f;
    EXPECT_FALSE(a->Walk(distance));
    // Unlike Walk, Advance must still return a position with a piece in it.
    const TrackPosition walked = TrackPosition::Advance(a, 5.0f);
    EXPECT_TRUE(walked.GetTrack()) << "the walk ends at the line's last piece";
}

// ---- The walker ----

TEST_F(TrackTest, StepReflectsAtTheLineStartAndStopsAtABound)
{
    TrackLine only(net, {{10}});
    auto walker = New<TrackWalker>();
    walker->Reset(only.Piece(0, 0), 2.0f, 0, nullptr, 0);
    // A positive step moves back and a negative one forward. From 2, going back 5 reaches -3,
    // which is reflected to 3 with the direction flipped from 0 to 1.
    const TrackPosition reflected = walker->Step(false, 5.0f);
    EXPECT_EQ(reflected.GetTrack(), only.Piece(0, 0));
    EXPECT_FLOAT_EQ(reflected.Offset, 3.0f);
    EXPECT_EQ(walker->GetDirection(), 1);

    TrackLine doubled(net, {{10}, {10}});
    doubled.GetLink(0)->GetEnd1()->GetJoint()->SetBendAllowed(false);
    walker->Reset(doubled.Piece(0, 0), 8.0f, 0, nullptr, 0);
    // With true as the first argument, the step respects the joint. It goes 8 + 5 = 13 and stays
    // on the piece of length 10 as an overshoot, with nothing added to the trail because no piece
    // was left.
    const TrackPosition stopped = walker->Step(true, -5.0f);
    EXPECT_EQ(stopped.GetTrack(), doubled.Piece(0, 0));
    EXPECT_FLOAT_EQ(stopped.Offset, 13.0f);
    EXPECT_EQ(walker->GetTrailCount(), 0);
}

TEST_F(TrackTest, StepForwardRecordsTheTrailAndStepBackConsumesIt)
{
    TrackLine line(net, {{10, 10}});
    auto walker = New<TrackWalker>();
    walker->Reset(line.Piece(0, 0), 5.0f, 0, nullptr, 0);
    // 5 + 8 = 13 runs 3 into the second piece, and the piece just left goes on the trail.
    TrackPosition ahead = walker->Step(false, -8.0f);
    EXPECT_EQ(ahead.GetTrack(), line.Piece(0, 1));
    EXPECT_FLOAT_EQ(ahead.Offset, 3.0f);
    ASSERT_EQ(walker->GetTrailCount(), 1);
    EXPECT_EQ(walker->GetTrailAt(0).GetTrack(), line.Piece(0, 0));
    // 3 - 8 = -5 leads back to the first piece at 10 - 5 = 5, using up the trail entry.
    TrackPosition back = walker->Step(false, 8.0f);
    EXPECT_EQ(back.GetTrack(), line.Piece(0, 0));
    EXPECT_FLOAT_EQ(back.Offset, 5.0f);
    EXPECT_EQ(walker->GetTrailCount(), 0);

    auto copy = New<TrackWalker>(walker);
    // The copy crosses onto the second piece here, so a shared trail would show one entry in the
    // original.
    copy->Step(false, -8.0f);
    EXPECT_EQ(walker->GetTrailCount(), 0) << "a copy's trail is its own";
}

TEST_F(TrackTest, ResetKeepsAnEmptyTrailWhereTheChainLeadsToTheTail)
{
    TrackLine line(net, {{10}, {10}});
    auto walker = New<TrackWalker>();
    // The last two arguments give the tail's piece and direction. The trail lists only what the
    // chain itself cannot supply between tail and head.
    walker->Reset(line.Piece(0, 0), 5.0f, 0, line.Piece(0, 0), 0);
    EXPECT_EQ(walker->GetTrailCount(), 0) << "the tail on the head's link, same way";
    walker->Reset(line.Piece(1, 0), 5.0f, 0, line.Piece(0, 0), 0);
    EXPECT_EQ(walker->GetTrailCount(), 0) << "the tail one link back along the line";
    walker->Reset(line.Piece(0, 0), 5.0f, 1, line.Piece(1, 0), 0);
    EXPECT_EQ(walker->GetTrailCount(), 0) << "turned round at the line's end: the chain reflects there too";
    // The next Reset repeats the one above exactly, so the change of kind alone accounts for the
    // listed trail. It comes last because it alters the line for whatever follows.
    line.GetLink(1)->kind = Game::LinkKind::Retired;
    walker->Reset(line.Piece(0, 0), 5.0f, 1, line.Piece(1, 0), 0);
    ASSERT_EQ(walker->GetTrailCount(), 2) << "a tail on a retired link: its way to the head, listed";
    // Entries run from the tail towards the head: the tail's piece in direction 0, then the same
    // piece in direction 1 after the turn. The head's own piece is not listed.
    EXPECT_EQ(walker->GetTrailAt(0), Game::DirectedTrack(line.Piece(1, 0), 0));
    EXPECT_EQ(walker->GetTrailAt(1), Game::DirectedTrack(line.Piece(1, 0), 1));
}

TEST_F(TrackTest, AdvanceFindsTheChordBehindAndExtrapolatesPastTheLine)
{
    TrackLine line(net, {{10, 10}});
    auto walker = New<TrackWalker>();
    walker->Reset(line.Piece(0, 1), 4.0f, 0, nullptr, 0);
    // The pieces are straight, so the chord equals the distance along them: 4 - 6 = -2, which is 8
    // on the first piece.
    TrackPosition behind = walker->Advance(6.0f);
    EXPECT_EQ(behind.GetTrack(), line.Piece(0, 0));
    EXPECT_NEAR(behind.Offset, 8.0f, 1e-4f);
    // This continues from where the last call ended: 8 - 12 = -4. Measured from the original
    // position, it would give 2 instead. Where Step reflects at the line's start, Advance carries
    // on with a negative offset.
    TrackPosition past = walker->Advance(12.0f);
    EXPECT_EQ(past.GetTrack(), line.Piece(0, 0));
    EXPECT_NEAR(past.Offset, -4.0f, 1e-4f) << "off the first piece of the line";
}

}  // namespace
}  // namespace GameTests::track_tests
