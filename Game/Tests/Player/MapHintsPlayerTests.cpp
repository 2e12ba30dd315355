// The two small map overlays in the running player: the route hint (which
// waiting station points to which station, placed and scaled in between)
// and the two-part shape marker (its meshes, its two layers, alpha, scale,
// position and theme colour together).

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Hud/RouteHint.h"
#include "Game/Hud/ShapeMarker.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Hints/MapElement.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::passenger_player::map_hint_tests
{
namespace
{

using Game::MapElement;
using Game::MapView;
using Game::MeshNode;
using Game::RouteHint;
using Game::ShapeLibrary;
using Game::ShapeMarker;
using Game::Station;
using Game::TweenManager;
using Game::TweenPass;
using Game::WorldController;
using OmbraEngine::Vector2;
using shape_player::Area;
using shape_player::Box;
using shape_player::BoxOf;
using shape_player::ExpectBox;
using shape_player::SolidPositions;

// The world and its owner are static, so they do not go away with a test object: SetUp builds them
// anew for each test and TearDown clears them, and nothing a test adds to its world reaches the
// next one.
class MapHintsInPlayer : public PassengersInPlayer
{
protected:
    void SetUp() override
    {
        // The tween manager is reset before the base sets up and again after the base has torn
        // down, so that a tween left by one test cannot run on in another.
        ResetTweenManager();
        PassengersInPlayer::SetUp();
        auto map = New<Game::MapDefinition>();
        map->SetTheme(theme);
        world = New<WorldController>(map, New<Game::SeededRandom>(3), 0, false);
        owner = New<quarn::Object>();
    }
    void TearDown() override
    {
        // Cleared before the base tears the player down, since the static references would
        // otherwise still hold this test's objects.
        world = nullptr;
        owner = nullptr;
        PassengersInPlayer::TearDown();
        ResetTweenManager();
    }

    // Steps the frame pass by hand in slices of 0.05 s, without running player frames. The 1e-4
    // keeps summed float error from adding a pass: 0.1 s gives two passes. A length between steps
    // is rounded up, so 0.12 s gives three passes, 0.15 s in all.
    static void RunTweens(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            TweenManager::RunPass(TweenPass::Frame, 0.05f);
    }

    static inline Ref<WorldController> world;
    static inline Ref<quarn::Object> owner;
};

// One station of a case: its shape, whether it is on the map yet, and the
// shapes its waiting passengers want.
struct StationRow
{
    std::int32_t shape;
    // Becomes AddStation's second argument: 0 for a station already on the map, 100 for one that
    // has yet to appear.
    bool appeared;
    std::vector<std::int32_t> waiting;
};

// TryCreate looks at the stations in the order they were added and takes the first one with a
// passenger whose wanted shape is on the map. In the second case the queue holds 4 before 2, yet
// the hint goes to index 2: the shape with the lower bit wins, and of the two stations of shape 2
// the earlier one is taken.
TEST_F(MapHintsInPlayer, TheHintGoesFromTheFirstWaitingStationToAWantedShapeOnTheMap)
{
    struct Case
    {
        const char* name;
        std::vector<StationRow> stations;
        std::int32_t from;  // -1: no hint
        // Both ends are indexes into the case's stations, not shapes or ids.
        std::int32_t to;
    };
    const Case cases[] = {
        {"nobody waits anywhere", {{1, true, {}}, {2, true, {}}}, -1, -1},
        {"the wanted shapes in bit order, to the first station of the shape",
         {{1, true, {4, 2}}, {4, true, {}}, {2, true, {}}, {2, true, {}}},
         0,
         2},
        {"a shape not on the map yet: the next wanted shape", {{1, true, {8, 4}}, {8, false, {}}, {4, true, {}}}, 0, 2},
        {"a station wanting only shapes not on the map: the next station",
         {{1, true, {8}}, {8, false, {}}, {2, true, {1}}},
         2,
         0},
        {"stations without passengers are passed over", {{1, true, {}}, {2, true, {1}}}, 1, 0},
        {"nothing wanted is on the map: no hint", {{1, true, {8}}, {8, false, {}}, {2, true, {16}}}, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets an empty world, or the stations of the case before would be searched too.
        // The map is read from the old world before the reference is replaced.
        world = New<WorldController>(world->GetMap(), New<Game::SeededRandom>(3), 0, false);
        quarn::GcVector<Ref<Station>> stations;
        // Counts on across the stations of a case, so that no two of its passengers share an id.
        std::int32_t id = 1;
        for (const StationRow& row : c.stations)
        {
            // The stations stand 100 apart, at 0, 100, 200 and so on; the hint's ends are compared
            // by position, so each position must belong to one station only.
            const float x = 100.0f * static_cast<float>(stations.size());
            Ref<Station> station =
                world->AddStation(row.shape, row.appeared ? 0 : 100, false, -1, true, Vector2(x, 40.0f));
            // Checks the set-up itself: if the delay did not have the intended effect, the case
            // would fail here and not as a puzzling wrong hint.
            ASSERT_EQ(station->HasAppeared(), row.appeared);
            for (std::int32_t symbol : row.waiting)
                station->GetQueue()->Add(Make(symbol, id++), -1);
            stations.push_back(station);
        }
        Ref<RouteHint> hint = RouteHint::TryCreate(owner, world);
        // With no hint expected the case must end here, because -1 cannot index the stations
        // below.
        if (c.from < 0)
        {
            EXPECT_FALSE(hint);
            continue;
        }
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->GetOwner(), owner);
        EXPECT_EQ(hint->GetStart(), stations[c.from]->GetPosition());
        EXPECT_EQ(hint->GetEnd(), stations[c.to]->GetPosition());
    }
}

// The place is the mean of the two ends and the turn is the angle of the line from the first to
// the second, in degrees counter-clockwise from the right. From (100, 100) to (0, 0) the
// difference is (-100, -100), which gives -135 and not 225. Equal ends have no direction and must
// give 0.
TEST_F(MapHintsInPlayer, AnElementIsPlacedHalfWayTurnedTowardsItsEndAndScalesIn)
{
    struct Case
    {
        const char* name;
        Vector2 from, to;
        Vector2 middle;
        float degrees;
    };
    const Case cases[] = {
        {"to the right", Vector2(0, 0), Vector2(200, 0), Vector2(100, 0), 0.0f},
        {"upwards", Vector2(10, 10), Vector2(10, 110), Vector2(10, 60), 90.0f},
        {"down and left", Vector2(100, 100), Vector2(0, 0), Vector2(50, 50), -135.0f},
        {"one point twice: no turn", Vector2(30, -20), Vector2(30, -20), Vector2(30, -20), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto element = New<MapElement>(owner);
        element->PlaceBetween(c.from, c.to);
        EXPECT_EQ(element->GetPosition(), c.middle);
        EXPECT_NEAR(element->get_Rotation(), c.degrees, 1e-3f);
        EXPECT_EQ(element->get_Scale(), 0.0f) << "the appear animation starts at 0";
        // Runs 0.1 s past the appear time, so that the scale has settled at 1 and the check does
        // not hang on the very last step.
        RunTweens(MapElement::kAppearTime + 0.1f);
        EXPECT_NEAR(element->get_Scale(), 1.0f, 1e-4f);
    }

    // The same placement reached through two stations: from (0, 0) down to (0, -80) the middle is
    // (0, -40) and the turn is -90.
    Ref<Station> from = world->AddStation(1, 0, false, -1, true, Vector2(0, 0));
    Ref<Station> to = world->AddStation(2, 0, false, -1, true, Vector2(0, -80));
    auto hint = New<RouteHint>(owner, from, to);
    EXPECT_EQ(hint->GetPosition(), Vector2(0, -40));
    EXPECT_NEAR(hint->get_Rotation(), -90.0f, 1e-3f);
    EXPECT_EQ(RouteHint::GetElementType(), quarn::TypeOf<RouteHint>());
    EXPECT_NE(RouteHint::GetElementType(), quarn::TypeOf<MapElement>()) << "the shown-hint record's own key";
}

TEST_F(MapHintsInPlayer, TheMarkerMeshesAreARingAndADotAboutTheOrigin)
{
    const Ref<Game::MeshData> ring = Library()->GetMarkerRing();
    const Ref<Game::MeshData> dot = Library()->GetMarkerDot();
    // Compares references, so a second call has to hand out the same mesh object and not an equal
    // copy.
    EXPECT_EQ(Library()->GetMarkerRing(), ring) << "made once";
    EXPECT_EQ(Library()->GetMarkerDot(), dot);
    const float outer = ShapeLibrary::kMarkerRingRadius;
    const float inner = outer - ShapeLibrary::kMarkerRingWidth;
    ExpectBox(BoxOf(ring), Box{-outer, outer, -outer, outer}, 1.0f, "ring");
    ExpectBox(BoxOf(dot),
              Box{-ShapeLibrary::kMarkerDotRadius, ShapeLibrary::kMarkerDotRadius, -ShapeLibrary::kMarkerDotRadius,
                  ShapeLibrary::kMarkerDotRadius},
              1.0f, "dot");
    // The box above would fit a filled disc just as well; only the distance of the points from the
    // origin shows the hole.
    for (const Vector2& p : SolidPositions(ring))
    {
        EXPECT_GT(p.get_magnitude(), inner - 0.05f) << "the ring is hollow";
        EXPECT_LT(p.get_magnitude(), outer + 0.01f);
    }
    const double pi = 3.14159265358979;
    // A mesh of flat triangles only comes near a circle's area, hence the tolerance: 3 percent of
    // the full outer disc for the ring, a fixed 2 square units for the dot.
    EXPECT_NEAR(Area(ring), pi * (outer * outer - inner * inner), 0.03 * pi * outer * outer);
    EXPECT_NEAR(Area(dot), pi * ShapeLibrary::kMarkerDotRadius * ShapeLibrary::kMarkerDotRadius, 2.0);
}

// The ring and the dot sit in different layers of the view, so no shared parent node can carry a
// change to both. The marker has to pass on every change itself, which is why each step here
// checks both nodes.
TEST_F(MapHintsInPlayer, AShapeMarkersTwoNodesMoveFadeScaleAndColourTogether)
{
    auto marker = New<ShapeMarker>(world);
    Ref<MapView> view = world->GetView();
    const Ref<MeshNode> ring = marker->GetRing();
    const Ref<MeshNode> dot = marker->GetDot();
    EXPECT_EQ(ring->meshData, Library()->GetMarkerRing());
    EXPECT_EQ(dot->meshData, Library()->GetMarkerDot());
    EXPECT_EQ(ring->get_Container(), view->GetLayer(MapView::kEffectsLayer));
    EXPECT_EQ(dot->get_Container(), view->GetLayer(MapView::kMarkerLayer));
    EXPECT_EQ(marker->get_Alpha(), 255);
    EXPECT_EQ(marker->get_Scale(), 1.0f);
    const Color32 ink = Game::UiPalette::Get(ShapeMarker::kPaletteEntry)->Resolve(theme);
    // The literal pins the resolved colour; without it, a changed palette entry or test theme
    // would alter both sides of the checks below and go unnoticed.
    EXPECT_EQ(ink, Color32(178, 100, 101, 255));
    EXPECT_EQ(ring->get_Color(), ink);
    EXPECT_EQ(dot->get_Color(), ink);

    struct AlphaCase
    {
        std::int32_t given;
        std::int32_t shown;
    };
    // The marker keeps the raw number while its nodes get it limited to 0 to 255: 300 reads back
    // as 300 but shows as 255, and -20 shows as 0.
    for (const AlphaCase& c : {AlphaCase{128, 128}, AlphaCase{300, 255}, AlphaCase{-20, 0}, AlphaCase{0, 0}})
    {
        marker->set_Alpha(c.given);
        EXPECT_EQ(marker->get_Alpha(), c.given) << "stored as given";
        EXPECT_EQ(ring->get_Alpha(), c.shown) << c.given;
        EXPECT_EQ(dot->get_Alpha(), c.shown) << c.given;
    }
    marker->set_Scale(2.5f);
    EXPECT_EQ(marker->get_Scale(), 2.5f);
    for (const Ref<MeshNode>& node : {ring, dot})
    {
        EXPECT_EQ(node->get_ScaleX(), 2.5f);
        EXPECT_EQ(node->get_ScaleY(), 2.5f);
    }
    marker->SetPosition(40.0f, -12.0f);
    EXPECT_EQ(ring->GetPosition(), Vector2(40.0f, -12.0f));
    EXPECT_EQ(dot->GetPosition(), Vector2(40.0f, -12.0f));

    // Both nodes first get colours of their own, so the checks after ApplyTheme pass only if it
    // really writes to each of them.
    ring->set_Color(shape_player::kRed);
    dot->set_Color(shape_player::kBlue);
    auto dark = New<Game::MapTheme>();
    dark->mainColour = New<ColorPair>(Color32(20, 20, 24, 255), Color32(20, 20, 24, 255));
    marker->ApplyTheme(dark);
    const Color32 darkInk = Game::UiPalette::Get(ShapeMarker::kPaletteEntry)->Resolve(dark);
    EXPECT_EQ(ring->get_Color(), darkInk);
    EXPECT_EQ(dot->get_Color(), darkInk);

    marker->Remove();
    // The local references still reach the nodes after Remove, which has taken both out of their
    // layers.
    EXPECT_FALSE(ring->get_Container());
    EXPECT_FALSE(dot->get_Container());
}

}  // namespace
}  // namespace GameTests::passenger_player::map_hint_tests
