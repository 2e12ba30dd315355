// The line end tip's choice in the running player (its passengers need the
// application's shapes): which line end it points from for the first
// unlinked station that a line can serve, over small hand-built worlds:
// none without a line or an unlinked station, the nearest end, ties to the
// lower line and to end 0, water that blocks an end, which lines can serve
// a station, and a loop line walked once.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Hints/MapTips.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::passenger_player::map_tip_tests
{
namespace
{

using Game::LineEndLink;
using Game::LineEndTip;
using Game::Link;
using Game::Station;
using Game::TransitLine;
using OmbraEngine::Vector2;

// The shapes, as the stations and passengers name them.
constexpr std::int32_t kCircle = 1;
constexpr std::int32_t kSquare = 2;
constexpr std::int32_t kTriangle = 4;

// The running application's controller and screen, put back over the
// unit tests' stand-ins a network scope sets up, and again when it ends.
struct RunningApplication
{
    quarn::Handle<Game::AppMain> app{Game::AppMain::instance};
    quarn::Handle<Game::SceneScreenManager> screen{Game::SceneFramework::ScreenManager};

    void Restore()
    {
        Game::AppMain::instance = app.Get();
        Game::SceneFramework::ScreenManager = screen.Get();
    }
    ~RunningApplication() { Restore(); }
};

// One world of a case: its stations (A, B, ... by id) and lines.
class TipWorld
{
public:
    RunningApplication running;
    NetworkScope net{NetworkScope::Engine::Player};

    // The passengers' figures take the theme's passenger colour and the
    // application's shapes.
    TipWorld()
    {
        running.Restore();
        net.world->GetTheme()->passengerColour = New<ColorPair>(kPassengerInk, kPassengerInkDark);
    }

    Ref<Station> Add(float x, float y, std::int32_t shape = kCircle) { return net.AddStation(x, y, shape); }

    // A passenger at the station who wants to reach `shape`.
    void Wait(const Ref<Station>& station, std::int32_t shape)
    {
        station->GetQueue()->Add(New<Game::Peep>(net.world->GetTheme(), shape, net.world->TakePeepId()), -1);
    }

    // A line of colour slot `slot` through the stations, finished as an
    // edit finishes it (caps laid out).
    Ref<TransitLine> Build(std::initializer_list<Ref<Station>> stops, std::int32_t slot)
    {
        const Ref<Station>* stop = stops.begin();
        Ref<TransitLine> line = net.NewLine(stop[0], slot);
        Ref<Link> link = NetworkScope::Finish(line->GetLink(0), stop[1]);
        for (std::size_t i = 2; i < stops.size(); ++i)
            link = NetworkScope::Finish(line->ExtendFrom(link, false, true), stop[i]);
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, false, false);
        return line;
    }

    Ref<LineEndTip> Find() { return LineEndTip::Find(net.world.Get()); }

    // The station of the line end the tip points from, as its letter, or
    // "none".
    static std::string EndOf(const Ref<LineEndTip>& tip)
    {
        if (!tip)
            return "none";
        Ref<Station> at = tip->GetCap()->GetStationEnd()->GetStation();
        return std::string(1, static_cast<char>('A' + at->GetId() - 1));
    }
};

class MapTipsInPlayer : public PassengersInPlayer
{
protected:
    void SetUp() override
    {
        PassengersInPlayer::SetUp();
        ASSERT_FALSE(HasFatalFailure());
    }
};

TEST_F(MapTipsInPlayer, TheLineEndTipPointsFromTheNearestEndThatCanReachTheStation)
{
    {
        SCOPED_TRACE("no line, or every visible station linked");
        TipWorld w;
        Ref<Station> a = w.Add(0, 0), b = w.Add(200, 0);
        w.Wait(a, kSquare);
        EXPECT_EQ(TipWorld::EndOf(w.Find()), "none") << "no line";
        w.Build({a, b}, 0);
        EXPECT_EQ(TipWorld::EndOf(w.Find()), "none") << "both on the line";
    }

    // Line 0 runs A (0, 0) - B (200, 0), line 1 C (400, 0) - D (200, -200);
    // the unlinked square E has a passenger for circles, which every line
    // calls at.
    struct Row
    {
        const char* name;
        float x, y;
        const char* end;
    };
    const Row rows[] = {
        {"nearer A", -50.0f, 100.0f, "A"},
        {"nearer B", 230.0f, 100.0f, "B"},
        {"nearer C than B", 380.0f, 150.0f, "C"},
        {"B and C alike far: the lower line", 300.0f, 100.0f, "B"},
        {"A and D alike far: the lower line", 0.0f, -200.0f, "A"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TipWorld w;
        Ref<Station> a = w.Add(0, 0), b = w.Add(200, 0), c = w.Add(400, 0), d = w.Add(200, -200);
        w.Build({a, b}, 0);
        w.Build({c, d}, 1);
        Ref<Station> e = w.Add(row.x, row.y, kSquare);
        w.Wait(e, kCircle);
        Ref<LineEndTip> tip = w.Find();
        EXPECT_EQ(TipWorld::EndOf(tip), row.end);
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->GetStation(), e);
        EXPECT_EQ(tip->GetTarget(), e->GetPosition());
    }

    {
        SCOPED_TRACE("A and C alike far, the two ends of one line: end 0's");
        TipWorld w;
        Ref<Station> a = w.Add(0, 0), b = w.Add(200, 0), c = w.Add(400, 0);
        Ref<TransitLine> line = w.Build({a, b, c}, 0);
        Ref<Station> e = w.Add(200, 300, kSquare);
        w.Wait(e, kCircle);
        Ref<LineEndTip> tip = w.Find();
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->GetCap(), line->GetCap(0));
        const Vector2 from = tip->GetFrom();
        EXPECT_LE(std::hypot(from.x, from.y), LineEndLink::kStubLength) << "pointed from A's end";
    }
}

TEST_F(MapTipsInPlayer, ALineEndBehindWaterCountsOnlyWithACrossingInStock)
{
    TipWorld w;
    Ref<Station> a = w.Add(0, 0), b = w.Add(200, 0);
    w.Build({a, b}, 0);
    Ref<Station> e = w.Add(-100, 300, kSquare);
    w.Wait(e, kCircle);
    // Water between E and A only: B is farther but reachable.
    w.net.WaterAlong(Game::Segment2D(Vector2(-300.0f, 150.0f), Vector2(0.0f, 150.0f)));
    EXPECT_EQ(TipWorld::EndOf(w.Find()), "B");
    w.net.WithGame(1);
    EXPECT_EQ(TipWorld::EndOf(w.Find()), "A") << "a crossing in stock";
}

TEST_F(MapTipsInPlayer, ALineServesAStationByItsWishesOrThoseOfTheLinesStations)
{
    struct Row
    {
        const char* name;
        std::int32_t waitsAtE;  // 0: nobody
        std::int32_t waitsAtA;
        std::int32_t waitsAtC;
        bool serves;
    };
    const Row rows[] = {
        {"nobody waits", 0, 0, 0, false},
        {"E wants the line's shape", kCircle, 0, 0, true},
        {"E wants a shape the line lacks", kTriangle, 0, 0, false},
        {"the head station wants E's shape", 0, kSquare, 0, true},
        {"the last station wants E's shape", 0, 0, kSquare, true},
        {"the line's stations want another shape", 0, kTriangle, kTriangle, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TipWorld w;
        Ref<Station> a = w.Add(0, 0), b = w.Add(200, 0), c = w.Add(400, 0);
        Ref<TransitLine> line = w.Build({a, b, c}, 0);
        Ref<Station> e = w.Add(0, 300, kSquare);
        const std::pair<Ref<Station>, std::int32_t> waits[] = {{e, row.waitsAtE}, {a, row.waitsAtA}, {c, row.waitsAtC}};
        for (const auto& [at, shape] : waits)
            if (shape != 0)
                w.Wait(at, shape);
        EXPECT_EQ(LineEndTip::CanServe(line, e), row.serves);
        EXPECT_EQ(bool(w.Find()), row.serves) << "the tip comes exactly for a station the line serves";
    }

    SCOPED_TRACE("a loop line");
    TipWorld w;
    Ref<Station> a = w.Add(0, 0), b = w.Add(200, 0), c = w.Add(200, 200);
    Ref<TransitLine> loop = w.net.NewLine(a, 0);
    Ref<Link> first = NetworkScope::Finish(loop->GetLink(0), b);
    Ref<Link> second = NetworkScope::Finish(loop->ExtendFrom(first, false, true), c);
    Ref<Link> closing = NetworkScope::Finish(loop->ExtendFrom(second, false, true), a);
    loop->FinishEdit(false, closing, false, false);
    ASSERT_TRUE(loop->IsLoop());
    Ref<Station> e = w.Add(0, 300, kSquare);
    w.Wait(e, kTriangle);
    EXPECT_FALSE(LineEndTip::CanServe(loop, e)) << "the walk comes round and stops";
    w.Wait(c, kSquare);
    EXPECT_TRUE(LineEndTip::CanServe(loop, e));
}

}  // namespace
}  // namespace GameTests::passenger_player::map_tip_tests
