// Transform spatial queries: world transform types, directions, world scale
// and the four matrices, walked through parent indices.

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/ObjectModel/Transform/TransformPose.h"
#include "Runtime/ObjectModel/Transform/TransformSpatial.h"

using namespace gameobject_test;
using ::testing::ElementsAre;

namespace transform_spatial_tests
{
// Local pose of one chain level. MakeChain takes these as brace lists, so the field order
// position, rotation, scale is what gives the three values at the call sites their meaning.
struct Pose
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// Compares component by component with an absolute tolerance. A NaN component fails too, since no
// difference involving NaN is within a tolerance.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Used on products of a matrix and its supposed inverse. The sixteen elements are compared by flat
// index, and the index is printed because a bare float mismatch would not say where it lies.
void ExpectIdentity(const Matrix4x4f& m, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], Matrix4x4f::identity[i], tolerance) << "element " << i;
}

class TransformSpatialTest : public GameObjectTest
{
protected:
    // A chain root → … → leaf with the given local poses; returns the leaf.
    Transform& MakeChain(std::initializer_list<Pose> poses)
    {
        // Null for the first pose, which therefore becomes a root; after that it is the level just
        // built. The list must hold at least one pose, as the result is read through this pointer.
        Transform* parent = nullptr;
        int level = 0;
        for (const Pose& pose : poses)
        {
            // Names run L0, L1, ... from the root down and start again at L0 in the next call, so
            // two chains built in one test share names but not parents.
            Transform& t = TransformOf(MakeGameObject(("L" + std::to_string(level++)).c_str(), parent));
            t.SetLocalPositionWithoutNotification(pose.position);
            t.SetLocalRotationWithoutNotification(pose.rotation);
            t.SetLocalScaleWithoutNotification(pose.scale);
            parent = &t;
        }
        return *parent;
    }

    // The free functions under test take a hierarchy and an index rather than a Transform. These
    // two split a Transform into that pair; H dereferences the pointer, so the Transform must
    // already be in a hierarchy.
    static const TransformHierarchy& H(const Transform& t) { return *t.GetHierarchy(); }
    static int I(const Transform& t) { return t.GetHierarchyIndex(); }
};

// Three turns about different axes do not commute, so a chain that uses them exposes levels
// multiplied in the wrong order, which identity or same-axis rotations would hide.
const Quaternionf kTurnY = AxisAngleToQuaternion(Vector3f::yAxis, 0.7f);
const Quaternionf kTurnX = AxisAngleToQuaternion(Vector3f::xAxis, -1.1f);
const Quaternionf kTurnZ = AxisAngleToQuaternion(Vector3f::zAxis, 2.3f);
}  // namespace transform_spatial_tests
using namespace transform_spatial_tests;

// --- transform types ----------------------------------------------------------------------

TEST_F(TransformSpatialTest, WorldTransformTypeCombinesTheLevels)
{
    // One parent and child scale pair with the exact flag mask expected for the child's world
    // transform.
    struct Case
    {
        const char* name;
        Vector3f parent;
        Vector3f child;
        uint32_t type;
    };
    // Mirrors combine by parity: (-1, 1, 1) above (1, -1, 1) makes two negative axes, so the odd
    // flag drops out, while (-2, -2, -2) has three and keeps it. Equal negative scales still count
    // as non-uniform. Once a level is non-uniform the uniform flag is gone, as the mask for (2, 2,
    // 2) above (1, 3, 1) shows.
    const Case cases[] = {
        {"identity", Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0},
        {"uniform above", Vector3f(2, 2, 2), Vector3f(1, 1, 1), kTransformTypeUniformScale},
        {"non-uniform wins", Vector3f(2, 2, 2), Vector3f(1, 3, 1), kTransformTypeNonUniformScale},
        {"one mirror", Vector3f(1, 1, 1), Vector3f(-1, 1, 1),
         kTransformTypeNonUniformScale | kTransformTypeOddNegativeScale},
        {"two mirrors cancel", Vector3f(-1, 1, 1), Vector3f(1, -1, 1), kTransformTypeNonUniformScale},
        {"uniformly negative", Vector3f(1, 1, 1), Vector3f(-2, -2, -2),
         kTransformTypeNonUniformScale | kTransformTypeOddNegativeScale},
    };
    for (const Case& c : cases)
    {
        // Rotations and positions stay neutral, so the result depends on the two scales alone.
        Transform& leaf = MakeChain(
            {{Vector3f::zero, Quaternionf::identity, c.parent}, {Vector3f::zero, Quaternionf::identity, c.child}});
        EXPECT_EQ(CalculateWorldTransformType(H(leaf), I(leaf)), c.type) << c.name;
    }
}

// --- directions ---------------------------------------------------------------------------

TEST_F(TransformSpatialTest, DirectionsCarryScaleSignsButNoMagnitudes)
{
    // Unit length on the way in, so that any length other than 1 on the way out must come from the
    // scales.
    const Vector3f direction = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    Transform& scaled =
        MakeChain({{Vector3f(4, 5, 6), kTurnY, Vector3f(2, 2, 2)}, {Vector3f(1, 0, 0), kTurnX, Vector3f(1, 1, 1)}});
    // The parent's scale of 2 must not stretch the result, and its position (4, 5, 6) must not
    // shift it, since a direction has no location.
    const Vector3f world = TransformDirectionToWorld(H(scaled), I(scaled), direction);
    EXPECT_NEAR(Magnitude(world), 1.0f, 1e-5f);
    // The child's own turn comes first and the parent's second, following the walk from the leaf
    // up to the root.
    ExpectNear(world, RotateVectorByQuat(kTurnY, RotateVectorByQuat(kTurnX, direction)));

    // An x scale of -2 contributes its sign but not its size: x comes out as -x, not -2x, and y
    // and z are untouched.
    Transform& mirrored = MakeChain({{Vector3f::zero, Quaternionf::identity, Vector3f(-2, 1, 1)},
                                     {Vector3f::zero, Quaternionf::identity, Vector3f(1, 1, 1)}});
    ExpectNear(TransformDirectionToWorld(H(mirrored), I(mirrored), direction),
               Vector3f(-direction.x, direction.y, direction.z), 1e-6f);

    // A flattened level keeps the direction rather than erasing a component.
    Transform& flat = MakeChain({{Vector3f::zero, Quaternionf::identity, Vector3f(1, 0, 1)},
                                 {Vector3f::zero, Quaternionf::identity, Vector3f(1, 1, 1)}});
    // The zero y scale acts like a positive sign here, so y survives unchanged instead of becoming
    // 0.
    ExpectNear(TransformDirectionToWorld(H(flat), I(flat), direction), direction, 1e-6f);
}

// --- world scale and matrices -------------------------------------------------------------------

TEST_F(TransformSpatialTest, WorldScaleIsTheDiagonalOfTheWorldScaleMatrix)
{
    Transform& leaf = MakeChain({{Vector3f::zero, Quaternionf::identity, Vector3f(2, 3, 4)},
                                 {Vector3f(1, 1, 1), Quaternionf::identity, Vector3f(0.5f, 1, -1)}});
    // Without rotations the axes multiply separately: 2 * 0.5 = 1, 3 * 1 = 3 and 4 * -1 = -4. The
    // child's position plays no part.
    ExpectNear(CalculateWorldScale(H(leaf), I(leaf)), Vector3f(1, 3, -4));
}

// The middle level's uneven scale sits above a rotated leaf, which shears the leaf's space. No
// single position, rotation and scale describes that, so the test compares where a point lands
// instead of decomposing the matrix.
TEST_F(TransformSpatialTest, LocalToWorldMatrixMatchesTheWorldPose)
{
    Transform& leaf = MakeChain({{Vector3f(1, 2, 3), kTurnY, Vector3f(2, 2, 2)},
                                 {Vector3f(-1, 0, 4), kTurnX, Vector3f(1, 3, 0.5f)},
                                 {Vector3f(0.5f, 0.5f, 0), kTurnZ, Vector3f(1, 1, 1)}});
    Matrix4x4f localToWorld;
    CalculateLocalToWorldMatrix(H(leaf), I(leaf), localToWorld);
    ExpectNear(localToWorld.GetPosition(), CalculateWorldPosition(H(leaf), I(leaf)));
    // A point of the leaf lands where the levels' T·R·S put it.
    const Vector3f point(0.25f, -2, 1);
    Vector3f expected = point;
    // Carries the point from the leaf's space up to the world, one parent at a time. After each
    // pass `expected` is in the space of that level's parent, so after the root it is in world
    // space.
    for (const Transform* t = &leaf; t != nullptr; t = t->GetParent())
    {
        // Scale before rotation before translation; another order would give a different point for
        // these uneven scales.
        const Vector3f scaled = Scale(t->GetLocalScale(), expected);
        expected = t->GetLocalPosition() + RotateVectorByQuat(t->GetLocalRotation(), scaled);
    }
    ExpectNear(localToWorld.MultiplyPoint3(point), expected);
    // The bottom row is compared exactly, not within a tolerance: the matrix is affine, and its
    // last row has to be 0, 0, 0, 1 without rounding error.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(localToWorld.Get(3, c), 0.0f);
    EXPECT_EQ(localToWorld.Get(3, 3), 1.0f);

    Matrix4x4f worldToLocal;
    CalculateWorldToLocalMatrix(H(leaf), I(leaf), worldToLocal);
    // The inverse is checked in two ways: the product must cancel out, and the world point found
    // by hand must come back to the leaf's starting point.
    ExpectIdentity(worldToLocal * localToWorld);
    ExpectNear(worldToLocal.MultiplyPoint3(expected), point);
}

TEST_F(TransformSpatialTest, WorldToLocalMatrixTreatsVanishingScalesAsOne)
{
    // Exact zero and tiny values of both signs must behave alike. Only testing for equality with
    // zero would let 1e-10 through and give a factor of about 1e10.
    for (float tiny : {0.0f, 1e-10f, -1e-10f})
    {
        // The vanishing axis is x on the root and z on the child, so the substitution has to
        // happen per level and per axis, while y keeps its real scale of 2.
        Transform& leaf = MakeChain({{Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(tiny, 2, 1)},
                                     {Vector3f::zero, Quaternionf::identity, Vector3f(1, 1, tiny)}});
        Matrix4x4f worldToLocal;
        CalculateWorldToLocalMatrix(H(leaf), I(leaf), worldToLocal);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(worldToLocal[i])) << tiny << " element " << i;
        // Both vanishing axes invert as 1, and y inverts normally as 1 / 2 = 0.5.
        EXPECT_FLOAT_EQ(worldToLocal.Get(0, 0), 1.0f) << tiny;
        EXPECT_FLOAT_EQ(worldToLocal.Get(1, 1), 0.5f) << tiny;
        EXPECT_FLOAT_EQ(worldToLocal.Get(2, 2), 1.0f) << tiny;
        // The root's position (1, 2, 3) is negated and then divided by the effective scale (1, 2,
        // 1), giving (-1, -1, -3).
        ExpectNear(worldToLocal.GetPosition(), Vector3f(-1, -1, -3));
    }
}

// The scales are left out of the axes but not out of the position: the root's scale still turns
// the child's local (-1, 0, 4) into (-2, 0, 8) before the root's rotation, so the translation must
// equal the ordinary world position.
TEST_F(TransformSpatialTest, NoScaleMatricesHoldOnlyWorldRotationAndPosition)
{
    Transform& leaf = MakeChain(
        {{Vector3f(1, 2, 3), kTurnY, Vector3f(2, -3, 2)}, {Vector3f(-1, 0, 4), kTurnX, Vector3f(1, 3, 0.5f)}});
    Matrix4x4f noScale;
    CalculateLocalToWorldMatrixNoScale(H(leaf), I(leaf), noScale);
    ExpectNear(noScale.GetPosition(), CalculateWorldPosition(H(leaf), I(leaf)));
    const Vector3f axis(0.2f, 0.3f, -0.9f);
    ExpectNear(noScale.MultiplyVector3(axis), RotateVectorByQuat(CalculateWorldRotation(H(leaf), I(leaf)), axis));
    // Each column is the image of one local axis; unit length shows that no scale, not even the
    // root's -3, has leaked in.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Magnitude(Vector3f(noScale.Get(0, c), noScale.Get(1, c), noScale.Get(2, c))), 1.0f, 1e-5f);

    Matrix4x4f inverse;
    CalculateWorldToLocalMatrixNoScale(H(leaf), I(leaf), inverse);
    ExpectIdentity(inverse * noScale);
}

// With no parent to combine with, the result must equal the local matrix to within float rounding.
// The rotation is read back from the root so that the comparison uses the stored value.
TEST_F(TransformSpatialTest, ARootsMatricesAreItsLocalMatrix)
{
    Transform& root = MakeChain({{Vector3f(1, 2, 3), kTurnZ, Vector3f(2, 1, 0.5f)}});
    Matrix4x4f localToWorld;
    CalculateLocalToWorldMatrix(H(root), I(root), localToWorld);
    const Matrix4x4f local = LocalMatrix(Vector3f(1, 2, 3), root.GetLocalRotation(), Vector3f(2, 1, 0.5f));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(localToWorld[i], local[i]);
}

// --- the component's setters ----------------------------------------------------------------------

namespace transform_spatial_tests
{
// Keeps the order of the log, so callers can also check that a parent is told before its child,
// and drops the unrelated lines.
std::vector<std::string> TransformChangedMessages(const std::vector<std::string>& log)
{
    std::vector<std::string> messages;
    for (const std::string& line : log)
    {
        if (line.find("OnTransformChanged") != std::string::npos)
            messages.push_back(line);
    }
    return messages;
}

// A root "Root" with a child "Child", both receivers, and a system that
// hears of every spatial change of both.
class TransformSetterTest : public TransformSpatialTest
{
protected:
    // The order matters: interest is recorded per hierarchy entry and for a system number, so the
    // system must be registered and both objects must exist first. The components make the objects
    // receivers of the message. The final TakeLog throws away what the construction logged.
    void SetUp() override
    {
        TransformSpatialTest::SetUp();
        TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
        system = dispatch.RegisterSystem(kTransformChangeKindsSpatial);
        root = &TransformOf(MakeGameObject("Root"));
        child = &TransformOf(MakeGameObject("Child", root));
        AddComponent(*root->GetGameObjectPtr());
        AddComponent(*child->GetGameObjectPtr());
        for (Transform* t : {root, child})
            dispatch.SetSystemInterest(*t->GetHierarchy(), t->GetHierarchyIndex(), system, true);
        TakeLog();
    }

    // A negative queue position means the hierarchy is not waiting in the dispatch queue.
    bool Queued() const { return root->GetHierarchy()->queuePosition >= 0; }
    // True when `t`'s entry has a change the system has not heard of.
    bool ChangedFor(const Transform& t) const
    {
        // Every entry holds a mask with one bit per system, and `system` is the bit number.
        return (t.GetHierarchy()->changedSystems[t.GetHierarchyIndex()] >> system) & 1u;
    }
    // Drops the system's pending changes and the log: a fresh start.
    void Forget()
    {
        // The entry bits, the hierarchy's combined mask and the queue place describe the same
        // pending change, so they are cleared together; leaving one behind would make the next
        // check see an old change. Other systems' bits are kept.
        TransformHierarchy& h = *root->GetHierarchy();
        for (int e = 0; e < h.UsedEntryCount(); ++e)
            h.changedSystems[e] &= ~(1u << system);
        h.combinedChangedSystems &= ~(1u << system);
        GetTransformChangeDispatch()->RemoveFromQueue(h);
        TakeLog();
    }

    // Stays -1 until SetUp has registered the system. It serves as a shift count, so nothing may
    // use it earlier.
    int system = -1;
    Transform* root = nullptr;
    Transform* child = nullptr;
};
}  // namespace transform_spatial_tests
using namespace transform_spatial_tests;

// The cases run one after another on the same root, so each must set something that differs from
// what the previous ones left, or the setter would stay silent.
TEST_F(TransformSetterTest, EachSetterAnnouncesItsFlagsToTheSubtreeAndMarksItsKinds)
{
    struct Case
    {
        const char* name;
        std::function<void(Transform&)> set;
        const char* rootMessage;
        const char* childMessage;
        uint32_t kinds;
    };
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f::yAxis, 0.5f);
    // The number in a message is the flag mask. The child's mask adds 16 to what the root hears,
    // and a turn of the root also moves the child, so the root's 2 becomes 16 + 2 + 1 = 19.
    // SetLocalTRS reports position and rotation together (3) even when just the position differs.
    const Case cases[] = {
        {"local position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, "msg Root OnTransformChanged 1",
         "msg Child OnTransformChanged 17", kTransformChangeKindPosition},
        {"local rotation", [&](Transform& t) { t.SetLocalRotation(turn); }, "msg Root OnTransformChanged 2",
         "msg Child OnTransformChanged 19", kTransformChangeKindPosition | kTransformChangeKindRotation},
        {"local scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, "msg Root OnTransformChanged 11",
         "msg Child OnTransformChanged 27", kTransformChangeKindsSpatial},
        {"position", [](Transform& t) { t.SetPosition(Vector3f(4, 5, 6)); }, "msg Root OnTransformChanged 1",
         "msg Child OnTransformChanged 17", kTransformChangeKindPosition},
        {"rotation", [&](Transform& t) { t.SetRotation(turn * turn); }, "msg Root OnTransformChanged 2",
         "msg Child OnTransformChanged 19", kTransformChangeKindPosition | kTransformChangeKindRotation},
        {"trs, position only",
         [](Transform& t) { t.SetLocalTRS(Vector3f(9, 9, 9), t.GetLocalRotation(), t.GetLocalScale()); },
         "msg Root OnTransformChanged 3", "msg Child OnTransformChanged 19", kTransformChangeKindPosition},
        {"trs, scale too",
         [](Transform& t) { t.SetLocalTRS(Vector3f(9, 9, 9), t.GetLocalRotation(), Vector3f(3, 3, 3)); },
         "msg Root OnTransformChanged 11", "msg Child OnTransformChanged 27", kTransformChangeKindsSpatial},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Leaves the log, the marks and the queue empty, so what follows can only come from this
        // case's setter.
        Forget();
        c.set(*root);
        EXPECT_THAT(TransformChangedMessages(TakeLog()), ElementsAre(c.rootMessage, c.childMessage));
        EXPECT_TRUE(Queued());
        EXPECT_TRUE(ChangedFor(*root));
        EXPECT_TRUE(ChangedFor(*child)) << "the subtree moves with it";
        // The change bytes were consumed by the announcement.
        EXPECT_EQ(root->GetHierarchy()->changeFlags[0], 0);
    }
}

TEST_F(TransformSetterTest, SettingTheCurrentValueAnnouncesAndQueuesNothing)
{
    // The x of 0 is needed later, when -0 is set in its place. The uneven scale and the rotation
    // make the child's world pose sensitive to any drift in the root's values.
    root->SetLocalPosition(Vector3f(0, 2, 3));
    root->SetLocalRotation(AxisAngleToQuaternion(Vector3f::zAxis, 1.0f));
    root->SetLocalScale(Vector3f(2, 3, 4));
    child->SetPosition(Vector3f(-1, 0, 1));
    const Vector3f world = child->GetPosition();
    const Quaternionf worldRotation = child->GetRotation();
    Forget();

    root->SetLocalPosition(root->GetLocalPosition());
    root->SetLocalRotation(root->GetLocalRotation());
    root->SetLocalScale(root->GetLocalScale());
    root->SetLocalTRS(root->GetLocalPosition(), root->GetLocalRotation(), root->GetLocalScale());
    root->SetLocalPosition(Vector3f(-0.0f, 2, 3));  // -0 equals +0
    child->SetLocalPosition(child->GetLocalPosition());
    // An empty matcher list demands an empty log, so no message of any kind may have been sent.
    EXPECT_THAT(TakeLog(), ElementsAre());
    EXPECT_FALSE(Queued());
    EXPECT_FALSE(ChangedFor(*root));
    ExpectNear(child->GetPosition(), world);
    EXPECT_TRUE(CompareRotationApproximately(child->GetRotation(), worldRotation, 1e-5f));
}

// NaN compares unequal even to itself, so a setter that skips equal values cannot recognise it as
// the current one. The second call below therefore announces again.
TEST_F(TransformSetterTest, NotANumberAlwaysCountsAsAChange)
{
    const Vector3f nan(std::nanf(""), 0, 0);
    root->SetLocalPosition(nan);
    Forget();
    root->SetLocalPosition(nan);
    EXPECT_THAT(TransformChangedMessages(TakeLog()),
                ElementsAre("msg Root OnTransformChanged 1", "msg Child OnTransformChanged 17"));
}

TEST_F(TransformSetterTest, ReceiversOnlyHearButEveryEntryIsMarked)
{
    Transform& silent = TransformOf(MakeGameObject("Silent", child));  // no component handles the message
    // SetUp gave interest to the root and the child alone; without this the new entry's bit would
    // not be set for the system.
    GetTransformChangeDispatch()->SetSystemInterest(*silent.GetHierarchy(), silent.GetHierarchyIndex(), system, true);
    Forget();
    root->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_THAT(TransformChangedMessages(TakeLog()),
                ElementsAre("msg Root OnTransformChanged 1", "msg Child OnTransformChanged 17"));
    EXPECT_TRUE(ChangedFor(silent));
    // The entry's change byte is consumed although no component heard of it, so no flags linger
    // for a later announcement.
    EXPECT_EQ(silent.GetHierarchy()->changeFlags[silent.GetHierarchyIndex()], 0);
}

TEST_F(TransformSetterTest, WorldSettersLandWhereAsked)
{
    // An uneven, mirrored and rotated parent makes the world setters do real work: they have to
    // undo all three to find the child's local values.
    root->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.9f), Vector3f(2, -1, 0.5f));
    const Vector3f target(-4, 7, 0.25f);
    const Quaternionf turn = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 1.3f);
    child->SetPosition(target);
    // Turning the child about its own origin does not move it, so the position set just before
    // must still hold.
    child->SetRotation(turn);
    ExpectNear(child->GetPosition(), target);
    EXPECT_TRUE(CompareRotationApproximately(child->GetRotation(), turn, 1e-4f));
    // The stored rotation must have unit length; none of the parent's scale may end up in it.
    EXPECT_NEAR(SqrMagnitude(child->GetLocalRotation()), 1.0f, 1e-5f) << "stored normalised";
}

TEST_F(TransformSetterTest, RotationsAreStoredNormalisedAndZeroBecomesIdentity)
{
    // Dividing by the length 2 gives (0, 0, 1, 0). The root has no parent, so its world rotation
    // is stored directly as the local one.
    root->SetRotation(Quaternionf(0, 0, 2, 0));
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf(0, 0, 1, 0));
    // A zero quaternion has no length to divide by, and identity is stored in its place.
    root->SetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf::identity);
    // The length is sqrt(9 + 16) = 5, so 3 and 4 become 0.6 and 0.8; SetLocalTRS normalises just
    // as SetRotation does.
    root->SetLocalTRS(Vector3f::zero, Quaternionf(0, 3, 0, 4), Vector3f::one);
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
}

TEST_F(TransformSetterTest, ScaleSettersKeepTheTransformTypeAndTheMatricesInStep)
{
    root->SetLocalScale(Vector3f(-2, -2, -2));
    EXPECT_EQ(root->GetWorldTransformType(), uint32_t(kTransformTypeNonUniformScale | kTransformTypeOddNegativeScale));
    // Entry 0 is the root. The component next to the three scale values must be exactly 0 after a
    // scale is set.
    EXPECT_EQ(root->GetHierarchy()->localTransforms[0].scaleW, 0.0f);
    // Three negative axes on the root and one on the child make four, an even number, so the odd
    // flag disappears. The world z scale is -2 * -1 = 2.
    child->SetLocalScale(Vector3f(1, 1, -1));
    EXPECT_EQ(child->GetWorldTransformType(), uint32_t(kTransformTypeNonUniformScale)) << "two mirrors cancel";
    ExpectNear(child->GetWorldScale(), Vector3f(-2, -2, 2));
    ExpectIdentity(child->GetWorldToLocalMatrix() * child->GetLocalToWorldMatrix());
    ExpectIdentity(child->GetWorldToLocalMatrixNoScale() * child->GetLocalToWorldMatrixNoScale());
    Matrix4x4f written;
    child->GetLocalToWorldMatrix(written);
    // The overload that writes into a matrix must agree exactly with GetPosition, not just
    // approximately.
    EXPECT_EQ(written.GetPosition(), child->GetPosition());
}

// This Transform has no game object and no hierarchy, so the setters write to the values stored in
// the component and the getters read them. With no parent, the local values are also the world
// values.
TEST_F(TransformSetterTest, WithoutAHierarchyTheStoredCopiesTakeTheValues)
{
    Transform* loose = Make<Transform>();
    loose->Reset();
    // The rotation (0, 0, 0, 2) has length 2 and is normalised to identity on this path too.
    loose->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 2), Vector3f(2, 2, 2));
    EXPECT_EQ(loose->GetHierarchy(), nullptr);
    EXPECT_EQ(loose->GetStoredLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(loose->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(loose->GetWorldScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(loose->GetLocalToWorldMatrix().GetPosition(), Vector3f(1, 2, 3));
    EXPECT_THAT(TakeLog(), ElementsAre());
    // No game object owns this Transform, so the test destroys it itself.
    DestroySingleObject(loose);
}
