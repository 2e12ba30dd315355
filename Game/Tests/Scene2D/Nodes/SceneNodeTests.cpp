// SceneNode: setters that compare first, dirty marking and the upward
// invalidation walk, alpha arithmetic, matrices between and at redraws, the
// extra matrices on and off stage, the conversions, rotating and scaling
// around a point, and the stage hooks (through a test hook kind and the
// framework's own signals).

#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::scene2d
{
namespace scene_node_tests
{

using Game::Matrix2D;
using Game::SceneContainer;
using Game::SceneNode;
using OmbraEngine::Vector2;

// A container holding a container holding a leaf, every flag cleared by a
// redraw from the top.
struct Chain
{
    // The ids 'P', 'Q' and 'n' match the marks Pending() writes, so a failed comparison names the
    // node that differs.
    Ref<Scene2DBox> top = New<Scene2DBox>('P');
    Ref<Scene2DBox> middle = New<Scene2DBox>('Q');
    Ref<Scene2DLeaf> leaf = New<Scene2DLeaf>('n');

    // Links first and redraws last, so no mark left over from the linking is there when a test
    // starts. Each mark a test reads afterwards therefore comes from its own calls.
    Chain()
    {
        top->AddChild(middle);
        middle->AddChild(leaf);
        Settle();
    }
    // Redraws from the top without forcing anything. The redraw goes down only where the marks
    // lead it, so a marked node under an unmarked top keeps its mark.
    void Settle() { top->Redraw(false, false, false); }
    // Which of top, middle, leaf are redraw-pending, as "PQn" with '-' for a
    // clear flag.
    std::string Pending() const
    {
        // Each node has a fixed position in the string, so "-Qn" reads as top clear, middle and
        // leaf marked.
        std::string marks;
        marks += top->redrawPending ? 'P' : '-';
        marks += middle->redrawPending ? 'Q' : '-';
        marks += leaf->redrawPending ? 'n' : '-';
        return marks;
    }
};

// Compares the components separately, so a failure shows which axis is off. The default tolerance
// leaves room for float rounding in the matrix arithmetic.
void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(SceneNode, SettersMarkOnlyAChangedValueAndInvalidateUpwards)
{
    struct Case
    {
        const char* name;
        // Writes the value the node already has, then a different one.
        void (*same)(SceneNode&);
        void (*changed)(SceneNode&);
        // The flag is checked both ways: the expected one must be set and the other must stay
        // clear, so a setter that dirties both fails too.
        bool matrix;  // matrixDirty expected after the change, else alphaDirty
    };
    // The "same" values rely on the state of a fresh leaf: position (0, 0), scale 1, rotation 0,
    // alpha 255, visible. In the clamped case 400 becomes 255 and counts as no change, while -1
    // becomes 0 and does. Visibility belongs to the alpha group because hiding a node works
    // through its concatenated alpha.
    const Case cases[] = {
        {"set_X", [](SceneNode& n) { n.set_X(n.x); }, [](SceneNode& n) { n.set_X(3); }, true},
        {"set_Y", [](SceneNode& n) { n.set_Y(n.y); }, [](SceneNode& n) { n.set_Y(-3); }, true},
        {"set_ScaleX", [](SceneNode& n) { n.set_ScaleX(1); }, [](SceneNode& n) { n.set_ScaleX(2); }, true},
        {"set_ScaleY", [](SceneNode& n) { n.set_ScaleY(1); }, [](SceneNode& n) { n.set_ScaleY(2); }, true},
        {"set_Scale", [](SceneNode& n) { n.set_Scale(1); }, [](SceneNode& n) { n.set_Scale(0.5f); }, true},
        {"set_Rotation", [](SceneNode& n) { n.set_Rotation(0); }, [](SceneNode& n) { n.set_Rotation(45); }, true},
        {"SetPosition", [](SceneNode& n) { n.SetPosition(0, 0); }, [](SceneNode& n) { n.SetPosition(0, 1); }, true},
        {"SetPositionVector", [](SceneNode& n) { n.SetPositionVector(Vector2(0, 0)); },
         [](SceneNode& n) { n.SetPositionVector(Vector2(1, 0)); }, true},
        // The pivot compares with the engine's approximate vector equality.
        {"set_Pivot", [](SceneNode& n) { n.set_Pivot(Vector2(1e-6f, 0)); },
         [](SceneNode& n) { n.set_Pivot(Vector2(1e-4f, 0)); }, true},
        {"set_Alpha", [](SceneNode& n) { n.set_Alpha(255); }, [](SceneNode& n) { n.set_Alpha(254); }, false},
        {"set_Alpha clamped to the same", [](SceneNode& n) { n.set_Alpha(400); }, [](SceneNode& n) { n.set_Alpha(-1); },
         false},
        {"set_IsVisible", [](SceneNode& n) { n.set_IsVisible(true); }, [](SceneNode& n) { n.set_IsVisible(false); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new chain for each case keeps the marks and values of the previous setter out of this
        // one.
        Chain chain;
        c.same(*chain.leaf);
        EXPECT_EQ(chain.Pending(), "---");
        EXPECT_FALSE(chain.leaf->matrixDirty);
        EXPECT_FALSE(chain.leaf->alphaDirty);

        c.changed(*chain.leaf);
        // The leaf's setter marks the leaf itself and then walks up through both containers, which
        // is what lets a redraw from the top find it.
        EXPECT_EQ(chain.Pending(), "PQn");
        EXPECT_EQ(chain.leaf->matrixDirty, c.matrix);
        EXPECT_EQ(chain.leaf->alphaDirty, !c.matrix);
        EXPECT_FALSE(chain.middle->matrixDirty || chain.middle->alphaDirty);  // only the node itself is dirty
    }
}

TEST(SceneNode, InvalidationStopsAtTheFirstNodeAlreadyMarked)
{
    Chain chain;
    chain.leaf->Invalidate(false);  // without propagation nothing happens
    EXPECT_EQ(chain.Pending(), "---");

    // The flag is written directly because a setter on the middle node would mark the top as well,
    // and the half-marked state tested here would not arise.
    chain.middle->redrawPending = true;  // marked, its container not: the walk must stop here
    chain.leaf->set_X(1);
    EXPECT_EQ(chain.Pending(), "-Qn");
    // So a redraw from the top, which the walk did not reach, skips them.
    chain.Settle();
    EXPECT_EQ(chain.Pending(), "-Qn");
}

TEST(SceneNode, AlphaIsClampedAndMultipliedDownTheChainTruncating)
{
    Ref<Scene2DLeaf> alone = New<Scene2DLeaf>();
    // Values outside 0 to 255 are clamped when they are set, so the getter gives 255 for 300 and 0
    // for -5.
    alone->set_Alpha(300);
    EXPECT_EQ(alone->get_Alpha(), 255);
    alone->set_Alpha(-5);
    EXPECT_EQ(alone->get_Alpha(), 0);

    // Without a container: alpha × visibleAlpha / 255.
    alone->set_Alpha(255);
    // The concatenated alpha is worked out by the redraw, so each change here needs one before the
    // result can be read.
    alone->Redraw(false, false, false);
    EXPECT_EQ(alone->get_ConcatenatedAlpha(), 255);
    alone->set_IsVisible(false);
    alone->Redraw(false, false, false);
    EXPECT_EQ(alone->get_ConcatenatedAlpha(), 0);

    Chain chain;
    chain.top->set_Alpha(128);
    chain.leaf->set_Alpha(100);
    // The sibling keeps alpha 255 and so shows the container's share alone: 255 × 128 × 255 /
    // 65025 = 128. The divisor is 255 × 255, one 255 for each extra factor.
    Ref<Scene2DLeaf> sibling = New<Scene2DLeaf>('s');
    chain.middle->AddChild(sibling);
    chain.Settle();
    EXPECT_EQ(chain.middle->get_ConcatenatedAlpha(), 128);
    EXPECT_EQ(sibling->get_ConcatenatedAlpha(), 128);
    EXPECT_EQ(chain.leaf->get_ConcatenatedAlpha(), 50);  // 100 × 128 × 255 / 65025 = 50.19

    // Hiding a container reaches every descendant at the next redraw.
    chain.top->set_IsVisible(false);
    // The old value is still there: hiding the top only marks it, and the descendants get their
    // new alpha when the redraw passes through them.
    EXPECT_EQ(sibling->get_ConcatenatedAlpha(), 128);
    chain.Settle();
    EXPECT_EQ(chain.middle->get_ConcatenatedAlpha(), 0);
    EXPECT_EQ(sibling->get_ConcatenatedAlpha(), 0);
    EXPECT_EQ(chain.leaf->get_ConcatenatedAlpha(), 0);
    // The two getters answer different questions: the sibling's own flag stays true while a hidden
    // container above makes it invisible in the hierarchy.
    EXPECT_FALSE(sibling->get_IsVisibleInHierarchy());
    EXPECT_TRUE(sibling->get_IsVisible());

    // Hiding left the stored alphas alone, so showing the top again brings back 128 for it and,
    // through it, 50 for the leaf.
    chain.top->set_IsVisible(true);
    chain.Settle();
    EXPECT_EQ(chain.leaf->get_ConcatenatedAlpha(), 50);
    EXPECT_TRUE(sibling->get_IsVisibleInHierarchy());
}

TEST(SceneNode, RedrawBuildsTheMatricesWithTheRedrawDegreeFactor)
{
    // The top keeps its default transform, so the middle node's own matrix is also its
    // concatenated one and can be rebuilt below from its position and angle alone.
    Chain chain;
    chain.middle->SetPosition(10, 20);
    chain.middle->set_Rotation(30);
    chain.leaf->SetPosition(-4, 7);
    chain.leaf->set_ScaleX(2);
    chain.leaf->set_Rotation(123.4f);
    chain.Settle();

    // The redraw's factor and the around-point one give different matrices at
    // this angle, so the comparison below tells them apart.
    Ref<Matrix2D> expected = New<Matrix2D>()->SetScaleRotateTranslate(-4, 7, 2, 1, 123.4f * -0.01745329f);
    Ref<Matrix2D> otherFactor = New<Matrix2D>()->SetScaleRotateTranslate(-4, 7, 2, 1, 123.4f * -0.017453292f);
    // Guards the test itself: if both factors gave equal matrices at this angle, the next check
    // could not tell which one the redraw used, so the test stops here instead.
    ASSERT_TRUE(expected->a != otherFactor->a || expected->b != otherFactor->b);
    ExpectSame(chain.leaf->get_Matrix(), expected);

    Ref<Matrix2D> middle = New<Matrix2D>()->SetScaleRotateTranslate(10, 20, 1, 1, 30 * -0.01745329f);
    // The node's own matrix comes first and the container's second. The order matters, since
    // swapping a rotation and a translation gives another matrix.
    ExpectSame(chain.leaf->get_ConcatenatedMatrix(), New<Matrix2D>()->Concat(expected, middle));
    EXPECT_FALSE(chain.leaf->get_IsMatrixDirty());

    // A clockwise quarter turn on screen takes the x axis to -y.
    Ref<Scene2DLeaf> turned = New<Scene2DLeaf>();
    // With the negative factor, 90 degrees becomes about -1.5708 radians, whose cosine is 0 and
    // sine -1, so (1, 0) lands on (0, -1).
    turned->set_Rotation(90);
    turned->Redraw(false, false, false);
    ExpectNear(turned->LocalToStage(Vector2(1, 0)), Vector2(0, -1));
}

TEST(SceneNode, ConversionsSeeChangesBeforeTheRedrawWhichStillTreatsTheNodeAsMoved)
{
    // Declared first and therefore destroyed last, after the chain and the stage that are created
    // under it.
    FrameworkScope framework;
    Chain chain;
    Ref<Game::Stage> stage = StageOnFramework();
    stage->AddChild(chain.top);
    chain.Settle();
    // Building the chain and putting it on the stage may already have updated the matrix, so the
    // checks below count from here and not from zero.
    const std::int32_t updatesBefore = chain.leaf->matrixUpdates;

    chain.middle->set_X(100);
    chain.leaf->set_X(5);
    // No redraw has happened since the two moves, yet both are in the result: x = 100 + 5 + 1 =
    // 106, y = 2. The conversion brings the container's matrix up to date as well as the leaf's
    // own.
    ExpectNear(chain.leaf->LocalToGlobal(Vector2(1, 2)), Vector2(106, 2));
    EXPECT_EQ(chain.leaf->matrixUpdates, updatesBefore + 1);
    EXPECT_TRUE(chain.leaf->get_IsMatrixDirty());  // left set for the redraw
    // Every conversion until then recomputes.
    ExpectNear(chain.leaf->LocalToStage(Vector2(1, 2)), Vector2(106, 2));
    EXPECT_EQ(chain.leaf->matrixUpdates, updatesBefore + 2);

    // The third update is the redraw's own. The conversions left the dirty flag set, so the redraw
    // recomputes the matrix even though its values are already current, and then clears the flag.
    chain.Settle();
    EXPECT_EQ(chain.leaf->matrixUpdates, updatesBefore + 3);
    EXPECT_FALSE(chain.leaf->get_IsMatrixDirty());
    ExpectNear(chain.leaf->LocalToGlobal(Vector2(1, 2)), Vector2(106, 2));
    EXPECT_EQ(chain.leaf->matrixUpdates, updatesBefore + 3);  // nothing dirty, nothing recomputed
}

TEST(SceneNode, TheGlobalMatrixOffStageIsTheIdentityUntilTheNextMatrixUpdate)
{
    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    node->SetPosition(5, 6);
    node->set_Scale(2);
    node->Redraw(false, false, false);

    // These matrices still read as the identity although the node has been redrawn at (5, 6) with
    // scale 2. Off stage, a caller must not take them as current before a matrix update has run.
    ExpectSame(node->get_ScreenConcatenatedMatrix(), New<Matrix2D>());
    ExpectSame(node->get_ScreenInverseConcatenatedMatrix(), New<Matrix2D>());
    ExpectSame(node->get_InverseConcatenatedMatrix(), New<Matrix2D>());

    node->set_X(7);
    // This update fills the extra matrices as well. With no stage, global space equals the
    // concatenated space, so (7, 6) is the node's origin and (9, 8) is ((9 - 7) / 2, (8 - 6) / 2)
    // = (1, 1) inside it.
    node->UpdateMatrix();
    ExpectSame(node->get_ScreenConcatenatedMatrix(), node->get_ConcatenatedMatrix());
    ExpectNear(node->GlobalToLocal(Vector2(7, 6)), Vector2(0, 0));
    ExpectNear(node->StageToLocal(Vector2(9, 8)), Vector2(1, 1));
}

TEST(SceneNode, OnStageTheGlobalMatricesIncludeTheStageTransform)
{
    FrameworkScope framework;
    Ref<Game::Stage> stage = StageOnFramework();
    stage->SetPosition(100, 50);
    stage->set_Scale(2);
    Ref<Scene2DBox> box = New<Scene2DBox>();
    Ref<Scene2DLeaf> leaf = New<Scene2DLeaf>();
    stage->AddChild(box);
    box->AddChild(leaf);
    box->set_X(10);
    leaf->set_Y(3);

    // Stage space leaves the stage's own transform out; global space has it.
    ExpectNear(leaf->LocalToStage(Vector2(1, 1)), Vector2(11, 4));
    // The stage point (11, 4) goes through the stage's scale and position: 11 × 2 + 100 = 122 and
    // 4 × 2 + 50 = 58. The inverse below has to undo both steps.
    ExpectNear(leaf->LocalToGlobal(Vector2(1, 1)), Vector2(122, 58));
    ExpectNear(leaf->GlobalToLocal(Vector2(122, 58)), Vector2(1, 1));

    // Between two nodes through global space.
    Ref<Scene2DLeaf> other = New<Scene2DLeaf>();
    stage->AddChild(other);
    other->SetPosition(-20, 0);
    // The leaf's (1, 1) is (11, 4) on the stage, and seen from a node at (-20, 0) that is (31, 4).
    // The stage's scale and offset cancel out, being applied on the way up and undone on the way
    // down.
    ExpectNear(other->OtherToLocal(leaf, Vector2(1, 1)), Vector2(31, 4));
    ExpectNear(leaf->LocalToOther(other, Vector2(1, 1)), Vector2(31, 4));
}

TEST(SceneNode, ScreenConversionsGoThroughTheOriginAndThePointsPerPixel)
{
    FrameworkScope framework;  // origin at the centre of 1024 × 768, half a point per pixel
    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    StageOnFramework()->AddChild(node);
    node->SetPosition(4, 0);
    // Local (6, 20) is (10, 20) in points after the node's offset. At half a point per pixel that
    // makes (20, 40) pixels, counted from the screen centre (512, 384).
    ExpectNear(node->LocalToScreen(Vector2(6, 20)), Vector2(512 + 20, 384 + 40));
    ExpectNear(node->ScreenToLocal(Vector2(532, 424)), Vector2(6, 20));

    // The mouse is given in screen pixels, the same spot as above, so it needs the whole
    // conversion back to local points.
    EngineDouble::s_MousePosition = OmbraEngine::Vector3(532, 424, 0);
    ExpectNear(node->GetLocalMousePosition(), Vector2(6, 20));

    Ref<Game::SceneTouch> touch = New<Game::SceneTouch>();
    // A touch position is already in points from the origin, not in pixels, so only the node's
    // offset of 4 is taken off: (10, 20) becomes (6, 20).
    touch->position = Vector2(10, 20);
    ExpectNear(node->GetLocalTouchPosition(touch), Vector2(6, 20));
}

TEST(SceneNode, RotatingAndScalingAroundAPointKeepThatPointInPlace)
{
    struct Case
    {
        const char* name;
        void (*apply)(SceneNode&);
        Vector2 point;  // the local point that must stay
    };
    const Case cases[] = {
        {"rotate relative", [](SceneNode& n) { n.RotateAroundPointRelative(10, 0, 90); }, Vector2(10, 0)},
        {"rotate absolute", [](SceneNode& n) { n.RotateAroundPointAbsolute(-3, 8, -70); }, Vector2(-3, 8)},
        {"scale relative", [](SceneNode& n) { n.ScaleAroundPointRelative(6, -2, 3, 0.5f); }, Vector2(6, -2)},
        {"scale absolute", [](SceneNode& n) { n.ScaleAroundPointAbsolute(6, -2, 4); }, Vector2(6, -2)},
    };
    // Runs each case from a plain node and from one already moved and rotated. The second start
    // catches a correction that ignores the existing angle or position.
    for (bool turned : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (turned ? ", turned node" : ", node at the origin"));
            Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
            if (turned)
            {
                node->SetPosition(12, -5);
                node->set_Rotation(25);
            }
            // Clears the marks, so the two flag checks below can only pass through the call under
            // test.
            node->Redraw(false, false, false);
            Vector2 before = node->LocalToStage(c.point);
            c.apply(*node);
            EXPECT_TRUE(node->get_IsMatrixDirty());
            EXPECT_TRUE(node->get_RedrawPending());
            // No redraw is needed here because the conversion recomputes a dirty matrix. The
            // tolerance is wider since rounding from the correction and from both conversions adds
            // up.
            ExpectNear(node->LocalToStage(c.point), before, 1e-3f);
        }
    }

    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    // Relative rotation adds to the angle (0 + 90), absolute rotation replaces it (30, not 120).
    // Relative scaling multiplies each axis: 1 × 2 and 1 × 3.
    node->RotateAroundPointRelative(10, 0, 90);
    EXPECT_EQ(node->get_Rotation(), 90.0f);
    node->RotateAroundPointAbsolute(10, 0, 30);
    EXPECT_EQ(node->get_Rotation(), 30.0f);
    node->ScaleAroundPointRelative(0, 0, 2, 3);
    EXPECT_EQ(node->get_ScaleX(), 2.0f);
    EXPECT_EQ(node->get_ScaleY(), 3.0f);
}

TEST(SceneNode, ScalingAroundAPointToTheCurrentScaleChangesNothingButMarks)
{
    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    node->SetPosition(3, 4);
    node->set_Scale(1.5f);
    node->set_Rotation(40);
    node->Redraw(false, false, false);
    ASSERT_FALSE(node->get_IsMatrixDirty());

    // Unlike the plain setters, this call marks the node even when the scale stays at 1.5.
    // Position and scale are compared exactly, so the correction must come out as zero and not
    // merely small.
    node->ScaleAroundPointAbsolute(7, -9, 1.5f);
    EXPECT_EQ(node->get_X(), 3.0f);
    EXPECT_EQ(node->get_Y(), 4.0f);
    EXPECT_EQ(node->get_ScaleX(), 1.5f);
    EXPECT_EQ(node->get_ScaleY(), 1.5f);
    EXPECT_TRUE(node->get_IsMatrixDirty());
    EXPECT_TRUE(node->get_RedrawPending());
}

TEST(SceneNode, DerivedQueriesAndTreeOperationsWithoutAContainer)
{
    Chain chain;
    // The scales multiply up the chain: 0.5 × 3 × 2 = 3 for the leaf. No redraw comes in between,
    // so the getter does not depend on one.
    chain.top->set_ScaleX(2);
    chain.middle->set_ScaleX(3);
    chain.middle->set_ScaleY(100);  // only scaleX counts
    chain.leaf->set_ScaleX(0.5f);
    EXPECT_EQ(chain.leaf->get_ConcatenatedScale(), 3.0f);
    EXPECT_EQ(chain.top->get_ConcatenatedScale(), 2.0f);
    EXPECT_EQ(chain.leaf->get_Container(), chain.middle);

    Ref<Scene2DLeaf> alone = New<Scene2DLeaf>();
    // Without a container there is no order to change and nothing to leave, so all three calls
    // must return quietly and leave the node unmarked.
    alone->MoveToFront();
    alone->MoveToBack();
    alone->RemoveFromContainer();
    EXPECT_FALSE(alone->get_Container());
    EXPECT_FALSE(alone->get_RedrawPending());
}

TEST(SceneNode, RenumberingWithoutAStageAndNullArgumentsRaiseNullReference)
{
    using Call = void (*)(const Ref<Scene2DLeaf>&);
    const std::pair<const char*, Call> cases[] = {
        {"renumbering off stage", [](const Ref<Scene2DLeaf>& n) { n->UpdateDepthMatrixAlpha(false, true, false); }},
        {"a null hook", [](const Ref<Scene2DLeaf>& n) { n->AddHook(nullptr); }},
        {"converting for a null node", [](const Ref<Scene2DLeaf>& n) { n->OtherToLocal(nullptr, Vector2(0, 0)); }},
        {"a null touch", [](const Ref<Scene2DLeaf>& n) { n->GetLocalTouchPosition(nullptr); }},
    };
    for (const auto& [name, call] : cases)
    {
        SCOPED_TRACE(name);
        // Each case gets a fresh node that was never on a stage, which the renumbering case
        // depends on.
        Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&, &call = call] { call(node); }));
    }
}

// ---- Stage hooks ----

template <class Signal, class... Args>
void FireIfSet(const Ref<Signal>& signal, Args... args)
{
    // A null signal counts as one without listeners, so a test may fire it before any hook has
    // connected.
    if (signal)
        signal->Invoke(args...);
}

TEST(SceneNode, HooksAreActiveExactlyWhileTheNodeIsOnAStage)
{
    // The probe hooks write their number when activated and its negative when deactivated, so the
    // log shows the order of events as well as their number.
    Ref<HookLog> log = New<HookLog>();
    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    Ref<Scene2DProbeHook> one = New<Scene2DProbeHook>(log, 1);
    Ref<Scene2DProbeHook> two = New<Scene2DProbeHook>(log, 2);

    node->RemoveHook(one);  // no list yet: nothing
    node->AddHook(one);
    node->AddHook(two);
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{}));  // off stage

    Ref<Game::Stage> stage = StageOnFramework();
    stage->AddChild(node);
    // Joining the stage activates the waiting hooks in the order they were added.
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(node->get_Stage(), stage);

    Ref<Scene2DProbeHook> three = New<Scene2DProbeHook>(log, 3);
    node->AddHook(three);  // on stage: active at once
    node->RemoveHook(two);
    node->RemoveHook(two);  // no longer there: nothing
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{1, 2, 3, -2}));

    node->RemoveFromContainer();
    // Leaving the stage deactivates the remaining hooks in list order, first to last. Hook 2 does
    // not appear again because it was already removed.
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{1, 2, 3, -2, -1, -3}));
    EXPECT_FALSE(node->get_Stage());

    node->RemoveHook(one);  // off stage: removed without deactivation
    // Only hook 3 is still in the list, so coming back on stage activates it alone.
    stage->AddChild(node);
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{1, 2, 3, -2, -1, -3, 3}));
}

TEST(SceneNode, RemoveHooksOfTypeTakesExactlyThatClassLastToFirst)
{
    Ref<HookLog> log = New<HookLog>();
    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    StageOnFramework()->AddChild(node);
    node->AddHook(New<Scene2DProbeHook>(log, 1));
    node->AddHook(New<Scene2DOtherProbeHook>(log, 2));
    node->AddHook(New<Scene2DProbeHook>(log, 3));
    node->AddHook(New<Scene2DOtherProbeHook>(log, 4));
    // Drops the four activation entries, leaving only the removals to compare.
    log->Clear();

    node->RemoveHooksOfType<Scene2DProbeHook>();  // not the derived kind
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{-3, -1}));
    node->RemoveHooksOfType<Scene2DOtherProbeHook>();
    EXPECT_EQ(Entries(log), (std::vector<std::int32_t>{-3, -1, -4, -2}));
    // The list itself stays once created; only its entries go.
    EXPECT_EQ(node->hooks->Count(), 0);
}

TEST(SceneNode, ReplacingCallbacksKeepsOneHookThatTheSignalsCallOnlyOnStage)
{
    using Callback = SceneNode::Callback;
    using Game::SceneFramework;
    struct Kind
    {
        const char* name;
        // Replacing is the rule for every setter here: a second call must not leave the first
        // callback connected.
        void (*set)(SceneNode&, Ref<Callback>);
        void (*clear)(SceneNode&);
        void (*fire)();
    };
    const Kind kinds[] = {
        {"update", [](SceneNode& n, Ref<Callback> c) { n.SetUpdateCallback(c); },
         [](SceneNode& n) { n.ClearUpdateCallback(); }, [] { FireIfSet(SceneFramework::instance->updateSignal); }},
        {"late update", [](SceneNode& n, Ref<Callback> c) { n.SetLateUpdateCallback(c); },
         [](SceneNode& n) { n.ClearLateUpdateCallback(); },
         [] { FireIfSet(SceneFramework::instance->lateUpdateSignal); }},
        {"fixed update", [](SceneNode& n, Ref<Callback> c) { n.SetFixedUpdateCallback(c); },
         [](SceneNode& n) { n.ClearFixedUpdateCallback(); },
         [] { FireIfSet(SceneFramework::instance->fixedUpdateSignal); }},
        {"orientation", [](SceneNode& n, Ref<Callback> c) { n.SetOrientationCallback(c); },
         [](SceneNode& n) { n.ClearOrientationCallback(); },
         [] { FireIfSet(SceneFramework::ScreenManager->orientationChanged); }},
        {"resize",
         [](SceneNode& n, Ref<Callback> c) {
             // The resize signal passes a bool, so the plain counting callback is wrapped. It is
             // captured by value because the parameter is gone when the signal fires.
             n.SetResizeCallback(quarn::MakeDelegate<void(bool)>([c](bool) { c->Invoke(); }));
         },
         [](SceneNode& n) { n.ClearResizeCallback(); },
         [] { FireIfSet(SceneFramework::ScreenManager->resized, true); }},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        FrameworkScope framework;
        Ref<Scene2DCounter> first = New<Scene2DCounter>();
        Ref<Scene2DCounter> second = New<Scene2DCounter>();
        auto counting = [](Ref<Scene2DCounter> counter) {
            return quarn::MakeDelegate<void()>([counter] { ++counter->value; });
        };
        Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
        kind.set(*node, counting(first));
        kind.set(*node, counting(second));
        // The second callback has taken the place of the first, which is why the first counter
        // must still be 0 after the signal fires on stage.
        EXPECT_EQ(node->hooks->Count(), 1);
        kind.fire();
        EXPECT_EQ(second->value, 0);  // off stage

        Ref<Scene2DBox> box = New<Scene2DBox>();
        // The node is added to the box before the box has a stage, so its hook can only connect if
        // joining the stage is passed down to descendants.
        box->AddChild(node);
        StageOnFramework()->AddChild(box);  // the tree joins a stage
        kind.fire();
        EXPECT_EQ(first->value, 0);
        EXPECT_EQ(second->value, 1);

        kind.clear(*node);
        // The node is still on stage here, so an unchanged count shows that clearing disconnects
        // the hook from the signal at once.
        kind.fire();
        EXPECT_EQ(second->value, 1);
        EXPECT_EQ(node->hooks->Count(), 0);
    }
}

TEST(SceneNode, TouchAttachmentsRegisterWithTheTouchManagerWhileOnStage)
{
    FrameworkScope framework;
    Ref<Game::TouchManager> touches = Game::SceneFramework::Touches;
    Ref<Scene2DTouchLeaf> node = New<Scene2DTouchLeaf>();
    node->AttachSingleTouch();
    node->AttachMultiTouch();
    node->AttachSingleTouch();  // replaces: still one hook of each kind
    EXPECT_EQ(node->hooks->Count(), 2);
    EXPECT_EQ(touches->captureTargets->Count(), 0);

    Ref<Game::Stage> stage = StageOnFramework();
    stage->AddChild(node);
    // Single touch was attached twice, yet there is one registration: the replaced hook must not
    // register as well.
    EXPECT_EQ(touches->captureTargets->Count(), 1);
    EXPECT_TRUE(touches->multiTouchTargets->Contains(node));
    // Registering a target marks the manager's order as stale, so the targets get sorted again
    // before that order is relied on.
    EXPECT_TRUE(touches->needsSort);

    // Both ways out are covered: the single-touch target goes by detaching while on stage, the
    // multi-touch one by its node leaving the stage.
    node->DetachSingleTouch();
    EXPECT_EQ(touches->captureTargets->Count(), 0);
    stage->RemoveChild(node);
    EXPECT_EQ(touches->multiTouchTargets->Count(), 0);
}

TEST(SceneNode, AttachingTouchToANodeThatIsNoTargetRaisesAfterRemovingTheOldHook)
{
    FrameworkScope framework;
    // A node that was given a touch hook another way (as a subclass would)
    // keeps none after a failed attachment.
    Ref<Scene2DLeaf> node = New<Scene2DLeaf>();
    Ref<Scene2DTouchLeaf> target = New<Scene2DTouchLeaf>();
    node->AddHook(New<Game::SingleTouchHook>(target));
    node->AddHook(New<Game::MultiTouchHook>(target));

    // The old hook is removed before the node is found not to be a touch target, so the count
    // falls to 1 and then to 0 despite the exceptions. Code that catches the exception cannot
    // count on the earlier hook.
    EXPECT_TRUE(Raises<Game::FrameworkException>([&] { node->AttachSingleTouch(); }));
    EXPECT_EQ(node->hooks->Count(), 1);
    EXPECT_TRUE(Raises<Game::FrameworkException>([&] { node->AttachMultiTouch(); }));
    EXPECT_EQ(node->hooks->Count(), 0);
}

}  // namespace scene_node_tests
}  // namespace GameTests::scene2d
