// MapCameraPath's three stored forms and CameraFlight: the derived duration,
// the start delay, the path walk, the zoom ramp, the fade both ways and
// short paths.

#include <cmath>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Simulation/Map/CameraFlight.h"
#include "Game/Simulation/Map/MapCameraPath.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::camera_flight_tests
{

using Game::CameraFlight;
using Game::JsonAccess;
using Game::MapCameraPath;
using Game::PointPath;
using Game::TimeStep;
using quarn::New;
using quarn::Ref;

// The expected values below are computed from this constant in single precision, which is one
// reason they are compared with a tolerance.
constexpr float kPi = 3.14159265f;

// An open path along the x axis from 0 to `length`, five points.
Ref<PointPath> StraightPath(float length)
{
    // The path is open, and its five points keep it above the limit of two at which a flight
    // ignores its path and flies the straight line between its end points. The uneven shares leave
    // spans of different lengths, so a walk that moved by point number instead of by distance
    // would miss the expected positions.
    auto path = New<PointPath>(false);
    for (float share : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f})
        path->AddPoint(share * length, 0.0f);
    return path;
}

// Only realDelta is filled in, so the flights in these tests have to advance by that field; the
// other fields keep what New gives them.
Ref<TimeStep> Step(float realDelta)
{
    auto step = New<TimeStep>();
    step->realDelta = realDelta;
    return step;
}

// A flight along 0..1000 that has run `elapsed` seconds (no start delay).
Ref<CameraFlight> FlownFor(float elapsed, float fadeStart, float fadeLength, bool reverse)
{
    // After the path and the reverse flag come the start x and y, the end x and y, the fade start
    // and fade length, the duration and the ratio. The duration of 2 seconds is given outright, so
    // elapsed / 2 is the flight's progress in the tests that use this helper.
    auto flight = New<CameraFlight>(StraightPath(1000.0f), reverse, 0.0f, 0.0f, 1000.0f, 0.0f, fadeStart, fadeLength,
                                    2.0f, 0.66f);
    // The delay has to go before the update, because a new flight would otherwise spend the first
    // 0.25 seconds of the step waiting.
    flight->SetDelay(0.0f);
    // With the zoom going from 1 to 2, GetZoom minus 1 is directly the eased share of the ramp.
    flight->SetZoomFrom(1.0f);
    flight->SetZoomTo(2.0f);
    flight->Update(Step(elapsed));
    return flight;
}

TEST(MapCameraPath, StoredFormsAndDefaults)
{
    // The binary form is 29 bytes: 5 for the path's header, 16 for the two points, and 4 each for
    // duration and ratio. Reading has to use up all of them, and writing the result has to give
    // the same bytes back.
    const Bytes record = Cat({
        I32(2), Flag(false),     // the path: two points, open
        F32(1.0f), F32(2.0f),    // point 0
        F32(30.0f), F32(-4.0f),  // point 1
        F32(3.5f),               // duration
        F32(0.5f),               // ratio
    });
    Ref<quarn::BinaryReader> reader = ReaderOver(record);
    Ref<MapCameraPath> path = MapCameraPath::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(path->GetPath()->get_Count(), 2);
    EXPECT_EQ(path->GetPath()->GetPoint(1).x, 30.0f);
    EXPECT_EQ(path->GetDuration(), 3.5f);
    EXPECT_EQ(path->GetRatio(), 0.5f);
    EXPECT_EQ(Written([&](auto w) { path->Write(w); }), record);

    LogCapture log;
    // A negative point count is refused with an exception instead of being read as an empty path.
    EXPECT_TRUE(Raises<quarn::IOException>([] { MapCameraPath::Read(ReaderOver(Cat({I32(-3), Flag(false)}))); }));

    Ref<MapCameraPath> json = MapCameraPath::FromJson(
        JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(R"({"points": [[0, 0], [10, 5], [20, 0], [30, 5]]})"))));
    EXPECT_EQ(json->GetPath()->get_Count(), 4);
    EXPECT_FALSE(json->GetPath()->get_Closed());
    EXPECT_EQ(json->GetPath()->GetPoint(3).y, 5.0f);
    // A duration left out of the JSON becomes -1, not 0. CameraFlight takes either as a request to
    // derive the duration from the length.
    EXPECT_EQ(json->GetDuration(), -1.0f);
    EXPECT_FLOAT_EQ(json->GetRatio(), 0.66f);
    Ref<MapCameraPath> timed = MapCameraPath::FromJson(JsonAccess::AsDict(
        JsonAccess::TryParse(quarn::Str(R"({"points": [[0, 0], [1, 1]], "duration": 4, "ratio": 0.25})"))));
    EXPECT_EQ(timed->GetDuration(), 4.0f);
    EXPECT_EQ(timed->GetRatio(), 0.25f);
    // The three rejected forms are a missing point list, a point with one coordinate, and a point
    // that is a bare number instead of a pair.
    for (const char* bad : {R"({})", R"({"points": [[0, 0], [1]]})", R"({"points": [3]})"})
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] {
            MapCameraPath::FromJson(JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(bad))));
        })) << bad;
}

TEST(CameraFlight, DurationDerivedFromTheLengthUpToItsCeiling)
{
    struct Row
    {
        float length;
        float duration;  // given
        float expected;
    };
    // The derived duration is length / 900, capped at 2.6 seconds. A length of 500 gives about
    // 0.556, while 3000 would give 3.33 and is cut to 2.6. Zero and negative durations are both
    // derived; a positive one, such as 1.25, is kept as given.
    const Row rows[] = {
        {500.0f, 0.0f, 500.0f / 900.0f},
        {3000.0f, 0.0f, 2.6f},
        {500.0f, -1.0f, 500.0f / 900.0f},
        {500.0f, 1.25f, 1.25f},
    };
    for (const Row& row : rows)
    {
        auto flight = New<CameraFlight>(StraightPath(row.length), false, 0.0f, 0.0f, row.length, 0.0f, 0.0f, 0.0f,
                                        row.duration, 0.5f);
        EXPECT_NEAR(flight->GetTotalLength(), row.length, row.length * 1e-5f);
        EXPECT_NEAR(flight->GetDuration(), row.expected, 1e-4f) << row.length;
        // The ratio time follows the ratio handed to the constructor, here 0.5, but the zoom ramp
        // stays at 0.66 of the duration regardless. For the 1.25 second row that is 0.625 against
        // 0.825.
        EXPECT_NEAR(flight->GetRatioTime(), row.expected * 0.5f, 1e-4f);
        EXPECT_NEAR(flight->GetZoomRampTime(), row.expected * 0.66f, 1e-4f);
        EXPECT_EQ(flight->GetFade(), 1.0f) << "no fade length: fully faded in";
    }
}

TEST(CameraFlight, HoldsForTheDelayThenStartsWithTheOvershoot)
{
    // The given start (5, 6) differs from the path's first point (0, 0), so the checks below show
    // that a waiting flight stands at the given point.
    auto flight = New<CameraFlight>(StraightPath(1000.0f), false, 5.0f, 6.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.66f);
    flight->SetRotationFrom(10.0f);
    flight->SetRotationTo(50.0f);
    flight->SetZoomFrom(0.5f);
    // 0.2 seconds is less than the initial delay of 0.25, so the whole step is spent waiting and
    // elapsed stays at 0.
    flight->Update(Step(0.2f));
    EXPECT_EQ(flight->GetPoint().x, 5.0f);
    EXPECT_EQ(flight->GetPoint().y, 6.0f);
    EXPECT_EQ(flight->GetRotation(), 10.0f);
    EXPECT_EQ(flight->GetZoom(), 0.5f);
    EXPECT_EQ(flight->GetElapsed(), 0.0f);

    auto fresh = New<CameraFlight>(StraightPath(1000.0f), false, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.66f);
    // The step outlasts the delay, and the remainder is not lost: 0.3 - 0.25 = 0.05 seconds
    // already count as flight time, and the point has moved within this same update.
    fresh->Update(Step(0.3f));
    EXPECT_NEAR(fresh->GetElapsed(), 0.05f, 1e-6f);
    EXPECT_EQ(fresh->GetDelay(), 0.0f);
    EXPECT_GT(fresh->GetPoint().x, 0.0f);
    fresh->Update(Step(0.1f));
    EXPECT_NEAR(fresh->GetElapsed(), 0.15f, 1e-6f);
}

TEST(CameraFlight, WalksTheEasedDistanceAndTurns)
{
    for (float elapsed : {0.2f, 0.7f, 1.3f, 1.9f})
    {
        auto flight =
            New<CameraFlight>(StraightPath(1000.0f), false, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.66f);
        flight->SetRotationTo(90.0f);
        flight->SetDelay(0.0f);
        flight->Update(Step(elapsed));
        // Two easings are chained: a sine ease-out raised to 1.2, then a cosine ease-in-out. At
        // 0.7 seconds u is about 0.459 and s about 0.436, which puts the point near x = 436 and
        // the rotation near 39.2 degrees.
        const float u = std::pow(std::sin(elapsed / 2.0f * kPi / 2.0f), 1.2f);
        const float s = 0.5f - 0.5f * std::cos(u * kPi);
        EXPECT_NEAR(flight->GetPoint().x, s * 1000.0f, 0.5f) << elapsed;
        EXPECT_NEAR(flight->GetPoint().y, 0.0f, 1e-3f);
        EXPECT_NEAR(flight->GetRotation(), s * 90.0f, 0.05f) << elapsed;
        EXPECT_FALSE(flight->IsFinished());
    }
    // Elapsed equal to the duration already counts as finished. The end point and end zoom are
    // then compared exactly, so a finished flight must land on the given values and not merely
    // close to them.
    Ref<CameraFlight> done = FlownFor(2.0f, 0.0f, 0.0f, false);
    EXPECT_TRUE(done->IsFinished());
    EXPECT_EQ(done->GetPoint().x, 1000.0f);
    EXPECT_EQ(done->GetZoom(), 2.0f);
}

TEST(CameraFlight, ZoomRampStartsAQuarterOfTheSpareTimeLate)
{
    // Duration 2, ramp 1.32: the ramp runs from 0.17 to 1.49.
    struct Row
    {
        float elapsed;
        const char* expected;  // "from", "between", "to"
    };
    // The spare time is 2 - 1.32 = 0.68 seconds, and a quarter of it is 0.17. The rows 0.169 and
    // 1.48, 1.5 sit close to the two edges of the ramp.
    const Row rows[] = {{0.1f, "from"},     {0.169f, "from"}, {0.2f, "between"}, {1.0f, "between"},
                        {1.48f, "between"}, {1.5f, "to"},     {1.9f, "to"}};
    for (const Row& row : rows)
    {
        Ref<CameraFlight> flight = FlownFor(row.elapsed, 0.0f, 0.0f, false);
        ASSERT_NEAR(flight->GetZoomRampTime(), 1.32f, 1e-6f);
        const float zoom = flight->GetZoom();
        // Exact comparison is intended: outside the ramp the zoom must equal its end values to the
        // bit, and any rounding residue would be reported as "between".
        const std::string found = zoom == 1.0f ? "from" : zoom == 2.0f ? "to" : "between";
        EXPECT_EQ(found, row.expected) << row.elapsed << " gives " << zoom;
    }
    // Half-way through the ramp the ease is half-way too.
    EXPECT_NEAR(FlownFor(0.17f + 0.66f, 0.0f, 0.0f, false)->GetZoom(), 1.5f, 1e-3f);
    // Following the path, the zoom moves from the first frame.
    auto following =
        New<CameraFlight>(StraightPath(1000.0f), false, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.66f);
    following->SetDelay(0.0f);
    following->SetZoomTo(2.0f);
    following->SetZoomFollowsPath(true);
    // At 0.1 seconds the timed ramp has not begun, as the first row above shows, so a zoom above 1
    // here can only come from following the path.
    following->Update(Step(0.1f));
    EXPECT_GT(following->GetZoom(), 1.0f);
}

TEST(CameraFlight, FadesInOverItsWindowAndOutWhenReversed)
{
    struct Row
    {
        float progress;  // of the 2-second flight
        float fade;
    };
    // The middle of the fade window is progress 0.5 + 0.25 / 2 = 0.625. The fade there is 1 -
    // cos(45 degrees), about 0.293, and the reversed flight shows the rest, about 0.707.
    const float halfway = 1.0f - std::cos(kPi / 4.0f);
    const Row rows[] = {{0.1f, 0.0f}, {0.5f, 0.0f}, {0.625f, halfway}, {0.75f, 1.0f}, {0.9f, 1.0f}};
    // Before any update the fade must already hold its starting value, 0 forward and 1 reversed,
    // so that the first frame drawn does not flash.
    EXPECT_EQ(
        New<CameraFlight>(StraightPath(100.0f), false, 0.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.25f, 2.0f, 0.66f)->GetFade(),
        0.0f);
    EXPECT_EQ(
        New<CameraFlight>(StraightPath(100.0f), true, 0.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.25f, 2.0f, 0.66f)->GetFade(),
        1.0f);
    for (const Row& row : rows)
    {
        // Fade start and length are shares of the flight, not seconds, so progress is multiplied
        // by the duration of 2 to get the step.
        EXPECT_NEAR(FlownFor(row.progress * 2.0f, 0.5f, 0.25f, false)->GetFade(), row.fade, 1e-5f) << row.progress;
        EXPECT_NEAR(FlownFor(row.progress * 2.0f, 0.5f, 0.25f, true)->GetFade(), 1.0f - row.fade, 1e-5f)
            << row.progress;
    }
}

TEST(CameraFlight, ReversedPathsAndShortPathsStillFly)
{
    // Reversed, the path's points are taken last to first; the flight still
    // starts and ends at the points it is given.
    auto path = New<PointPath>(false);
    // Both ends are doubled, which gives four points, enough for the path itself to be walked.
    for (float x : {0.0f, 0.0f, 100.0f, 100.0f})
        path->AddPoint(x, x == 0.0f ? 0.0f : 50.0f);
    auto reversed = New<CameraFlight>(path, true, 100.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.66f);
    reversed->SetDelay(0.0f);
    reversed->Update(Step(1.0f));
    EXPECT_EQ(reversed->GetPoint().x, 0.0f);
    EXPECT_EQ(reversed->GetPoint().y, 0.0f);

    // Two points or fewer: the straight line between the given points; a
    // path of one repeated point has length 0 and is finished at once.
    for (std::int32_t count : {0, 1, 2})
    {
        auto few = New<PointPath>(false);
        for (std::int32_t i = 0; i < count; ++i)
            few->AddPoint(static_cast<float>(i) * 10.0f, 0.0f);
        auto flight = New<CameraFlight>(few, false, 0.0f, 0.0f, 90.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.66f);
        // The length comes from the given end points, 90 apart, and not from the path, whose two
        // points would span only 10.
        EXPECT_NEAR(flight->GetTotalLength(), 90.0f, 1e-3f) << count;
        flight->SetDelay(0.0f);
        flight->Update(Step(0.5f));
        EXPECT_TRUE(std::isfinite(flight->GetPoint().x)) << count;
    }
    auto still = New<PointPath>(false);
    for (int i = 0; i < 5; ++i)
        still->AddPoint(3.0f, 3.0f);
    // The duration is given as 0 and so derived: 0 / 900 is 0 again. Progress then has a zero
    // divisor, and the exact check on x below would fail if that produced a NaN.
    auto standing = New<CameraFlight>(still, false, 3.0f, 3.0f, 3.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.66f);
    EXPECT_NEAR(standing->GetTotalLength(), 0.0f, 1e-4f);
    EXPECT_NEAR(standing->GetDuration(), 0.0f, 1e-6f);
    standing->SetDelay(0.0f);
    standing->Update(Step(0.016f));
    EXPECT_TRUE(standing->IsFinished());
    EXPECT_EQ(standing->GetPoint().x, 3.0f);
}

}  // namespace GameTests::camera_flight_tests
