// The transform tween properties and the shake on real engine transforms in
// the running player: what each writes at once, half way and at the end, in
// world and local space (a child of a parent moved to (10, 0, 0) and turned
// 90° about z), how a path property turns, the one-call shortcuts, and what
// happens when the transform goes while the tween runs.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/ShakeProperty.h"
#include "Game/UI/Tween/TransformTweenProperties.h"
#include "Game/UI/Tween/TweenPath.h"
#include "Game/UI/Tween/TweenShortcuts.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "ScriptingApi/Math/Mathf.h"

namespace GameTests::tween
{
namespace
{
using Game::ShakeProperty;
using Game::TweenConfig;
using Game::TweenManager;
using OmbraEngine::GameObject;
using OmbraEngine::Quaternion;
using OmbraEngine::Transform;
using OmbraEngine::Vector3;

using TransformTweensInPlayer = TweenPlayerTest;

// The tweens last 0.4 s: four frames of the player's 0.1 s.
constexpr float kDuration = 0.4f;

// The degrees between two rotations.
float DegreesBetween(Quaternion a, Quaternion b)
{
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped: a dot of -1 reads as 0 degrees apart, not 360.
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // The dot of two unit quaternions is the cosine of half the angle between them, hence the
    // doubling: for a quarter turn it is 0.7071, acos gives 45 and the result is 90. Rounding can
    // lift the dot just above 1, where acos has no value, so it is capped first.
    return 2.0f * std::acos(std::fmin(dot, 1.0f)) * OmbraEngine::Mathf::Rad2Deg;
}

Quaternion Turn(float degreesAboutZ)
{
    return Quaternion::Euler(0.0f, 0.0f, degreesAboutZ);
}

Ref<Game::TweenPath> StraightPath(Vector3 from, Vector3 to)
{
    // With just two nodes the middle of the path is the midpoint of its ends: half way from (0, 0,
    // 0) to (4, 0, 0) is (2, 0, 0), the value the path rows are built on.
    auto nodes = quarn::Array<Vector3>::New(2);
    (*nodes)[0] = from;
    (*nodes)[1] = to;
    return New<Game::TweenPath>(nodes);
}

// A transform of its own game object; a parented one is the child of a
// parent at (10, 0, 0) turned 90° about z, so its local and world values
// differ.
struct Placed
{
    Ref<GameObject> holder;
    // Null when the transform was placed without a parent; Destroy tests for that.
    Ref<GameObject> parent;
    // Belongs to holder. The reference is not cleared by Destroy, so afterwards it still points at
    // a transform whose engine object is gone; two tests below make use of that.
    Ref<Transform> transform;

    void Destroy()
    {
        // The child goes before its parent, because destroying a parent takes its children with it
        // and holder would then already be gone when its own turn came.
        OmbraEngine::Object::DestroyImmediate(holder);
        if (parent)
            OmbraEngine::Object::DestroyImmediate(parent);
    }
};

// Builds the scene objects for one case. The caller owns them and ends the case with Destroy, so
// that nothing is left in the scene for the next one.
Placed Place(const char* name, bool parented, Vector3 localPosition, float localTurn)
{
    Placed placed;
    placed.holder = New<GameObject>(quarn::Str(name));
    placed.transform = placed.holder->get_transform();
    if (parented)
    {
        placed.parent = New<GameObject>(quarn::Str("parent"));
        Ref<Transform> parent = placed.parent->get_transform();
        parent->set_position(Vector3(10, 0, 0));
        // The quarter turn maps a local (x, y) to (-y, x) before the parent's position is added:
        // local (2, 3, 0) becomes (-3, 2, 0) and then (7, 2, 0). The way back takes world (7, 6,
        // 0) to (-3, 6, 0) and then to local (6, 3, 0).
        parent->set_rotation(Turn(90.0f));
        placed.transform->set_parent(parent);
    }
    // The local values are written after the parent is set, so whatever attaching does to them is
    // overwritten and the arguments mean the same with and without a parent.
    placed.transform->set_localPosition(localPosition);
    placed.transform->set_localRotation(Turn(localTurn));
    return placed;
}

// Which value a row compares. It need not be in the space the tween writes: a tween to 180° in the
// world is read back as 90° locally under the turned parent.
enum class Read
{
    kWorldPosition,
    kLocalPosition,
    kWorldRotation,  // the expected value: degrees about z
    kLocalRotation,
    kLocalScale,
};

// Expects the transform's value to read as `expected` (rotations: degrees
// about z in expected.z).
void ExpectValue(const Ref<Transform>& t, Read read, Vector3 expected, const std::string& label)
{
    // Positions and the scale are compared by component, rotations by the angle between them.
    switch (read)
    {
    case Read::kWorldPosition:
    case Read::kLocalPosition:
    case Read::kLocalScale: {
        // The scale is what remains when neither position matches, so a new kind of vector needs a
        // branch here as well as its case label; with the label alone it would be read as the
        // scale.
        const Vector3 got = read == Read::kWorldPosition   ? t->get_position()
                            : read == Read::kLocalPosition ? t->get_localPosition()
                                                           : t->get_localScale();
        EXPECT_NEAR(got.x, expected.x, 1e-4f) << label;
        EXPECT_NEAR(got.y, expected.y, 1e-4f) << label;
        EXPECT_NEAR(got.z, expected.z, 1e-4f) << label;
        break;
    }
    case Read::kWorldRotation:
    case Read::kLocalRotation: {
        const Quaternion got = read == Read::kWorldRotation ? t->get_rotation() : t->get_localRotation();
        // Comparing the angle instead of Euler numbers makes 0 and 360 equal. Only expected.z
        // counts here; x and y are ignored, and the Euler z in the message is there for reading a
        // failure.
        EXPECT_LT(DegreesBetween(got, Turn(expected.z)), 0.01f) << label << ": at " << got.get_eulerAngles().z;
        break;
    }
    }
}

// One tween on a transform of its own, looked at once after a given number of frames. The start,
// the middle and the end of the same tween are therefore separate rows.
struct Row
{
    const char* name;
    bool parented;
    Vector3 localPosition;
    float localTurn;
    // Built with the table, before the row's transform exists, so it cannot hold a start value;
    // relative targets and from-tweens can take theirs from the transform only once the tween is
    // started on it.
    Ref<TweenConfig> config;
    // At 0.1 s a frame, 2 is half way through the 0.4 s and 4 is the end.
    int frames;  // 0: at once
    Read read;
    Vector3 expected;
};

void CheckRow(const Row& row)
{
    Placed placed = Place(row.name, row.parented, row.localPosition, row.localTurn);
    // This call alone has to produce what a row with 0 frames expects: a from-tween must already
    // stand at its far value here, before the player has run a frame.
    TweenManager::To(placed.transform, kDuration, row.config);
    for (int i = 0; i < row.frames; ++i)
        PlayerLoop();
    ExpectValue(placed.transform, row.read, row.expected, row.name);
    // Rows that stop after 0 or 2 frames destroy their transform before the tween has run its
    // time, so the value has to be read before this point.
    placed.Destroy();
}

// The Add calls and SetIsFrom return the configuration, which lets a row write it as one
// expression. The half-way rows expect the midpoint of start and target, so a setting added here
// must keep the progress at one half after two of four frames.
Ref<TweenConfig> Config()
{
    return New<TweenConfig>();
}

TEST_F(TransformTweensInPlayer, PositionWrittenValues)
{
    // Half way, the to-tween and the from-tween between (2, 3, 0) and (4, 7, 0) both read (3, 5,
    // 0); it takes the rows at 0 and 4 frames to tell the direction.
    const Vector3 start(2, 3, 0);
    // The parented child's local (2, 3, 0) is (7, 2, 0) in the world.
    const Row rows[] = {
        {"relative ends one along", false, start, 0, Config()->AddPosition(true, Vector3(1, 0, 0)), 4,
         Read::kWorldPosition, Vector3(3, 3, 0)},
        {"relative from-tween starts one along", false, start, 0,
         Config()->AddPosition(true, Vector3(1, 0, 0))->SetIsFrom(), 0, Read::kWorldPosition, Vector3(3, 3, 0)},
        {"relative from-tween ends at the start", false, start, 0,
         Config()->AddPosition(true, Vector3(1, 0, 0))->SetIsFrom(), 4, Read::kWorldPosition, Vector3(2, 3, 0)},
        {"to-tween half way", false, start, 0, Config()->AddPosition(false, Vector3(4, 7, 0)), 2, Read::kWorldPosition,
         Vector3(3, 5, 0)},
        {"from-tween half way", false, start, 0, Config()->AddPosition(false, Vector3(4, 7, 0))->SetIsFrom(), 2,
         Read::kWorldPosition, Vector3(3, 5, 0)},
        {"local, half way in the parent", true, start, 0, Config()->AddLocalPosition(false, Vector3(4, 3, 0)), 2,
         Read::kLocalPosition, Vector3(3, 3, 0)},
        {"local, at the end", true, start, 0, Config()->AddLocalPosition(false, Vector3(4, 3, 0)), 4,
         Read::kLocalPosition, Vector3(4, 3, 0)},
        {"world, half way in the world", true, start, 0, Config()->AddPosition(false, Vector3(7, 6, 0)), 2,
         Read::kWorldPosition, Vector3(7, 4, 0)},
        {"world, its end in the parent", true, start, 0, Config()->AddPosition(false, Vector3(7, 6, 0)), 4,
         Read::kLocalPosition, Vector3(6, 3, 0)},
        {"path, half way", false, Vector3(1, 1, 0), 0,
         Config()->AddPositionPath(StraightPath(Vector3(0, 0, 0), Vector3(4, 0, 0)), false, 0, nullptr), 2,
         Read::kWorldPosition, Vector3(2, 0, 0)},
        {"relative path adds the start", false, Vector3(1, 1, 0), 0,
         Config()->AddPositionPath(StraightPath(Vector3(0, 0, 0), Vector3(4, 0, 0)), true, 0, nullptr), 2,
         Read::kWorldPosition, Vector3(3, 1, 0)},
        {"path from-tween starts at the far end", false, Vector3(1, 1, 0), 0,
         Config()->AddPositionPath(StraightPath(Vector3(0, 0, 0), Vector3(4, 0, 0)), false, 0, nullptr)->SetIsFrom(), 0,
         Read::kWorldPosition, Vector3(4, 0, 0)},
        {"path from-tween ends at the near end", false, Vector3(1, 1, 0), 0,
         Config()->AddPositionPath(StraightPath(Vector3(0, 0, 0), Vector3(4, 0, 0)), false, 0, nullptr)->SetIsFrom(), 4,
         Read::kWorldPosition, Vector3(0, 0, 0)},
    };
    // The path rows start at (1, 1, 0), off the path, to show which start counts: an absolute path
    // reads (2, 0, 0) half way, a relative one (3, 1, 0). An absolute path from-tween runs from
    // (4, 0, 0) to (0, 0, 0) and does not return to (1, 1, 0).
    for (const Row& row : rows)
        CheckRow(row);
}

// The parented child's local turn of 30° is 120° in the world.
TEST_F(TransformTweensInPlayer, RotationWrittenValues)
{
    // The origin; the turns do not depend on the place. The two Euler forms differ in how they go
    // from 350 to 10: the rotation form takes the short way, +20, and is at 360, that is 0, half
    // way, while the angles form blends the plain numbers and is at (350 + 10) / 2 = 180.
    const Vector3 at;
    const Row rows[] = {
        {"quaternion, half way", false, at, 30, Config()->AddRotationQuaternion(false, Turn(90)), 2,
         Read::kWorldRotation, Vector3(0, 0, 60)},
        {"quaternion, relative turns on from the start", false, at, 30, Config()->AddRotationQuaternion(true, Turn(45)),
         4, Read::kWorldRotation, Vector3(0, 0, 75)},
        {"quaternion, from-tween starts at the target", false, at, 30,
         Config()->AddRotationQuaternion(false, Turn(90))->SetIsFrom(), 0, Read::kWorldRotation, Vector3(0, 0, 90)},
        {"quaternion, from-tween ends at the start", false, at, 30,
         Config()->AddRotationQuaternion(false, Turn(90))->SetIsFrom(), 4, Read::kWorldRotation, Vector3(0, 0, 30)},
        {"quaternion, local", true, at, 30, Config()->AddLocalRotationQuaternion(false, Turn(60)), 4,
         Read::kLocalRotation, Vector3(0, 0, 60)},
        {"quaternion, world", true, at, 30, Config()->AddRotationQuaternion(false, Turn(180)), 4, Read::kLocalRotation,
         Vector3(0, 0, 90)},

        {"Euler rotation, 350 to 10 turns +20: half way at 0", false, at, 350,
         Config()->AddRotationEuler(false, Vector3(0, 0, 10)), 2, Read::kWorldRotation, Vector3(0, 0, 0)},
        {"Euler rotation, relative 90 from 30 ends at 120", false, at, 30,
         Config()->AddRotationEuler(true, Vector3(0, 0, 90)), 4, Read::kWorldRotation, Vector3(0, 0, 120)},
        {"Euler rotation, from-tween starts at the target", false, at, 30,
         Config()->AddRotationEuler(false, Vector3(0, 0, 90))->SetIsFrom(), 0, Read::kWorldRotation, Vector3(0, 0, 90)},
        {"Euler rotation, from-tween ends at the start", false, at, 30,
         Config()->AddRotationEuler(false, Vector3(0, 0, 90))->SetIsFrom(), 4, Read::kWorldRotation, Vector3(0, 0, 30)},
        {"Euler rotation, local half way", true, at, 30, Config()->AddLocalRotationEuler(false, Vector3(0, 0, 60)), 2,
         Read::kLocalRotation, Vector3(0, 0, 45)},
        {"Euler rotation, world the short way: 120 to 200 half way", true, at, 30,
         Config()->AddRotationEuler(false, Vector3(0, 0, 200)), 2, Read::kWorldRotation, Vector3(0, 0, 160)},

        {"Euler angles, from-tween of 90 on 0 starts at 90", false, at, 0,
         Config()->AddEulerAngles(false, Vector3(0, 0, 90))->SetIsFrom(), 0, Read::kWorldRotation, Vector3(0, 0, 90)},
        {"Euler angles, from-tween of 90 on 0 half way", false, at, 0,
         Config()->AddEulerAngles(false, Vector3(0, 0, 90))->SetIsFrom(), 2, Read::kWorldRotation, Vector3(0, 0, 45)},
        {"Euler angles, from-tween of 90 on 0 ends at 0", false, at, 0,
         Config()->AddEulerAngles(false, Vector3(0, 0, 90))->SetIsFrom(), 4, Read::kWorldRotation, Vector3(0, 0, 0)},
        {"Euler angles, relative 45 on 30 ends at 75", false, at, 30, Config()->AddEulerAngles(true, Vector3(0, 0, 45)),
         4, Read::kWorldRotation, Vector3(0, 0, 75)},
        {"Euler angles, relative from-tween starts at 45", false, at, 30,
         Config()->AddEulerAngles(true, Vector3(0, 0, 45))->SetIsFrom(), 0, Read::kWorldRotation, Vector3(0, 0, 45)},
        {"Euler angles, relative from-tween ends at 30", false, at, 30,
         Config()->AddEulerAngles(true, Vector3(0, 0, 45))->SetIsFrom(), 4, Read::kWorldRotation, Vector3(0, 0, 30)},
        {"Euler angles, 350 to 10 the long way: half way at 180", false, at, 350,
         Config()->AddEulerAngles(false, Vector3(0, 0, 10)), 2, Read::kWorldRotation, Vector3(0, 0, 180)},
        {"Euler angles, local", true, at, 30,
         Config()->AddTweenProperty(New<Game::EulerAnglesTweenProperty>(false, true, 0.0f, 0.0f, 60.0f)), 4,
         Read::kLocalRotation, Vector3(0, 0, 60)},
        {"Euler angles, world", true, at, 30, Config()->AddEulerAngles(false, Vector3(0, 0, 200)), 4,
         Read::kWorldRotation, Vector3(0, 0, 200)},
    };
    // A relative from-tween of Euler angles takes its start differently from a position: 45 on a
    // turn of 30 starts at 45, not at 75, and ends at 30, whereas the relative position from-tween
    // above starts at the transform's place plus the offset.
    for (const Row& row : rows)
        CheckRow(row);
}

// Each shortcut starts a tween of one property on the transform: a to-tween,
// or a from-tween for the ...From forms, at its start value at once and at
// its end value when it ends. The transform stands at (2, 3, 0) (in a parent
// for the local forms), turned 30° about z, at the scale (1, 1, 1).
TEST_F(TransformTweensInPlayer, ShortcutsStartOnePropertyTweens)
{
    using Game::TweenShortcuts;
    using Start = Ref<Game::Tween> (*)(Ref<Transform>);
    struct Shortcut
    {
        const char* name;
        bool parented;
        // A plain function pointer, so the lambdas may not capture anything; that is why the rows
        // write out their targets and use no local variable such as at.
        Start start;
        bool isFrom;
        Read read;
        // Expected straight after the shortcut returns, before a frame has run: a to-tween has
        // left the transform where it was, a from-tween has already moved it to the far value.
        Vector3 atStart;
        Vector3 atEnd;
    };
    // Start and end values that are the untouched transform use this; the rows about turning use
    // 30 and those about scale use (1, 1, 1).
    const Vector3 at(2, 3, 0);
    const Shortcut rows[] = {
        {"PositionTo", false,
         [](Ref<Transform> t) { return TweenShortcuts::PositionTo(t, false, kDuration, Vector3(4, 3, 0)); }, false,
         Read::kWorldPosition, at, Vector3(4, 3, 0)},
        {"PositionFrom, relative", false,
         [](Ref<Transform> t) { return TweenShortcuts::PositionFrom(t, true, kDuration, Vector3(1, 0, 0)); }, true,
         Read::kWorldPosition, Vector3(3, 3, 0), at},
        {"LocalPositionTo", true,
         [](Ref<Transform> t) { return TweenShortcuts::LocalPositionTo(t, false, kDuration, Vector3(4, 3, 0)); }, false,
         Read::kLocalPosition, at, Vector3(4, 3, 0)},
        {"LocalPositionFrom", true,
         [](Ref<Transform> t) { return TweenShortcuts::LocalPositionFrom(t, false, kDuration, Vector3(4, 3, 0)); },
         true, Read::kLocalPosition, Vector3(4, 3, 0), at},
        {"EulerAnglesTo, relative", false,
         [](Ref<Transform> t) { return TweenShortcuts::EulerAnglesTo(t, true, kDuration, Vector3(0, 0, 45)); }, false,
         Read::kWorldRotation, Vector3(0, 0, 30), Vector3(0, 0, 75)},
        {"EulerAnglesFrom", false,
         [](Ref<Transform> t) { return TweenShortcuts::EulerAnglesFrom(t, false, kDuration, Vector3(0, 0, 90)); }, true,
         Read::kWorldRotation, Vector3(0, 0, 90), Vector3(0, 0, 30)},
        {"ScaleTo", false,
         [](Ref<Transform> t) { return TweenShortcuts::ScaleTo(t, false, kDuration, Vector3(2, 3, 4)); }, false,
         Read::kLocalScale, Vector3(1, 1, 1), Vector3(2, 3, 4)},
        {"ScaleTo, uniform", false, [](Ref<Transform> t) { return TweenShortcuts::ScaleTo(t, false, kDuration, 2.0f); },
         false, Read::kLocalScale, Vector3(1, 1, 1), Vector3(2, 2, 2)},
        {"ScaleFrom", false,
         [](Ref<Transform> t) { return TweenShortcuts::ScaleFrom(t, false, kDuration, Vector3(2, 3, 4)); }, true,
         Read::kLocalScale, Vector3(2, 3, 4), Vector3(1, 1, 1)},
        // A from-tween of the scale ignores the relative flag.
        {"ScaleFrom, uniform, relative", false,
         [](Ref<Transform> t) { return TweenShortcuts::ScaleFrom(t, true, kDuration, 2.0f); }, true, Read::kLocalScale,
         Vector3(2, 2, 2), Vector3(1, 1, 1)},
        {"Shake", false,
         [](Ref<Transform> t) {
             // The second argument is the frame interval, so 1 shakes on each frame. Start and end
             // are the same place, so this row shows only that the shake begins and finishes
             // there; the offsets in between are tested further down.
             return TweenShortcuts::Shake(t, ShakeProperty::kPosition, 1, false, kDuration, Vector3(1, 1, 0));
         },
         false, Read::kWorldPosition, at, at},
    };
    for (const Shortcut& row : rows)
    {
        Placed placed = Place(row.name, row.parented, at, 30);
        Ref<Game::Tween> tween = row.start(placed.transform);
        // The lines below read through the tween, so a null one ends the test here instead of
        // failing inside them.
        ASSERT_TRUE(tween) << row.name;
        EXPECT_EQ(tween->isFrom, row.isFrom) << row.name;
        EXPECT_EQ(tween->properties->Count(), 1) << row.name;
        // For the uniform relative ScaleFrom this expects 2; had the flag counted, the scale of 1
        // plus 2 would give 3.
        ExpectValue(placed.transform, row.read, row.atStart, std::string(row.name) + ", at once");
        RunFrames(4);
        ExpectValue(placed.transform, row.read, row.atEnd, std::string(row.name) + ", at the end");
        // A finished tween must have left the registry, which also means the next row starts with
        // none running.
        EXPECT_EQ(TweenManager::Registry()->Count(), 0) << row.name;
        placed.Destroy();
    }
}

// Look mode 2 without a look target (or with a destroyed one) moves without
// turning; with one, the transform faces it from where it stood; mode 1
// turns towards the path's direction a step behind, eased.
TEST_F(TransformTweensInPlayer, PathLookModes)
{
    // Four units over four frames: the transform advances 1 along x on each frame, so the x values
    // below are the number of frames run.
    auto path = [] { return StraightPath(Vector3(0, 0, 0), Vector3(4, 0, 0)); };
    {
        Placed placed = Place("no look target", false, Vector3(), 30);
        TweenManager::To(placed.transform, kDuration, Config()->AddPositionPath(path(), false, 2, nullptr));
        RunFrames(2);
        EXPECT_NEAR(placed.transform->get_position().x, 2.0f, 1e-4f);
        // Still the 30° it was placed with; a start turn of 0 could not be told from a rotation
        // that had been reset.
        EXPECT_LT(DegreesBetween(placed.transform->get_rotation(), Turn(30)), 0.01f);
        placed.Destroy();
    }
    {
        Placed placed = Place("destroyed look target", false, Vector3(), 30);
        Placed target = Place("target", false, Vector3(0, 0, 10), 0);
        Ref<Transform> lookTarget = target.transform;
        // The tween is given a reference that is not null but whose engine object is already
        // destroyed, which is a different input from the null of the case above.
        target.Destroy();
        TweenManager::To(placed.transform, kDuration, Config()->AddPositionPath(path(), false, 2, lookTarget));
        RunFrames(2);
        EXPECT_NEAR(placed.transform->get_position().x, 2.0f, 1e-4f);
        EXPECT_LT(DegreesBetween(placed.transform->get_rotation(), Turn(30)), 0.01f);
        placed.Destroy();
    }
    {
        // Starting off the path separates the two possible viewpoints: from (1, 1, 0) the target
        // lies along (-1, -1, 10), from the place after the first step, (1, 0, 0), along (-1, 0,
        // 10). These are more than 5° apart, far beyond the tolerance.
        Placed placed = Place("look target", false, Vector3(1, 1, 0), 0);
        Placed target = Place("target", false, Vector3(0, 0, 10), 0);
        TweenManager::To(placed.transform, kDuration, Config()->AddPositionPath(path(), false, 2, target.transform));
        RunFrames(1);
        // Turned from where it stood before the step, then moved.
        EXPECT_LT(DegreesBetween(placed.transform->get_rotation(), Quaternion::LookRotation(Vector3(-1, -1, 10))),
                  0.01f);
        EXPECT_NEAR(placed.transform->get_position().x, 1.0f, 1e-4f);
        placed.Destroy();
        target.Destroy();
    }
    {
        Placed placed = Place("along the path", false, Vector3(), 0);
        TweenManager::To(placed.transform, kDuration, Config()->AddPositionPath(path(), false, 1, nullptr));
        // An unturned transform faces along z and the path runs along x, so the two facings start
        // 90° apart.
        const Quaternion along = Quaternion::LookRotation(Vector3(1, 0, 0));
        std::vector<float> away;
        for (int frame = 0; frame < 4; ++frame)
        {
            RunFrames(1);
            away.push_back(DegreesBetween(placed.transform->get_rotation(), along));
        }
        EXPECT_NEAR(away[0], 90.0f, 0.01f);  // the facing eases from the start
        // Each frame must come strictly closer to the path's direction than the one before, so a
        // facing that stalls or swings back fails.
        for (int frame = 1; frame < 4; ++frame)
            EXPECT_LT(away[frame], away[frame - 1]) << frame;
        // A bound rather than zero, because the eased facing may still trail the path's direction
        // when the tween ends.
        EXPECT_LT(away[3], 15.0f);
        placed.Destroy();
    }
}

// Offsets stay within the amplitude scaled by (1 - p) and every channel is
// back at its start when the tween ends, in either space.
TEST_F(TransformTweensInPlayer, ShakeReturnsEveryChannelToItsStart)
{
    // One property shakes the three channels together, chosen by combining their bits.
    const std::int32_t all = ShakeProperty::kPosition | ShakeProperty::kScale | ShakeProperty::kRotation;
    for (bool local : {false, true})
    {
        Placed placed = Place(local ? "local shake" : "world shake", true, Vector3(2, 3, 0), 30);
        const Ref<Transform>& t = placed.transform;
        // Different scales on x and y show that each axis returns to its own start. The scale is
        // set before the tween begins so that it is part of that start.
        t->set_localScale(Vector3(1, 2, 1));
        // Taken before the tween starts, in the space it will shake in. Under the turned parent
        // the two spaces differ: the turn is 30° locally and 120° in the world.
        const Vector3 position = local ? t->get_localPosition() : t->get_position();
        const Quaternion rotation = local ? t->get_localRotation() : t->get_rotation();
        // The zero on z makes that axis a control: it has to stay still while x and y move.
        const Vector3 amplitude(0.5f, 0.25f, 0.0f);
        TweenManager::To(t, kDuration, Config()->AddShake(all, 1, local, amplitude));
        bool moved = false;
        for (int frame = 1; frame <= 3; ++frame)
        {
            RunFrames(1);
            // What is left of the amplitude after this frame, plus a little for rounding: 0.75
            // after the first of four frames, which allows x an offset of 0.375, and 0.25 after
            // the third, which allows 0.125.
            const float reach = 1.0f - frame / 4.0f + 1e-4f;
            const Vector3 now = local ? t->get_localPosition() : t->get_position();
            EXPECT_LE(std::fabs(now.x - position.x), amplitude.x * reach) << local << ", frame " << frame;
            EXPECT_LE(std::fabs(now.y - position.y), amplitude.y * reach) << local << ", frame " << frame;
            EXPECT_NEAR(now.z, position.z, 1e-5f) << local << ", frame " << frame;
            // The scale is read locally in both passes.
            const Vector3 scale = t->get_localScale();
            EXPECT_LE(std::fabs(scale.x - 1.0f), amplitude.x * reach) << local << ", frame " << frame;
            EXPECT_LE(std::fabs(scale.y - 2.0f), amplitude.y * reach) << local << ", frame " << frame;
            const Quaternion turned = local ? t->get_localRotation() : t->get_rotation();
            // The amplitudes count as degrees about x and y here, and two turns combined never
            // exceed the sum of their angles: after the first frame at most 0.75 * 0.75, about
            // 0.56°.
            EXPECT_LE(DegreesBetween(turned, rotation), (amplitude.x + amplitude.y) * reach + 1e-3f)
                << local << ", frame " << frame;
            // The bounds above also hold for a shake that does nothing, so at least one frame must
            // have changed the position.
            moved = moved || !(now == position);
        }
        EXPECT_TRUE(moved) << local;
        // The fourth frame completes the 0.4 s; from here exact starts are expected and not just
        // small offsets.
        RunFrames(1);
        const Vector3 end = local ? t->get_localPosition() : t->get_position();
        EXPECT_NEAR(end.x, position.x, 1e-5f) << local;
        EXPECT_NEAR(end.y, position.y, 1e-5f) << local;
        EXPECT_NEAR(t->get_localScale().x, 1.0f, 1e-6f) << local;
        EXPECT_NEAR(t->get_localScale().y, 2.0f, 1e-6f) << local;
        EXPECT_LT(DegreesBetween(local ? t->get_localRotation() : t->get_rotation(), rotation), 0.01f) << local;
        EXPECT_EQ(TweenManager::Registry()->Count(), 0) << local;
        placed.Destroy();
    }
}

// With frameInterval 3 the transform moves on the third, sixth and ninth
// frames of a one-second shake, and on its last, which puts it back.
TEST_F(TransformTweensInPlayer, ShakeMovesOnEveryThirdFrame)
{
    Placed placed = Place("shake", false, Vector3(1, 1, 1), 0);
    const Ref<Transform>& t = placed.transform;
    // One second is ten frames, which 3 does not divide, so the last frame is not one of the
    // regular moves and its write shows up on its own.
    TweenManager::To(t, 1.0f, Config()->AddShake(ShakeProperty::kPosition, 3, false, Vector3(1, 1, 1)));
    std::vector<int> moved;
    // Read after the tween has started, so anything written at the start is not counted as a move
    // of the first frame.
    Vector3 before = t->get_position();
    for (int frame = 1; frame <= 10; ++frame)
    {
        RunFrames(1);
        const Vector3 now = t->get_position();
        // The components are compared exactly, so even a very small move counts.
        if (now.x != before.x || now.y != before.y || now.z != before.z)
            moved.push_back(frame);
        // Compared with the previous frame and not with the start: between moves the transform
        // keeps its last offset, and against the start frames 4 and 5 would count as moves too.
        before = now;
    }
    EXPECT_EQ(moved, (std::vector<int>{3, 6, 9, 10}));
    EXPECT_EQ(t->get_position(), Vector3(1, 1, 1));
    placed.Destroy();
}

// The player's log lines while it lives.
class LogLines
{
public:
    // The listener is registered with this object's address, so the object must stay where it is
    // until the destructor removes the same pair of function and address.
    LogLines() { RegisterLogListener(&LogLines::Receive, this); }
    // Without this the player would go on calling Receive with the address of an object that no
    // longer exists.
    ~LogLines() { UnregisterLogListener(&LogLines::Receive, this); }
    // A copy would have an address that was never registered, so it would hear nothing and its
    // destructor would unregister a listener that does not exist.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // In the order they arrived, each with its type so that a warning can be told from an error.
    std::vector<std::pair<LogType, std::string>> lines;

private:
    // Static because the listener is a plain function; self is the pointer given at registration.
    static void Receive(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        static_cast<LogLines*>(self)->lines.emplace_back(type, std::string(message.c_str()));
    }
};

// A transform destroyed under running properties: the tween ends with the
// one warning of the destroyed-target rule, and nothing writes through the
// dead transform (no exception reaches the log).
TEST_F(TransformTweensInPlayer, ADestroyedTransformEndsItsTween)
{
    Placed placed = Place("doomed", false, Vector3(), 0);
    // Three properties of different kinds on one tween: the single line expected below shows that
    // the warning comes once for the tween and not once for each property.
    TweenManager::To(placed.transform, kDuration,
                     Config()
                         ->AddPosition(false, Vector3(4, 0, 0))
                         ->AddRotationEuler(false, Vector3(0, 0, 90))
                         ->AddShake(ShakeProperty::kScale, 1, false, Vector3(1, 1, 1)));
    // The tween has written once and has three frames to go when its target disappears.
    RunFrames(1);
    // Listening starts only now, so lines from the set-up do not count. It hears the whole player,
    // so a line from anywhere else in these frames would fail the count below as well.
    LogLines log;
    placed.Destroy();
    RunFrames(3);
    EXPECT_EQ(TweenManager::Registry()->Count(), 0);
    // Stops the test on any other count, as the lines below read the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, kLogTypeWarning);
    // Only this part of the message has to match; text around it may change without failing the
    // test.
    EXPECT_NE(log.lines[0].second.find("A tween's target was destroyed while it ran: OmbraEngine.Transform"),
              std::string::npos)
        << log.lines[0].second;
}

}  // namespace
}  // namespace GameTests::tween
