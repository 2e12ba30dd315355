// The shape library in the running player, with the application controller
// started (its stage layers give the draw orders) on a 1024 x 768 screen, so
// circles have the base 32 segments: the library built once, the asset
// icons and their containers, the padlocks, the no-entry sign, the dashed
// ring, the playback icons, the unit circle path, the unit shapes, the
// emblem, the marker sprites, the burst and the progress arcs, read back from
// the meshes and nodes. A review sheet of every set is written for a person
// to look at.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Support/ReviewSheet.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::shape_library_player_tests
{

using namespace shape_player;
using quarn::testing::Raises;

// ---- The library object -----------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, TheLibraryIsBuiltOnceWithEveryConstructorSet)
{
    Ref<ShapeLibrary> library = Library();
    // The counter is read only after Library() has returned, so meshes built by that first access
    // are not counted. A difference below can come only from GetInstance building again.
    const std::int32_t serial = MeshData::serialCounter;
    EXPECT_EQ(ShapeLibrary::GetInstance(), library);
    EXPECT_EQ(MeshData::serialCounter, serial) << "the second call built meshes";

    // Indexed by kind. -1 stands for a kind with no set at all (0 and 5); the other numbers are
    // how many meshes the kind's list must hold, a second one being the details drawn in their own
    // colour.
    const std::int32_t meshesPerKind[] = {-1, 2, 1, 1, 2, -1, 2, 1, 2, 2};
    // Fatal, because the loop below indexes the array with 0 to 9.
    ASSERT_EQ(library->assetIconSets->Length(), 10);
    for (std::int32_t kind = 0; kind < 10; ++kind)
    {
        Ref<ShapeLibrary::MeshList> meshes = library->assetIconSets[kind];
        if (meshesPerKind[kind] < 0)
        {
            // A kind without an icon has a null list, not an empty one, so the loop must move on
            // before it calls Count().
            EXPECT_FALSE(meshes) << "kind " << kind;
            continue;
        }
        ASSERT_TRUE(meshes) << "kind " << kind;
        EXPECT_EQ(meshes->Count(), meshesPerKind[kind]) << "kind " << kind;
        for (const Ref<MeshData>& mesh : *meshes)
        {
            ASSERT_TRUE(mesh) << "kind " << kind;
            // A finished mesh has let go of its builder; one that still holds it was never
            // completed.
            EXPECT_FALSE(mesh->builder) << "kind " << kind << " is not finished";
        }
    }
    for (const Ref<quarn::Array<Ref<MeshData>>>& set :
         {library->padlockIcons, library->noEntrySign, library->playbackIcons})
        for (const Ref<MeshData>& mesh : *set)
            EXPECT_TRUE(mesh && !mesh->builder);
    // Allocated empty for the icons built on request.
    EXPECT_EQ(library->mutedSpeakerIcon->Length(), 2);
    EXPECT_EQ(library->triangleIcons->Length(), 2);
    EXPECT_EQ(library->cameraIcon->Length(), 3);
    EXPECT_EQ(library->keyholePanelIcon->Length(), 2);
    // The array exists with its three slots, but a slot stays null until the icon is asked for.
    EXPECT_FALSE(library->cameraIcon[0]);
    EXPECT_EQ(library->stationShapes->Count(), 0);
    EXPECT_EQ(library->vehicleShapes->Count(), 0);
    // Two calls must hand out the same node. The check after this one is needed too, since two
    // null results would also compare equal.
    EXPECT_EQ(library->GetDashedRing(), library->GetDashedRing());
    EXPECT_TRUE(library->GetDashedRing());
}

// ---- Asset icons and their containers ---------------------------------------------------

const outlines::AssetIconShape& IconShape(std::int32_t kind)
{
    // The table is searched by its kind field and not indexed by it. A kind that is not listed
    // gives the first entry, so a caller has to pass one that is there or it compares against the
    // wrong picture.
    for (const outlines::AssetIconShape& icon : outlines::kAssetIconShapes)
        if (icon.kind == kind)
            return icon;
    return outlines::kAssetIconShapes[0];
}

TEST_F(ShapeLibraryInPlayer, AssetIconsAreScaledAndTheirContainersColourEachMesh)
{
    Ref<ShapeLibrary> library = Library();
    // For these kinds the first mesh is compared with the main outline alone. The expected box is
    // the outline's own box times 1.84, so a point at 0.5 in the outline has to be at 0.92 in the
    // mesh.
    for (std::int32_t kind : {2, 3, 9})
        ExpectBox(BoxOf(library->assetIconSets[kind]->get_Item(0)), BoxOf(IconShape(kind).main.points, 1.84f), 1e-5f,
                  IconShape(kind).picture);
    // All of kind 4's detail pieces share one mesh, its second, so the expected box is the union
    // over every point of every piece, scaled like the main outline.
    Box windows;
    for (const outlines::Piece& window : IconShape(4).details)
        for (const outlines::Point& p : window.points)
            windows.Add(Vector2(p.x * 1.84f, p.y * 1.84f));
    ExpectBox(BoxOf(library->assetIconSets[4]->get_Item(1)), windows, 1e-5f, "tram windows");

    // Kinds 0 and 5 are valid slots that hold null, and for them the result is null. Kinds -1 and
    // 10 lie outside the ten slots and raise instead, so a caller must handle the two cases
    // differently.
    EXPECT_FALSE(library->BuildShapeContainer(0, kRed, kBlue, 3, 1, 10.0f));
    EXPECT_FALSE(library->BuildShapeContainer(5, kRed, kBlue, 3, 1, 10.0f));
    for (std::int32_t kind : {-1, 10})
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] {
            library->BuildShapeContainer(kind, kRed, kBlue, 3, 1, 10.0f);
        })) << kind;

    // Kind 3 has one mesh, so the container gets one child in the first colour and the second
    // colour goes unused. The 3 and the 1 after the colours become the child's group number and
    // engine layer.
    Ref<Game::SceneContainer> single = library->BuildShapeContainer(3, kRed, kBlue, 3, 1, 10.0f);
    ASSERT_TRUE(single);
    ASSERT_EQ(single->get_ChildCount(), 1);
    // The size of 10 goes to the child and the container stays at 1. A scale set on the container
    // later therefore multiplies the icon's size and does not replace it.
    EXPECT_EQ(single->get_Scale(), 1.0f);
    auto node = quarn::Cast<MeshObjectNode>(single->GetChildAt(0));
    EXPECT_EQ(node->get_Mesh(), library->assetIconSets[3]->get_Item(0));
    EXPECT_EQ(node->get_Color(), kRed);
    EXPECT_EQ(node->get_GroupNumber(), 3);
    EXPECT_EQ(node->get_EngineLayer(), 1);
    EXPECT_EQ(node->get_Scale(), 10.0f);

    // With two meshes the children follow the order of the list: child 0 is the main mesh in the
    // first colour, child 1 the details in the second. Each child carries the scale of 2 itself,
    // so the two stay aligned.
    Ref<Game::SceneContainer> pair = library->BuildShapeContainer(4, kRed, kBlue, 5, 0, 2.0f);
    ASSERT_EQ(pair->get_ChildCount(), 2);
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(pair->GetChildAt(0))->get_Color(), kRed);
    auto details = quarn::Cast<MeshObjectNode>(pair->GetChildAt(1));
    EXPECT_EQ(details->get_Color(), kBlue);
    EXPECT_EQ(details->get_Mesh(), library->assetIconSets[4]->get_Item(1));
    EXPECT_EQ(details->get_Scale(), 2.0f);
}

// ---- Padlocks ---------------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, PadlocksAreBuiltAtSevenTenthsAndPlacedByTheirNode)
{
    Ref<ShapeLibrary> library = Library();
    ExpectBox(BoxOf(library->padlockIcons[0]), BoxOf(outlines::kOpenPadlock.points, 0.7f), 1e-5f, "open");
    // The closed padlock joins two outlines in one mesh. Only the shackle's top left corner is
    // added to the body's box, so the check also fails if the shackle reaches below the body or
    // past its right side.
    Box closed = BoxOf(outlines::kClosedPadlockBody.points, 0.7f);
    const Box shackle = BoxOf(outlines::kClosedPadlockShackle.points, 0.7f);
    closed.Add(Vector2(shackle.xMin, shackle.yMax));
    ExpectBox(BoxOf(library->padlockIcons[1]), closed, 1e-5f, "closed");

    // A group number of -1 asks for the default, which is layer 25 for padlocks; an explicit
    // number such as the 4 further down is kept as given. The position is not multiplied by the
    // scale: y stays 0.08 at scale 5.
    Ref<MeshObjectNode> node = library->CreatePadlockNode(1, kRed, -1, 1, 0.0f, 0.08f, 5.0f);
    EXPECT_EQ(node->get_Mesh(), library->padlockIcons[1]);
    EXPECT_EQ(node->get_GroupNumber(), Layers()->GetLayer25Index());
    EXPECT_EQ(node->get_EngineLayer(), 1);
    EXPECT_EQ(node->get_X(), 0.0f);
    EXPECT_FLOAT_EQ(node->get_Y(), 0.08f);
    EXPECT_EQ(node->get_Scale(), 5.0f);
    EXPECT_EQ(node->get_Color(), kRed);
    EXPECT_EQ(library->CreatePadlockNode(0, kRed, 4, 0, 1.0f, 2.0f, 1.0f)->get_GroupNumber(), 4);
    // There are two padlocks, 0 open and 1 closed, so these are the nearest indices on either side
    // of the range.
    for (std::int32_t index : {-1, 2})
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>(
            [&] { library->CreatePadlockNode(index, kRed, 4, 0, 0.0f, 0.0f, 1.0f); }));
}

// ---- The no-entry sign ------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, NoEntrySignIsARingInsideRadius37AndABarAcrossIt)
{
    Ref<ShapeLibrary> library = Library();
    const std::vector<Vector2> ring = SolidPositions(library->noEntrySign[0]);
    // Counts the vertices on the outer rim. The loop below then takes the smallest and largest
    // radius over all vertices, which gives a band 12.25 wide, from 24.75 to 37.
    EXPECT_EQ(CountAtRadius(ring, 37.0f, 1e-3f), 64);
    float inner = 1e9f, outer = 0.0f;
    for (Vector2 p : ring)
    {
        inner = std::min(inner, p.get_magnitude());
        outer = std::max(outer, p.get_magnitude());
    }
    EXPECT_NEAR(outer, 37.0f, 1e-3f);
    EXPECT_NEAR(inner, 24.75f, 0.05f);

    // The bar: the chords between arc points from 0.31 pi and 1.31 pi, swept
    // by -0.12 pi, filled from the middle.
    const std::vector<Vector2> bar = SolidPositions(library->noEntrySign[1]);
    // The four corners in radians. 0.31 pi less 0.12 pi is 0.19 pi, so the first end is centred on
    // 0.25 pi, and the other on 1.25 pi: the bar lies along the 45 degree diagonal. Its width is
    // the chord 2 x 37 x sin(0.06 pi), about 13.9.
    for (float angle : {0.9738938f, 0.9738938f - 0.3769911f, 4.1154861f, 4.1154861f - 0.3769911f})
    {
        const Vector2 corner(37.0f * std::cos(angle), 37.0f * std::sin(angle));
        EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [&](Vector2 p) {
            return (p - corner).get_magnitude() < 1e-3f;
        })) << angle;
    }
    // The fill's middle is a vertex of its own at the origin, besides the corners.
    EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](Vector2 p) { return p.get_magnitude() < 1e-4f; }));
    for (Vector2 p : bar)
        EXPECT_LT(p.get_magnitude(), 37.001f);

    // Ring and bar are separate nodes over separate meshes, and they go to different render
    // groups, layer 7 for the ring and layer 10 for the bar. Called with null, the ring shows the
    // first colour of palette 11.
    Ref<MeshNode> ringNode = library->CreateNoEntryRing(nullptr);
    EXPECT_EQ(ringNode->meshData, library->noEntrySign[0]);
    EXPECT_EQ(ringNode->get_RenderGroup(), Layers()->GetLayer7Index());
    EXPECT_EQ(ringNode->get_Key().layer, 0);
    EXPECT_EQ(ringNode->get_Color(), Game::UiPalette::Get(11)->get_First());
    Ref<MeshNode> barNode = library->CreateNoEntryBar(nullptr);
    EXPECT_EQ(barNode->meshData, library->noEntrySign[1]);
    EXPECT_EQ(barNode->get_RenderGroup(), Layers()->GetLayer10Index());
}

// ---- The dashed ring --------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, DashedRingHasEightDashesASeventhOfATurnApart)
{
    Ref<MeshObjectNode> node = Library()->GetDashedRing();
    EXPECT_EQ(node->get_GroupNumber(), Layers()->GetLayer26Index());
    EXPECT_EQ(node->get_EngineLayer(), 1);
    Ref<MeshData> ring = node->get_Mesh();
    const std::int32_t count = ring->GetPositions()->Length();
    // Fatal, because an eighth of the count is the stride by which the loops below step from dash
    // to dash.
    ASSERT_EQ(count % 8, 0);
    const std::int32_t dash = count / 8;
    // A band from radius 0.955 to 1.045 (its mitred corners a little beyond).
    for (Vector2 p : SolidPositions(ring))
    {
        EXPECT_GT(p.get_magnitude(), 0.955f - 1e-3f);
        EXPECT_LT(p.get_magnitude(), 1.045f + 1e-3f);
    }
    // Dash k is the first one turned by k x 2 pi / 7; the eighth lies on it.
    for (std::int32_t k = 1; k < 8; ++k)
    {
        // 2 pi / 7, about 51.4 degrees. With dashes of 33 degrees this leaves gaps of about 18.4
        // degrees. Seven steps make a whole turn, which is why k = 7 comes back to dash 0.
        const float angle = static_cast<float>(k) * 0.8975979f;
        for (std::int32_t i = 0; i < dash; ++i)
        {
            const Vector2 p = (*ring->GetPositions())[i];
            const Vector2 turned(p.x * std::cos(angle) - p.y * std::sin(angle),
                                 p.x * std::sin(angle) + p.y * std::cos(angle));
            // Vertex i of dash k is compared with vertex i of dash 0, so every dash must add its
            // vertices in the same order and as one unbroken block.
            EXPECT_NEAR(((*ring->GetPositions())[k * dash + i] - turned).get_magnitude(), 0.0f, 1e-4f)
                << "dash " << k << " vertex " << i;
        }
    }
    // The dash spans 33 degrees from angle 0 (its square end across the last
    // chord reaches a little further).
    float widest = 0.0f;
    // Only the first dash is measured, as it starts at angle 0 and stays well clear of the jump in
    // atan2 at half a turn. The tolerance of 0.006 radians, about a third of a degree, takes in
    // the square end.
    for (std::int32_t i = 0; i < dash; ++i)
        widest = std::max(widest, std::atan2((*ring->GetPositions())[i].y, (*ring->GetPositions())[i].x));
    EXPECT_NEAR(widest, 33.0f * 0.017453292f, 0.006f);

    // Without the application controller the ring has no draw order.
    Ref<AppMain> app = AppMain::instance;
    // The controller is a global, so it is put back right after the check, and the check is an
    // EXPECT so that a mismatch still reaches that line. BuildDashedRing is called directly
    // because GetDashedRing would return the node it already keeps.
    AppMain::instance = nullptr;
    EXPECT_EQ(ShapeLibrary::BuildDashedRing()->get_GroupNumber(), -1);
    AppMain::instance = app;
}

// ---- Playback icons ---------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, PlaybackIconsAndTheirNodes)
{
    Ref<ShapeLibrary> library = Library();
    // Building a mesh for an unknown icon number gives null, while making a node for one raises,
    // as the node takes its mesh from the array of five. Valid numbers are 0 to 4.
    EXPECT_FALSE(ShapeLibrary::BuildPlaybackIcon(5));
    EXPECT_FALSE(ShapeLibrary::BuildPlaybackIcon(-1));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { library->CreatePlaybackIconNode(5, kRed, -1, 1, 1); }));

    // Icon 2 is not centred on the origin: from -0.65 to 1.02 its middle is at 0.185. The review
    // sheet below shifts its view by 0.18 for this icon.
    const Box forward = BoxOf(library->playbackIcons[2]);
    EXPECT_FLOAT_EQ(forward.xMax, 1.02f);
    EXPECT_FLOAT_EQ(forward.xMin, -0.65f);
    ExpectBox(BoxOf(library->playbackIcons[0]), {-0.385f, 0.385f, -0.5f, 0.5f}, 0.0f, "pause");

    // As with the padlocks, -1 picks a default group, here layer 19, and a group passed in, such
    // as the 7 below, is kept.
    Ref<MeshObjectNode> play = library->CreatePlaybackIconNode(1, kBlue, -1, 1, 30.0f);
    EXPECT_EQ(play->get_Mesh(), library->playbackIcons[1]);
    EXPECT_EQ(play->get_GroupNumber(), Layers()->GetLayer19Index());
    EXPECT_EQ(play->get_EngineLayer(), 1);
    EXPECT_EQ(play->get_Scale(), 30.0f);
    EXPECT_EQ(play->get_Color(), kBlue);
    EXPECT_EQ(library->CreatePlaybackIconNode(4, kBlue, 7, 0, 1.0f)->get_GroupNumber(), 7);
}

// ---- The unit circle path and the unit shapes -------------------------------------------

TEST_F(ShapeLibraryInPlayer, UnitCirclePathRunsClockwiseFromTheTopWithCircleSegmentsPoints)
{
    Ref<ShapeLibrary> library = Library();
    Ref<Game::PointPath> path = library->unitCirclePath;
    // At 32 points the step is 11.25 degrees, so point 1 is near (0.195, 0.981): x has grown and y
    // has dropped, which is clockwise from the top.
    ASSERT_EQ(path->get_Count(), 32);
    EXPECT_NEAR(path->GetPoint(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(path->GetPoint(0).y, 1.0f, 1e-6f);
    EXPECT_GT(path->GetPoint(1).x, 0.0f);
    EXPECT_LT(path->GetPoint(1).y, 1.0f);
    // The last point is one step short of the first, about 0.196 away. Code that walks the whole
    // circle has to return to point 0 itself.
    EXPECT_GT((path->GetPoint(31) - path->GetPoint(0)).get_magnitude(), 0.1f) << "no closing point";
    EXPECT_LT(path->GetPoint(31).x, 0.0f);

    // A resize that changes the segment count rebuilds it with that count.
    for (std::int32_t segments : {41, 40, 64})
    {
        // Each count differs from the one before it (32, then 41, 40 and 64), so each pass goes
        // through the changed-count case. The tuning value has to be set first, since the resize
        // takes the count from it.
        Game::GameTuning::CircleSegments = segments;
        library->OnScreenResize();
        EXPECT_EQ(library->unitCirclePath->get_Count(), segments);
    }
}

TEST_F(ShapeLibraryInPlayer, UnitShapesAreBuiltOnceAtTheirDetail)
{
    Ref<ShapeLibrary> library = Library();
    struct Row
    {
        // A pointer to the getter, so that one loop can check all four discs. It is called through
        // the dereferenced library, because .* needs the object itself.
        Ref<MeshData> (ShapeLibrary::*get)();
        std::int32_t points;
    };
    const Row discs[] = {{&ShapeLibrary::GetUnitCircleLowDetail, 16},
                         {&ShapeLibrary::GetUnitCircleMidDetail, 32},
                         {&ShapeLibrary::GetUnitCircle, 64},
                         {&ShapeLibrary::GetUnitCircleHighDetail, 96}};
    for (const Row& row : discs)
    {
        Ref<MeshData> disc = ((*library).*row.get)();
        // The getter builds on the first call and returns the same mesh afterwards, so nodes that
        // use it share it and must not change it.
        EXPECT_EQ(((*library).*row.get)(), disc);
        const std::vector<Vector2> points = SolidPositions(disc);
        EXPECT_EQ(CountAtRadius(points, 1.0f), row.points);
        // The exact size shows that the rim is closed by its indices and not by a repeated vertex:
        // 64 rim points and one centre make 65.
        EXPECT_EQ(points.size(), static_cast<std::size_t>(row.points) + 1) << "the rim and the centre";
    }
    Ref<MeshData> ring = library->GetUnitRing();
    EXPECT_EQ(library->GetUnitRing(), ring);
    const std::vector<Vector2> band = SolidPositions(ring);
    EXPECT_EQ(CountAtRadius(band, 1.0f), 96);
    EXPECT_EQ(CountAtRadius(band, 0.95f, 1e-3f), 96);
    // 96 outer and 96 inner vertices make up the whole band, so there is no centre vertex and no
    // doubled seam. The band is 0.05 wide and lies inside radius 1.
    EXPECT_EQ(band.size(), 192u);

    Ref<MeshData> square = library->GetUnitSquare();
    EXPECT_EQ(library->GetUnitSquare(), square);
    ExpectBox(BoxOf(square), {-1.0f, 1.0f, -1.0f, 1.0f}, 0.0f, "square");
    // The box alone would also fit a diamond with its tips at 1, whose area is 2; an area of 4
    // leaves only the full square. Its side is 2, so a node scale of s draws a square 2s wide.
    EXPECT_NEAR(Area(square), 4.0, 1e-6);
}

// ---- The emblem and the marker sprites --------------------------------------------------

TEST_F(ShapeLibraryInPlayer, EmblemIsBuiltAtItsScaleOnEveryCall)
{
    Ref<ShapeLibrary> library = Library();
    Ref<MeshNode> emblem = library->CreateEmblem(250.0f);
    EXPECT_EQ(emblem->get_RenderGroup(), Layers()->GetLayer20Index());
    EXPECT_EQ(emblem->get_Key().layer, 1);
    const Box box = BoxOf(emblem->meshData);
    // Left of the origin, as drawn, widened by half the 2.5 wide line.
    EXPECT_NEAR(box.xMin, -0.768019f * 250.0f, 2.0f);
    // The scale is part of the vertices here and not of the node: 0.033552 x 250 is about 8.4, and
    // the left end is near -192. The tolerance of 2 covers the 1.25 that the line's half width can
    // add.
    EXPECT_NEAR(box.xMax, 0.033552f * 250.0f, 2.0f);
    EXPECT_GE(box.yMin, -0.5f * 250.0f - 2.0f);
    EXPECT_LE(box.yMax, 0.5f * 250.0f);
    // Because the size is built into the mesh, emblems cannot share one, and even two calls with
    // the same scale give separate meshes.
    EXPECT_NE(library->CreateEmblem(250.0f)->meshData, emblem->meshData);
}

TEST_F(ShapeLibraryInPlayer, MarkerSpritesShowTheirKindsFrame)
{
    EXPECT_EQ(ShapeLibrary::MarkerSpriteName(Game::MarkerKind::Triangle)->ToUtf8(), "shape-triangle");
    EXPECT_EQ(ShapeLibrary::MarkerSpriteName(Game::MarkerKind::Star)->ToUtf8(), "shape-star");
    // A kind without a name of its own falls back to its number, so building the name never fails.
    // It is the sprite that fails below, as the atlas has no frame called shape-9.
    EXPECT_EQ(ShapeLibrary::MarkerSpriteName(static_cast<Game::MarkerKind>(9))->ToUtf8(), "shape-9");

    // The frames come with the sprite atlas the application loads at start.
    Ref<Game::SpriteNode> sprite = Library()->CreateMarkerSprite(Game::MarkerKind::Pentagon, 49.5f);
    EXPECT_EQ(sprite->element->name->ToUtf8(), "shape-pentagon");
    // The size passed in is turned into a sprite scale by the factor 0.012, so 49.5 gives 0.594.
    EXPECT_FLOAT_EQ(sprite->get_Scale(), 49.5f * 0.012f);
    EXPECT_EQ(sprite->get_Alpha(), 128);
    EXPECT_EQ(sprite->get_RenderGroup(), Layers()->GetLayer14Index());
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [] { Library()->CreateMarkerSprite(static_cast<Game::MarkerKind>(9), 49.5f); }));
}

// ---- The burst --------------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, BurstRaysMoveOutwardFrameByFrame)
{
    // Every frame number outside 0 to 7 shows the last frame. That includes -1, which does not
    // fall back to the first.
    Ref<MeshData> last = ShapeLibrary::CreateBurst(7);
    for (std::int32_t frame : {8, 100, -1})
        EXPECT_TRUE(SamePositions(ShapeLibrary::CreateBurst(frame), last)) << frame;

    // The radii between which a ray runs, by frame: it starts as 0.1 to 0.5 and shrinks to 1.09 to
    // 1.1 at the end. Frames 2, 3 and 4 have the same radii.
    const float inner[] = {0.1f, 0.5f, 0.7f, 0.7f, 0.7f, 0.85f, 1.0f, 1.09f};
    const float outer[] = {0.5f, 0.7f, 1.0f, 1.0f, 1.0f, 1.05f, 1.1f, 1.1f};
    for (std::int32_t frame = 0; frame < 8; ++frame)
    {
        // Each ray is a centred band 0.05 wide from the inner to the outer
        // radius, six of them 60 degrees apart from (0, 1).
        Ref<MeshData> burst = ShapeLibrary::CreateBurst(frame);
        std::set<std::int32_t> directions;
        for (Vector2 p : SolidPositions(burst))
        {
            const float along = p.get_magnitude();
            // The corners sit 0.025 to the side of the ray's axis, so their distance is slightly
            // more than the radius along it: at 0.1 it is about 0.103. The margin of 0.03 allows
            // for that.
            EXPECT_GT(along, inner[frame] - 0.03f) << frame;
            EXPECT_LT(along, outer[frame] + 0.03f) << frame;
            // Numbers a vertex by its ray. atan2(x, y) measures clockwise from (0, 1), dividing by
            // 60 degrees and rounding gives -3 to 3, and adding 6 before the remainder avoids
            // negatives: -120 degrees becomes 4, and both -180 and 180 become 3. The corners
            // furthest off their axis, at radius 0.1, are about 14 degrees out, well under the 30
            // at which they would round to a neighbour.
            directions.insert(static_cast<std::int32_t>(std::lround(std::atan2(p.x, p.y) * 57.29578f / 60.0f + 6)) % 6);
        }
        EXPECT_EQ(directions.size(), 6u) << frame;
    }
}

// ---- Progress arcs ----------------------------------------------------------------------

TEST_F(ShapeLibraryInPlayer, CutsOfTheUnitCirclePath)
{
    Ref<ShapeLibrary> library = Library();
    Ref<Game::PointPath> path = library->unitCirclePath;
    // On a path point: no interpolated end.
    Game::ArcCut exact = library->CutUnitCirclePath(3.0f / 32.0f);
    // 3/32 of 32 points is exactly 3. The count covers P[0] to P[2] and leaves out the end, which
    // is handed back separately.
    EXPECT_EQ(exact.count, 3);
    EXPECT_EQ(exact.end, path->GetPoint(3));

    // A quarter: P[0..7], ending on P[8] = (1, 0) along the chord P[7] -> P[8].
    Game::ArcCut quarter = library->CutUnitCirclePath(0.25f);
    EXPECT_EQ(quarter.count, 8);
    EXPECT_EQ(quarter.end, path->GetPoint(8));
    EXPECT_NEAR(quarter.end.x, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.end.y, 0.0f, 1e-6f);
    // The direction is that of the last chord walked, not the circle's tangent at the end point.
    EXPECT_EQ(quarter.direction, (path->GetPoint(8) - path->GetPoint(7)).get_normalized());

    // Between points: the end is pulled back onto the circle.
    Game::ArcCut between = library->CutUnitCirclePath(0.1f);
    // 0.1 x 32 is 3.2, so P[0] to P[3] are whole points and the end lies 0.2 of the way from P[3]
    // to P[4]. On the chord that point has a length of about 0.997; without normalizing it the end
    // would dip inside the rim.
    EXPECT_EQ(between.count, 4);
    EXPECT_NEAR(between.end.get_magnitude(), 1.0f, 1e-6f);
    EXPECT_EQ(between.end, (path->GetPoint(3) * 0.8f + path->GetPoint(4) * 0.2f).get_normalized());

    Game::ArcCut none = library->CutUnitCirclePath(0.0f);
    // An empty cut still has a valid end, the start point, though no points lead to it.
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.end, path->GetPoint(0));
    Game::ArcCut full = library->CutUnitCirclePath(1.0f);
    EXPECT_EQ(full.count, 32);
    // The path has no closing point, so the end of a full turn wraps round to P[0] and does not
    // read past P[31].
    EXPECT_EQ(full.end, path->GetPoint(0));
    // Fractions outside a turn are held to it.
    EXPECT_EQ(library->CutUnitCirclePath(1.5f).count, 32);
    EXPECT_EQ(library->CutUnitCirclePath(-0.5f).count, 0);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through;
    // here it has to count as an empty cut.
    EXPECT_EQ(library->CutUnitCirclePath(std::nanf("")).count, 0);
}

TEST_F(ShapeLibraryInPlayer, PiesGrowClockwiseAndAFullOneIsTheSharedDisc)
{
    Ref<ShapeLibrary> library = Library();
    for (bool soft : {false, true})
        for (float t : {1.0f, 1.5f})
        {
            Ref<MeshNode> disc = library->CreatePie(soft, 4, 1, 12.0f, t);
            // From a full turn on, the soft flag makes no difference and the mesh is the library's
            // shared disc. The radius is therefore only in the node's scale, and the mesh must not
            // be altered through one pie.
            EXPECT_EQ(disc->meshData, library->GetUnitCircle());
            EXPECT_EQ(disc->get_Scale(), 12.0f);
        }

    Ref<MeshNode> quarter = library->CreatePie(false, 4, 1, 12.0f, 0.25f);
    EXPECT_EQ(quarter->get_RenderGroup(), 4);
    EXPECT_EQ(quarter->get_Key().layer, 1);
    EXPECT_EQ(quarter->get_Scale(), 12.0f);
    // The fan of the quarter from the top to the right: (0, i, i + 1).
    const auto& index = *quarter->meshData->GetIndices();
    // Vertex 0 is the centre, 1 to 8 are P[0] to P[7] and 9 is the cut's end, so a quarter of 32
    // segments makes eight triangles.
    for (std::int32_t i = 1; i <= 8; ++i)
    {
        EXPECT_EQ(index[3 * (i - 1)], 0);
        EXPECT_EQ(index[3 * (i - 1) + 1], i);
        EXPECT_EQ(index[3 * (i - 1) + 2], i + 1);
    }
    const Box box = BoxOf(quarter->meshData);
    // Partial pies are built at radius 1 as well, which keeps them consistent with the shared
    // disc: the 12 is in the node's scale.
    ExpectBox(box, {0.0f, 1.0f, 0.0f, 1.0f}, 1e-5f, "quarter pie");

    // The soft rim adds alpha-0 vertices over the rim with radial offsets.
    Ref<MeshData> soft = library->CreatePie(true, 4, 1, 12.0f, 0.25f)->meshData;
    // With eight arc points the rim vertices start at 8 + 3, so this is the one over P[2]. It is
    // invisible, and its normal holds the direction in which it is to be moved outward.
    EXPECT_EQ((*soft->GetAlphas())[8 + 3 + 2], 0);
    const Vector2 offset = (*soft->GetNormals())[8 + 3 + 2];
    EXPECT_EQ(offset, library->unitCirclePath->GetPoint(2));
    // Vertex 10 belongs to the straight starting edge on x = 0. The pie lies to the right of that
    // edge, so outward is to the left.
    EXPECT_EQ((*soft->GetNormals())[8 + 2], Vector2(-1.0f, 0.0f));
    EXPECT_NEAR(Area(soft), Area(quarter->meshData), 1e-6) << "the rim's triangles lie on the rim";
}

TEST_F(ShapeLibraryInPlayer, ArcBandsFollowThePathWithTheirRims)
{
    Ref<ShapeLibrary> library = Library();
    // A full band: 3 vertices per arc point plus four edge vertices.
    Ref<MeshNode> band = library->CreateArcBand(6, 0, nullptr, 10.0f, 2.0f, 1.0f);
    Ref<MeshData> mesh = band->meshData;
    // A full turn has 33 arc points, as the end repeats the start to close the band. That makes
    // 103 vertices, and 134 triangles: four for each of the 32 segments and six more.
    EXPECT_EQ(mesh->GetPositions()->Length(), 3 * 33 + 4);
    EXPECT_EQ(mesh->GetIndices()->Length(), 3 * (4 * 32 + 6));
    EXPECT_EQ(band->get_RenderGroup(), 6);
    // Without a page of its own the band batches under the atlas of the white region.
    EXPECT_EQ(band->get_Key().atlas, Game::SceneFramework::whiteRegion->atlas);
    for (std::int32_t i = 0; i < 33; ++i)
    {
        // Each arc point adds its vertices in the order inner edge, outer edge, faded rim. The
        // width of 2 is taken inward from the radius of 10, and both are in the positions
        // themselves, unlike the pies, which leave their size to the node.
        EXPECT_NEAR((*mesh->GetPositions())[3 * i].get_magnitude(), 8.0f, 1e-4f);
        EXPECT_NEAR((*mesh->GetPositions())[3 * i + 1].get_magnitude(), 10.0f, 1e-4f);
        EXPECT_EQ((*mesh->GetAlphas())[3 * i + 2], 0);
    }
    // A band with its own page batches under that atlas.
    auto page = New<Game::Atlas>(quarn::Str("band page"), New<OmbraEngine::Texture2D>(4, 4));
    EXPECT_EQ(library->CreateArcBand(6, 0, page, 10.0f, 2.0f, 0.5f)->get_Key().atlas, page);

    // The shaded band: inner alpha 0 fades toward the centre.
    Ref<MeshData> shaded = library->CreateShadedArcBand(200, 0, 6, 0, 10.0f, 4.0f, 1.0f)->meshData;
    // There is no rim vertex along the arc here, so the stride is 2 instead of 3: 70 vertices and
    // 68 triangles.
    EXPECT_EQ(shaded->GetPositions()->Length(), 2 * 33 + 4);
    EXPECT_EQ(shaded->GetIndices()->Length(), 3 * (2 * 32 + 4));
    for (std::int32_t i = 0; i < 33; ++i)
    {
        // The first argument, 200, is the alpha of the outer edge and the second, 0, that of the
        // inner edge, which is the even vertex of each pair.
        EXPECT_EQ((*shaded->GetAlphas())[2 * i], 0);
        EXPECT_EQ((*shaded->GetAlphas())[2 * i + 1], 200);
        EXPECT_NEAR((*shaded->GetPositions())[2 * i].get_magnitude(), 6.0f, 1e-4f);
    }
    // A half band ends at the bottom.
    Ref<MeshData> half = library->CreateArcBand(6, 0, nullptr, 10.0f, 2.0f, 0.5f)->meshData;
    EXPECT_EQ(half->GetPositions()->Length(), 3 * 17 + 4);
    // Half of 32 is 16, so there are 16 whole points and an end, 17 in all. Entry 16 is that end,
    // and + 1 picks its outer edge, straight below the centre.
    EXPECT_NEAR((*half->GetPositions())[3 * 16 + 1].y, -10.0f, 1e-4f);
}

TEST_F(ShapeLibraryInPlayer, CycleDiscsFillAndEmptyOverACycle)
{
    Ref<ShapeLibrary> library = Library();
    // The area of a polygon with 32 corners and radius 5, n / 2 x sin(2 pi / n) x r x r, about
    // 78.04. A true circle has 78.54, which the tolerance of 1e-3 below would reject. It holds
    // only while the path has 32 points.
    const double disc = 32.0 / 2.0 * std::sin(2.0 * 3.14159265358979 / 32.0) * 25.0;
    struct Row
    {
        float phase;
        double area;
        float xMin, xMax;
    };
    // The disc fills clockwise from the top until phase 0.5 and then empties the same way round.
    // At 0.25 the right half is filled, and at 0.75 the right half has gone again and the left is
    // what remains.
    const Row rows[] = {
        {0.0f, 0.0, 0.0f, 0.0f},        {0.25f, disc / 2, 0.0f, 5.0f}, {0.5f, disc, -5.0f, 5.0f},
        {0.75f, disc / 2, -5.0f, 0.0f}, {1.0f, 0.0, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        Ref<MeshNode> node = library->CreateCycleDisc(20, 1, 5.0f, row.phase);
        EXPECT_EQ(node->get_RenderGroup(), 20);
        EXPECT_EQ(node->get_Key().layer, 1);
        EXPECT_NEAR(Area(node->meshData), row.area, 1e-3) << row.phase;
        const Box box = BoxOf(node->meshData);
        EXPECT_NEAR(box.xMin, row.xMin, 1e-4f) << row.phase;
        EXPECT_NEAR(box.xMax, row.xMax, 1e-4f) << row.phase;
    }
    // The half cycle covers only the filling part, so its phase runs at half the rate: 0.5 there
    // matches 0.25 of the full cycle.
    EXPECT_NEAR(Area(library->CreateHalfCycleDisc(20, 1, 5.0f, 0.5f)->meshData),
                Area(library->CreateCycleDisc(20, 1, 5.0f, 0.25f)->meshData), 1e-6);
}

// ---- The review sheet -------------------------------------------------------------------

// Every set, for a person to look at: the file's path is printed.
TEST_F(ShapeLibraryInPlayer, WritesAReviewSheetOfEverySet)
{
    Ref<ShapeLibrary> library = Library();
    ReviewSheet sheet(10, 10, 128);
    const Color32 ink(54, 50, 55, 255), accent(220, 140, 60, 255), paper(243, 243, 243, 255);
    std::int32_t cell = 0;
    auto draw = [&](const Ref<MeshData>& mesh, Color32 colour, float halfSpan, Vector2 centre = Vector2(0, 0)) {
        // Advances to the next cell after drawing. Calls to sheet.Draw with a plain cell leave the
        // counter alone, so whatever comes next is drawn over them in the same cell.
        sheet.Draw(cell++, mesh, colour, halfSpan, centre);
    };
    // Nodes' meshes in their colours, a container's children in one cell.
    auto drawNode = [&](const Ref<MeshObjectNode>& node, float halfSpan, Vector2 centre = Vector2(0, 0)) {
        // Only the node's mesh and colour are used. Its scale, position and rotation have no
        // effect on the sheet, so anything that depends on them has to be applied to the mesh
        // first.
        draw(node->get_Mesh(), node->get_Color(), halfSpan, centre);
    };
    auto drawParts = [&](const Ref<Game::SceneContainer>& container, float halfSpan) {
        for (std::int32_t i = 0; i < container->get_ChildCount(); ++i)
        {
            // Every child must be a MeshObjectNode for this cast, which is why the badges further
            // down, whose first child is a MeshNode, are drawn by hand.
            auto part = quarn::Cast<MeshObjectNode>(container->GetChildAt(i));
            sheet.Draw(cell, part->get_Mesh(), part->get_Color(), halfSpan);
        }
        ++cell;
    };

    // The asset icons, padlocks, no-entry sign, dashed ring, playback icons
    // and the emblem.
    for (std::int32_t kind = 1; kind < 10; ++kind)
        if (library->assetIconSets[kind])
            drawParts(library->BuildShapeContainer(kind, ink, accent, 0, 0, 1.0f), 0.75f);
    draw(library->padlockIcons[0], ink, 0.7f, Vector2(0.12f, 0.0f));
    draw(library->padlockIcons[1], ink, 0.5f);
    // The ring leaves the counter where it is, so the bar drawn next lands over it and the two
    // make one sign.
    sheet.Draw(cell, library->noEntrySign[0], Color32(178, 100, 101, 255), 40.0f);
    draw(library->noEntrySign[1], Color32(178, 100, 101, 255), 40.0f);
    draw(library->GetDashedRing()->get_Mesh(), ink, 1.1f);
    for (std::int32_t i = 0; i < 5; ++i)
        draw(library->playbackIcons[i], ink, 1.1f, Vector2(i == 2 ? 0.18f : 0.0f, 0.0f));
    // At scale 1 the emblem runs from about -0.768 to 0.034, so its middle is at -0.367.
    draw(library->CreateEmblem(1.0f)->meshData, ink, 0.55f, Vector2(-0.367f, 0.0f));

    // Unit shapes, bursts, arcs and cycle discs.
    for (Ref<MeshData> unit :
         {library->GetUnitCircleLowDetail(), library->GetUnitCircleMidDetail(), library->GetUnitCircle(),
          library->GetUnitCircleHighDetail(), library->GetUnitRing(), library->GetUnitSquare()})
        draw(unit, ink, 1.2f);
    for (std::int32_t frame = 0; frame < 8; frame += 2)
        draw(ShapeLibrary::CreateBurst(frame), ink, 1.2f);
    draw(library->CreatePie(true, 0, 0, 1.0f, 0.3f)->meshData, ink, 1.2f);
    sheet.Draw(cell, library->CreateShadedArcBand(255, 0, 0, 0, 1.0f, 0.3f, 0.6f)->meshData, accent, 1.2f);
    draw(library->CreateArcBand(0, 0, nullptr, 1.0f, 0.15f, 0.6f)->meshData, ink, 1.2f);
    for (float phase : {0.2f, 0.5f, 0.7f})
        draw(library->CreateCycleDisc(0, 0, 1.0f, phase)->meshData, ink, 1.2f);

    // Station symbols: the outline band, the two-colour symbol of a theme
    // (its ring in ink, its centre in the accent), the small symbol.
    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(paper, true);
    theme->firstStyle =
        New<Game::ColourStyle>(New<Game::ColorPair>(accent, accent), New<Game::ColorPair>(ink, ink), 5.5f);
    for (std::int32_t type : {1, 2, 4, 8, 16, 32, 64, 128, 256, 512})
    {
        draw(library->GetStationShapeEntry(type)->get_OutlineBand(), ink, 30.0f);
        Ref<MeshData> themed = library->CreateThemedStationSymbol(theme, type, 0, false)->get_ContentNode()->get_Mesh();
        std::int32_t marked = 0;
        Ref<quarn::Array<Vector2>> uv2 =
            themed->GetEngineMesh()->GetChannelArray<Vector2>(OmbraEngine::Mesh::InternalShaderChannel::TexCoord1);
        // Counts the vertices at the front of the mesh whose second texture coordinate has x = 1.
        // This relies on all marked vertices coming first. The length is tested before the read,
        // so a mesh with every vertex marked ends the loop too.
        while (marked < uv2->Length() && (*uv2)[marked].x == 1.0f)
            ++marked;
        // The symbol is drawn in two parts over each other, the marked vertices in one colour and
        // the rest in the other, and the counter moves on only after the second.
        sheet.Draw(cell, themed, accent, 30.0f, Vector2(0, 0), 0, marked);
        sheet.Draw(cell++, themed, ink, 30.0f, Vector2(0, 0), marked);
    }
    for (std::int32_t type : {1, 2, 4, 8, 16, 32, 64, 128, 256, 512})
        draw(library->GetSmallStationSymbol(type), ink, 12.0f);

    // Vehicle bodies: plain, rounded nose, pointed, at two capacities.
    for (auto [kind, capacity, pointed] :
         {std::tuple{2, 4, false}, std::tuple{3, 6, false}, std::tuple{4, 10, false}, std::tuple{2, 6, true}})
        drawNode(library->CreateVehicleBodyNode(ink, kind, capacity, pointed, 0, 0), 40.0f, Vector2(0, 8.0f));

    // Interface icons.
    drawNode(library->CreateWalkerIcon(nullptr, 1.0f), 0.6f, Vector2(-0.28f, 0.0f));
    // Arrows drawn turned as their node turns them (up, right).
    for (std::int32_t direction : {0, 2})
    {
        Ref<MeshObjectNode> arrow = library->CreateArrowIcon(direction, ink, 0, 0, 1.0f);
        // The sheet ignores a node's rotation, so it is built into a copy of the mesh: degrees are
        // turned into radians, and the sign is flipped because the two turn in opposite senses.
        draw(MeshData::CreateTransformed(arrow->get_Mesh(), 0, 0, 1, -arrow->get_Rotation() * 0.017453292f), ink, 0.6f);
    }
    drawNode(library->CreateTriangleIcon(0, ink, 0, 0, 1.0f), 0.7f);
    drawNode(library->CreateTriangleIcon(1, ink, 0, 0, 1.0f), 0.7f);
    drawNode(library->CreateCrossIcon(ink, 0, 0, 1.0f), 0.6f);
    drawParts(library->CreateCameraIcon(ink, accent, 1.0f), 0.5f);
    drawNode(library->CreatePeopleIcon(ink, 1.0f), 0.45f);
    drawParts(library->CreateKeyholePanelIcon(ink, accent, 1.0f), 0.45f);
    drawNode(library->CreateLineGraphIcon(ink, 1.0f), 0.45f);
    drawNode(library->CreateVideoCameraIcon(ink, 1.0f), 0.45f);
    drawNode(library->CreateMedalIcon(ink, 1.0f), 0.45f);
    drawNode(library->CreateShareIcon(ink, 1.0f), 0.5f);
    drawNode(library->CreateSpeakerIcon(ink, 1.0f), 0.45f);
    drawParts(library->CreateMutedSpeakerIcon(ink, accent, 1.0f), 0.45f);
    drawNode(library->CreateMoonIcon(ink, 1.0f), 0.45f);
    drawNode(library->CreateSunIcon(ink, 1.0f), 0.45f);
    drawNode(library->CreateBarChartIcon(ink, 0, 1.0f), 0.35f);
    draw(ShapeLibrary::CreateCheckMark(ink, 0, 0, 1.0f)->meshData, ink, 0.6f);
    for (Ref<Game::SceneContainer> badge :
         {ShapeLibrary::CreateConfirmBadge(nullptr, 0, 40.0f), ShapeLibrary::CreateCloseBadge(nullptr, 0, 40.0f)})
    {
        auto first = quarn::Cast<MeshNode>(badge->GetChildAt(0));
        sheet.Draw(cell, first->meshData, accent, 40.0f);
        Ref<quarn::Object> second = badge->GetChildAt(1);
        // The second child is one of two node types. As gives null when the type does not match,
        // so the test picks the branch, while Cast in the other branch expects a MeshObjectNode.
        if (auto mark = quarn::As<MeshNode>(second))
            sheet.Draw(cell, mark->meshData, ink, 40.0f);
        else
        {
            // This mark's mesh is drawn at unit size and gets its size from its node, which the
            // sheet does not apply, so it is enlarged by 40 here to match the badge.
            Ref<MeshData> cross =
                MeshData::CreateTransformed(quarn::Cast<MeshObjectNode>(second)->get_Mesh(), 0, 0, 40.0f, 0);
            sheet.Draw(cell, cross, ink, 40.0f);
        }
        ++cell;
    }
    // The sheet has 10 x 10 cells, and 88 are used when every drawing above is made, which leaves
    // 12 for new sets. Beyond that the sheet needs more rows.
    ASSERT_LE(cell, 100);

    // The process id in the folder name keeps runs at the same time from writing over each other's
    // sheet. The parentheses are needed because / binds more tightly than +.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("ombra-shape-review-" + std::to_string(::getpid())) / "ShapeLibrary.png";
    ASSERT_TRUE(sheet.Write(file));
    std::cout << "shape library review sheet: " << file.string() << std::endl;
}

}  // namespace GameTests::shape_library_player_tests
