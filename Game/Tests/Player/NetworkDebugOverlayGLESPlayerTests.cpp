// The network debug overlay drawn by the running player on OpenGL ES
// (llvmpipe) over a world of three stations on the plain test map: each
// station's shape number, grey lines to the stations trains reach next with
// the trains' numbers, and the legend in the lower left corner. The picture
// is read back and compared with Data/NetworkDebugOverlay.png within one
// level per channel.
//
// To draw the picture anew (after a deliberate change of what the overlay
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='NetworkDebugOverlayOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/Hud/NetworkDebugOverlay.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::shape_player::network_debug_overlay_gles_tests
{
namespace
{

using Game::FontSpec;
using Game::NetworkDebugOverlay;
using Game::Station;
using Game::Train;
using Game::WorldController;
using quarn::Str;

class NetworkDebugInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }
};

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class NetworkDebugOverlayOnGLES : public GLESPlayerTest<NetworkDebugInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    NetworkDebugOverlayOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        m_Slots = Game::FontSlots::specs;
        NetworkDebugOverlay::instance = nullptr;
    }
    void TearDown() override
    {
        NetworkDebugOverlay::instance = nullptr;
        Game::FontSlots::specs = m_Slots;
        GLESPlayerTest::TearDown();
    }

    quarn::Handle<Game::FontRegistry::SpecList> m_Slots;
};

TEST_F(NetworkDebugOverlayOnGLES, StationNumbersNextStopLinesAndTheLegend)
{
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer0Index(), 0);
    backdrop->set_ScaleX(1024.0f);
    backdrop->set_ScaleY(768.0f);
    backdrop->set_Color(Color32(240, 238, 232, 255));
    Layers()->GetMainStack()->AddChild(backdrop);

    auto font = New<FontSpec>(Str("DebugText"), Str(Game::FontFormat::kFixedFontResource), 0, 36);
    font->Load();
    Game::FontSlots::specs = New<Game::FontRegistry::SpecList>();
    for (std::int32_t slot = 0; slot < Game::FontSlots::kCount; ++slot)
        Game::FontSlots::specs->Add(font);

    Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(Str("test-plain"));
    ASSERT_TRUE(map);
    auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
    Ref<Station> west = world->AddStation(1, 0, false, -1, true, Vector2(-300.0f, -150.0f));
    Ref<Station> east = world->AddStation(2, 0, false, -1, true, Vector2(300.0f, -150.0f));
    Ref<Station> north = world->AddStation(4, 0, false, -1, true, Vector2(0.0f, 200.0f));
    auto one = New<Train>(1, nullptr);
    auto two = New<Train>(2, nullptr);
    auto three = New<Train>(3, nullptr);
    // The world's table is up to date (no line runs); the entries stand in
    // for the trains' routes.
    world->RebuildConnections();
    west->AddTransfer(east, three);
    west->AddTransfer(north, one);
    west->AddTransfer(east, three);
    north->AddTransfer(west, two);
    east->AddTransfer(north, two);

    Ref<NetworkDebugOverlay> overlay = NetworkDebugOverlay::GetInstance();
    overlay->SetWorld(world);
    overlay->Show();
    ASSERT_EQ(overlay->GetNextStopIds()->Count(), 8);
    // The engine font renders the glyphs its labels asked for; the labels
    // are laid out again at the next update.
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/NetworkDebugOverlay.png");
    overlay->Hide();
}

}  // namespace
}  // namespace GameTests::shape_player::network_debug_overlay_gles_tests
