// A link drawn by the running player on the test maps: on the river map a
// link from the west bank to the east crosses the water (x -40 to 40)
// dashed; a problem spot beyond the river (SpotReport) shows its marker and
// fades the link's tail after it. The picture is read back from OpenGL ES
// (llvmpipe) and compared with Data/LinkOverWater.png within one level per
// channel; on the plain map the same link is one solid section.
//
// To draw the picture anew (after a deliberate change of what links draw),
// run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='LinkDrawingOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <cstdio>
#include <string>

#include "Game/Foundation/TimeStep.h"
#include "Game/Hud/ReportMarker.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::shape_player::link_drawing_gles_tests
{
namespace
{

using Game::Link;
using Game::MapCatalog;
using Game::MapDefinition;
using Game::SeededRandom;
using Game::Station;
using Game::TransitLine;
using Game::WorldController;

// The application with the test maps in its data.
class LinkDrawingInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }
};

// A 320 x 240 screen; the world at zoom 2 centred on the map's origin.
class LinkDrawingOnGLES : public GLESPlayerTest<LinkDrawingInPlayer>
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    LinkDrawingOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    Ref<WorldController> World(const char* mapName)
    {
        Ref<MapDefinition> map = MapCatalog::LoadMap(quarn::Str(mapName));
        EXPECT_TRUE(map) << mapName;
        auto world = New<WorldController>(map, New<SeededRandom>(5), 0, false);
        world->GetView()->AttachTo(Layers()->GetMainStack());
        world->SetFocus(0.0f, 0.0f);
        world->SetZoom(2.0f);
        return world;
    }

    // A line from (-150, 0) to (150, 0), routed, laid out and drawn.
    static Ref<Link> DrawnLink(const Ref<WorldController>& world)
    {
        Ref<Station> west = world->AddStation(1, 0, false, -1, true, Vector2(-150.0f, 0.0f));
        Ref<Station> east = world->AddStation(1, 0, false, -1, true, Vector2(150.0f, 0.0f));
        auto line = New<TransitLine>(world, 0, west, true);
        world->lines->Add(line);
        Ref<Link> link = line->GetLink(0);
        link->GetEnd1()->SetStation(east);
        link->Refresh();
        link->FinishRefresh();
        return link;
    }

    // "x0..x1 flags" per drawn section ("s" solid, "d" dashed, "n" narrow).
    static std::string Sections(const Ref<Link>& link)
    {
        std::string text;
        Ref<Game::LinkView> view = link->GetView();
        for (std::int32_t i = 0; i < view->GetSectionCount(); ++i)
        {
            const Game::Section section = view->GetSection(i);
            char piece[64];
            std::snprintf(piece, sizeof piece, "%.0f..%.0f", section.path->GetPoint(0).x,
                          section.path->GetPoint(section.path->get_Count() - 1).x);
            text += (text.empty() ? "" : " | ") + std::string(piece);
            const std::string flags =
                std::string(section.solid ? "s" : "") + (section.dashed ? "d" : "") + (section.narrow ? "n" : "");
            if (!flags.empty())
                text += " " + flags;
        }
        return text;
    }
};

TEST_F(LinkDrawingOnGLES, ALinkCrossingWaterWithAFadedTailAfterASpot)
{
    Ref<WorldController> world = World("test-river");
    Ref<Link> link = DrawnLink(world);
    ASSERT_GT(link->GetTrackCount(), 0);
    EXPECT_EQ(Sections(link), "-150..-40 s | -40..40 sd | 40..150 s");

    link->ReportInvalid(New<Game::SpotReport>(90.0f, 0.0f));
    link->Redraw(true);
    EXPECT_EQ(Sections(link), "-150..-40 s | -40..40 sd | 40..90 s | 90..150");
    // The marker pops in over the game time of two checks.
    auto step = New<Game::TimeStep>();
    world->GetValidator()->Check(world, step);
    step->SetGameDelta(1.0f);
    world->GetValidator()->Check(world, step);

    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/LinkOverWater.png");
}

TEST_F(LinkDrawingOnGLES, AShownReportsMarkerSitsInTheMapViewsLayersUntilStopped)
{
    Ref<WorldController> world = World("test-plain");
    Ref<Link> link = DrawnLink(world);
    auto report = New<Game::SpotReport>(60.0f, 10.0f);
    link->ReportInvalid(report);
    auto step = New<Game::TimeStep>();
    step->SetGameDelta(0.125f);
    world->GetValidator()->Check(world, step);

    Ref<Game::ReportMarker> marker = quarn::As<Game::ReportMarker>(report->GetMarker());
    ASSERT_TRUE(marker) << "the HUD's marker, through the installed hooks";
    Ref<Game::MapView> view = world->GetView();
    EXPECT_EQ(marker->disc->get_Container(), view->GetLayer(Game::MapView::kHaloLayer));
    EXPECT_EQ(marker->ring->get_Container(), view->GetLayer(Game::MapView::kEffectsLayer));
    for (const Ref<Game::MeshNode>& node : {marker->disc, marker->ring})
    {
        EXPECT_EQ(node->get_X(), 60.0f);
        EXPECT_EQ(node->get_Y(), 10.0f);
        EXPECT_EQ(node->get_Alpha(), 74) << "half-way through the fade-in";
    }
    EXPECT_NEAR(marker->GetScale(), 0.2928932f, 1e-5f);
    EXPECT_NEAR(marker->disc->get_Scale(), Game::ReportMarker::kDiscRadius * marker->GetScale(), 1e-4f);
    EXPECT_NEAR(marker->ring->get_Scale(), Game::ReportMarker::kRingRadius * marker->GetScale(), 1e-4f);

    link->ClearValidation();
    EXPECT_FALSE(report->GetMarker());
    EXPECT_FALSE(marker->disc->get_Container());
    EXPECT_FALSE(marker->ring->get_Container());
}

TEST_F(LinkDrawingOnGLES, OnThePlainMapTheLinkIsOneSolidSection)
{
    Ref<WorldController> world = World("test-plain");
    Ref<Link> link = DrawnLink(world);
    EXPECT_EQ(Sections(link), "-150..150 s");
}

}  // namespace
}  // namespace GameTests::shape_player::link_drawing_gles_tests
