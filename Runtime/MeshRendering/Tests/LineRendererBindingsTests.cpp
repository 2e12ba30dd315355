// The internal calls of OmbraEngine.LineRenderer as the managed class
// reaches them: the end width adding a key at time 1 to a one-key curve,
// widths divided by the multiplier, colours stored as bytes, positions and
// their space, and null or destroyed receivers.

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace MeshRenderingTests
{
// Calls the engine's line renderer functions under the names managed code uses and checks the
// effect on the native object. The small wrappers look up one internal call each by its signature
// text and pass it the managed receiver. The fixture makes a native LineRenderer and links it to a
// managed twin, so a test calls MakeLine first, hands Twin() to the wrappers and then reads the
// native line. Colours and vectors cross the border by address, floats and integers by value.
class LineTwin final : public OmbraEngine::Object
{
public:
    QUARN_CLASS("MeshRenderingTests", LineTwin, OmbraEngine::Object) {}
};

using Managed = quarn::Object*;

void set_startWidth(Managed line, float width)
{
    OMBRA_INTERNAL_CALL(void(Managed, float), "OmbraEngine.LineRenderer::set_startWidth(System.Single)");
    call(line, width);
}
void set_endWidth(Managed line, float width)
{
    OMBRA_INTERNAL_CALL(void(Managed, float), "OmbraEngine.LineRenderer::set_endWidth(System.Single)");
    call(line, width);
}
// The parameter is this function's own copy, so its address stays valid until the call returns.
void set_startColor(Managed line, OmbraEngine::Color color)
{
    OMBRA_INTERNAL_CALL(void(Managed, OmbraEngine::Color*),
                        "OmbraEngine.LineRenderer::INTERNAL_set_startColor(OmbraEngine.Color&)");
    call(line, &color);
}
void set_endColor(Managed line, OmbraEngine::Color color)
{
    OMBRA_INTERNAL_CALL(void(Managed, OmbraEngine::Color*),
                        "OmbraEngine.LineRenderer::INTERNAL_set_endColor(OmbraEngine.Color&)");
    call(line, &color);
}
void set_positionCount(Managed line, std::int32_t count)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t), "OmbraEngine.LineRenderer::set_positionCount(System.Int32)");
    call(line, count);
}
// This signature names the receiver as its first parameter, unlike those of the property setters,
// where it is left out. The native function takes the receiver first in both cases.
void SetPosition(Managed line, std::int32_t index, OmbraEngine::Vector3 position)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, OmbraEngine::Vector3*),
                        "OmbraEngine.LineRenderer::INTERNAL_CALL_SetPosition(OmbraEngine.LineRenderer,System.Int32,"
                        "OmbraEngine.Vector3&)");
    call(line, index, &position);
}
// The native side takes a ScriptingBool, so the C++ bool is turned into 1 or 0 explicitly.
void set_useWorldSpace(Managed line, bool value)
{
    OMBRA_INTERNAL_CALL(void(Managed, ScriptingBool), "OmbraEngine.LineRenderer::set_useWorldSpace(System.Boolean)");
    call(line, value ? 1 : 0);
}
}  // namespace MeshRenderingTests

namespace line_renderer_bindings_tests
{
namespace managed = ::MeshRenderingTests;
using quarn::testing::Raises;

class LineRendererBindings : public mesh_test_support::MeshFixtureBase
{
protected:
    LineRendererBindings() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    // The recording scene is installed after the base set-up and before a test makes its line, so
    // that line's scene calls go to m_Scene. The hooks that were in place are kept for TearDown.
    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        mesh_test_support::AwakeEngineScriptManager();
        m_PreviousHooks = g_RendererHooks.Set(&m_Scene);
    }
    // The hooks stay installed while the base class tears down and are put back afterwards. This
    // must happen here, since m_Scene is a member and ends with the fixture.
    void TearDown() override
    {
        MeshFixtureBase::TearDown();
        g_RendererHooks.Set(m_PreviousHooks);
        ReleaseScriptingClassTables();
    }

    // A line renderer on a new game object, with its managed twin.
    LineRenderer& MakeLine()
    {
        // The list of component names has no length beside it and ends with the null pointer.
        static const char* const kComponents[] = {"Transform", "LineRenderer", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags("Line", true, 0, kComponents);
        LineRenderer& line = *gameObject->QueryComponent<LineRenderer>();
        // A new twin replaces the earlier one, so Twin() stands for the line made last. The link
        // is what lets an internal call find the native line from the managed receiver.
        m_Twin = quarn::New<managed::LineTwin>();
        LinkScriptingObject(m_Twin.Get(), &line);
        return line;
    }
    quarn::Object* Twin() const { return m_Twin.Get(); }

private:
    renderer_test_support::RecordingRendererScene m_Scene;
    RendererHooks* m_PreviousHooks = nullptr;
    quarn::Ref<managed::LineTwin> m_Twin;
};

TEST_F(LineRendererBindings, WidthsGoIntoTheCurveDividedByTheMultiplier)
{
    LineRenderer& line = MakeLine();
    line.GetWritableParameters().widthMultiplier = 2.0f;
    ASSERT_EQ(line.GetParameters().widthCurve.GetKeyCount(), 1);

    // The stored value is multiplied by widthMultiplier when drawn, so width 3 with multiplier 2
    // is stored as 1.5.
    managed::set_endWidth(Twin(), 3.0f);
    // This reference is read again after later setter calls. That works because a parameter block
    // with no other holder is changed in place and not copied.
    const AnimationCurve& curve = line.GetParameters().widthCurve;
    ASSERT_EQ(curve.GetKeyCount(), 2) << "a one-key curve gains a key at time 1";
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 1.5f);

    // 5 / 2 = 2.5 goes into key 0 and 4 / 2 = 2 into key 1, with no third key.
    managed::set_startWidth(Twin(), 5.0f);
    managed::set_endWidth(Twin(), 4.0f);
    EXPECT_EQ(curve.GetKeyCount(), 2) << "the last key changes from now on";
    EXPECT_EQ(curve.GetKey(0).value, 2.5f);
    EXPECT_EQ(curve.GetKey(1).value, 2.0f);
}

TEST_F(LineRendererBindings, ColoursAreStoredAsBytes)
{
    LineRenderer& line = MakeLine();
    // Channels are clamped to 0..1 and rounded to a byte: 0.5 * 255 = 127.5 becomes 128, -1
    // becomes 0 and 2 becomes 255. The key holds that byte divided by 255, so 0.5 does not come
    // back exactly.
    managed::set_startColor(Twin(), OmbraEngine::Color(0.5f, -1.0f, 2.0f, 1.0f));
    const Gradient& gradient = line.GetParameters().colorGradient;
    EXPECT_EQ(gradient.m_Keys[0].r, 128.0f / 255.0f);
    EXPECT_EQ(gradient.m_Keys[0].g, 0.0f);
    EXPECT_EQ(gradient.m_Keys[0].b, 1.0f);

    // 0.2 * 255 = 51 and 0.8 * 255 = 204, so these two channels keep their value.
    managed::set_endColor(Twin(), OmbraEngine::Color(0.2f, 0.4f, 0.6f, 0.8f));
    ASSERT_GE(gradient.GetColorKeyCount(), 2);
    const ColorRGBAf& last = gradient.m_Keys[gradient.GetColorKeyCount() - 1];
    EXPECT_EQ(last.r, 51.0f / 255.0f);
    EXPECT_EQ(last.a, 204.0f / 255.0f);
}

TEST_F(LineRendererBindings, PositionsAndTheirSpace)
{
    LineRenderer& line = MakeLine();
    // The count has to be set first, because SetPosition refuses an index outside it; 2 is the
    // last valid one here.
    managed::set_positionCount(Twin(), 3);
    managed::SetPosition(Twin(), 2, OmbraEngine::Vector3(1.0f, 2.0f, 3.0f));
    managed::set_useWorldSpace(Twin(), false);
    ASSERT_EQ(line.GetPositionCount(), 3);
    EXPECT_EQ(line.GetPosition(2), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(line.GetUseWorldSpace());
}

TEST_F(LineRendererBindings, ANullOrDestroyedLineRaisesNullReference)
{
    LineRenderer& line = MakeLine();
    // Destroys the native line while the managed twin lives on, as when a script keeps a reference
    // to a destroyed component.
    DestroyObjectHighLevel(&line);
    const quarn::Object* twin = Twin();
    // Both receivers must give the same exception: one is null, the other a live managed object
    // whose native line is gone.
    for (quarn::Object* receiver : {static_cast<quarn::Object*>(nullptr), const_cast<quarn::Object*>(twin)})
    {
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { managed::set_startWidth(receiver, 1.0f); }));
        EXPECT_TRUE(Raises<quarn::NullReferenceException>(
            [&] { managed::set_endColor(receiver, OmbraEngine::Color(1, 1, 1, 1)); }));
        EXPECT_TRUE(Raises<quarn::NullReferenceException>(
            [&] { managed::SetPosition(receiver, 0, OmbraEngine::Vector3(0, 0, 0)); }));
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { managed::set_useWorldSpace(receiver, true); }));
    }
}
}  // namespace line_renderer_bindings_tests
