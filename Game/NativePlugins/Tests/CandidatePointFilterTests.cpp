// CullPointsToRects: which candidates are accepted (edges of the rectangles,
// the minimum distance), the fallback candidate, and the refusal of a call
// whose candidates would not fit the output.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/NativePlugins/CandidatePointFilter.h"
#include "Game/NativePlugins/PluginReport.h"

namespace candidate_point_filter_tests
{

// An axis-aligned rectangle given by one corner and its size, so its far edges lie at x + width
// and y + height. The bounds {0, 0, 10, 10} thus reach to 10: the cases below expect (10, 10) to
// be inside and (0, 10.001) outside.
struct Box
{
    float x, y, width, height;
};

// One call: bounds (0, 0, 10, 10); the excluded rectangles default far away.
struct Query
{
    // Points are flat x, y pairs, so {5, 5, 20, 5, 1, 1} is three candidates and indices count
    // pairs, not floats. The cases name fields with designated initializers, which must follow the
    // order of declaration here.
    std::vector<float> candidates = {};
    std::vector<float> occupied = {};
    float minDistance = 1.0f;
    bool fallback = false;
    Box bounds{0, 0, 10, 10};
    Box excluded{100, 100, 1, 1};
    Box secondExcluded{200, 200, 1, 1};
};

// Differs from -1, the index the cases expect when no fallback is chosen, and from any squared
// distance, which can't be negative. It is a whole number that a float holds exactly, so the
// equality checks on the distance are reliable.
constexpr std::int32_t kUntouched = -99;

struct Result
{
    std::vector<float> accepted;
    // What no call writes, so that an output left alone shows.
    std::int32_t acceptedCount = kUntouched;
    std::int32_t bestIndex = kUntouched;
    float bestDistanceSq = kUntouched;
};

// Runs one query and gathers its outputs. A negative capacity means an output with room for every
// candidate; any other value is passed on as the limit, in points, and also sizes the buffer.
Result Filter(const Query& q, std::int32_t capacity = -1)
{
    std::int32_t candidateCount = static_cast<std::int32_t>(q.candidates.size() / 2);
    Result r;
    r.accepted.assign(2 * static_cast<std::size_t>(capacity < 0 ? candidateCount : capacity), -7.0f);
    // The fallback flag stands between the first excluded rectangle's width and height. Numbers
    // and bool convert to each other implicitly, so swapped arguments would still compile.
    CullPointsToRects(r.accepted.data(), &r.acceptedCount, &r.bestIndex, &r.bestDistanceSq, q.candidates.data(),
                      candidateCount, q.occupied.data(), static_cast<std::int32_t>(q.occupied.size() / 2),
                      q.minDistance, q.bounds.x, q.bounds.y, q.bounds.width, q.bounds.height, q.excluded.x,
                      q.excluded.y, q.excluded.width, q.fallback, q.excluded.height, q.secondExcluded.x,
                      q.secondExcluded.y, q.secondExcluded.width, q.secondExcluded.height,
                      capacity < 0 ? candidateCount : capacity);
    // Cuts the -7 filler off behind the accepted points. A refused call leaves the count at -99,
    // which the max turns into an empty list instead of a huge size.
    r.accepted.resize(2 * static_cast<std::size_t>(std::max(r.acceptedCount, 0)));
    return r;
}

TEST(CullPointsToRects, Filters)
{
    struct Case
    {
        const char* name;
        Query query;
        std::vector<float> accepted;
        std::int32_t bestIndex;
        float bestDistanceSq;
    };
    // With minDistance 5, (3, 4) is accepted next to (0, 0) because 9 + 16 equals 25, while (0,
    // 0.001) brings the sum just below 25. In the "farthest" row the nearest squared distances of
    // candidates 2, 3 and 4 are 9, 9 and 8, so index 2 wins the tie with 9. A fallback is reported
    // only through the index and the distance; the accepted list stays empty.
    const Case cases[] = {
        {"inside, in input order", {{5, 5, 20, 5, 1, 1}, {}}, {5, 5, 1, 1}, -1, kUntouched},
        {"on the bounds' edges", {{0, 0, 10, 10, 0, 10.001f}, {}}, {0, 0, 10, 10}, -1, kUntouched},
        {"on an excluded rectangle's edge",
         {.candidates = {2, 2, 3, 3, 8, 8}, .excluded = {2, 2, 1, 1}, .secondExcluded = {7, 7, 1, 1}},
         {},
         -1,
         kUntouched},
        {"excluded rectangles ignored with fallback",
         {.candidates = {2.5f, 2.5f}, .fallback = true, .excluded = {2, 2, 1, 1}},
         {2.5f, 2.5f},
         -1,
         kUntouched},
        {"exactly minDistance away",
         {.candidates = {3, 4}, .occupied = {0, 0}, .minDistance = 5},
         {3, 4},
         -1,
         kUntouched},
        {"just closer than minDistance",
         {.candidates = {3, 4}, .occupied = {9, 9, 0, 0.001f}, .minDistance = 5},
         {},
         -1,
         kUntouched},
        {"no candidates, fallback set", {.candidates = {}, .fallback = true}, {}, -1, kUntouched},
        {"all too close, no fallback",
         {.candidates = {1, 1, 2, 2}, .occupied = {1.5f, 1.5f}, .minDistance = 5},
         {},
         -1,
         kUntouched},
        // Candidate 0 lies outside the bounds, candidate 1 on an occupied
        // position: the largest nearest distance wins, the earliest of equals.
        {"fallback takes the farthest, earliest first",
         {.candidates = {-5, 5, 1, 1, 4, 1, 1, 4, 3, 3}, .occupied = {1, 1, 9, 9}, .minDistance = 50, .fallback = true},
         {},
         2,
         9},
        {"fallback never takes an occupied position after candidate 0",
         {.candidates = {-5, 5, 1, 1}, .occupied = {1, 1}, .minDistance = 50, .fallback = true},
         {},
         -1,
         kUntouched},
        {"fallback takes candidate 0 inside the bounds, even on an occupied position",
         {.candidates = {1, 1, 2, 1}, .occupied = {1, 1, 2, 1}, .minDistance = 50, .fallback = true},
         {},
         0,
         0},
        {"without occupied positions every candidate inside the bounds is far enough",
         {.candidates = {5, 5, 6, 6}, .minDistance = 50, .fallback = true, .excluded = {0, 0, 10, 10}},
         {5, 5, 6, 6},
         -1,
         kUntouched},
        {"no candidate inside the bounds leaves the distance untouched",
         {.candidates = {-1, 5, 11, 5}, .occupied = {0, 0}, .fallback = true},
         {},
         -1,
         kUntouched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Result r = Filter(c.query);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.bestIndex, c.bestIndex);
        EXPECT_EQ(r.bestDistanceSq, c.bestDistanceSq);
    }
}

// Lives outside the test because the report handler is a plain function pointer and can't carry
// state of its own.
std::vector<std::string> s_Reports;

void CaptureReport(const char* message)
{
    s_Reports.push_back(message);
}

TEST(CullPointsToRects, RefusesAnOutputTooSmall)
{
    s_Reports.clear();
    NativePlugins::PluginReportHandler previous = NativePlugins::SetPluginReportHandler(&CaptureReport);
    Query q{.candidates = {1, 1, 2, 2, 3, 3}};
    Result r = Filter(q, 2);
    // Put back before the checks: a failing ASSERT leaves the test at once and would otherwise
    // keep this handler installed for later tests.
    NativePlugins::SetPluginReportHandler(previous);

    EXPECT_EQ(r.acceptedCount, kUntouched);
    EXPECT_EQ(r.bestIndex, kUntouched);
    EXPECT_EQ(r.bestDistanceSq, kUntouched);
    // Must stop the test on failure, since the next check reads element 0.
    ASSERT_EQ(s_Reports.size(), 1u);
    EXPECT_EQ(s_Reports[0], "CullPointsToRects: 3 candidates do not fit an output of 2 points; refused");

    // Room for exactly as many points as there are candidates is enough, and with no occupied
    // positions all three are accepted.
    Result fits = Filter(q, 3);
    EXPECT_EQ(fits.acceptedCount, 3);
    EXPECT_EQ(s_Reports.size(), 1u);
}

}  // namespace candidate_point_filter_tests
