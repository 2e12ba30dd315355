// The transform and math internal calls, reached through the managed API the
// way game code reaches them, and the generator and rotation arithmetic
// behind them.

#include <cmath>
#include <limits>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "Runtime/ScriptingBindings/TransformMathBindings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Mathf.h"

using namespace bindings_test;

namespace transform_math_binding_tests
{
using TransformBindings = BindingsTest;
using MathBindings = BindingsTest;

quarn::Ref<OmbraEngine::Transform> ManagedTransform(GameObject& gameObject)
{
    return quarn::Cast<OmbraEngine::Transform>(
        quarn::Ref<quarn::Object>(GetScriptingWrapper(&gameObject.GetTransform())));
}

// The twin of a transform whose native object is gone.
quarn::Ref<OmbraEngine::Transform> DestroyedTransform()
{
    auto* transform =
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    transform->Reset();
    quarn::Ref<OmbraEngine::Transform> twin =
        quarn::Cast<OmbraEngine::Transform>(quarn::Ref<quarn::Object>(GetScriptingWrapper(transform)));
    DestroySingleObject(transform);
    return twin;
}

bool Near(const OmbraEngine::Vector3& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

TEST_F(TransformBindings, PositionsRotationsAndScaleGoThroughTheEngineTransform)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child");
    quarn::Ref<OmbraEngine::Transform> managedParent = ManagedTransform(parent);
    quarn::Ref<OmbraEngine::Transform> managedChild = ManagedTransform(child);

    managedParent->set_position(OmbraEngine::Vector3(10, 0, 0));
    managedParent->set_localScale(OmbraEngine::Vector3(2, 2, 2));
    managedChild->set_position(OmbraEngine::Vector3(12, 4, 0));
    managedChild->set_parent(managedParent);
    // The world position stays; the local one is in the parent's space.
    EXPECT_TRUE(Near(managedChild->get_position(), Vector3f(12, 4, 0)));
    EXPECT_TRUE(Near(managedChild->get_localPosition(), Vector3f(1, 2, 0)));
    EXPECT_EQ(child.GetTransform().GetParent(), &parent.GetTransform());
    EXPECT_EQ(managedParent->get_childCount(), 1);
    EXPECT_EQ(managedParent->GetChild(0).Get(), managedChild.Get());

    managedChild->set_localEulerAngles(OmbraEngine::Vector3(0, 90, 0));
    OmbraEngine::Vector3 euler = managedChild->get_localEulerAngles();
    EXPECT_NEAR(euler.y, 90.0f, 1e-3f);
    EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
    managedChild->set_eulerAngles(OmbraEngine::Vector3(0, 0, 270));
    EXPECT_NEAR(managedChild->get_eulerAngles().z, 270.0f, 1e-3f);

    managedChild->set_parent(nullptr);
    EXPECT_EQ(child.GetTransform().GetParent(), nullptr);
    EXPECT_TRUE(Near(managedChild->get_localScale(), Vector3f(1, 1, 1)));
}

TEST_F(TransformBindings, ChildIndexOutOfBoundsAndDestroyedReceiversRaise)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child");
    child.GetTransform().SetParent(&parent.GetTransform());
    quarn::Ref<OmbraEngine::Transform> managed = ManagedTransform(parent);

    for (int index : {1, -1})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(Raised([&] { managed->GetChild(index); }), "OmbraException: Transform child out of bounds");
    }

    // The enumerator reads the count at every step.
    quarn::Ref<quarn::Object> enumeratorObject = managed->GetEnumerator();
    auto* enumerator = dynamic_cast<quarn::IEnumerator*>(enumeratorObject.Get());
    ASSERT_NE(enumerator, nullptr);
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->get_Current().Get(), GetScriptingWrapper(&child.GetTransform()));
    GameObject& late = MakeGameObject("Late");
    late.GetTransform().SetParent(&parent.GetTransform());
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_FALSE(enumerator->MoveNext());
    enumerator->Reset();
    EXPECT_TRUE(enumerator->MoveNext());
    auto childless = ManagedTransform(late)->GetEnumerator();
    EXPECT_FALSE(dynamic_cast<quarn::IEnumerator*>(childless.Get())->MoveNext());

    quarn::Ref<OmbraEngine::Transform> destroyed = DestroyedTransform();
    EXPECT_EQ(Raised([&] { destroyed->get_position(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { destroyed->get_childCount(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { managed->set_parent(destroyed); }), "no exception");
}

TEST_F(TransformBindings, LookAtTurnsTowardsLiveTargetsOnly)
{
    GameObject& viewer = MakeGameObject("Viewer");
    GameObject& target = MakeGameObject("Target");
    target.GetTransform().SetPosition(Vector3f(5, 0, 0));
    quarn::Ref<OmbraEngine::Transform> managedViewer = ManagedTransform(viewer);
    quarn::Ref<OmbraEngine::Transform> managedTarget = ManagedTransform(target);

    managedViewer->LookAt(managedTarget, OmbraEngine::Vector3(0, 1, 0));
    Vector3f forward = RotateVectorByQuat(viewer.GetTransform().GetRotation(), Vector3f(0, 0, 1));
    EXPECT_TRUE(CompareApproximately(forward, Vector3f(1, 0, 0), 1e-5f));

    // A target at the viewer's own position leaves the rotation alone.
    Quaternionf before = viewer.GetTransform().GetRotation();
    managedViewer->LookAtPoint(OmbraEngine::Vector3(0, 0, 0), OmbraEngine::Vector3(0, 1, 0));
    EXPECT_EQ(viewer.GetTransform().GetRotation(), before);

    // Looking straight up along the up vector falls back to the from-to rotation.
    managedViewer->LookAtPoint(OmbraEngine::Vector3(0, 3, 0), OmbraEngine::Vector3(0, 1, 0));
    forward = RotateVectorByQuat(viewer.GetTransform().GetRotation(), Vector3f(0, 0, 1));
    EXPECT_TRUE(CompareApproximately(forward, Vector3f(0, 1, 0), 1e-5f));

    // A destroyed target does nothing (and raises nothing).
    before = viewer.GetTransform().GetRotation();
    managedViewer->LookAt(DestroyedTransform(), OmbraEngine::Vector3(0, 1, 0));
    managedViewer->LookAt(nullptr, OmbraEngine::Vector3(0, 1, 0));
    EXPECT_EQ(viewer.GetTransform().GetRotation(), before);
}

TEST_F(MathBindings, QuaternionCallsAndTheZeroViewingVector)
{
    ReportCapture capture;
    OmbraEngine::Quaternion look = OmbraEngine::Quaternion::LookRotation(OmbraEngine::Vector3(0, 0, 0));
    EXPECT_TRUE(look.Equals(OmbraEngine::Quaternion(0, 0, 0, 1)));
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "Look rotation viewing vector is zero");
    EXPECT_EQ(capture.Reports()[0].mode, kModeLog);

    OmbraEngine::Quaternion quarter = OmbraEngine::Quaternion::AngleAxis(90.0f, OmbraEngine::Vector3(0, 0, 4));
    EXPECT_NEAR(quarter.z, 0.70710677f, 1e-6f);
    EXPECT_NEAR(quarter.w, 0.70710677f, 1e-6f);
    EXPECT_TRUE(OmbraEngine::Quaternion::AngleAxis(90.0f, OmbraEngine::Vector3(0, 0, 1e-7f))
                    .Equals(OmbraEngine::Quaternion::get_identity()));

    // Lerp takes the short way (b negated when a·b < 0) and normalises.
    OmbraEngine::Quaternion halfway = OmbraEngine::Quaternion::Lerp(
        OmbraEngine::Quaternion(0, 0, 0, 1), OmbraEngine::Quaternion(0, 0, -0.70710677f, -0.70710677f), 0.5f);
    EXPECT_GT(halfway.z, 0.0f);
    EXPECT_NEAR(halfway.z * halfway.z + halfway.w * halfway.w, 1.0f, 1e-6f);
    EXPECT_TRUE(OmbraEngine::Quaternion::Slerp(OmbraEngine::Quaternion(0, 0, 0, 1), quarter, 7.0f).Equals(quarter));

    // Euler round trip in degrees, and a zero quaternion reads as no rotation.
    OmbraEngine::Quaternion turned = OmbraEngine::Quaternion::Euler(10.0f, 20.0f, 30.0f);
    OmbraEngine::Vector3 degrees = turned.get_eulerAngles();
    EXPECT_NEAR(degrees.x, 10.0f, 1e-3f);
    EXPECT_NEAR(degrees.y, 20.0f, 1e-3f);
    EXPECT_NEAR(degrees.z, 30.0f, 1e-3f);
    EXPECT_TRUE(OmbraEngine::Quaternion(0, 0, 0, 0).get_eulerAngles().Equals(OmbraEngine::Vector3(0, 0, 0)));

    OmbraEngine::Vector3 slerped =
        OmbraEngine::Vector3::Slerp(OmbraEngine::Vector3(1, 0, 0), OmbraEngine::Vector3(0, 1, 0), -3.0f);
    EXPECT_TRUE(slerped.Equals(OmbraEngine::Vector3(1, 0, 0)));
}

TEST_F(MathBindings, NextPowerOfTwoAndTheGlobalGenerator)
{
    struct Case
    {
        std::int32_t value, expected;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{5, 8}, Case{64, 64}, Case{65, 128}, Case{1 << 30, 1 << 30}})
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(OmbraEngine::Mathf::NextPowerOfTwo(c.value), c.expected);
    }

    RandomState saved = GetGlobalRandom();
    GetGlobalRandom() = MakeRandomState(7);
    float first = OmbraEngine::Random::get_value();
    std::int32_t second = OmbraEngine::Random::RangeInt(0, 100);
    float third = OmbraEngine::Random::Range(-1.0f, 1.0f);
    GetGlobalRandom() = MakeRandomState(7);
    EXPECT_EQ(OmbraEngine::Random::get_value(), first);
    EXPECT_EQ(OmbraEngine::Random::RangeInt(0, 100), second);
    EXPECT_EQ(OmbraEngine::Random::Range(-1.0f, 1.0f), third);

    // Equal ends take no step.
    RandomState before = GetGlobalRandom();
    EXPECT_EQ(OmbraEngine::Random::RangeInt(5, 5), 5);
    EXPECT_EQ(GetGlobalRandom().w, before.w);
    GetGlobalRandom() = saved;
}

TEST(RandomGenerator, RangesStayInsideTheirEndsWithoutOverflow)
{
    RandomState state = MakeRandomState(12345);
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    bool seen[3] = {};
    for (int i = 0; i < 2000; ++i)
    {
        std::int32_t reversed = RandomRangeInt(state, 5, 2);
        ASSERT_TRUE(reversed >= 3 && reversed <= 5) << reversed;
        seen[reversed - 3] = true;
        std::int32_t wide = RandomRangeInt(state, kMin, kMax);
        ASSERT_LT(wide, kMax);
        std::int32_t wideReversed = RandomRangeInt(state, kMax, kMin);
        ASSERT_GT(wideReversed, kMin);
        float value = RandomRangeFloat(state, 2.0f, 3.0f);
        ASSERT_TRUE(value >= 2.0f && value <= 3.0f) << value;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

    // The value reaches both ends: a step yielding 0 and one yielding low bits 0x7FFFFF.
    RandomState zero{0, 0, 0, 0};
    EXPECT_EQ(RandomValue(zero), 0.0f);
    RandomState top{4885547u, 0, 0, 0};
    EXPECT_EQ(RandomValue(top), 1.0f);
    RandomState topAgain{4885547u, 0, 0, 0};
    EXPECT_EQ(RandomRangeFloat(topAgain, 2.0f, 3.0f), 2.0f);
}

TEST_F(MathBindings, CurvesKeepSortedKeysInANativeCurveFreedByTheFinaliser)
{
    auto keys = quarn::Array<OmbraEngine::Keyframe>::New(3);
    const float times[] = {2.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
        (*keys)[i] = OmbraEngine::Keyframe{times[i], times[i] * 10.0f, 0.0f, 0.0f};
    auto curve = quarn::New<OmbraEngine::AnimationCurve>(keys);
    auto* native = static_cast<AnimationCurve*>(curve->m_Ptr);
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(native->GetKeys()[i].time, float(i));
        EXPECT_EQ(native->GetKeys()[i].value, float(i) * 10.0f);
    }
    EXPECT_EQ(native->GetPreInfinity(), CurveWrapMode::kClamp);

    auto empty = quarn::New<OmbraEngine::AnimationCurve>(nullptr);
    EXPECT_EQ(static_cast<AnimationCurve*>(empty->m_Ptr)->GetKeyCount(), 0);

    // Cleanup frees the native curve once and clears the field.
    curve->Cleanup();
    EXPECT_EQ(curve->m_Ptr, nullptr);
    auto gradient = quarn::New<OmbraEngine::Gradient>();
    gradient->Construct();
    EXPECT_NE(gradient->m_Ptr, nullptr);
    gradient->Cleanup();
    gradient->Cleanup();
    EXPECT_EQ(gradient->m_Ptr, nullptr);
}

}  // namespace transform_math_binding_tests
