// Rect transforms: the layout from anchors, pivot, anchored position and size
// delta; children following their parent's rectangle; the messages of a
// layout; moves by other code folded back; the world rectangle kept across
// re-parenting; wake-ups, resets, removal and driven properties.

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <cmath>

#include <gmock/gmock.h>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"

using namespace gameobject_test;
using ::testing::ElementsAre;
using UI::LayoutRect;
using UI::RectTransform;

namespace rect_transform_tests
{
// Adds rect transforms to the game object fixture. Objects from MakeRect carry a probe, so a test
// can read from the log which object heard which message and in what order.
class RectTransformTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The class callbacks ran after the fixture resolved the handler:
        // resolve again so that rect transforms get "OnTransformChanged".
        MessageHandler& handler = GetMessageHandler();
        // Both messages are registered before the one resolve below, so that the probe's class
        // answers to them as well and RecordMessage logs them.
        for (const ObjectMessage* message : {&kOnRectTransformDimensionsChange, &kOnRectTransformRemoved})
            handler.RegisterMessageCallback(Probe::s_Type, *message, &RecordMessage);
        handler.ResolveCallbacks();
    }

    // As MakeGameObject, with a rect transform (reset, so with the initial
    // layout) and a probe that records its messages.
    RectTransform& MakeRect(const char* name, Transform* parent = nullptr)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        RectTransform* rect = Make<RectTransform>();
        // Reset gives centred anchors and pivot, a size delta of 100 x 100 and an anchored
        // position of zero, the starting point of the numbers in the tests.
        rect->Reset();
        gameObject->InsertComponentAtFront(rect);
        rect->AwakeFromLoad(kAwakeCreatedFromCode);
        AddComponent(*gameObject);
        // Parented last and without keeping the world position, so the initial anchored position
        // of zero counts from the new parent. Creation and parenting may log messages; tests that
        // check the log empty it with TakeLog() first.
        if (parent != nullptr)
            rect->SetParent(parent, false);
        return *rect;
    }

    // A root rectangle of the given size around its pivot at the origin.
    RectTransform& MakeCanvas(float width, float height)
    {
        RectTransform& canvas = MakeRect("Canvas");
        canvas.SetSizeDelta(Vector2f(width, height));
        return canvas;
    }

    // A rectangle is given relative to its own pivot, so x is -pivot.x * width and y is -pivot.y *
    // height, the lower-left corner. Its place in the parent is in the local position instead.
    static void ExpectRect(const LayoutRect& rect, float x, float y, float width, float height)
    {
        EXPECT_FLOAT_EQ(rect.x, x);
        EXPECT_FLOAT_EQ(rect.y, y);
        EXPECT_FLOAT_EQ(rect.width, width);
        EXPECT_FLOAT_EQ(rect.height, height);
    }
};

// A global because the callback is a plain function that gets only the rect transform. The test
// sets it to zero before use.
int g_ReapplyCalls = 0;
void CountReapply(RectTransform&)
{
    ++g_ReapplyCalls;
}
}  // namespace rect_transform_tests
using namespace rect_transform_tests;

TEST_F(RectTransformTest, WithoutARectangleAboveTheParentRectangleIsZero)
{
    GameObject& plain = MakeGameObject("Plain");
    RectTransform& root = MakeRect("Root");
    RectTransform& child = MakeRect("Child", &TransformOf(plain));
    // Covers both ways of having no rectangle above: no parent at all, and a parent with a plain
    // transform. The anchors then span nothing, so the local position equals the anchored position
    // and the size equals the size delta.
    for (RectTransform* rect : {&root, &child})
    {
        SCOPED_TRACE(rect->GetName());
        rect->SetAnchoredPosition(Vector2f(12, -7));
        rect->SetSizeDelta(Vector2f(30, 40));
        rect->SetPivot(Vector2f(0.25f, 1.0f));
        EXPECT_EQ(rect->GetLocalPosition(), Vector3f(12, -7, 0));
        // The pivot (0.25, 1) of a 30 x 40 rectangle gives x = -0.25 * 30 = -7.5 and y = -1 * 40 =
        // -40.
        ExpectRect(rect->GetRect(), -7.5f, -40, 30, 40);
    }
}

TEST_F(RectTransformTest, StretchAnchorsFollowTheParentsSize)
{
    RectTransform& canvas = MakeCanvas(200, 100);
    RectTransform& panel = MakeRect("Panel", &canvas);
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(1, 1));
    // The anchors span the whole 200 x 100 canvas and the size delta is added to that: 180 x 80,
    // centred on the pivot at (-90, -40).
    panel.SetSizeDelta(Vector2f(-20, -20));
    ExpectRect(panel.GetRect(), -90, -40, 180, 80);
    EXPECT_EQ(panel.GetLocalPosition(), Vector3f(0, 0, 0));

    // Anchored to the top-right corner with the pivot there too.
    RectTransform& badge = MakeRect("Badge", &canvas);
    badge.SetAnchorMin(Vector2f(1, 1));
    badge.SetAnchorMax(Vector2f(1, 1));
    badge.SetPivot(Vector2f(1, 1));
    badge.SetSizeDelta(Vector2f(10, 10));
    badge.SetAnchoredPosition(Vector2f(-5, -5));
    // The canvas's top-right corner is at (100, 50) from its centre; the anchored position (-5,
    // -5) leads to (95, 45).
    EXPECT_EQ(badge.GetLocalPosition(), Vector3f(95, 45, 0));
    ExpectRect(badge.GetRect(), -10, -10, 10, 10);
}

TEST_F(RectTransformTest, TheDepthOfTheLocalPositionStaysTheTransformsOwn)
{
    RectTransform& rect = MakeRect("Rect");
    // Only z matters here: x and y are overwritten by the layout that follows, while the 4 has to
    // survive it.
    rect.SetLocalPositionWithoutNotification(Vector3f(0, 0, 4));
    rect.SetAnchoredPosition(Vector2f(1, 2));
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(1, 2, 4));
}

TEST_F(RectTransformTest, AMoveOfTheAnchoredPositionAnnouncesAMoveAndNoResize)
{
    RectTransform& canvas = MakeCanvas(200, 100);
    RectTransform& panel = MakeRect("Panel", &canvas);
    // Drops the messages from building the objects, so that the next TakeLog() holds only those of
    // the move.
    TakeLog();
    panel.SetAnchoredPosition(Vector2f(3, 4));
    // A move through the layout arrives with 257, while a plain SetLocalPosition gives 1 in
    // AMoveByOtherCodeIsFoldedIntoTheAnchoredPosition. ElementsAre wants the exact list, so a
    // dimensions message would fail the test.
    EXPECT_THAT(MessagesOnly(TakeLog()), ElementsAre("msg Panel OnTransformChanged 257"));
    EXPECT_EQ(panel.GetLocalPosition(), Vector3f(3, 4, 0));
}

TEST_F(RectTransformTest, AResizeLaysOutTheChildrenBeforeTheParentHearsOfIt)
{
    RectTransform& canvas = MakeCanvas(200, 100);
    RectTransform& panel = MakeRect("Panel", &canvas);
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(1, 1));
    panel.SetSizeDelta(Vector2f(0, 0));
    RectTransform& corner = MakeRect("Corner", &panel);
    corner.SetAnchorMin(Vector2f(0, 0));
    corner.SetAnchorMax(Vector2f(0, 0));
    TakeLog();

    // The panel stretches with the canvas, so its lower-left corner goes from (-100, -50) to
    // (-150, -50) and takes the corner object along. The corner object has point anchors and keeps
    // its size, so it reports a move only.
    canvas.SetSizeDelta(Vector2f(300, 100));

    // The corner moves with the panel's lower-left corner, the panel only resizes.
    EXPECT_THAT(MessagesOnly(TakeLog()),
                ElementsAre("msg Corner OnTransformChanged 257", "msg Panel OnRectTransformDimensionsChange",
                            "msg Canvas OnRectTransformDimensionsChange"));
    EXPECT_EQ(corner.GetLocalPosition(), Vector3f(-150, -50, 0));
    ExpectRect(panel.GetRect(), -150, -50, 300, 100);
}

TEST_F(RectTransformTest, AMoveByOtherCodeIsFoldedIntoTheAnchoredPosition)
{
    RectTransform& canvas = MakeCanvas(200, 100);
    RectTransform& panel = MakeRect("Panel", &canvas);
    panel.SetAnchoredPosition(Vector2f(10, 20));
    TakeLog();

    // The anchors are centred, so anchored and local position share the same x and y: (10, 20)
    // becomes (15, 18). The z of 2 has no counterpart in the layout and stays in the transform.
    panel.SetLocalPosition(Vector3f(15, 18, 2));

    EXPECT_EQ(panel.GetAnchoredPosition(), Vector2f(15, 18));
    EXPECT_EQ(panel.GetLocalPosition(), Vector3f(15, 18, 2));
    // The layout's own follow-up finds nothing to move.
    EXPECT_THAT(MessagesOnly(TakeLog()), ElementsAre("msg Panel OnTransformChanged 1"));
}

TEST_F(RectTransformTest, AnchoredPositionsWithinTenUnitsInTheLastPlaceChangeNothing)
{
    RectTransform& rect = MakeRect("Rect");
    rect.SetAnchoredPosition(Vector2f(1, 1));
    TakeLog();
    float close = 1.0f;
    for (int i = 0; i < 10; ++i)
        close = std::nextafter(close, 2.0f);
    // Ten steps above 1 still count as equal, so neither the value nor the log changes.
    rect.SetAnchoredPosition(Vector2f(close, 1));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(1, 1));
    EXPECT_TRUE(TakeLog().empty());

    // The eleventh step is measured from the stored 1, not from the refused value, and is
    // therefore taken.
    rect.SetAnchoredPosition(Vector2f(std::nextafter(close, 2.0f), 1));
    EXPECT_EQ(rect.GetAnchoredPosition().x, std::nextafter(close, 2.0f));
}

TEST_F(RectTransformTest, UnitsInTheLastPlace)
{
    // Steps towards positive infinity, so a negative start such as -2 moves towards zero.
    auto step = [](float value, int steps) {
        for (int i = 0; i < steps; ++i)
            value = std::nextafter(value, INFINITY);
        return value;
    };
    struct Case
    {
        const char* name;
        float a;
        float b;
        bool close;
    };
    // Zero and negative zero have different bits but count as equal. The tiny pair is only a few
    // steps apart across zero and still counts as different, so apart from zeros a difference in
    // sign is never close.
    const Case cases[] = {
        {"equal", 3.5f, 3.5f, true},
        {"ten apart", 3.5f, step(3.5f, 10), true},
        {"eleven apart", 3.5f, step(3.5f, 11), false},
        {"negative ten apart", -2.0f, step(-2.0f, 10), true},
        {"signed zeros", 0.0f, -0.0f, true},
        {"tiny of either sign", 1e-45f, -1e-45f, false},
        {"far apart", 1.0f, 2.0f, false},
    };
    for (const Case& row : cases)
        EXPECT_EQ(UI::CompareApproximatelyULP(row.a, row.b), row.close) << row.name;
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldRectangleWhenAskedTo)
{
    RectTransform& small = MakeCanvas(100, 50);
    RectTransform& large = MakeCanvas(400, 300);
    large.SetAnchoredPosition(Vector2f(1000, 0));
    // The scale of 2 makes a local distance under this parent count double in the world, so
    // position and size both have to be converted on re-parenting.
    large.SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
    RectTransform& panel = MakeRect("Panel", &small);
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(1, 1));
    panel.SetSizeDelta(Vector2f(-10, -10));
    panel.SetAnchoredPosition(Vector2f(5, 0));
    Vector3f worldBefore;
    Vector2f sizeBefore;
    panel.GetWorldPositionAndSize(worldBefore, sizeBefore);

    // The stretched anchors span 400 x 300 afterwards instead of 100 x 50. Keeping the world size
    // therefore means a new size delta, as the old one of -10 would give a far larger panel.
    ASSERT_TRUE(panel.SetParent(&large, true));

    Vector3f worldAfter;
    Vector2f sizeAfter;
    panel.GetWorldPositionAndSize(worldAfter, sizeAfter);
    EXPECT_NEAR(worldAfter.x, worldBefore.x, 1e-3f);
    EXPECT_NEAR(worldAfter.y, worldBefore.y, 1e-3f);
    EXPECT_NEAR(sizeAfter.x, sizeBefore.x, 1e-3f);
    EXPECT_NEAR(sizeAfter.y, sizeBefore.y, 1e-3f);
    // Under the doubled parent the anchored offset is halved.
    EXPECT_NEAR(panel.GetAnchoredPosition().x, (5.0f - 1000.0f) / 2.0f, 1e-3f);
}

TEST_F(RectTransformTest, ReparentingWithoutKeepingTheWorldLaysOutUnderTheNewParent)
{
    RectTransform& small = MakeCanvas(100, 50);
    RectTransform& large = MakeCanvas(400, 300);
    RectTransform& panel = MakeRect("Panel", &small);
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(1, 1));
    panel.SetSizeDelta(Vector2f(0, 0));
    // Without keeping the world, the layout values stay and are applied to the new parent: a size
    // delta of zero makes the panel fill the 400 x 300 canvas.
    ASSERT_TRUE(panel.SetParent(&large, false));
    ExpectRect(panel.GetRect(), -200, -150, 400, 300);
}

TEST_F(RectTransformTest, WakeUpsLayOutOnlyWithoutTheLoadCreateAndActivateBits)
{
    struct Case
    {
        int mode;
        bool laidOut;
    };
    // Mode 3 does not lay out while mode 2 does, so in 3 it is bit 1 that holds the layout back; 4
    // and 8 do so on their own.
    const Case cases[] = {{0, true}, {3, false}, {4, false}, {8, false}, {2, true}};
    for (const Case& row : cases)
    {
        RectTransform& rect = MakeRect("Rect");
        rect.SetAnchoredPosition(Vector2f(0, 0));
        // Changes the stored layout but leaves the local x at 0. Afterwards x is 7 only if
        // AwakeFromLoad did the layout.
        rect.SetAnchoredPositionWithoutUpdate(Vector2f(7, 0));
        rect.AwakeFromLoad(row.mode);
        EXPECT_EQ(rect.GetLocalPosition().x == 7.0f, row.laidOut) << "mode " << row.mode;
    }
}

TEST_F(RectTransformTest, ADirtyParentIsBroughtUpToDateByItsChildsQuery)
{
    RectTransform& canvas = MakeCanvas(200, 100);
    RectTransform& panel = MakeRect("Panel", &canvas);
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(1, 0));
    panel.SetSizeDelta(Vector2f(0, 0));
    canvas.Reset();  // 100 x 100, dirty, not laid out
    TakeLog();
    EXPECT_TRUE(canvas.IsDirty());
    // Working out the panel's size needs the canvas's rectangle, and that query lays the canvas
    // out and clears its dirty flag.
    panel.SetSizeDelta(Vector2f(0, 10));
    EXPECT_FALSE(canvas.IsDirty());
    // The width is the reset canvas's 100 and not the earlier 200; the height is 0 + 10 because
    // the vertical anchors coincide. They lie on the canvas's bottom edge, hence the local y of
    // -50.
    ExpectRect(panel.GetRect(), -50, -5, 100, 10);
    EXPECT_EQ(panel.GetLocalPosition(), Vector3f(0, -50, 0));
}

TEST_F(RectTransformTest, ResetsPutBackTheInitialLayout)
{
    RectTransform& rect = MakeRect("Rect");
    // Moves each of the five layout values away from its initial one, so a value found at its
    // initial state was put there by the reset.
    auto scramble = [&] {
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetSizeDelta(Vector2f(1, 2));
        rect.SetPivot(Vector2f(0, 0));
        rect.SetAnchoredPosition(Vector2f(3, 4));
    };
    scramble();
    rect.Reset();
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(0, 0));
    // Reset leaves the layout undone; the flag marks it for a later update.
    EXPECT_TRUE(rect.IsDirty());

    // After replacing a plain transform the anchored position is kept.
    scramble();
    rect.ResetAfterReplacement();
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_TRUE(rect.IsDirty());
}

TEST_F(RectTransformTest, ReplacingAPlainTransformTakesItsPositionAsTheAnchoredPosition)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& gameObject = MakeGameObject("Object", &TransformOf(parent));
    TransformOf(gameObject).SetLocalPositionWithoutNotification(Vector3f(6, 7, 8));
    RectTransform* rect = Make<RectTransform>();
    // Sets the anchored position to zero, so the (6, 7) found after the replacement must come from
    // the old transform.
    rect->Reset();
    gameObject.ReplaceTransform(*rect);
    // The parent has no rectangle, so x and y carry over unchanged as the anchored position, while
    // z = 8 stays in the local position only.
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(6, 7));
    EXPECT_EQ(rect->GetParent(), &TransformOf(parent));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(6, 7, 8));
}

TEST_F(RectTransformTest, RemovingTheRectTransformAloneTellsTheSubtree)
{
    RectTransform& canvas = MakeCanvas(100, 100);
    MakeRect("Panel", &canvas);
    GameObject& plain = MakeGameObject("Plain", &canvas);
    // MakeGameObject's object needs a probe of its own to log the message. It has no rect
    // transform, yet it hears of the removal as part of the subtree.
    AddComponent(plain);
    TakeLog();

    canvas.Deactivate(kDeactivateComponentDestroyed);
    EXPECT_THAT(MessagesOnly(TakeLog()),
                ElementsAre("msg Canvas OnRectTransformRemoved", "msg Panel OnRectTransformRemoved",
                            "msg Plain OnRectTransformRemoved"));
    // A normal deactivation keeps the rect transform, so nobody is told of a removal.
    canvas.Deactivate(kDeactivateNormal);
    EXPECT_TRUE(MessagesOnly(TakeLog()).empty());
}

TEST_F(RectTransformTest, DrivenPropertiesAreReappliedOnlyWithTheScriptingManager)
{
    g_ReapplyCalls = 0;
    UI::SetReapplyDrivenPropertiesFunction(&CountReapply);
    RectTransform& rect = MakeRect("Rect");
    // MakeRect has woken the rect up with the function installed, but the manager's table entry is
    // still null, so nothing was called.
    EXPECT_EQ(g_ReapplyCalls, 0);

    // A reference to the table's own slot, so that assigning to it changes what the rect transform
    // code sees.
    GameManager*& entry = GetGameManagerTable().managers[ManagerIndex::QuarnManager];
    GameManager* stand = reinterpret_cast<GameManager*>(&rect);  // only tested for null
    entry = stand;
    rect.AwakeFromLoad(kAwakeCreatedFromCode);
    rect.Deactivate(kDeactivateNormal);
    // The table entry and the function are global and outlive the test. Both are cleared here, or
    // the entry would go on pointing at this test's rect transform.
    entry = nullptr;
    UI::SetReapplyDrivenPropertiesFunction(nullptr);
    // One call from the wake-up and one from the deactivation.
    EXPECT_EQ(g_ReapplyCalls, 2);
}
