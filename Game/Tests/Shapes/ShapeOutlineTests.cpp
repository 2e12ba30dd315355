// The shape library's literal outline tables as they stand: each set's point
// counts, fill modes, bounds and telling rows, and for every piece of every
// set that its fill can be built (a triangulated piece triangulates at the
// scale it is built at, a fanned piece fans without folding over itself).
// The marker sprite names are checked against the game's built atlas.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/Shapes/Geometry2D.h"
#include "Game/Shapes/MarkerSprites.h"
#include "Game/Shapes/ShapeOutlines.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::shape_outline_tests
{

namespace outlines = Game::ShapeOutlines;
using OmbraEngine::Vector2;
using outlines::Piece;
using outlines::Point;

// An axis-aligned box. The field order matters because the expectation tables below fill it by
// position: {-0.39f, 0.61f, -0.5f, 0.5f} reads as x from -0.39 to 0.61 and y from -0.5 to 0.5.
struct Bounds
{
    float xMin, xMax, yMin, yMax;
};

// Walks the points once, widening the box as it goes. The span must hold at least one point, since
// the first one is read before the loop.
Bounds BoundsOf(std::span<const Point> points)
{
    // The box starts at a real point, not at zero, so that a shape lying wholly on one side of an
    // axis keeps its true edge. The medal's left tail ends at x -0.054641; a box started at zero
    // would report 0 there.
    Bounds b{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const Point& p : points)
    {
        b.xMin = std::min(b.xMin, p.x);
        b.xMax = std::max(b.xMax, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

// Compares each edge by itself, so a failure names the edge that moved. With a tolerance of 0
// EXPECT_NEAR passes only when the two floats are equal, which pins the edge to the literal in the
// table.
void ExpectBounds(std::span<const Point> points, Bounds expected, float tolerance, const std::string& what)
{
    const Bounds b = BoundsOf(points);
    EXPECT_NEAR(b.xMin, expected.xMin, tolerance) << what << ": smallest x";
    EXPECT_NEAR(b.xMax, expected.xMax, tolerance) << what << ": largest x";
    EXPECT_NEAR(b.yMin, expected.yMin, tolerance) << what << ": smallest y";
    EXPECT_NEAR(b.yMax, expected.yMax, tolerance) << what << ": largest y";
}

// EXPECT_FLOAT_EQ allows four units in the last place, so this is a little looser than
// ExpectBounds with a tolerance of 0, but still tells apart values that differ in the sixth
// decimal place.
void ExpectPoint(const Point& p, float x, float y, const std::string& what)
{
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
}

// The rows of a table, in order, equal to the given ones.
void ExpectRows(std::span<const Point> points, std::initializer_list<Point> rows, const std::string& what)
{
    // Only the leading rows are compared and the table may go on after them, so the full length
    // has to be checked elsewhere. The assertion keeps the indexing below in range; when it fails
    // it leaves this helper only, and the calling test carries on.
    ASSERT_GE(points.size(), rows.size()) << what;
    std::size_t i = 0;
    for (const Point& row : rows)
    {
        ExpectPoint(points[i], row.x, row.y, what + ", row " + std::to_string(i));
        ++i;
    }
}

// ---- Every piece can be filled ----------------------------------------------------------

struct ScaledPiece
{
    // Points into the outline tables and owns nothing, so it may only refer to elements that
    // outlive the list.
    const Piece* piece;
    // Applied to the points before triangulation; the fan check works on the table's own
    // coordinates, as a uniform positive scale cannot change which way a triangle turns.
    float scale;
};

// Gathers the pieces by hand, set by set, so a new outline table is covered by the fill test only
// once it is added here. Open outlines such as the check mark stay out, because the test expects
// each piece to be closed. The station outlines have their own fan check further down, after their
// shifts are applied.
std::vector<ScaledPiece> FilledPieces()
{
    std::vector<ScaledPiece> pieces;
    for (const outlines::AssetIconShape& icon : outlines::kAssetIconShapes)
    {
        // The loops take their elements by reference for a reason: the stored address must be that
        // of the table's element. A loop variable held by value would leave a dangling pointer.
        pieces.push_back({&icon.main, outlines::kAssetIconScale});
        for (const Piece& part : icon.mainParts)
            pieces.push_back({&part, outlines::kAssetIconScale});
        for (const Piece& detail : icon.details)
            pieces.push_back({&detail, outlines::kAssetIconScale});
    }
    // The open padlock is one outline, while the closed one is a body and a shackle filled
    // separately, hence three entries for two pictures.
    for (const Piece* lock : {&outlines::kOpenPadlock, &outlines::kClosedPadlockBody, &outlines::kClosedPadlockShackle})
        pieces.push_back({lock, 0.7f});
    for (const outlines::PlaybackIcon& icon : outlines::kPlaybackIcons)
        for (const Piece& piece : icon.pieces)
            pieces.push_back({&piece, 1.0f});
    pieces.push_back({&outlines::kEmblemDisc, 250.0f});
    // Viewing each table as a span lets sets with different numbers of pieces share one loop. The
    // single pieces follow in a list of pointers.
    for (std::span<const Piece> set :
         {outlines::kWalkerIcon, outlines::kTriangleIcons, outlines::kPeopleIcon, outlines::kKeyholeDetails,
          outlines::kLineGraphIcon, outlines::kMedalIcon, outlines::kShareIcon, outlines::kMutedSpeakerInside,
          outlines::kSunIcon, outlines::kBarChartIcon})
        for (const Piece& piece : set)
            pieces.push_back({&piece, 1.0f});
    for (const Piece* piece :
         {&outlines::kCrossIcon, &outlines::kCameraBody, &outlines::kKeyholePanel, &outlines::kVideoCameraIcon,
          &outlines::kSpeakerIcon, &outlines::kMutedSpeakerFrame, &outlines::kMoonIcon})
        pieces.push_back({piece, 1.0f});
    return pieces;
}

// Twice the signed area of (a, b, c): positive counter-clockwise.
double Turn(Point a, Point b, Point c)
{
    // The coordinates are widened to double before they are subtracted, so that thin triangles
    // keep a meaningful sign. For (0,0), (1,0), (0,1) the result is 1 * 1 - 0 * 0 = 1, twice the
    // area of 0.5.
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Whether every triangle of the fan turns the same way (none folds back over
// the others); triangles of no area are ignored.
bool FanHolds(std::span<const Point> points, std::int32_t mode)
{
    std::vector<Point> fanned(points.begin(), points.end());
    bool positive = false, negative = false;
    // Notes only which signs have been seen, not how often. The small threshold drops triangles
    // without area, such as those made by a repeated point, which would otherwise count as a turn
    // through rounding alone.
    auto look = [&](Point a, Point b, Point c) {
        const double turn = Turn(a, b, c);
        positive |= turn > 1e-9;
        negative |= turn < -1e-9;
    };
    // Mode 1 fans around the middle of the bounding box, and any other mode that gets here fans
    // from the first point. A concave outline can pass in mode 1 as long as its whole edge is seen
    // in one direction from that middle.
    if (mode == 1)
    {
        const Bounds b = BoundsOf(points);
        const Point centre{(b.xMin + b.xMax) * 0.5f, (b.yMin + b.yMax) * 0.5f};
        // The modulo closes the ring: with four points the last triangle is centre, point 3, point
        // 0. Without it the fan would lack one wedge.
        for (std::size_t j = 0; j < fanned.size(); ++j)
            look(centre, fanned[j], fanned[(j + 1) % fanned.size()]);
    }
    else
    {
        // A fan from the first point has two triangles fewer than there are points: five points
        // give (0,1,2), (0,2,3) and (0,3,4). With fewer than three points the loop does not run
        // and the result is true, so callers check the count themselves.
        for (std::size_t i = 2; i < fanned.size(); ++i)
            look(fanned[0], fanned[i - 1], fanned[i]);
    }
    // Either direction is accepted as long as the two are not mixed. Callers that care about the
    // winding must test it separately, as the station test does with its signed area.
    return !(positive && negative);
}

// Sends each gathered piece down the path its fill mode asks for: the game's own triangulator for
// mode 2, and the fan check for the rest.
TEST(ShapeOutlines, EveryFilledPieceCanBeFilledInItsMode)
{
    for (const ScaledPiece& entry : FilledPieces())
    {
        const Piece& piece = *entry.piece;
        SCOPED_TRACE(piece.name);
        // An assertion rather than an expectation, so a piece too short to form a triangle ends
        // the test here and the pieces after it are not looked at.
        ASSERT_GE(piece.points.size(), 3u);
        EXPECT_TRUE(piece.closed);
        if (piece.fillMode == 2)
        {
            // The points are scaled as they are for the real fill. Areas change with the square of
            // the scale, so at 0.7 a corner has 0.49 of its area in the table, and a result for
            // the bare table would not prove the scaled one.
            auto points = quarn::New<quarn::List<Vector2>>();
            for (const Point& p : piece.points)
                points->Add(Vector2(p.x * entry.scale, p.y * entry.scale));
            // Only the returned success counts here; the list of indices is there because the call
            // fills one, and it is dropped afterwards.
            EXPECT_TRUE(Game::Geometry2D::Triangulate(points, quarn::New<quarn::List<std::int32_t>>()));
        }
        else
        {
            EXPECT_TRUE(FanHolds(piece.points, piece.fillMode));
        }
    }
}

// ---- Asset icons ------------------------------------------------------------------------

const outlines::AssetIconShape& Icon(std::int32_t kind)
{
    // Searches by kind instead of indexing, because the kinds have a gap: there is no 5, so kind 6
    // sits at index 4.
    for (const outlines::AssetIconShape& icon : outlines::kAssetIconShapes)
        if (icon.kind == kind)
            return icon;
    // ADD_FAILURE marks the test as failed without leaving the function, so a valid reference
    // still has to be returned. The first shape serves for that, and expectations after this
    // message may fail merely because they look at the wrong icon.
    ADD_FAILURE() << "no asset icon of kind " << kind;
    return outlines::kAssetIconShapes[0];
}

// Returning the counts as one vector lets a single EXPECT_EQ check the number of pieces, their
// order and each length, and print both lists when they differ.
std::vector<std::size_t> Counts(std::span<const Piece> pieces)
{
    std::vector<std::size_t> counts;
    for (const Piece& piece : pieces)
        counts.push_back(piece.points.size());
    return counts;
}

TEST(ShapeOutlines, AssetIconsHaveTheirPiecesPointCountsAndModes)
{
    // One expected icon. The two vectors give the point count of each piece in table order, and an
    // empty vector means that the icon has no such pieces.
    struct Row
    {
        std::int32_t kind;
        std::size_t mainPoints;
        std::int32_t mainMode;
        std::vector<std::size_t> parts;
        std::vector<std::size_t> details;
    };
    // Read kind 7 as a main outline of 16 points fanned in mode 1, six further parts of 12, 12,
    // 13, 13, 5 and 5 points, and no details. It is the one icon here whose main outline is not
    // triangulated.
    const Row rows[] = {
        {1, 36, 2, {}, {4, 4}},        {2, 91, 2, {}, {}},           {3, 79, 2, {}, {}},
        {4, 89, 2, {}, {4, 4, 4}},     {6, 67, 2, {}, {4, 4}},       {7, 16, 1, {12, 12, 13, 13, 5, 5}, {}},
        {8, 15, 2, {}, {16, 4, 4, 4}}, {9, 55, 2, {}, {7, 7, 7, 7}},
    };
    // The loop over the rows visits only the kinds listed above, so an icon added to the table
    // would slip past it. Comparing the whole list of kinds catches that, and a change of order
    // too.
    std::vector<std::int32_t> kinds;
    for (const outlines::AssetIconShape& icon : outlines::kAssetIconShapes)
        kinds.push_back(icon.kind);
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7, 8, 9}));

    for (const Row& row : rows)
    {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        const outlines::AssetIconShape& icon = Icon(row.kind);
        EXPECT_EQ(icon.main.points.size(), row.mainPoints);
        EXPECT_EQ(icon.main.fillMode, row.mainMode);
        EXPECT_EQ(Counts(icon.mainParts), row.parts);
        EXPECT_EQ(Counts(icon.details), row.details);
        for (const Piece& piece : icon.mainParts)
            EXPECT_EQ(piece.fillMode, 1);
        for (const Piece& piece : icon.details)
            EXPECT_EQ(piece.fillMode, 1);

        // Every icon lies in the box of about -0.33..0.38 on both axes.
        std::vector<Point> all(icon.main.points.begin(), icon.main.points.end());
        // All pieces are pooled so that one box covers the icon as a whole; a detail sticking out
        // beyond the main outline is caught as well.
        for (const Piece& piece : icon.mainParts)
            all.insert(all.end(), piece.points.begin(), piece.points.end());
        for (const Piece& piece : icon.details)
            all.insert(all.end(), piece.points.begin(), piece.points.end());
        const Bounds b = BoundsOf(all);
        // These are limits, not exact edges: an outline may be redrawn freely as long as it stays
        // inside them.
        EXPECT_GE(b.xMin, -0.38f);
        EXPECT_LE(b.xMax, 0.385f);
        EXPECT_GE(b.yMin, -0.38f);
        EXPECT_LE(b.yMax, 0.385f);
    }
    EXPECT_FLOAT_EQ(outlines::kAssetIconScale, 1.84f);
}

TEST(ShapeOutlines, AssetIconTellingRows)
{
    // Kind 1: the track's first rows and its two panels.
    const outlines::AssetIconShape& track = Icon(1);
    ExpectRows(track.main.points,
               {{0.097214f, 0.337248f}, {0.140427f, 0.295403f}, {0.097564f, 0.25254f}, {0.247606f, 0.102487f}},
               "track");
    // Each panel has four points, so these rows are the whole piece, while the track's rows above
    // are only the first four of 36.
    ExpectRows(track.details[0].points,
               {{0.033778f, 0.188755f}, {0.183821f, 0.038702f}, {0.109086f, -0.036033f}, {-0.040956f, 0.11402f}},
               "upper panel");
    ExpectRows(track.details[1].points,
               {{-0.104753f, 0.050224f}, {0.0453f, -0.099819f}, {-0.03215f, -0.177269f}, {-0.182193f, -0.027216f}},
               "lower panel");

    // Kinds 4 and 6: the windows share their top and bottom rows.
    struct Window
    {
        // An expected window, found as the detail at the given index of an icon kind. Its edges
        // are listed left, right, top, bottom, which is not the order that Bounds uses.
        std::int32_t kind;
        std::size_t index;
        float left, right, top, bottom;
    };
    const Window windows[] = {
        {4, 0, -0.236071f, -0.107694f, 0.131618f, -0.004155f}, {4, 1, -0.069405f, 0.137698f, 0.131618f, -0.004155f},
        {4, 2, 0.170566f, 0.263421f, 0.131618f, -0.004155f},   {6, 0, -0.217638f, -0.015336f, 0.131617f, -0.004156f},
        {6, 1, 0.029674f, 0.231976f, 0.131617f, -0.004156f},
    };
    // Bottom goes before top here to fit yMin and yMax: window 0 of kind 4 becomes y from
    // -0.004155 to 0.131618. Passing the fields in their own order would swap the two.
    for (const Window& w : windows)
        ExpectBounds(Icon(w.kind).details[w.index].points, {w.left, w.right, w.bottom, w.top}, 0.0f,
                     "kind " + std::to_string(w.kind) + " window " + std::to_string(w.index));

    // Repeated points are part of the data: the carriage begins with one,
    // and every stone of the portal begins with one.
    ExpectRows(Icon(6).main.points, {{0.011744f, 0.24281f}, {0.011744f, 0.24281f}}, "carriage");
    // The doubled point yields one triangle without area when a stone is fanned, which FanHolds
    // ignores. Removing the repeat would also change the point counts expected above.
    for (const Piece& stone : Icon(7).mainParts)
    {
        EXPECT_FLOAT_EQ(stone.points[0].x, stone.points[1].x) << stone.name;
        EXPECT_FLOAT_EQ(stone.points[0].y, stone.points[1].y) << stone.name;
    }
}

// ---- Padlocks ---------------------------------------------------------------------------

TEST(ShapeOutlines, PadlocksAreOpenAndClosedAsDrawn)
{
    // The open padlock joins body and shackle in a single outline, so it has to be triangulated.
    const Piece& open = outlines::kOpenPadlock;
    EXPECT_EQ(open.points.size(), 46u);
    EXPECT_EQ(open.fillMode, 2);
    ExpectRows(open.points,
               {{0.411021f, 0.46861f}, {0.457246f, 0.464931f}, {0.502383f, 0.453444f}, {0.545067f, 0.433885f}},
               "open padlock");
    // The body, and the shackle's right leg ending free right of it.
    ExpectBounds(open.points, {-0.307661f, 0.664646f, -0.381646f, 0.46861f}, 1e-6f, "open padlock");
    // Compares exactly. That works because the table's literals and the ones below round to the
    // same float when they are written with the same digits.
    const auto has = [](std::span<const Point> points, Point p) {
        return std::any_of(points.begin(), points.end(), [p](const Point& q) { return q.x == p.x && q.y == p.y; });
    };
    // The first four are the body's corners. The next two lie on its top edge at y 0.044725, where
    // the shackle's fixed leg meets it. The last two are the foot of the free leg at y 0.101625,
    // about 0.057 above the body and wholly to the right of its edge at x 0.315367.
    for (Point corner : {Point{0.315367f, 0.044725f}, Point{0.315367f, -0.381646f}, Point{-0.307661f, -0.381646f},
                         Point{-0.307661f, 0.044725f}, Point{0.159535f, 0.044725f}, Point{0.257554f, 0.044725f},
                         Point{0.664646f, 0.101625f}, Point{0.56664f, 0.101625f}})
        EXPECT_TRUE(has(open.points, corner)) << corner.x << ", " << corner.y;

    // Nearly the open padlock's body, but not the same numbers: 0.315365 against 0.315367 is
    // further apart than EXPECT_FLOAT_EQ allows, so the rows of one cannot stand in for the other.
    ExpectRows(outlines::kClosedPadlockBody.points,
               {{0.315365f, 0.044722f}, {0.315365f, -0.381646f}, {-0.307661f, -0.381646f}, {-0.307661f, 0.044722f}},
               "closed body");
    EXPECT_EQ(outlines::kClosedPadlockBody.points.size(), 4u);
    EXPECT_EQ(outlines::kClosedPadlockBody.fillMode, 1);
    const Piece& shackle = outlines::kClosedPadlockShackle;
    EXPECT_EQ(shackle.points.size(), 42u);
    EXPECT_EQ(shackle.fillMode, 2);
    ExpectRows(shackle.points,
               {{0.003904f, 0.398163f}, {0.050133f, 0.394541f}, {0.09528f, 0.383235f}, {0.137964f, 0.363995f}},
               "closed shackle");
    // Its legs reach below the body's top edge.
    ExpectBounds(shackle.points, {-0.2476f, 0.257554f, 0.0048f, 0.398163f}, 1e-6f, "closed shackle");
    // Two corners for each leg. The feet at y 0.0048 lie about 0.04 below the body's top edge at
    // 0.044722, so the two separately filled pieces overlap and leave no gap between them.
    for (Point foot :
         {Point{0.257554f, 0.0048f}, Point{0.159535f, 0.0048f}, Point{-0.149575f, 0.0048f}, Point{-0.2476f, 0.0048f}})
        EXPECT_TRUE(has(shackle.points, foot)) << foot.x << ", " << foot.y;
}

// ---- Playback icons ---------------------------------------------------------------------

TEST(ShapeOutlines, PlaybackIconsAreTheirRectanglesAndTriangles)
{
    // An expected icon: its name, the point count of each piece in order, and the box around all
    // pieces together.
    struct Row
    {
        const char* picture;
        std::vector<std::size_t> pieces;
        Bounds bounds;
    };
    // The order is part of what is tested, since rows and icons are paired by index. The two skip
    // icons differ in the order of their pieces: the bar of four points comes last in one and
    // first in the other.
    const Row rows[] = {
        {"pause", {4, 4}, {-0.385f, 0.385f, -0.5f, 0.5f}},
        {"play", {3}, {-0.39f, 0.61f, -0.5f, 0.5f}},
        {"fast forward", {3, 3}, {-0.65f, 1.02f, -0.5f, 0.5f}},
        {"skip to end", {3, 3, 4}, {-0.86f, 0.86f, -0.5f, 0.5f}},
        {"skip to start", {4, 3, 3}, {-0.86f, 0.86f, -0.5f, 0.5f}},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both tables.
    ASSERT_EQ(outlines::kPlaybackIcons.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const outlines::PlaybackIcon& icon = outlines::kPlaybackIcons[i];
        SCOPED_TRACE(icon.picture);
        // Compares the text; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(icon.picture, rows[i].picture);
        EXPECT_EQ(Counts(icon.pieces), rows[i].pieces);
        std::vector<Point> all;
        for (const Piece& piece : icon.pieces)
        {
            EXPECT_EQ(piece.fillMode, 1);
            all.insert(all.end(), piece.points.begin(), piece.points.end());
        }
        ExpectBounds(all, rows[i].bounds, 0.0f, icon.picture);
    }
    ExpectRows(outlines::kPlaybackIcons[1].pieces[0].points, {{-0.39f, 0.5f}, {0.61f, 0.0f}, {-0.39f, -0.5f}}, "play");
    // The last piece of the skip icon is a bar 0.05 wide, from x 0.81 to 0.86, and its right side
    // is what sets the icon's largest x above.
    ExpectRows(outlines::kPlaybackIcons[3].pieces[2].points,
               {{0.81f, -0.5f}, {0.81f, 0.5f}, {0.86f, 0.5f}, {0.86f, -0.5f}}, "skip to end bar");
}

// ---- The emblem -------------------------------------------------------------------------

TEST(ShapeOutlines, EmblemHasItsLinesAndDisc)
{
    struct Row
    {
        std::size_t points;
        bool closed;
    };
    const Row rows[] = {{45, false}, {10, true},  {10, true},  {10, true}, {10, true},
                        {40, false}, {18, false}, {42, false}, {2, false}};
    ASSERT_EQ(outlines::kEmblemLines.size(), std::size(rows));
    // Collects the points of all lines, and later of the disc, for the box around the whole emblem
    // at the end.
    std::vector<Point> all;
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const Piece& line = outlines::kEmblemLines[i];
        EXPECT_EQ(line.points.size(), rows[i].points) << line.name;
        EXPECT_EQ(line.closed, rows[i].closed) << line.name;
        all.insert(all.end(), line.points.begin(), line.points.end());
    }

    // The cup with its outward hooks.
    const Piece& cup = outlines::kEmblemLines[0];
    ExpectRows(cup.points, {{-0.768019f, 0.173788f}, {-0.741301f, 0.183112f}, {-0.719153f, 0.194458f}}, "cup");
    ExpectBounds(cup.points, {-0.768019f, 0.033552f, -0.11013f, 0.308518f}, 1e-6f, "cup");
    // The four upright bars inside it.
    const float bars[][2] = {{-0.586f, -0.500f}, {-0.461f, -0.387f}, {-0.349f, -0.275f}, {-0.236f, -0.150f}};
    // The expected edges are given to three decimals, hence the tolerance of 0.001. Vertically a
    // bar only has to stay strictly within the cup's box.
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Bounds b = BoundsOf(outlines::kEmblemLines[1 + i].points);
        EXPECT_NEAR(b.xMin, bars[i][0], 1e-3f) << "bar " << i;
        EXPECT_NEAR(b.xMax, bars[i][1], 1e-3f) << "bar " << i;
        EXPECT_GT(b.yMin, -0.11013f) << "bar " << i;
        EXPECT_LT(b.yMax, 0.308518f) << "bar " << i;
    }
    // The pieces below the cup.
    for (std::size_t i = 5; i < 9; ++i)
        EXPECT_LT(BoundsOf(outlines::kEmblemLines[i].points).yMax, 0.0f) << outlines::kEmblemLines[i].name;

    const Piece& disc = outlines::kEmblemDisc;
    EXPECT_EQ(disc.points.size(), 35u);
    EXPECT_EQ(disc.fillMode, 1);
    ExpectBounds(disc.points, {-0.454f, -0.282f, -0.359f, -0.188f}, 1e-3f, "disc");
    all.insert(all.end(), disc.points.begin(), disc.points.end());
    const Bounds b = BoundsOf(all);
    // The emblem is exactly as wide as the cup alone, so this also proves that no other line, nor
    // the disc, reaches past it sideways. Vertically only the unit box is required.
    EXPECT_FLOAT_EQ(b.xMin, -0.768019f);
    EXPECT_FLOAT_EQ(b.xMax, 0.033552f);
    EXPECT_GE(b.yMin, -0.5f);
    EXPECT_LE(b.yMax, 0.5f);
}

// ---- Station symbols -------------------------------------------------------------------

const outlines::StationOutline& Station(std::int32_t type, std::int32_t variant)
{
    // A station outline is identified by type and variant together. When the pair is missing, the
    // failure is recorded and the first outline is returned to keep the reference valid, as Icon
    // does.
    for (const outlines::StationOutline& outline : outlines::kStationOutlines)
        if (outline.type == type && outline.variant == variant)
            return outline;
    ADD_FAILURE() << "no outline of type " << type << " variant " << variant;
    return outlines::kStationOutlines[0];
}

TEST(ShapeOutlines, StationOutlinesCoverTheTenTypesInBothVariants)
{
    // One row covers both variants of a type: they share the point count, and the scale is picked
    // by variant.
    struct Row
    {
        std::int32_t type;
        std::size_t points;  // 0: computed (the circle)
        float scale[2];
    };
    // The types are the powers of two from 1 to 512, not running numbers, so they cannot serve as
    // an index into the table.
    const Row rows[] = {
        {1, 0, {1.0f, 1.0f}},      {2, 3, {1.0f, 1.0f}},     {4, 4, {1.0f, 1.0f}},  {8, 12, {1.133f, 1.05f}},
        {16, 4, {0.635f, 0.55f}},  {32, 16, {1.0f, 1.0f}},   {64, 5, {1.0f, 1.0f}}, {128, 5, {1.0f, 1.05f}},
        {256, 10, {1.0f, 1.075f}}, {512, 18, {1.0f, 0.95f}},
    };
    // Twenty outlines for ten types. Together with the lookup of each type and variant below, this
    // leaves no room for a duplicate or an extra entry.
    EXPECT_EQ(outlines::kStationOutlines.size(), 2 * std::size(rows));
    for (const Row& row : rows)
        for (std::int32_t variant : {0, 1})
        {
            SCOPED_TRACE("type " + std::to_string(row.type) + " variant " + std::to_string(variant));
            const outlines::StationOutline& outline = Station(row.type, variant);
            EXPECT_EQ(outline.points.size(), row.points);
            EXPECT_FLOAT_EQ(outline.scale, row.scale[variant]);
            // Each outline fans without folding in its type's fill mode, and
            // runs clockwise.
            if (row.points == 0)
                continue;
            // Repeats the order in which shift and scale apply: shiftBefore is scaled along with
            // the point, shiftAfter is not, and x is only scaled. For the drop's variant 1 the top
            // at 0.627326 becomes (0.627326 - 0.1) * 0.95, about 0.501, before shiftAfter is
            // added.
            std::vector<Point> built;
            for (const Point& p : outline.points)
                built.push_back(
                    {p.x * outline.scale, (p.y + outline.shiftBefore) * outline.scale + outline.shiftAfter});
            // The cross and the star are concave and need the fan around the centre. Fanned from
            // its first point the cross would fold: its first triangle turns by -0.1218 and the
            // next by +0.0841.
            const std::int32_t mode = row.type == 8 || row.type == 256 ? 1 : 0;
            EXPECT_TRUE(FanHolds(built, mode));
            double area = 0.0;
            // Summing the turns about the origin gives twice the signed area, wherever the origin
            // lies. The square contributes -0.5 for each of its four sides, -2 in all for an area
            // of 1, and the minus sign means clockwise.
            for (std::size_t i = 0; i < built.size(); ++i)
                area += Turn({0.0f, 0.0f}, built[i], built[(i + 1) % built.size()]);
            EXPECT_LT(area, 0.0);
        }
    EXPECT_FLOAT_EQ(outlines::kStationCircleRadius, 0.55f);

    // The telling rows.
    ExpectRows(Station(2, 0).points, {{0.0f, 0.67f}, {0.685f, -0.5f}, {-0.685f, -0.5f}}, "triangle");
    // 0.57735026 is one over the square root of three, so with a height of 1 this triangle is
    // equilateral.
    ExpectRows(Station(2, 1).points, {{0.0f, 0.5f}, {0.57735026f, -0.5f}, {-0.57735026f, -0.5f}}, "small triangle");
    ExpectRows(Station(4, 0).points, {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}}, "square");
    ExpectRows(Station(8, 0).points, {{-0.21f, 0.5f}, {0.21f, 0.5f}, {0.21f, 0.21f}, {0.5f, 0.21f}}, "cross");
    ExpectRows(Station(16, 0).points, {{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}}, "diamond");
    ExpectRows(Station(64, 0).points,
               {{-0.68f, 0.25f}, {-0.38f, 0.48f}, {0.38f, 0.48f}, {0.68f, 0.25f}, {0.0f, -0.48f}}, "gem");
    ExpectRows(Station(128, 1).points, {{0.0f, 0.5f}, {0.53f, 0.11f}, {0.32f, -0.5f}, {-0.32f, -0.5f}, {-0.53f, 0.11f}},
               "small pentagon");
    EXPECT_FLOAT_EQ(Station(128, 1).shiftAfter, 0.025f);
    ExpectRows(Station(256, 0).points, {{-0.204582f, 0.296432f}, {0.006005f, 0.762774f}, {0.222491f, 0.291755f}},
               "star");
    EXPECT_FLOAT_EQ(Station(256, 1).shiftAfter, 0.0375f);
    ExpectRows(Station(512, 0).points, {{-0.56554f, -0.034196f}, {0.0f, 0.627326f}, {0.580848f, -0.03506f}}, "drop");
    EXPECT_FLOAT_EQ(Station(512, 1).shiftBefore, -0.1f);
    // Compares addresses: both variants of the drop use the same points and differ only in scale
    // and shift, so an edit to that table changes both.
    EXPECT_EQ(Station(512, 1).points.data(), Station(512, 0).points.data());
    // The leaf's second half is its first negated; the small star's points
    // 4..1 come back mirrored.
    const auto& leaf = Station(32, 0).points;
    // Row 8 + i must be row i turned by half a circle: row 7 at (0.275, 0.54) calls for row 15 at
    // (-0.275, -0.54).
    for (std::size_t i = 0; i < 8; ++i)
        ExpectPoint(leaf[8 + i], -leaf[i].x, -leaf[i].y, "leaf " + std::to_string(i));
    ExpectPoint(leaf[7], 0.275f, 0.54f, "leaf");
    const auto& star = Station(256, 1).points;
    ExpectRows(star,
               {{0.0f, 0.52f}, {0.16f, 0.17f}, {0.54f, 0.127f}, {0.265f, -0.12f}, {0.325f, -0.52f}, {0.0f, -0.32f}},
               "small star");
    // Points 0 and 5 lie on the axis and have no partner. The rest pair up as i and 10 - i: point
    // 1 at (0.16, 0.17) calls for point 9 at (-0.16, 0.17).
    for (std::size_t i = 1; i <= 4; ++i)
        ExpectPoint(star[10 - i], -star[i].x, star[i].y, "small star mirrored " + std::to_string(i));
}

// ---- Interface icons --------------------------------------------------------------------

bool HasPoint(std::span<const Point> points, Point p, float tolerance = 0.0f)
{
    // The tolerance holds for each axis by itself, so it describes a small square around the
    // point, not a circle. The default of 0 asks for exact equality.
    return std::any_of(points.begin(), points.end(), [&](const Point& q) {
        return std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance;
    });
}

TEST(ShapeOutlines, IconOutlinesHaveTheirCountsModesAndBounds)
{
    // One expected piece. The tolerance belongs to the row because some boxes are written with all
    // the table's digits and others are rounded.
    struct Row
    {
        const Piece* piece;
        std::size_t points;
        std::int32_t mode;
        Bounds bounds;
        float tolerance;
    };
    // A tolerance of 0 pins a box to the literals in the table. The rounded boxes, such as the
    // walker's head or the sun's disc, carry a tolerance to match. Pieces without a row here are
    // checked one by one after the loop.
    const Row rows[] = {
        {&outlines::kWalkerIcon[0], 75, 2, {-0.590613f, 0.03869f, -0.5f, 0.339675f}, 0.0f},
        {&outlines::kWalkerIcon[1], 22, 1, {-0.154f, -0.0f, 0.347f, 0.5f}, 0.003f},
        {&outlines::kTriangleIcons[0], 3, 1, {-0.5f, 0.5f, -0.58823526f, 0.58823526f}, 0.0f},
        {&outlines::kTriangleIcons[1], 3, 1, {-0.5f, 0.5f, -0.58823526f, 0.58823526f}, 0.0f},
        {&outlines::kCrossIcon, 12, 1, {-0.5f, 0.5f, -0.5f, 0.5f}, 0.0f},
        {&outlines::kCameraBody, 14, 2, {-0.347508f, 0.352114f, -0.233199f, 0.30815f}, 0.0f},
        {&outlines::kPeopleIcon[0], 26, 2, {-0.30171f, -0.065003f, -0.325871f, 0.022915f}, 0.0f},
        {&outlines::kPeopleIcon[1], 47, 1, {-0.117027f, 0.284459f, -0.325871f, 0.235668f}, 0.0f},
        {&outlines::kPeopleIcon[2], 48, 2, {-0.213121f, 0.031002f, 0.058376f, 0.326107f}, 0.0f},
        {&outlines::kKeyholePanel, 4, 1, {-0.325545f, 0.310524f, -0.31764f, 0.31905f}, 0.0f},
        {&outlines::kKeyholeDetails[0], 10, 1, {-0.034f, 0.022f, -0.283f, -0.136f}, 1e-6f},
        {&outlines::kKeyholeDetails[1], 4, 1, {-0.276f, 0.264f, 0.161f, 0.282f}, 0.0f},
        {&outlines::kKeyholeDetails[2], 18, 1, {-0.098f, 0.082f, -0.09f, 0.09f}, 0.002f},
        {&outlines::kLineGraphIcon[0], 6, 2, {-0.354959f, 0.355573f, -0.365282f, 0.347446f}, 0.0f},
        {&outlines::kLineGraphIcon[1], 12, 2, {-0.201566f, 0.317763f, -0.216993f, 0.293451f}, 0.0f},
        {&outlines::kVideoCameraIcon, 14, 2, {-0.349864f, 0.352081f, -0.239092f, 0.22584f}, 0.0f},
        {&outlines::kMedalIcon[1], 32, 2, {-0.232083f, 0.231595f, -0.366491f, 0.097187f}, 1e-5f},
        {&outlines::kMedalIcon[2], 4, 2, {-0.250953f, -0.054641f, 0.125591f, 0.346973f}, 0.0f},
        {&outlines::kShareIcon[0], 12, 2, {-0.356048f, 0.355566f, -0.357165f, 0.191483f}, 0.0f},
        {&outlines::kShareIcon[1], 9, 2, {-0.178144f, 0.183677f, -0.107286f, 0.426037f}, 0.0f},
        {&outlines::kSpeakerIcon, 26, 2, {-0.286997f, 0.217491f, -0.32759f, 0.313535f}, 0.0f},
        {&outlines::kMutedSpeakerInside[0], 12, 2, {-0.209775f, 0.137854f, -0.197876f, 0.083939f}, 0.0f},
        {&outlines::kMutedSpeakerInside[1], 5, 1, {-0.010394f, 0.137853f, -0.046792f, 0.182085f}, 0.0f},
        {&outlines::kSunIcon[0], 30, 2, {-0.17f, 0.17f, -0.17f, 0.17f}, 0.005f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.piece->name);
        EXPECT_EQ(row.piece->points.size(), row.points);
        EXPECT_EQ(row.piece->fillMode, row.mode);
        ExpectBounds(row.piece->points, row.bounds, row.tolerance, row.piece->name);
    }
    EXPECT_EQ(outlines::kWalkerIcon.size(), 2u);
    EXPECT_EQ(outlines::kMedalIcon[0].points.size(), 9u);
    EXPECT_EQ(outlines::kMutedSpeakerFrame.points.size(), 39u);
    EXPECT_EQ(outlines::kMutedSpeakerFrame.fillMode, 2);
    // For this frame and for the moon only the right edge of the box is pinned, next to count and
    // mode.
    EXPECT_FLOAT_EQ(BoundsOf(outlines::kMutedSpeakerFrame.points).xMax, 0.311392f);
    EXPECT_EQ(outlines::kMoonIcon.points.size(), 32u);
    EXPECT_EQ(outlines::kMoonIcon.fillMode, 2);
    EXPECT_FLOAT_EQ(BoundsOf(outlines::kMoonIcon.points).xMax, 0.339958f);
    // One disc and eight rays.
    ASSERT_EQ(outlines::kSunIcon.size(), 9u);
    EXPECT_EQ(outlines::kCheckMark.points.size(), 3u);
    // The check mark is the one interface icon here expected to be open, so it is no candidate for
    // the fill test.
    EXPECT_FALSE(outlines::kCheckMark.closed);
    EXPECT_FLOAT_EQ(outlines::kBarChartScale, 0.5f);
}

TEST(ShapeOutlines, IconTellingRows)
{
    // The walking figure: from the neck; its front foot, back foot and
    // forward hand; the head from its top.
    const auto& body = outlines::kWalkerIcon[0].points;
    ExpectPoint(body[0], -0.200094f, 0.331817f, "walker neck");
    // These points lie on the body's box: its lowest y, its smallest x and its largest x. Finding
    // them whole also pins the other coordinate, which the box alone does not.
    for (Point p : {Point{-0.172287f, -0.5f}, Point{-0.590613f, -0.356729f}, Point{0.03869f, -0.088323f}})
        EXPECT_TRUE(HasPoint(body, p)) << p.x << ", " << p.y;
    ExpectPoint(outlines::kWalkerIcon[1].points[0], -0.077797f, 0.5f, "walker head");

    ExpectRows(outlines::kTriangleIcons[0].points, {{-0.5f, 0.58823526f}, {0.5f, 0.0f}, {-0.5f, -0.58823526f}},
               "flip 0");
    ExpectRows(outlines::kTriangleIcons[1].points, {{-0.5f, 0.0f}, {0.5f, 0.58823526f}, {0.5f, -0.58823526f}},
               "flip 1");
    ExpectRows(outlines::kCrossIcon.points, {{-0.1f, 0.1f}, {-0.1f, 0.5f}, {0.1f, 0.5f}, {0.1f, 0.1f}, {0.5f, 0.1f}},
               "cross");

    // The camera's body with its raised viewfinder.
    ExpectPoint(outlines::kCameraBody.points[0], -0.322383f, -0.231637f, "camera");
    EXPECT_TRUE(HasPoint(outlines::kCameraBody.points, {-0.167411f, 0.22755f}));
    EXPECT_TRUE(HasPoint(outlines::kCameraBody.points, {0.177104f, 0.22755f}));

    // The front bust's base, from right to left.
    const auto& bust = outlines::kPeopleIcon[1].points;
    // Looks the corner up by its exact coordinates, so the test does not depend on the row where
    // the base begins.
    const auto base =
        std::find_if(bust.begin(), bust.end(), [](const Point& p) { return p.x == 0.284459f && p.y == -0.325871f; });
    // Has to stop the test when the corner is missing, since the iterator is dereferenced just
    // below.
    ASSERT_NE(base, bust.end());
    // The outline is closed, so the point after the last row is the first one. The wrap keeps the
    // check valid even if the corner is the final row.
    const Point next = base + 1 == bust.end() ? bust[0] : *(base + 1);
    ExpectPoint(next, -0.117027f, -0.325871f, "bust base");

    ExpectRows(outlines::kKeyholePanel.points,
               {{0.310524f, -0.31764f}, {-0.325545f, -0.31764f}, {-0.325545f, 0.31905f}, {0.310524f, 0.316307f}},
               "panel");
    ExpectRows(outlines::kLineGraphIcon[0].points, {{0.355573f, -0.289232f}, {0.355568f, -0.365282f}}, "axes");
    ExpectRows(outlines::kLineGraphIcon[1].points, {{-0.005012f, 0.016226f}, {-0.137676f, -0.210061f}}, "line");
    // Index 11 is the last of the line's 12 points, so with the rows above both ends of the table
    // are held.
    ExpectPoint(outlines::kLineGraphIcon[1].points[11], 0.091491f, -0.125044f, "line end");
    ExpectPoint(outlines::kVideoCameraIcon.points[0], 0.134437f, -0.09857f, "video camera");

    // The medal: the right tail's top, the disc's top and bottom, the left tail.
    ExpectRows(outlines::kMedalIcon[0].points, {{0.054034f, 0.346973f}, {0.240956f, 0.346973f}}, "right tail");
    // Top and bottom share one x, and their y values are the disc's largest and smallest in the
    // bounds table.
    EXPECT_TRUE(HasPoint(outlines::kMedalIcon[1].points, {-0.000244f, 0.097187f}));
    EXPECT_TRUE(HasPoint(outlines::kMedalIcon[1].points, {-0.000244f, -0.366491f}));
    ExpectRows(outlines::kMedalIcon[2].points,
               {{-0.250953f, 0.346973f}, {-0.09795f, 0.346973f}, {-0.054641f, 0.26443f}, {-0.134808f, 0.125591f}},
               "left tail");

    // Share: the box open at the top between x -0.182218 and 0.180767, the
    // arrow's tip.
    EXPECT_TRUE(HasPoint(outlines::kShareIcon[0].points, {-0.182218f, 0.191483f}));
    EXPECT_TRUE(HasPoint(outlines::kShareIcon[0].points, {0.180767f, 0.191483f}));
    ExpectPoint(outlines::kShareIcon[1].points[0], 0.003252f, 0.426037f, "share arrow");

    ExpectPoint(outlines::kSpeakerIcon.points[0], 0.217491f, -0.295738f, "speaker");

    // The moon's horns.
    EXPECT_TRUE(HasPoint(outlines::kMoonIcon.points, {-0.078775f, 0.344408f}));
    // This horn is given to three decimals only, so it is matched within 0.002, while the other
    // must match exactly.
    EXPECT_TRUE(HasPoint(outlines::kMoonIcon.points, {-0.017f, -0.343f}, 0.002f));

    // The sun: its disc from (-0.133973, -0.108788); eight capsule rays about
    // 0.075 wide from radius about 0.24 to 0.40, up, down, right, left, upper
    // right, lower left, lower right, upper left.
    ExpectPoint(outlines::kSunIcon[0].points[0], -0.133973f, -0.108788f, "sun disc");
    // In degrees, counter-clockwise from the right, in the order of the ray pieces: entry i
    // belongs to piece 1 + i, since piece 0 is the disc.
    const float directions[] = {90, 270, 0, 180, 45, 225, 315, 135};
    for (std::size_t i = 0; i < 8; ++i)
    {
        const Piece& ray = outlines::kSunIcon[1 + i];
        SCOPED_TRACE(ray.name);
        EXPECT_EQ(ray.points.size(), 18u);
        // Degrees to radians: the factor is pi / 180.
        const float a = directions[i] * 0.017453292f;
        // The start values lie on the far side of the expected results, nearest above 0.24 and the
        // other two at zero, so the points themselves decide the outcome.
        float nearest = 1.0f, farthest = 0.0f, widest = 0.0f;
        for (const Point& p : ray.points)
        {
            // Turns the point into the ray's own axes, so that one set of numbers fits all eight
            // directions. For the ray pointing up, a point at (0.03, 0.3) has 0.3 along the ray
            // and -0.03 across it.
            const float along = p.x * std::cos(a) + p.y * std::sin(a);
            const float across = -p.x * std::sin(a) + p.y * std::cos(a);
            nearest = std::min(nearest, along);
            farthest = std::max(farthest, along);
            widest = std::max(widest, std::fabs(across));
        }
        EXPECT_NEAR(nearest, 0.24f, 0.005f);
        EXPECT_NEAR(farthest, 0.40f, 0.005f);
        // The largest distance from the axis is half the width, so it is doubled. A ray shifted
        // off its axis would fail here too, because one side would then be further out.
        EXPECT_NEAR(2.0f * widest, 0.075f, 0.002f);
    }

    ExpectRows(outlines::kBarChartIcon[1].points, {{0.14f, -0.4f}, {-0.14f, -0.4f}, {-0.14f, 0.5f}, {0.14f, 0.5f}},
               "middle bar");
    // All three points of the mark, in drawing order: an open line has no closing edge, so its
    // first and last rows are its ends.
    ExpectRows(outlines::kCheckMark.points, {{0.42f, 0.41f}, {-0.09f, -0.32f}, {-0.44f, -0.04f}}, "check mark");
}

// ---- Marker sprites ---------------------------------------------------------------------

// Every marker frame the game forms, and the button marker's, is a sprite
// of the game's built atlas.
TEST(ShapeOutlines, MarkerSpriteFramesAreInTheGamesAtlas)
{
    // Both resolutions have their own description file, and a sprite has to be present in each of
    // them.
    for (const char* level : {"Sprites@1x.json", "Sprites@2x.json"})
    {
        // Reads the built atlas from disk, so this test needs the game's assets folder in place,
        // unlike the others here, which use compiled tables.
        std::ifstream file(std::filesystem::path(OMBRA_ASSETS_FOLDER) / "Game/Atlases/Built" / level);
        // Stops the test when the file cannot be opened; going on would report each sprite as
        // missing from an empty text.
        ASSERT_TRUE(file) << level;
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a string.
        const std::string description((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::string_view kind : Game::kMarkerKindNames)
        {
            // A plain text search, not a JSON parse. The quotes are part of the searched text, so
            // a longer sprite name that merely ends in the same letters does not count as a match.
            const std::string frame = "\"" + std::string(Game::kMarkerSpritePrefix) + std::string(kind) + ".png\"";
            EXPECT_NE(description.find(frame), std::string::npos) << level << " lacks " << frame;
        }
        const std::string marker = "\"" + std::string(Game::kButtonMarkerSprite) + ".png\"";
        EXPECT_NE(description.find(marker), std::string::npos) << level << " lacks " << marker;
    }
}

}  // namespace GameTests::shape_outline_tests
