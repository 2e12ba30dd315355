// A train carrying passengers as the running player draws it on OpenGL ES
// (llvmpipe): a locomotive and a carriage of six seats on a straight link of
// the plain test map, five riders of different kinds in the locomotive and
// three in the carriage. The riders show as their shapes in the theme's
// passenger colour over the bodies in the line's colour: the seats' batch
// shares the bodies' layer and draws after its own body.
//
// The picture is Data/CarriageRiders.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what vehicles
// draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='CarriageRidersOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::shape_player::carriage_riders_gles_tests
{
namespace
{

using Game::Carriage;
using Game::Link;
using Game::MapCatalog;
using Game::MapDefinition;
using Game::Peep;
using Game::SeededRandom;
using Game::Station;
using Game::Train;
using Game::TransitLine;
using Game::WorldController;

// The application with the test maps in its data.
class CarriageRidersInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }
};

// A 160 x 80 screen; the world at zoom 12 centred on the train.
class CarriageRidersOnGLES : public GLESPlayerTest<CarriageRidersInPlayer>
{
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 80;
    // The kinds of the riders, seat by seat: the locomotive's five (one seat
    // left empty), then the carriage's three.
    static constexpr std::int32_t kLocomotiveRiders[] = {1, 2, 4, -1, 8, 16};
    static constexpr std::int32_t kCarriageRiders[] = {4, -1, -1, 1, -1, 2};

    CarriageRidersOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    void TearDown() override
    {
        if (world)
            for (Ref<TransitLine> line : *world->lines)
                for (Ref<Train> train : *line->trains)
                    train->RemoveVehicles(false);
        world.Reset();
        GLESPlayerTest::TearDown();
    }

    // Stations far off screen at (-300, 0) and (300, 0), the line between
    // them, and a train of two vehicles stopped halfway.
    Ref<Train> TrainWithRiders()
    {
        Ref<MapDefinition> map = MapCatalog::LoadMap(quarn::Str("test-plain"));
        EXPECT_TRUE(map);
        Ref<WorldController> made = New<WorldController>(map, New<SeededRandom>(5), 0, false);
        world = quarn::Handle<WorldController>(made);
        made->GetView()->AttachTo(Layers()->GetMainStack());
        Ref<Station> west = made->AddStation(1, 0, false, -1, true, Vector2(-300.0f, 0.0f));
        Ref<Station> east = made->AddStation(2, 0, false, -1, true, Vector2(300.0f, 0.0f));
        auto line = New<TransitLine>(made, 0, west, true);
        made->lines->Add(line);
        Ref<Link> link = line->GetLink(0);
        link->GetEnd1()->SetStation(east);
        link->Refresh();
        link->FinishRefresh();
        auto train = New<Train>(1, map->GetVehicleSpecs()->GetSpec(0));
        line->trains->Add(train);
        Ref<Game::Track> track = link->GetFirstTrack();
        train->Place(track, track->GetLength() / 2.0f + 24.0f, 0, nullptr, -1.0f);
        train->AddCarriage(nullptr, -1.0f);
        Seat(train->GetVehicle(0), kLocomotiveRiders, 10);
        Seat(train->GetVehicle(1), kCarriageRiders, 20);
        made->SetFocus(train->GetVehicle(0)->get_X() - 24.0f, 0.0f);
        made->SetZoom(12.0f);
        auto step = New<Game::TimeStep>();
        for (std::int32_t i = 0; i < 2; ++i)
            train->GetVehicle(i)->Update(step);
        return train;
    }

    void Seat(const Ref<Carriage>& vehicle, const std::int32_t (&kinds)[6], std::int32_t firstId)
    {
        for (std::int32_t seat = 0; seat < 6; ++seat)
            if (kinds[seat] > 0)
                vehicle->PlacePassenger(New<Peep>(world->GetTheme(), kinds[seat], firstId + seat), seat);
    }

    quarn::Handle<WorldController> world;
};

TEST_F(CarriageRidersOnGLES, RidersShowOverTheirBodies)
{
    Ref<Train> train = TrainWithRiders();
    RunFrames(2);

    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
    {
        SCOPED_TRACE(i);
        Ref<Carriage> vehicle = train->GetVehicle(i);
        Ref<Game::InstancedBatch> riders = vehicle->GetSeats()->GetIndicator();
        ASSERT_TRUE(riders);
        ASSERT_TRUE(vehicle->body && vehicle->body->meshObject);
        EXPECT_EQ(riders->get_GroupNumber(), vehicle->body->get_GroupNumber()) << "one layer for seats and body";
        EXPECT_GT(riders->queueOffset, vehicle->body->meshObject->queueOffset) << "the riders draw after the body";
        EXPECT_NE(vehicle->GetPeepAt(0)->GetColour(), vehicle->get_Color());
    }

    Image image;
    ReadBack(image);
    // The stations lie off screen: every dark pixel is a rider's.
    int ink = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
        {
            const std::uint8_t* pixel = image.GetRowPtr(row) + 4 * column;
            ink += pixel[0] < 100 && pixel[1] < 100 && pixel[2] < 100 ? 1 : 0;
        }
    EXPECT_GT(ink, 100) << "the riders' shapes show on the bodies";
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/CarriageRiders.png");
}

}  // namespace
}  // namespace GameTests::shape_player::carriage_riders_gles_tests
