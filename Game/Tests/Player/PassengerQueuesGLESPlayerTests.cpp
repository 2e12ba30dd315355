// Passenger queues as the running player draws them on OpenGL ES (llvmpipe):
// a station's free queue of 17 passengers snaking in rows of five (six in
// the first), and the seat grids of a four-seat and a six-seat vehicle with
// an empty seat each, every passenger a copy of its queue's instanced
// marker batch; and a screen capture of part of that frame read back from
// the atlas registry it was registered with.
//
// The picture is Data/PassengerQueues.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what the queues
// draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='PassengerQueuesOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Simulation/Map/ScreenCapture.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests::passenger_player::queue_gles_tests
{
namespace
{

using Game::ScreenCapture;

const Color32 kRedLine(218, 52, 44, 255);
const Color32 kBlueLine(30, 110, 200, 255);
const Color32 kWhite(255, 255, 255, 255);
// The kinds in the order the passengers arrive at the station.
constexpr std::int32_t kArrivals[] = {1, 4, 2, 8, 16, 32, 64, 128, 512, 256, 1, 2, 4, 1, 8, 2, 1};
// The figures' layout scale: 50 units apart, 46 units across.
constexpr float kFigureScale = 2.0f;
constexpr float kSeatSpacing = 50.0f;

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class PassengerQueuesOnGLES : public GLESPlayerTest<PassengersInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    PassengerQueuesOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    static void AddRectangle(Color32 colour, float x, float y, float halfWidth, float halfHeight, std::int32_t layer)
    {
        auto rectangle = New<MeshObjectNode>(Library()->GetUnitSquare(), layer, 0);
        rectangle->set_ScaleX(halfWidth);
        rectangle->set_ScaleY(halfHeight);
        rectangle->SetPosition(x, y);
        rectangle->set_Color(colour);
        Layers()->GetMainStack()->AddChild(rectangle);
    }

    static Ref<PeepQueue> AddQueue(const Ref<PeepQueue>& queue, float x, float y)
    {
        queue->SetIndicatorLayer(Layers()->GetLayer12Index());
        queue->ShowIndicator();
        queue->SetPosition(x, y);
        Layers()->GetMainStack()->AddChild(queue);
        return queue;
    }

    // A vehicle's seat grid on its body in the line's colour, the riders in
    // white; `empty` is the seat left free.
    static void AddVehicle(std::int32_t seats, std::int32_t empty, Color32 line, float x, float y)
    {
        const float spacing = kSeatSpacing;
        const float rows = static_cast<float>(seats / 2);
        AddRectangle(line, x + spacing / 2, y - spacing * (rows - 1) / 2, spacing + 6.0f, spacing * rows / 2 + 6.0f,
                     Layers()->GetLayer10Index());
        Ref<PeepQueue> queue = AddQueue(SeatQueue(seats, spacing, spacing), x, y);
        for (std::int32_t seat = 0; seat < seats; ++seat)
        {
            if (seat == empty)
                continue;
            Ref<Peep> rider = Make(kArrivals[(seat * 3 + seats) % 10], 100 + seat);
            rider->SetColour(kWhite);
            queue->Add(rider, seat);
        }
        queue->Update(step, kFigureScale);
    }

    static void DrawScene()
    {
        AddRectangle(kBackdrop, 0.0f, 0.0f, 512.0f, 384.0f, Layers()->GetLayer5Index());
        // The station, a circle on the map, with its queue beside it.
        theme->firstStyle =
            New<Game::ColourStyle>(New<ColorPair>(kWhite, kWhite), New<ColorPair>(kPassengerInk, kPassengerInk), 8.0f);
        Ref<Game::MeshNodeHolder> symbol = Library()->CreateThemedStationSymbol(theme, 1, 0, false);
        symbol->set_Scale(1.5f);
        symbol->SetPosition(-440.0f, 50.0f);
        Layers()->GetMainStack()->AddChild(symbol);
        Ref<PeepQueue> station = AddQueue(FreeQueue(), -370.0f, 75.0f);
        for (std::int32_t i = 0; i < 17; ++i)
            station->Add(Make(kArrivals[i], i + 1), -1);
        station->Update(step, kFigureScale);
        AddVehicle(4, 1, kRedLine, 130.0f, 20.0f);
        AddVehicle(6, 4, kBlueLine, 320.0f, 70.0f);
    }

    // The pixel at (column, row from the bottom) of a read-back image.
    static const std::uint8_t* At(const Image& image, int column, int row) { return image.GetRowPtr(row) + 4 * column; }
};

TEST_F(PassengerQueuesOnGLES, AFreeQueueOfSeventeenAndSeatGridsOfFourAndSix)
{
    DrawScene();
    RunFrames(2);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/PassengerQueues.png");
}

TEST_F(PassengerQueuesOnGLES, ACaptureReadsTheFramesPixelsIntoANewAtlasOnce)
{
    DrawScene();
    RunFrames(2);
    Image frame;
    ReadBack(frame);
    Ref<Game::AtlasRegistry> atlases = Game::SceneFramework::Atlases;
    const std::int32_t atlasCount = atlases->atlases->Count();

    // The station's first two rows: 100 x 60 pixels from (40, 190), read
    // into a 128 x 64 copy and kept as 100 x 60.
    constexpr int kLeft = 40, kBottom = 190, kWide = 100, kHigh = 60;
    {
        ReportCapture reports;
        ASSERT_TRUE(
            ScreenCapture::CaptureToAtlas(quarn::Str("station capture"), kLeft, kBottom, kWide, kHigh, kWide, kHigh));
    }
    ASSERT_EQ(atlases->atlases->Count(), atlasCount + 1);
    Ref<Game::Atlas> atlas = atlases->FindAtlas(quarn::Str("station capture"));
    ASSERT_TRUE(atlas);
    Ref<OmbraEngine::Texture2D> texture = atlas->texture;
    ASSERT_EQ(texture->get_width(), kWide);
    ASSERT_EQ(texture->get_height(), kHigh);
    Ref<quarn::Array<Color32>> pixels = texture->GetPixels32();
    ASSERT_EQ(pixels->Length(), kWide * kHigh);
    int differing = 0, ink = 0;
    for (int row = 0; row < kHigh; ++row)
        for (int column = 0; column < kWide; ++column)
        {
            const Color32 captured = (*pixels)[row * kWide + column];
            const std::uint8_t* drawn = At(frame, kLeft + column, kBottom + row);
            differing += std::abs(captured.r - drawn[0]) > 1 || std::abs(captured.g - drawn[1]) > 1 ||
                                 std::abs(captured.b - drawn[2]) > 1
                             ? 1
                             : 0;
            ink += drawn[0] < 128 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0) << "the capture holds the frame's pixels, the right way up";
    EXPECT_GT(ink, 200) << "passengers lie inside the captured rectangle";

    // The visible frame is left as it was drawn.
    Image after;
    ReadBack(after);
    EXPECT_EQ(std::memcmp(after.GetImageData(), frame.GetImageData(), std::size_t(kWidth) * kHeight * 4), 0);

    // A capture under a name taken reads as usual and registers nothing.
    {
        ReportCapture reports;
        EXPECT_TRUE(ScreenCapture::CaptureToAtlas(quarn::Str("station capture"), 0, 0, 64, 64, 64, 64));
    }
    EXPECT_EQ(atlases->atlases->Count(), atlasCount + 1);
    EXPECT_EQ(atlases->FindAtlas(quarn::Str("station capture")), atlas);
    EXPECT_EQ(atlas->texture, texture);
}

TEST_F(PassengerQueuesOnGLES, ACaptureThatCannotReadItsPixelsFailsAndRegistersNothing)
{
    DrawScene();
    RunFrames(1);
    Ref<Game::AtlasRegistry> atlases = Game::SceneFramework::Atlases;
    const std::int32_t atlasCount = atlases->atlases->Count();
    struct Case
    {
        const char* name;
        float x, y, width, height;
        std::int32_t targetWidth, targetHeight;
        const char* reason;
    };
    const Case cases[] = {
        {"past the right edge", 500, 0, 20, 20, 20, 20, "reaches outside the 512 x 384 picture"},
        {"past the top", 0, 370, 20, 20, 20, 20, "reaches outside the 512 x 384 picture"},
        {"below the picture", 0, -1, 20, 20, 20, 20, "reaches outside the 512 x 384 picture"},
        {"no width", 10, 10, 0, 20, 20, 20, "holds no pixels"},
        {"not a number", std::nanf(""), 10, 20, 20, 20, 20, "is not a rectangle of pixels"},
        {"an infinite width", 10, 10, INFINITY, 20, 20, 20, "is not a rectangle of pixels"},
        {"a target beyond the copy", 10, 10, 20, 20, 33, 20, "a target of 33 x 20 for a capture of 32 x 32"},
        {"no target", 10, 10, 20, 20, 0, 20, "a target of 0 x 20 for a capture of 32 x 32"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        EXPECT_FALSE(ScreenCapture::CaptureToAtlas(quarn::Str("refused"), c.x, c.y, c.width, c.height, c.targetWidth,
                                                   c.targetHeight));
        const std::vector<std::string> messages = reports.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].rfind("ScreenCapture.CaptureToAtlas (refused): ", 0), 0u) << messages[0];
        EXPECT_EQ(atlases->atlases->Count(), atlasCount);
        EXPECT_FALSE(atlases->FindAtlas(quarn::Str("refused")));
    }
    EXPECT_EQ(ScreenCapture::GetInstance(), ScreenCapture::GetInstance());
}

}  // namespace
}  // namespace GameTests::passenger_player::queue_gles_tests
