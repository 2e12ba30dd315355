// Stations in the running player, with their shapes drawn: the shape and
// pre-appearance disc a station is built with (none for a hidden shape),
// their colours (marked, blended toward the reference theme), a change of
// shape with its waiting passengers, the mark of a line in edit, the line
// halo, and the burst, ping and tap flash as their timelines run; and the picture on OpenGL ES of five
// shapes, an interchange, a marked station, a halo and two line ends.
//
// The picture is Data/Stations.png, compared within one level per channel.
// To draw it anew (after a deliberate change of what stations draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='StationsOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <string>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/LineHalo.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationFlash.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::passenger_player::station_tests
{
namespace
{

using Game::ColourStyle;
using Game::LineEndLink;
using Game::MapDefinition;
using Game::MapView;
using Game::MeshNodeHolder;
using Game::SceneNode;
using Game::SlotAndLane;
using Game::Station;
using Game::TransitLine;
using Game::TweenManager;
using Game::TweenPass;
using Game::WorldController;
using OmbraEngine::Vector2;

// Three opaque colours that differ in every channel, so an expectation met by the wrong one of
// them cannot pass. The fixture puts each into both halves of its ColorPair, which makes the
// expected value independent of the half that is current.
const Color32 kCentre(255, 255, 255, 255);
const Color32 kRing(40, 40, 52, 255);
const Color32 kDisc(200, 200, 190, 255);
// Indexed by line index: a line built with index 0 is expected in the first colour, here and in
// the halo and flash tests. The length has to agree with the 3 used in SetUp for the array, the
// loop and lineColourCount.
const Color32 kLines[] = {Color32(218, 52, 44, 255), Color32(30, 110, 200, 255), Color32(245, 190, 20, 255)};

// Builds a small world on the passenger fixture's theme and attaches its view to the main stack,
// so that stations added by a test get real nodes. No time passes by itself for the tweens a test
// checks: it moves them on with RunTweens.
class StationsInPlayer : public PassengersInPlayer
{
protected:
    void SetUp() override
    {
        // Each test's player makes its own tween manager.
        ResetTweenManager();
        // Has to come before the lines below, which write into the theme the base fixture
        // provides.
        PassengersInPlayer::SetUp();
        // The first pair colours a symbol's centre and the second its ring, as the colour test
        // reads them back. The same object also becomes the current style, so both ways to the
        // style give the same colours.
        theme->firstStyle = New<ColourStyle>(New<ColorPair>(kCentre, kCentre), New<ColorPair>(kRing, kRing), 8.0f);
        theme->style = theme->firstStyle;
        theme->discColour = New<ColorPair>(kDisc, kDisc);
        theme->lineColours = quarn::Array<Ref<ColorPair>>::New(3);
        for (std::int32_t i = 0; i < 3; ++i)
            (*theme->lineColours)[i] = New<ColorPair>(kLines[i], kLines[i]);
        auto map = New<MapDefinition>();
        map->SetTheme(theme);
        map->lineColourCount = 3;
        // A plain station holds 6 and an interchange 9. The queue's row length is checked against
        // the first: min(6, 6) = 6.
        map->stationCapacity = 6;
        map->interchangeCapacity = 9;
        // The fixed seed makes whatever the world draws at random repeat from run to run.
        world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        Ref<MapView> view = world->GetView();
        view->AttachTo(Layers()->GetMainStack());
        view->SetPosition(0.0f, 0.0f);
        // At zoom 1 sizes that are divided by the zoom keep their plain value. The ping test sets
        // 1.5 itself, and the next test starts again from a new world.
        view->SetZoom(1.0f);
    }
    // Undoes SetUp in reverse: the view leaves the stack while the world still exists, then the
    // world is released before the base fixture goes. The reference is static, so without the
    // reset it would keep this test's world alive into the next one.
    void TearDown() override
    {
        world->GetView()->Detach();
        world = nullptr;
        PassengersInPlayer::TearDown();
        ResetTweenManager();
    }

    // Places a station through the world, as the game's own stations are, with `noShape` asking
    // for one that draws no symbol. The -1 stands where the record tests pass an explicit id.
    static Ref<Station> Add(std::int32_t shape, float x, float y, bool noShape = false)
    {
        return world->AddStation(shape, 0, false, -1, noShape, Vector2(x, y));
    }
    // Advances the frame pass in steps of 0.05 s and returns once the given time is covered. The
    // small slack absorbs the rounding of the summed float, so 0.7 takes 14 steps and not a 15th.
    // A time that is no multiple of 0.05 is rounded up to the next step.
    static void RunTweens(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            TweenManager::RunPass(TweenPass::Frame, 0.05f);
    }
    static Ref<Game::SceneContainer> Layer(std::int32_t index) { return world->GetView()->GetLayer(index); }
    static Ref<MeshNodeHolder> Symbol(const Ref<Station>& station)
    {
        return quarn::As<MeshNodeHolder>(station->GetShapeNode());
    }

    // Static because the helpers above, and AddHandle below, are static and reach the world
    // without a fixture object.
    static inline Ref<WorldController> world;
};

// Compares two stations of the same shape that differ in the hidden flag alone. The disc hangs
// under a node of its own, and that node has no container yet, so the disc exists without being
// drawn.
TEST_F(StationsInPlayer, AStationIsBuiltWithItsSymbolAndDiscUnlessItsShapeIsHidden)
{
    Ref<Station> shaped = Add(4, 0, 0);
    Ref<MeshNodeHolder> symbol = Symbol(shaped);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->get_Container(), shaped->GetNode());
    EXPECT_EQ(shaped->GetNode()->get_Container(), Layer(MapView::kStationLayer));
    ASSERT_TRUE(shaped->GetPreAppearDisc());
    EXPECT_EQ(shaped->GetPreAppearDisc()->get_Container(), shaped->GetPreAppearNode());
    EXPECT_FALSE(shaped->GetPreAppearNode()->get_Container()) << "the disc waits off the map";
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(shaped->GetPreAppearDisc())->get_Color(), kDisc);
    EXPECT_EQ(shaped->GetQueue()->GetPerRow(), 6) << "min(capacity, 6) a row";

    Ref<Station> hidden = Add(4, 100, 0, true);
    EXPECT_FALSE(hidden->GetShapeNode());
    EXPECT_FALSE(hidden->GetPreAppearDisc());
    // An empty node shows that neither a symbol nor any other child was made, while the queue sits
    // on a layer of its own and does not depend on the symbol.
    EXPECT_EQ(hidden->GetNode()->get_ChildCount(), 0);
    EXPECT_EQ(hidden->GetQueue()->get_Container(), Layer(MapView::kQueueLayer)) << "its queue is drawn";
}

// Reads one content node throughout, so the test also shows that marking and blending recolour the
// existing symbol instead of replacing it. After the first RefreshColours no further call is made:
// SetMarked and SetThemeBlend have to update the colours themselves.
TEST_F(StationsInPlayer, TheSymbolsColoursFollowTheMarkAndTheThemeBlend)
{
    Ref<Station> station = Add(1, 0, 0);
    station->RefreshColours();
    Ref<MeshObjectNode> content = Symbol(station)->get_ContentNode();
    EXPECT_EQ(content->get_Color(), kRing) << "the ring in the style's second colour";
    EXPECT_EQ(content->get_SecondaryColor(), kCentre) << "the centre in its first";

    station->SetMarked(true);
    const Color32 marked = ColorPair::ResolveCurrent(Game::UiPalette::Get(7));
    EXPECT_EQ(content->get_Color(), marked);
    EXPECT_EQ(content->get_SecondaryColor(), kCentre);
    station->SetThemeBlend(1.0f);
    EXPECT_EQ(content->get_Color(), kBackdrop) << "marked, blended all the way to the theme's main colour";
    // The blend is still 1 here. Taking the mark off therefore changes the colour blended toward,
    // from the map theme's main colour to the reference theme's, and both parts of the symbol end
    // up in it.
    station->SetMarked(false);

    Ref<Game::MapTheme> reference =
        Game::ThemeCatalogue::GetInstance()->Find(quarn::Str(std::string(Game::MapDataKeys::kReferenceThemeId)));
    ASSERT_TRUE(reference) << "the application loaded the reference theme";
    const Color32 referenceMain = ColorPair::ResolveCurrent(reference->GetColour());
    EXPECT_EQ(content->get_Color(), referenceMain);
    EXPECT_EQ(content->get_SecondaryColor(), referenceMain);
    // Halfway from the ring's own colour, not from the fully blended one set before: each blend
    // starts from the unblended colours.
    station->SetThemeBlend(0.5f);
    EXPECT_EQ(content->get_Color(), Color32::Lerp(kRing, referenceMain, 0.5f));
}

// Waiting symbols are 2, 4, 2, 8. Changing to 2 removes two passengers and leaves 4 and 8;
// changing to 8 then leaves only 4. The second argument chooses between fading the old symbol and
// removing it at once.
TEST_F(StationsInPlayer, ANewShapeDropsThePassengersBoundForItAndFadesTheOldSymbol)
{
    Ref<Station> station = Add(1, 0, 0);
    const std::int32_t symbols[] = {2, 4, 2, 8};
    for (std::int32_t i = 0; i < 4; ++i)
        station->GetQueue()->Add(Make(symbols[i], i + 1), -1);
    // Held here because the station lets go of this node as its current symbol, while the test
    // still has to watch it fade and leave its container.
    Ref<SceneNode> old = station->GetShapeNode();

    station->ChangeShape(2, true);
    EXPECT_EQ(station->GetShape(), 2);
    EXPECT_EQ(station->GetWaitingCount(), 2) << "the two bound for the new shape have arrived";
    EXPECT_FALSE(station->GetQueue()->HasSymbol(2));
    EXPECT_NE(station->GetShapeNode(), old);
    EXPECT_EQ(station->GetShapeNode()->get_Container(), station->GetNode());
    EXPECT_EQ(old->get_Container(), station->GetNode()) << "still fading";
    RunTweens(0.7f);
    EXPECT_FALSE(old->get_Container()) << "faded out";
    EXPECT_NEAR(station->GetAppearScale(), 1.0f, 1e-4f) << "the new symbol popped in";

    old = station->GetShapeNode();
    station->ChangeShape(8, false);
    EXPECT_FALSE(old->get_Container()) << "at once";
    EXPECT_EQ(station->GetWaitingCount(), 1);
}

// The line being edited marks the appeared stations it serves, and lets
// every station go when the edit ends.
TEST_F(StationsInPlayer, ALineInEditMarksTheStationsItServes)
{
    Ref<Station> a = Add(1, 0, 0);
    Ref<Station> b = Add(2, 200, 0);
    Ref<Station> c = Add(4, 400, 0);
    Ref<TransitLine> line = New<TransitLine>(world, 0, a, true);
    world->lines->Add(line);
    // The line starts at `a`; giving its first link's far end to `b` makes it serve two stations,
    // with `c` left outside as the control.
    line->GetLink(0)->GetEnd1()->SetStation(b);
    line->SetInEdit(true);
    EXPECT_TRUE(line->IsInEdit());
    EXPECT_TRUE(a->IsMarked());
    EXPECT_TRUE(b->IsMarked());
    EXPECT_FALSE(c->IsMarked()) << "not on the line";
    line->SetInEdit(false);
    // Includes `c`, which was never marked, so ending the edit is shown to leave no station
    // marked, on the line or off it.
    for (const Ref<Station>& station : {a, b, c})
        EXPECT_FALSE(station->IsMarked()) << station->GetId();
    line->Destroy();
}

// Follows one station through red shown, red again, blue, then two ways to hide. The halo's
// identity tells whether a new one was made: the repeated call for red returns the same object and
// starts no flash even though it asks for one.
TEST_F(StationsInPlayer, TheLineHaloIsMadeOncePerLine)
{
    Ref<Station> station = Add(1, 0, 0);
    Ref<TransitLine> red = New<TransitLine>(world, 0, station, true);
    Ref<TransitLine> blue = New<TransitLine>(world, 1, station, true);
    station->ShowLineHalo(red, false);
    Ref<Game::LineHalo> halo = station->GetLineHalo();
    ASSERT_TRUE(halo);
    EXPECT_EQ(halo->GetLineIndex(), 0);
    EXPECT_EQ(halo->GetNode()->get_Container(), Layer(MapView::kHaloLayer));
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(halo->outline)->get_Color(), kLines[0]);
    station->ShowLineHalo(red, true);
    EXPECT_EQ(station->GetLineHalo(), halo) << "the same line changes nothing";
    EXPECT_FALSE(station->GetTapFlash()->IsPlaying());

    station->ShowLineHalo(blue, true);
    EXPECT_NE(station->GetLineHalo(), halo);
    EXPECT_TRUE(station->GetTapFlash()->IsPlaying()) << "the flash follows";
    // Hiding names a line and has an effect only if the halo is that line's: red is refused while
    // blue shows. A null line matches whichever halo is there.
    station->HideLineHalo(red, false);
    EXPECT_TRUE(station->GetLineHalo()) << "another line's halo stays";
    station->HideLineHalo(nullptr, false);
    EXPECT_FALSE(station->GetLineHalo());
    RunTweens(0.5f);
    // This is still the first halo, red's, which blue replaced. It has to fade and leave the layer
    // although the station no longer refers to it.
    EXPECT_FALSE(halo->GetNode()->get_Container()) << "faded out";
}

// Looks at each effect at its start, partway and after its end. References to the nodes are kept
// so that their scale and container can be read after they have left the map.
TEST_F(StationsInPlayer, BurstPingAndFlashRunTheirCourseAndLeave)
{
    Ref<Station> station = Add(1, 40, 20);
    Ref<Game::SceneContainer> effects = Layer(MapView::kEffectsLayer);
    const std::int32_t before = effects->get_ChildCount();
    station->PlayBurst();
    ASSERT_EQ(effects->get_ChildCount(), before + 1);
    // New effects are appended, so the count taken beforehand is the index of the burst. The ping
    // is found the same way on the station layer.
    Ref<SceneNode> burst = effects->GetChildAt(before);
    EXPECT_EQ(burst->GetPosition(), Vector2(40, 20));
    EXPECT_EQ(burst->get_Scale(), 0.0f);
    RunTweens(0.8f);
    EXPECT_GT(burst->get_Scale(), 3.0f);
    EXPECT_LT(burst->get_Alpha(), 255);
    // Together with the 0.8 s above this makes 1.75 s, just past the burst's length of 1.667 s.
    RunTweens(0.95f);
    EXPECT_FALSE(burst->get_Container()) << "gone after 1.667 s";

    const std::int32_t stationNodes = Layer(MapView::kStationLayer)->get_ChildCount();
    // Set before the ping and left for the flash as well, so both are checked at a zoom other than
    // 1: the ping starts at 45 / 1.5 = 30.
    world->SetZoom(1.5f);
    station->PlayPing();
    Ref<SceneNode> ping = Layer(MapView::kStationLayer)->GetChildAt(stationNodes);
    EXPECT_FLOAT_EQ(ping->get_Scale(), 30.0f) << "45 / zoom";
    EXPECT_EQ(ping->get_Alpha(), 200);
    RunTweens(1.0f);
    EXPECT_GT(ping->get_Scale(), 60.0f);
    RunTweens(1.05f);
    EXPECT_FALSE(ping->get_Container());

    Ref<TransitLine> red = New<TransitLine>(world, 0, station, true);
    station->FlashLine(red);
    Ref<MeshObjectNode> flash = station->GetTapFlash()->GetNode();
    EXPECT_EQ(flash->get_Container(), effects);
    EXPECT_EQ(flash->get_Alpha(), 155);
    EXPECT_EQ(flash->get_Color(), kLines[0]);
    RunTweens(0.4f);
    EXPECT_GT(flash->get_Scale(), 1.0f);
    RunTweens(0.45f);
    // 8 * 18 / 1.5 = 96. The node keeps its last scale after leaving the layer, so the final size
    // can still be read at 0.85 s.
    EXPECT_NEAR(flash->get_Scale(), 8.0f * 18.0f / 1.5f, 0.2f);
    EXPECT_FALSE(flash->get_Container());
    EXPECT_FALSE(station->GetTapFlash()->IsPlaying());
}

// ---- The picture ----

class StationsOnGLES : public GLESPlayerTest<StationsInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    // The same size goes to the GLES player and to the fixture's screen members, so the layout and
    // the image read back agree.
    StationsOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    // A line end handle of the line at the station, leaving in `slot`.
    static void AddHandle(const Ref<TransitLine>& line, const Ref<Station>& station, std::int32_t slot)
    {
        auto handle = New<LineEndLink>(line, world->TakeLinkId(), 1.0f);
        handle->GetEnd0()->Attach(station, SlotAndLane(slot, 0));
        // The eight slots are directions round the station, and adding 4 gives the opposite one: 2
        // becomes 6, and 6 wraps round to 2.
        handle->GetEnd1()->slot = (slot + 4) % 8;
        // The layout comes first because the redraw draws what it has placed.
        handle->LayOut();
        handle->Redraw(true);
    }
};

TEST_F(StationsOnGLES, FiveShapesAnInterchangeAMarkedStationAHaloAndTwoLineEnds)
{
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer1Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(kBackdrop);
    // Put at the back so that everything the world draws stays in front of it.
    Layers()->GetMainStack()->AddChildAtBack(backdrop);

    const std::int32_t shapes[] = {1, 2, 4, 8, 16};
    // Spaces the five shapes evenly, from x = -320 to 320 in steps of 160.
    for (std::int32_t i = 0; i < 5; ++i)
        Add(shapes[i], -320.0f + 160.0f * static_cast<float>(i), 200.0f)->RefreshColours();
    Ref<Station> interchange = Add(1, -250.0f, -20.0f);
    interchange->Upgrade(8);
    Ref<Station> marked = Add(4, 0.0f, -20.0f);
    marked->SetMarked(true);
    Ref<Station> haloed = Add(2, 250.0f, -20.0f);
    haloed->RefreshColours();
    interchange->RefreshColours();
    Ref<TransitLine> blue = New<TransitLine>(world, 1, haloed, true);
    haloed->ShowLineHalo(blue, false);

    Ref<Station> terminus = Add(256, -120.0f, -220.0f);
    terminus->RefreshColours();
    AddHandle(New<TransitLine>(world, 0, terminus, true), terminus, 2);
    AddHandle(New<TransitLine>(world, 2, terminus, true), terminus, 6);
    // Three passengers waiting at the circle: drawn through the queue's
    // batch beside the symbol (once they were not drawn at all).
    Ref<Station> waiting = (*world->stations)[0];
    for (std::int32_t symbol : {2, 4, 8})
        waiting->AddPeep(New<Game::Peep>(theme, symbol, world->TakePeepId()));
    waiting->GetQueue()->Update(step, 1.0f);
    // Lets the appearance tweens run on before the frames are drawn, so that the picture does not
    // catch a symbol or the halo at its start.
    RunTweens(1.0f);
    RunFrames(2);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/Stations.png");
}

}  // namespace
}  // namespace GameTests::passenger_player::station_tests
