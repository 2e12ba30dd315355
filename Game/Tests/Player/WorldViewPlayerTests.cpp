// The map view and the world's framing in the running player: the view's
// conversions off and on the main stage, its zoom with the marker layer, its
// transform moved to the stage and back; the layers drawn in index order on
// OpenGL ES; and worlds on the test maps at several screen sizes, framed as
// the application's UI scale and stage size say, read back from the view's
// nodes.

#include <cmath>
#include <cstdlib>
#include <string>

#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::shape_player::world_view_player_tests
{
namespace
{

using Game::MapCatalog;
using Game::MapDefinition;
using Game::MapView;
using Game::SceneContainer;
using Game::SceneFramework;
using Game::SeededRandom;
using Game::WorldController;
using OmbraEngine::Rect;
using quarn::testing::Raises;

constexpr float kNear = 1e-3f;

void ExpectPoint(Vector2 actual, Vector2 expected, const char* what, float tolerance = kNear)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// A marker as the map's elements add them: it takes the layer's scale.
Ref<Game::SceneNode> AddMarker(const Ref<MapView>& view)
{
    Ref<Game::SceneNode> marker = New<Game::SceneNode>();
    view->GetLayer(MapView::kMarkerLayer)->AddChild(marker);
    return marker;
}

// ---- The view ----

class MapViewInPlayer : public ShapeLibraryInPlayer
{
};

TEST_F(MapViewInPlayer, ConversionsZoomAndMarkersOffAndOnStage)
{
    AppMain::GetInstance()->uiScale = 1.5f;
    Ref<MapView> view = New<MapView>();
    ASSERT_EQ(view->markerLayer.Get(), view->GetLayer(MapView::kMarkerLayer).Get());
    ExpectPoint(view->ScreenToMap(12, -7), Vector2(12, -7), "off stage");
    ExpectPoint(view->MapToScreen(12, -7), Vector2(12, -7), "off stage");

    Ref<Game::SceneNode> early = AddMarker(view);
    view->SetZoom(2.0f);
    EXPECT_EQ(view->GetRoot(0)->get_ScaleX(), 3.0f) << "zoom times the UI scale";
    EXPECT_EQ(view->GetRoot(0)->get_ScaleY(), 3.0f);
    EXPECT_EQ(view->GetZoom(), 3.0f);
    Ref<Game::SceneNode> late = AddMarker(view);
    for (const Ref<Game::SceneNode>& marker : {early, late})
    {
        EXPECT_EQ(marker->get_ScaleX(), 0.5f);
        EXPECT_EQ(marker->get_ScaleY(), 0.5f);
    }
    view->SetZoom(0.0f);
    EXPECT_EQ(view->GetZoom(), 0.0f);
    EXPECT_EQ(early->get_ScaleX(), 0.0f) << "no division by zero";
    EXPECT_EQ(late->get_ScaleY(), 0.0f);

    // On the main stage: map units through the view's position and scale.
    view->SetZoom(2.0f);
    view->SetPosition(40.0f, -20.0f);
    view->AttachTo(Layers()->GetMainStack());
    EXPECT_EQ(view->GetParent().Get(), Layers()->GetMainStack().Get());
    ExpectPoint(view->MapToScreen(10, 5), Vector2(70, -5), "map to stage");
    ExpectPoint(view->ScreenToMap(70, -5), Vector2(10, 5), "stage to map");
    EXPECT_NEAR(view->VisibleMapWidth(), 1024.0f / 3.0f, kNear) << "the 4:3 area of the 1024 x 768 stage";
    EXPECT_NEAR(view->VisibleMapHeight(), 768.0f / 3.0f, kNear);
    // Rotation and pivot live on the inner roots.
    view->SetRotation(90.0f);
    EXPECT_EQ(view->GetRoot(1)->get_Rotation(), 90.0f);
    EXPECT_EQ(view->GetRotation(), 90.0f);
    view->SetPivot(5.0f, 6.0f);
    EXPECT_EQ(view->GetRoot(1)->GetPosition(), Vector2(-5, -6));
    EXPECT_EQ(view->GetRoot(2)->GetPosition(), Vector2(5, 6));

    view->AttachTo(nullptr);
    EXPECT_FALSE(view->GetParent());
    ExpectPoint(view->MapToScreen(10, 5), Vector2(10, 5), "off stage again");
    view->AttachTo(Layers()->GetMainStack());
    view->Detach();
    EXPECT_FALSE(view->GetParent());
}

TEST_F(MapViewInPlayer, TheTransformMovesToTheStageAndBack)
{
    AppMain::GetInstance()->uiScale = 1.5f;
    Ref<MapView> view = New<MapView>();
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { view->SetStageTransform(true); })) << "on no stage";
    EXPECT_FALSE(view->stageTransform);

    Ref<Game::Stage> stage = Layers()->GetMainStack();
    view->AttachTo(stage);
    view->SetZoom(2.0f);
    view->SetPosition(40.0f, -20.0f);
    view->SetRotation(30.0f);
    const Vector2 point(100, 50);
    const Vector2 shown = view->GetLayer(4)->LocalToGlobal(point);
    EXPECT_EQ(view->GetTransformNode().Get(), view->GetRoot(0).Get());

    view->SetStageTransform(true);
    EXPECT_EQ(view->GetTransformNode().Get(), stage.Get());
    EXPECT_EQ(stage->GetPosition(), Vector2(40, -20));
    EXPECT_EQ(stage->get_ScaleX(), 3.0f);
    EXPECT_EQ(stage->get_ScaleY(), 3.0f);
    EXPECT_EQ(stage->get_Rotation(), 30.0f);
    EXPECT_EQ(stage->get_Pivot(), Vector2(0, 0));
    for (std::int32_t i = 0; i < MapView::kRootCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->GetRoot(i)->GetPosition(), Vector2(0, 0));
        EXPECT_EQ(view->GetRoot(i)->get_Rotation(), 0.0f);
        EXPECT_EQ(view->GetRoot(i)->get_ScaleX(), 1.0f);
    }
    EXPECT_EQ(view->GetZoom(), 3.0f);
    EXPECT_EQ(view->GetPosition(), Vector2(40, -20));
    EXPECT_EQ(view->GetRotation(), 30.0f);
    ExpectPoint(view->GetLayer(4)->LocalToGlobal(point), shown, "the same place on screen", 1e-2f);

    // A second switch changes nothing.
    view->SetStageTransform(true);
    EXPECT_EQ(stage->GetPosition(), Vector2(40, -20));
    EXPECT_EQ(stage->get_ScaleX(), 3.0f);
    EXPECT_EQ(stage->get_Rotation(), 30.0f);
    EXPECT_EQ(view->GetRoot(0)->get_ScaleX(), 1.0f);

    // On the stage the pivot is the stage's; back on the roots it becomes
    // their offsets, as SetPivot leaves them reversed.
    view->SetPivot(5.0f, 6.0f);
    EXPECT_EQ(stage->get_Pivot(), Vector2(5, 6));
    view->SetStageTransform(false);
    EXPECT_EQ(view->GetTransformNode().Get(), view->GetRoot(0).Get());
    EXPECT_EQ(view->GetRoot(0)->GetPosition(), Vector2(40, -20));
    EXPECT_EQ(view->GetRoot(0)->get_ScaleX(), 3.0f);
    EXPECT_EQ(view->GetRoot(0)->get_ScaleY(), 3.0f);
    EXPECT_EQ(view->GetRoot(1)->get_Rotation(), 30.0f);
    EXPECT_EQ(view->GetRoot(1)->GetPosition(), Vector2(5, 6));
    EXPECT_EQ(view->GetRoot(2)->GetPosition(), Vector2(-5, -6));
    EXPECT_EQ(stage->GetPosition(), Vector2(0, 0));
    EXPECT_EQ(stage->get_ScaleX(), 1.0f);
    EXPECT_EQ(stage->get_Rotation(), 0.0f);
    EXPECT_EQ(stage->get_Pivot(), Vector2(0, 0));
    view->SetPivot(0.0f, 0.0f);
    ExpectPoint(view->GetLayer(4)->LocalToGlobal(point), shown, "back where it was", 1e-2f);
}

// ---- The layers' drawing order ----

class MapViewOnGLES : public GLESPlayerTest<MapViewInPlayer>
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    MapViewOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    // A square of side 40 map units centred on (x, 0); both squares in one
    // render group, so only the order of the view's layers tells them apart.
    Ref<MeshNode> Square(float x, Color32 colour)
    {
        auto square = New<MeshNode>(Library()->GetUnitSquare(), Layers()->GetLayer0Index(), 0, nullptr);
        square->set_ScaleX(20.0f);
        square->set_ScaleY(20.0f);
        square->set_X(x);
        square->set_Color(colour);
        return square;
    }

    std::string PixelAt(int x)
    {
        Image image;
        ReadBack(image);
        const std::uint8_t* pixel = image.GetRowPtr(kHeight / 2) + 4 * (kWidth / 2 + x);
        if (std::abs(pixel[0] - kRed.r) <= 2 && std::abs(pixel[2] - kRed.b) <= 2)
            return "red";
        if (std::abs(pixel[0] - kBlue.r) <= 2 && std::abs(pixel[2] - kBlue.b) <= 2)
            return "blue";
        return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
    }
};

TEST_F(MapViewOnGLES, ALayerDrawsOverTheLayersBelowIt)
{
    // One screen pixel per map unit.
    Ref<MapView> view = New<MapView>();
    view->SetZoom(1.0f / (AppMain::GetInstance()->GetUiScale() * SceneFramework::pixelsPerPoint));
    view->AttachTo(Layers()->GetMainStack());
    // Added the other way round: the layer, not the order of adding, decides.
    Ref<MeshNode> red = Square(10.0f, kRed);
    Ref<MeshNode> blue = Square(-10.0f, kBlue);
    view->GetLayer(9)->AddChild(red);
    view->GetLayer(8)->AddChild(blue);
    RunFrames(2);
    EXPECT_EQ(PixelAt(0), "red") << "layer 9 over layer 8";
    EXPECT_EQ(PixelAt(-20), "blue");
    EXPECT_EQ(PixelAt(20), "red");

    view->GetLayer(7)->AddChild(red);
    RunFrames(2);
    EXPECT_EQ(PixelAt(0), "blue") << "layer 8 over layer 7";
}

// ---- Worlds on the test maps at several screen sizes ----

struct ScreenSize
{
    const char* name;
    int width, height;
    // The stage in map units at zoom 1: the 4:3 view area is always
    // 1024 x 768 map units, the stage as much more as the screen is wider
    // or taller than 4:3.
    float mapWidth, mapHeight;
};

// The application started on the screen of the parameter, with the test
// maps in its data.
class WorldOnScreen : public ScenePlayerTest, public ::testing::WithParamInterface<ScreenSize>
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        ScenePlayerTest::SetUp();
        SetScreen(GetParam().width, GetParam().height);
        Wake();
        shape_player::SuppressFirstScreen();
        s_Holder->AddComponent<AppMain>();
        RunFrames(1);
        shape_player::ForgetFirstScreen();
        ASSERT_TRUE(AppMain::GetInstance());
    }

    static Ref<StageLayers> Layers() { return AppMain::GetInstance()->GetStageLayers(); }

    static Ref<WorldController> World(const char* mapName, std::int32_t seed)
    {
        Ref<MapDefinition> map = MapCatalog::LoadMap(quarn::Str(mapName));
        EXPECT_TRUE(map) << mapName;
        auto world = New<WorldController>(map, New<SeededRandom>(seed), 0, false);
        world->GetView()->AttachTo(Layers()->GetMainStack());
        return world;
    }
};

TEST_P(WorldOnScreen, TheWorldFramesItsMapForTheScreen)
{
    const ScreenSize& screen = GetParam();
    const float uiScale = AppMain::GetInstance()->GetUiScale();
    const bool phone = (AppMain::GetInstance()->GetLayoutMode() & AppMain::kPhoneLayout) != 0;
    Ref<WorldController> world = World("test-river", 11);
    Ref<MapView> view = world->GetView();

    // A new world: zoom 1, framed at random inside the map's focus range.
    EXPECT_EQ(view->GetRoot(0)->get_ScaleX(), uiScale);
    EXPECT_EQ(view->markerLayer->childScale, 1.0f);
    EXPECT_TRUE(std::fabs(world->GetFocus().x) <= 0.5f && std::fabs(world->GetFocus().y) <= 0.5f);
    Ref<WorldController> twin = World("test-river", 11);
    EXPECT_EQ(twin->GetView()->GetRoot(0)->GetPosition().x, view->GetRoot(0)->GetPosition().x);
    EXPECT_EQ(twin->GetView()->GetRoot(0)->GetPosition().y, view->GetRoot(0)->GetPosition().y);

    // Framed half-way right and half-way down, the middle of the screen
    // shows (256, -192) whatever the screen.
    world->SetFocus(0.5f, -0.5f);
    ExpectPoint(view->ScreenToMap(0, 0), Vector2(256, -192), "the middle of the screen", 1e-2f);
    ExpectPoint(view->GetRoot(0)->GetPosition(), Vector2(-256 * uiScale, 192 * uiScale), "the view", 1e-2f);
    const Rect visible = world->VisibleRectAt(-1.0f);
    EXPECT_NEAR(visible.x, -256.0f, 1e-2f);
    EXPECT_NEAR(visible.y, -576.0f, 1e-2f);
    EXPECT_NEAR(visible.width, 1024.0f, 1e-2f);
    EXPECT_NEAR(visible.height, 768.0f, 1e-2f);
    const Rect stage = world->GetVisibleMapRect();
    EXPECT_NEAR(stage.width, screen.mapWidth, 0.1f);
    EXPECT_NEAR(stage.height, screen.mapHeight, 0.1f);
    ExpectPoint(stage.get_center(), Vector2(256, -192), "the stage's middle", 1e-2f);

    // Where map points sound from: the stage's left edge, middle and right edge.
    EXPECT_NEAR(world->ScreenFractionX(stage.get_xMin(), 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(world->ScreenFractionX(256.0f, 300.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(world->ScreenFractionX(stage.get_xMax(), 0.0f), 1.0f, 1e-4f);
    EXPECT_EQ(world->ScreenFractionX(stage.get_xMax() + 100.0f, 0.0f), 1.0f);
    ExpectPoint(view->MapToScreen(356, -192), Vector2(100 * uiScale, 0), "100 map units right", 1e-2f);

    // Zoomed out to half: the whole design area in the view area, markers
    // twice their size in map units.
    world->SetZoom(0.5f);
    const Rect whole = world->VisibleRectAt(-1.0f);
    EXPECT_NEAR(whole.x, -1024.0f, 1e-2f);
    EXPECT_NEAR(whole.y, -768.0f, 1e-2f);
    EXPECT_NEAR(whole.width, 2048.0f, 1e-2f);
    EXPECT_EQ(view->markerLayer->childScale, 2.0f);
    EXPECT_EQ(world->GetElementScale(), phone ? 1.5f : 1.0f);

    // A map whose focus range is a point frames its middle.
    Ref<WorldController> plain = World("test-plain", 3);
    EXPECT_EQ(plain->GetFocus(), Vector2(0, 0));
    ExpectPoint(plain->GetView()->ScreenToMap(0, 0), Vector2(0, 0), "the plain map's middle");
}

INSTANTIATE_TEST_SUITE_P(Screens, WorldOnScreen,
                         ::testing::Values(ScreenSize{"landscape4x3", 1024, 768, 1024, 768},
                                           ScreenSize{"wide", 1334, 750, 768 * 1334.0f / 750.0f, 768},
                                           ScreenSize{"portrait", 768, 1024, 1024, 1024 * 1024.0f / 768.0f},
                                           ScreenSize{"large4x3", 2048, 1536, 1024, 768}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return info.param.name; });

}  // namespace
}  // namespace GameTests::shape_player::world_view_player_tests
