// Track spans on a test link of three straight pieces along the x axis
// (0-100, 100-200, 200-300): the span's own geometry (length, midpoint,
// containment, cuts, derived spans), the merge of two span lists, and the
// search for the stretches that pass close to a station.

#include <cstdio>
#include <initializer_list>
#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrackSpan.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::track_span_tests
{
namespace
{

using Game::Link;
using Game::Station;
using Game::Track;
using Game::TrackPosition;
using Game::TrackSpan;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;
using SpanList = TrackSpan::SpanList;

// The three pieces are 100 long and lie on the x axis from 0, so a distance along the link is also
// an x coordinate. Most tests build spans with Span, hand them to the code under test and compare
// the text that Describe makes of the result.
class TrackSpanTest : public ::testing::Test
{
protected:
    TrackSpanTest()
    {
        link = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
        // Runs for x = 0, 100 and 200; the pieces must go in from a to b, because At takes the
        // piece's index from the distance.
        for (float x = 0.0f; x < 300.0f; x += 100.0f)
            NetworkScope::AddTrack(link, x, 0.0f, x + 100.0f, 0.0f);
        link->Redraw(false);
    }

    // The position `d` along the link.
    TrackPosition At(float d)
    {
        // A joint belongs to the piece that starts there: 100 gives piece 1 at offset 0, not piece
        // 0 at offset 100. The link's far end has no such piece, so 300 is held on piece 2 at
        // offset 100 instead of asking for a piece 3.
        const std::int32_t i = d >= 300.0f ? 2 : static_cast<std::int32_t>(d / 100.0f);
        return TrackPosition(link->GetTrack(i), d - 100.0f * static_cast<float>(i));
    }
    // A span from `from` to `to` (open when `to` is below -1) with its
    // crossing and pass-by flags.
    Ref<TrackSpan> Span(float from, float to, bool crossing = false, bool passing = false)
    {
        auto span = New<TrackSpan>();
        span->SetStartPosition(At(from));
        // An end of 0 is a real position, used by the backward merge row, so the mark for an open
        // span has to be a negative number. At is then not called for the end, as it would turn -2
        // into an offset before the link.
        if (to > -1.0f)
            span->SetEndPosition(At(to));
        span->SetCrossing(crossing);
        span->SetPassesStation(passing);
        return span;
    }
    // The list is new but the spans are shared with the caller, so a test can wrap spans it still
    // holds just to describe them, and sees what a cut did to them.
    static Ref<SpanList> List(std::initializer_list<Ref<TrackSpan>> spans)
    {
        auto list = New<SpanList>();
        for (const Ref<TrackSpan>& span : spans)
            list->Add(span);
        return list;
    }
    // "from-to flags" per span, distances along the link to one decimal;
    // "c" a crossing, "p" a pass-by, "-" not active; an open span has no end.
    static std::string Describe(const Ref<SpanList>& spans)
    {
        // A missing list and an empty one read differently: "null" against an empty text. The
        // pass-by search answers with no list at all when nothing is near enough.
        if (!spans)
            return "null";
        std::string text;
        for (const Ref<TrackSpan>& span : *spans)
        {
            char piece[64];
            // The start is printed first whatever the direction, so a backward span reads from
            // high to low, as in "250.0-180.0".
            if (span->IsOpenEnd())
                std::snprintf(piece, sizeof piece, "%.1f-", span->GetStart().GetDistanceAlongLink());
            else
                std::snprintf(piece, sizeof piece, "%.1f-%.1f", span->GetStart().GetDistanceAlongLink(),
                              span->GetEnd().GetDistanceAlongLink());
            if (!text.empty())
                text += " | ";
            text += piece;
            // One space goes before the group of flags, and none when there are no flags, so a
            // plain active span ends with its number.
            if (span->IsCrossing() || span->PassesStation() || !span->IsActive())
                text += " ";
            text += span->IsCrossing() ? "c" : "";
            text += span->PassesStation() ? "p" : "";
            text += span->IsActive() ? "" : "-";
        }
        return text;
    }

    // The initializers of the two stations call into net, so it has to stay declared before them.
    // The link is filled in by the constructor's body, which runs after all of these.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(300, 0);
    quarn::Handle<Link> link;
};

// ---- One span ----

TEST_F(TrackSpanTest, LengthMidpointAndContainment)
{
    Ref<TrackSpan> open = Span(50.0f, -2.0f);
    // An open span has no length to give; -1 marks that, where 0 could be mistaken for an empty
    // span.
    EXPECT_EQ(open->GetLength(), -1.0f);
    EXPECT_EQ(open->GetMidpoint(), Vector2(50.0f, 0.0f)) << "an open span's midpoint is its start";
    Ref<TrackSpan> closed = Span(50.0f, 250.0f);
    EXPECT_FLOAT_EQ(closed->GetLength(), 200.0f);
    EXPECT_EQ(closed->GetMidpoint(), Vector2(150.0f, 0.0f));

    struct Row
    {
        float d;
        bool inside;
    };
    // Both ends count as inside. The rows 40, 250.5 and 299 lie outside but on the same pieces as
    // the start or the end, so comparing pieces alone would pass them; 150 lies on the middle
    // piece, which holds neither end.
    for (const Row& row : {Row{40.0f, false}, Row{50.0f, true}, Row{150.0f, true}, Row{250.0f, true},
                           Row{250.5f, false}, Row{299.0f, false}})
    {
        const TrackPosition at = At(row.d);
        EXPECT_EQ(closed->Contains(at.GetTrack(), at.Offset), row.inside) << row.d;
    }
    const TrackPosition far = At(299.0f);
    EXPECT_TRUE(open->Contains(far.GetTrack(), far.Offset)) << "an open span runs on";
    auto pointOnly = New<TrackSpan>();
    pointOnly->SetStartPoint(Vector2(3.0f, 4.0f));
    EXPECT_EQ(pointOnly->GetStartPoint(), Vector2(3.0f, 4.0f)) << "no piece: the point stands in";
}

// The point given to Split need not lie on the track: it is taken to the nearest position of the
// span. Here that is its x held between 50 and 250, so 10 becomes the start and 280 the end.
TEST_F(TrackSpanTest, SplittingAtTheNearestPosition)
{
    Ref<TrackSpan> span = Span(50.0f, 250.0f, true, false);
    EXPECT_EQ(span->Split(false, Vector2(10.0f, 30.0f)), span) << "nearest its start: nothing precedes the cut";
    EXPECT_EQ(Describe(List({span})), "50.0-250.0 c");
    EXPECT_FALSE(span->Split(false, Vector2(280.0f, -5.0f))) << "nearest its end: nothing follows";
    // A real cut shortens the span itself to the part before the point and returns the rest as a
    // new one, and both keep the crossing flag. The text below also shows that the two earlier
    // calls left the span whole.
    Ref<TrackSpan> second = span->Split(false, Vector2(120.0f, 8.0f));
    ASSERT_TRUE(second);
    EXPECT_EQ(Describe(List({span, second})), "50.0-120.0 c | 120.0-250.0 c");

    // Travelling backward the first part is the one with the higher distances, so the span keeps
    // 250 to 180 and the returned one runs on from 180 to 50.
    Ref<TrackSpan> backward = Span(250.0f, 50.0f);
    Ref<TrackSpan> rest = backward->Split(true, Vector2(180.0f, 1.0f));
    ASSERT_TRUE(rest);
    EXPECT_EQ(Describe(List({backward, rest})), "250.0-180.0 | 180.0-50.0");
}

// An empty TrackPosition stands for "use the source's own start or end". The source's crossing and
// pass-by flags are not carried over, which is why the texts show bare distances, and an open
// source leaves the derived span open too.
TEST_F(TrackSpanTest, DerivedSpansTakeWhatIsMissingFromTheSource)
{
    Ref<TrackSpan> source = Span(50.0f, 250.0f, true, true);
    EXPECT_EQ(Describe(List({TrackSpan::Derive(source, TrackPosition(), At(100.0f))})), "50.0-100.0");
    EXPECT_EQ(Describe(List({TrackSpan::Derive(source, At(100.0f), TrackPosition())})), "100.0-250.0");
    EXPECT_FALSE(TrackSpan::Derive(source, At(250.0f), TrackPosition())) << "from its end to its end";
    EXPECT_EQ(Describe(List({TrackSpan::Derive(Span(50.0f, -2.0f), At(80.0f), TrackPosition())})), "80.0-");
}

// ---- Merging ----

TEST_F(TrackSpanTest, MergingKeepsTravelOrderWithoutOverlapsAndCrossingsFirst)
{
    // The two initializer_list members are filled by braces directly in the array, which keeps
    // their backing storage alive as long as the array. Giving Row a constructor would end that
    // and leave the lists dangling.
    struct Row
    {
        const char* name;
        std::initializer_list<Ref<TrackSpan>> first;
        std::initializer_list<Ref<TrackSpan>> second;
        bool reverse;
        const char* merged;
    };
    // A crossing wholly inside a pass-by takes over the "p" flag and the rest of the pass-by loses
    // it. Where the two overlap in part, the pass-by is cut back to what the crossing leaves free:
    // 20-60 against a crossing of 0-50 becomes 50-60. A pass-by wholly inside a crossing vanishes
    // without leaving its flag.
    const Row rows[] = {
        {"a crossing inside a pass-by",
         {Span(10, 20, true)},
         {Span(0, 50, false, true)},
         false,
         "0.0-10.0 | 10.0-20.0 cp | 20.0-50.0"},
        {"two overlapping pass-bys", {Span(0, 30, false, true)}, {Span(20, 50, false, true)}, false, "0.0-50.0 p"},
        {"apart", {Span(0, 10, false, true)}, {Span(20, 30, true)}, false, "0.0-10.0 p | 20.0-30.0 c"},
        {"a pass-by running out of a crossing",
         {Span(0, 50, true)},
         {Span(20, 60, false, true)},
         false,
         "0.0-50.0 c | 50.0-60.0 p"},
        {"a crossing running out of a pass-by",
         {Span(0, 50, false, true)},
         {Span(20, 60, true)},
         false,
         "0.0-20.0 p | 20.0-60.0 c"},
        {"an open crossing after a pass-by start",
         {Span(10, -2, true)},
         {Span(0, 50, false, true)},
         false,
         "0.0-10.0 p | 10.0- c"},
        {"a pass-by inside a crossing", {Span(0, 100, true)}, {Span(20, 50, false, true)}, false, "0.0-100.0 c"},
        {"backward", {Span(20, 10, true)}, {Span(50, 0, false, true)}, true, "50.0-20.0 | 20.0-10.0 cp | 10.0-0.0"},
        {"one list empty", {}, {Span(5, 6), Span(7, 8)}, false, "5.0-6.0 | 7.0-8.0"},
    };
    for (const Row& row : rows)
    {
        Ref<SpanList> first = List(row.first);
        Ref<SpanList> second = List(row.second);
        EXPECT_EQ(Describe(TrackSpan::Merge(first, second, row.reverse)), row.merged) << row.name;
        // Merge empties its inputs, so fresh lists are made for each row; a caller can't go on
        // using the lists it handed over.
        EXPECT_EQ(first->Count() + second->Count(), 0) << row.name << ": both lists consumed";
    }
}

// ---- Passing stations ----

TEST_F(TrackSpanTest, ThePassBySearchFindsTheStretchesInsideTheCircle)
{
    struct Row
    {
        const char* name;
        Vector2 station;
        bool reverse;
        const char* spans;
    };
    // The expected ends lie 72 from the station in a straight line. With the station 10 off the
    // track, half the stretch is the root of 72 x 72 - 10 x 10, about 71.3: 150 - 71.3 = 78.7 and
    // 150 + 71.3 = 221.3. Where the link begins or ends inside the circle, the stretch is cut off
    // at 0 or 300.
    const Row rows[] = {
        {"30 away: within the circle, never within 27", {150, 30}, false, "null"},
        {"starts inside and leaves once", {20, 10}, false, "0.0-91.3 p"},
        {"enters and leaves on other pieces than the nearest", {150, 10}, false, "78.7-221.3 p"},
        {"ends inside", {290, 0}, false, "218.0-300.0 p"},
        {"backward, ending inside", {20, 10}, true, "91.3-0.0 p"},
        {"backward across pieces", {150, 10}, true, "221.3-78.7 p"},
    };
    for (const Row& row : rows)
    {
        Ref<Station> station = net.AddStation(row.station.x, row.station.y);
        // First and last piece are passed in the link's own order even for the backward rows; the
        // flag alone turns the direction and swaps start and end.
        EXPECT_EQ(Describe(Station::FindPassBySpans(station, link->GetFirstTrack(), link->GetLastTrack(), row.reverse)),
                  row.spans)
            << row.name;
    }
}

// With one piece of 300 the entry and the exit are both on the piece nearest the station, so the
// search has to tell them apart by offset. Offsets equal distances here, and the expected values
// are 150 less and plus 71.302.
TEST_F(TrackSpanTest, APathEnteringAndLeavingOnOnePieceGivesOneClosedSpan)
{
    Ref<Link> single = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    NetworkScope::AddTrack(single, 0.0f, 0.0f, 300.0f, 0.0f);
    single->Redraw(false);
    Ref<Station> station = net.AddStation(150.0f, 10.0f);
    Ref<SpanList> spans = Station::FindPassBySpans(station, single->GetFirstTrack(), single->GetLastTrack(), false);
    ASSERT_TRUE(spans);
    // An assertion that ends the test, since the lines below index the list.
    ASSERT_EQ(spans->Count(), 1);
    EXPECT_NEAR((*spans)[0]->GetStart().Offset, 78.698f, 0.01f);
    EXPECT_NEAR((*spans)[0]->GetEnd().Offset, 221.302f, 0.01f);
    EXPECT_TRUE((*spans)[0]->PassesStation());
}

}  // namespace
}  // namespace GameTests::track_span_tests
