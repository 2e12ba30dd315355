// BarrierIndex and BarrierNode: the stored block as an annotated golden,
// blocks refused before anything is sized, and the point and crossing
// queries on a small tree.
//
// The fixture's barriers, and its tree (root box (0, -10)-(40, 10)):
//   segment 0: x = 10, y -10..10     left leaf  (0, -10)-(20, 10): items 0, 2, 0;
//   segment 1: x = 30, y -10..10       one triangle (0, -10), (20, -10), (0, 10)
//   segment 2: x = 10, y -5..5       right leaf (20, -10)-(40, 10): item 1;
//                                      one triangle (0, -20), (80, -20), (40, 60)
// A query along y = 0 from x 0 to 40 meets segments 0 and 2 at 0.25, and 1
// at 0.75.

#include <string>
#include <vector>

#include "Game/Network/Links/LinkPath.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::barrier_index_tests
{

using Game::BarrierIndex;
using Game::BarrierNode;
using Game::LinkPath;
using Game::Segment2D;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Four floats, 16 bytes, in the order the reader expects: both minimums first, then both maximums.
// It is not a position followed by a size.
Bytes Box(float xMin, float yMin, float xMax, float yMax)
{
    return Cat({F32(xMin), F32(yMin), F32(xMax), F32(yMax)});
}

// A count followed by that many segment indices: {0, 2, 0} becomes 3, 0, 2, 0. An empty list is
// still written, as a single 0.
Bytes Items(std::initializer_list<std::int32_t> items)
{
    Bytes out = I32(static_cast<std::int32_t>(items.size()));
    for (std::int32_t item : items)
        out = Cat({out, I32(item)});
    return out;
}

// The count is of triangles, not of floats, at six coordinates each, so six values give 1. Pass a
// multiple of six: the division drops a remainder, and the surplus floats would then be read as
// the next field.
Bytes Triangles(std::initializer_list<float> coordinates)
{
    Bytes out = I32(static_cast<std::int32_t>(coordinates.size() / 6));
    for (float c : coordinates)
        out = Cat({out, F32(c)});
    return out;
}

// The marker closes a node. After 2 come the node's two children, each a complete node; after 0
// comes whatever follows the node.
const Bytes kLeaf = I32(0);
const Bytes kInner = I32(2);

// The segments come first, then the nodes with each parent ahead of its children. The sizes are 52
// bytes for the segments and 28, 64 and 56 for root, left and right, 200 in all. Segment 0 is
// listed twice in the left leaf so that the tests can see it counted once.
Bytes FixtureBlock()
{
    return Cat({
        I32(3),  // three segments
        F32(10),
        F32(-10),
        F32(10),
        F32(10),  // 0
        F32(30),
        F32(-10),
        F32(30),
        F32(10),  // 1
        F32(10),
        F32(-5),
        F32(10),
        F32(5),  // 2
        Box(0, -10, 40, 10),
        Items({}),
        Triangles({}),
        kInner,  // root
        Box(0, -10, 20, 10),
        Items({0, 2, 0}),
        Triangles({0, -10, 20, -10, 0, 10}),
        kLeaf,
        Box(20, -10, 40, 10),
        Items({1}),
        Triangles({0, -20, 80, -20, 40, 60}),
        kLeaf,
    });
}

// Reads a new index on each call, so segments marked as tested in one test do not reach another.
Ref<BarrierIndex> Fixture()
{
    return BarrierIndex::Read(ReaderOver(FixtureBlock()));
}

Ref<LinkPath> PathOf(std::initializer_list<Segment2D> pieces)
{
    auto path = New<LinkPath>(nullptr);
    // The path's array already exists, and count says how many of its places are in use. The
    // pieces must fit the array, because nothing here makes it grow.
    for (const Segment2D& piece : pieces)
        (*path->pieces)[path->count++] = piece;
    return path;
}

// Keeps "no list" apart from an empty one: null gives "null", an empty list gives "". Values are
// printed with six decimals and a trailing space, so 0.25 reads "0.250000 ".
std::string Text(const Ref<quarn::List<float>>& list)
{
    if (!list)
        return "null";
    std::string out;
    for (float t : *list)
        out += std::to_string(t) + " ";
    return out;
}

TEST(BarrierIndex, ReadsAndWritesTheStoredBlock)
{
    const Bytes block = FixtureBlock();
    // The extra number behind the block must remain unread, which shows that the reader stops
    // exactly at the end of the tree.
    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({block, I32(99)}));
    Ref<BarrierIndex> index = BarrierIndex::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 4) << "the block ends with the last node";
    ASSERT_EQ(index->GetSegmentCount(), 3);
    EXPECT_EQ((*index->segments)[1].GetStart().x, 30.0f);
    Ref<BarrierNode> root = index->root;
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_FALSE(root->items) << "a count of 0 gives no list";
    EXPECT_FALSE(root->triangles);
    Ref<BarrierNode> left = root->children[0];
    EXPECT_TRUE(left->IsLeaf());
    EXPECT_EQ(left->items->Count(), 3);
    // One triangle makes three entries in the list, so Count is not the number of triangles.
    EXPECT_EQ(left->triangles->Count(), 3);
    EXPECT_EQ(left->bounds.get_xMax(), 20.0f);
    // The edges are not stored in the block; they follow from the box. The top edge therefore lies
    // at the left box's yMax of 10.
    EXPECT_EQ((*left->edges)[BarrierNode::kTopEdge].GetStart().y, 10.0f);
    // Writing must give back the same bytes, so a missing list has to be written as the count 0 it
    // was read from.
    EXPECT_EQ(Written([&](auto w) { index->Write(w); }), block);

    // A child marker other than 2 ends the node: what follows is not its.
    Ref<quarn::BinaryReader> odd = ReaderOver(
        Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 2, 2), Items({0}), Triangles({}), I32(1), I32(77)}));
    EXPECT_TRUE(BarrierIndex::Read(odd)->root->IsLeaf());
    EXPECT_EQ(BytesLeft(odd), 4);
}

// A segment count of 0 ends the block: no root follows, and the 5 behind it stays unread. Each
// query must then cope with neither segments nor a tree.
TEST(BarrierIndex, AnEmptyBlockIsFourBytesAndAnswersNothing)
{
    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({I32(0), I32(5)}));
    Ref<BarrierIndex> index = BarrierIndex::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 4);
    EXPECT_FALSE(index->segments);
    EXPECT_FALSE(index->root);
    EXPECT_FALSE(index->ContainsPoint(1.0f, 1.0f));
    Ref<LinkPath> path = PathOf({Segment2D(0, 0, 40, 0)});
    EXPECT_FALSE(index->Crosses(path));
    // Starts at a value no query returns, so the -1 below must have been written by the failed
    // call. The point further down starts at (3, 3) for the same reason.
    float t = 5.0f;
    EXPECT_FALSE(index->FirstHitParameter(Segment2D(0, 0, 40, 0), t));
    EXPECT_EQ(t, -1.0f);
    Vector2 point(3, 3);
    EXPECT_FALSE(index->FirstCrossingPoint(path, false, point));
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
    // Without segments even index 0 is answered with false, whereas an index past the end of a
    // filled block raises an exception.
    EXPECT_FALSE(index->TestSegment(Segment2D(0, 0, 1, 1), 0));
    EXPECT_EQ(index->CrossingParameter(Segment2D(0, 0, 1, 1), 0), -1.0f);
    index->ClearTested();
    EXPECT_EQ(Written([&](auto w) { index->Write(w); }), I32(0));
}

TEST(BarrierIndex, BadBlocksAreRefusedBeforeAnythingIsSized)
{
    // A chain of 65 boxes, each the first child of the one before.
    Bytes deep;
    // Each box ends with the marker for children, so the next one is read as its first child. The
    // level count must stop this, since the reader would otherwise go one level deeper for as long
    // as the data lasts.
    for (int i = 0; i < 65; ++i)
        deep = Cat({deep, Box(0, 0, 1, 1), Items({}), Triangles({}), kInner});
    struct Row
    {
        const char* name;
        Bytes block;
    };
    // A count has to be compared with the bytes that remain before it is used as a size: 1000
    // segments would need 16000 bytes where 16 follow. The item count 0x40000000 is chosen for its
    // product, as four bytes each make 2^32, which wraps to 0 in 32 bits and would pass a careless
    // comparison.
    const Row rows[] = {
        {"a negative segment count", I32(-2)},
        {"more segments than bytes", Cat({I32(1000), F32(0), F32(0), F32(1), F32(1)})},
        {"an index past the segments",
         Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 1, 1), Items({1}), Triangles({}), kLeaf})},
        {"a negative index",
         Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 1, 1), Items({-1}), Triangles({}), kLeaf})},
        {"more items than bytes",
         Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 1, 1), I32(0x40000000), I32(0)})},
        {"more triangles than bytes",
         Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 1, 1), Items({}), I32(0x7FFFFFFF)})},
        {"boxes nested 65 deep", Cat({I32(1), F32(0), F32(0), F32(1), F32(1), deep})},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(Raises<quarn::IOException>([&] { BarrierIndex::Read(ReaderOver(row.block)); })) << row.name;
    // The data ends where the item count is due. Running out of bytes is reported as its own
    // exception type, apart from a count that cannot be right.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([] {
        BarrierIndex::Read(ReaderOver(Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 1, 1)})));
    }));

    // Negative item and triangle counts mean none, as 0 does.
    Ref<BarrierIndex> none = BarrierIndex::Read(
        ReaderOver(Cat({I32(1), F32(0), F32(0), F32(1), F32(1), Box(0, 0, 1, 1), I32(-4), I32(-1), kLeaf})));
    EXPECT_FALSE(none->root->items);
    EXPECT_FALSE(none->root->triangles);
}

TEST(BarrierIndex, PointsInTheBarredArea)
{
    Ref<BarrierIndex> index = Fixture();
    struct Row
    {
        float x, y;
        bool inside;
        const char* name;
    };
    // The left triangle's slanted side is x + y = 10: (5, 0) is inside, (10, 0) lies on it and
    // counts as outside, (15, 5) is beyond it. The right triangle reaches far past its box, so the
    // box decides there: minimum edges belong to it and maximum edges do not. That is why (20, 0)
    // falls to the right leaf alone, and (40, 0) to none.
    const Row rows[] = {
        {5, 0, true, "in the left triangle"},
        {10, 0, false, "on the left triangle's edge"},
        {15, 5, false, "in the left box, outside its triangle"},
        {35, 0, true, "in the right triangle"},
        {20, 0, true, "on the right box's left edge"},
        {25, -10, true, "on the bottom edge"},
        {40, 0, false, "on the right edge"},
        {35, 10, false, "on the top edge"},
        {-1, 0, false, "outside the root"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(index->ContainsPoint(row.x, row.y), row.inside) << row.name;
    EXPECT_TRUE(index->root->BoundsContain(0.0f, -10.0f));
    EXPECT_FALSE(index->root->BoundsContain(40.0f, 10.0f));
}

TEST(BarrierIndex, CrossingParametersAscendWithEqualValuesOnce)
{
    Ref<BarrierIndex> index = Fixture();
    const Segment2D across(0, 0, 40, 0);
    // Queries made directly on a node do not clear the marks left by earlier ones. Without this
    // call the segments already tested would be skipped and the result would come out short or
    // null.
    index->ClearTested();
    EXPECT_EQ(Text(index->root->CollectParameters(across, index)), "0.250000 0.750000 ");
    index->ClearTested();
    // Parameters are measured from the start of the given segment: coming from x = 40, the barrier
    // at x = 30 is at 0.25 and the two at x = 10 are at 0.75. The text is the same as before, but
    // the barriers behind the values have changed places.
    EXPECT_EQ(Text(index->root->CollectParameters(Segment2D(40, 0, 0, 0), index)), "0.250000 0.750000 ");
    index->ClearTested();
    EXPECT_EQ(Text(index->root->CollectParameters(Segment2D(0, 20, 40, 20), index)), "null") << "above the tree";
    index->ClearTested();
    EXPECT_EQ(Text(index->root->CollectParameters(Segment2D(12, -2, 18, 2), index)), "null")
        << "touches the left box, crosses nothing";

    // A segment counts once per query however often it is listed.
    index->ClearTested();
    EXPECT_EQ(index->CrossingParameter(across, 1), 0.75f);
    EXPECT_EQ(index->CrossingParameter(across, 1), -1.0f);
    // Both calls share one set of marks, so a segment used up by CrossingParameter is not reported
    // by TestSegment either, until the marks are cleared.
    EXPECT_FALSE(index->TestSegment(across, 1));
    index->ClearTested();
    EXPECT_TRUE(index->TestSegment(across, 1));
    EXPECT_FALSE(index->TestSegment(across, 1));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { index->TestSegment(across, 3); }));

    float low = 0.0f;
    float high = 0.0f;
    index->ClearTested();
    index->root->ParameterRange(across, index, low, high);
    EXPECT_EQ(low, 0.25f);
    EXPECT_EQ(high, 0.75f);
    index->ClearTested();
    index->root->ParameterRange(Segment2D(0, 20, 40, 20), index, low, high);
    // The variables still held 0.25 and 0.75, so a query without a crossing overwrites both.
    EXPECT_EQ(low, -1.0f);
    EXPECT_EQ(high, -1.0f);
}

TEST(BarrierIndex, FirstCrossingsForwardAndBackward)
{
    Ref<BarrierIndex> index = Fixture();
    float t = 0.0f;
    // Unlike the queries on the root, those on the index are repeated here without clearing the
    // marks in between, and they still find the same barriers.
    EXPECT_TRUE(index->FirstHitParameter(Segment2D(0, 0, 40, 0), t));
    EXPECT_EQ(t, 0.25f);
    EXPECT_TRUE(index->FirstHitParameter(Segment2D(40, 0, 0, 0), t));
    EXPECT_EQ(t, 0.25f) << "the crossing nearest this segment's start (x 30)";
    EXPECT_FALSE(index->FirstHitParameter(Segment2D(0, 20, 40, 20), t));
    EXPECT_EQ(t, -1.0f);

    struct Row
    {
        const char* name;
        Ref<LinkPath> path;
        bool reverse;
        float x;
    };
    // Going backward, the pieces are taken from the last to the first, and within a piece the
    // crossing nearest its end wins. In the last row the final piece runs along x = 15 and meets
    // no barrier, so the search has to go on to the piece before it and finds x = 10.
    const Row rows[] = {
        {"one piece forward", PathOf({Segment2D(0, 0, 40, 0)}), false, 10.0f},
        {"one piece backward: nearest its end", PathOf({Segment2D(0, 0, 40, 0)}), true, 30.0f},
        {"two pieces forward", PathOf({Segment2D(0, 0, 20, 0), Segment2D(20, 0, 40, 0)}), false, 10.0f},
        {"two pieces backward: the last first", PathOf({Segment2D(0, 0, 20, 0), Segment2D(20, 0, 40, 0)}), true, 30.0f},
        {"only the first piece crosses", PathOf({Segment2D(0, 0, 15, 0), Segment2D(15, 0, 15, 9)}), true, 10.0f},
    };
    for (const Row& row : rows)
    {
        Vector2 point;
        EXPECT_TRUE(index->FirstCrossingPoint(row.path, row.reverse, point)) << row.name;
        EXPECT_NEAR(point.x, row.x, 1e-4f) << row.name;
        EXPECT_NEAR(point.y, 0.0f, 1e-4f) << row.name;
        EXPECT_TRUE(index->Crosses(row.path)) << row.name;
    }
    // This path passes from the left box into the right one at x = 20 but stays between the
    // barriers at 10 and 30. Touching both boxes must not count as a crossing, and the point is
    // set back to zero.
    Ref<LinkPath> clear = PathOf({Segment2D(12, -2, 18, 2), Segment2D(18, 2, 25, 2)});
    Vector2 point(1, 1);
    EXPECT_FALSE(index->FirstCrossingPoint(clear, false, point));
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_FALSE(index->Crosses(clear));
    EXPECT_FALSE(index->Crosses(New<LinkPath>(nullptr))) << "a path without pieces";
}

TEST(BarrierNode, TouchesAndInsertSorted)
{
    auto box = New<BarrierNode>(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_TRUE(box->Touches(Segment2D(2, 2, 3, 3))) << "inside";
    EXPECT_TRUE(box->Touches(Segment2D(-5, 5, 15, 5))) << "through";
    // Contact with the border is enough to touch a box. This differs from BoundsContain, where a
    // point on the top edge is outside.
    EXPECT_TRUE(box->Touches(Segment2D(-5, 10, 15, 10))) << "along the top edge";
    EXPECT_FALSE(box->Touches(Segment2D(11, 0, 20, 10)));
    auto flat = New<BarrierNode>(0.0f, 0.0f, 25.0f, 0.0f);
    EXPECT_TRUE(flat->Touches(Segment2D(100, 100, 200, 100))) << "a flat box at the origin accepts any segment";

    struct Row
    {
        std::vector<float> before;
        float value;
        std::vector<float> after;
    };
    // The list must already be in ascending order and is changed in place. An equal value is not
    // added again: 0.6 leaves {0.2, 0.6} as it was. The other rows insert into an empty list, in
    // the middle, at the end and at the front.
    const Row rows[] = {
        {{}, 0.5f, {0.5f}},
        {{0.2f, 0.6f}, 0.4f, {0.2f, 0.4f, 0.6f}},
        {{0.2f, 0.6f}, 0.6f, {0.2f, 0.6f}},
        {{0.2f, 0.6f}, 0.9f, {0.2f, 0.6f, 0.9f}},
        {{0.2f, 0.6f}, 0.1f, {0.1f, 0.2f, 0.6f}},
    };
    for (const Row& row : rows)
    {
        auto list = New<quarn::List<float>>();
        for (float v : row.before)
            list->Add(v);
        BarrierNode::InsertSorted(list, row.value);
        std::vector<float> after;
        for (float v : *list)
            after.push_back(v);
        EXPECT_EQ(after, row.after) << row.value;
    }
}

}  // namespace GameTests::barrier_index_tests
