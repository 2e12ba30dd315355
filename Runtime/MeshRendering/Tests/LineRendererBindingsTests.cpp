// The internal calls of OmbraEngine.LineRenderer through the managed class: the end width adding a key at time 1 to a one-key curve,
// widths divided by the multiplier, colours stored as bytes, positions and
// their space, and null or destroyed receivers.

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Rendering/LineRenderer.h"

namespace line_renderer_bindings_tests
{
using ManagedLine = OmbraEngine::LineRenderer;
using quarn::testing::Raises;

class LineRendererBindings : public mesh_test_support::MeshFixtureBase
{
protected:
    LineRendererBindings() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        mesh_test_support::AwakeEngineScriptManager();
        m_PreviousHooks = g_RendererHooks.Set(&m_Scene);
    }
    void TearDown() override
    {
        MeshFixtureBase::TearDown();
        g_RendererHooks.Set(m_PreviousHooks);
        ReleaseScriptingClassTables();
    }

    // A line renderer on a new game object, with its managed twin.
    LineRenderer& MakeLine()
    {
        static const char* const kComponents[] = {"Transform", "LineRenderer", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags("Line", true, 0, kComponents);
        LineRenderer& line = *gameObject->QueryComponent<LineRenderer>();
        m_Twin = quarn::New<ManagedLine>();
        LinkScriptingObject(m_Twin.Get(), &line);
        return line;
    }
    const quarn::Ref<ManagedLine>& Twin() const { return m_Twin; }

private:
    renderer_test_support::RecordingRendererScene m_Scene;
    RendererHooks* m_PreviousHooks = nullptr;
    quarn::Ref<ManagedLine> m_Twin;
};

TEST_F(LineRendererBindings, WidthsGoIntoTheCurveDividedByTheMultiplier)
{
    LineRenderer& line = MakeLine();
    line.GetWritableParameters().widthMultiplier = 2.0f;
    ASSERT_EQ(line.GetParameters().widthCurve.GetKeyCount(), 1);

    Twin()->set_endWidth(3.0f);
    const AnimationCurve& curve = line.GetParameters().widthCurve;
    ASSERT_EQ(curve.GetKeyCount(), 2) << "a one-key curve gains a key at time 1";
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 1.5f);

    Twin()->set_startWidth(5.0f);
    Twin()->set_endWidth(4.0f);
    EXPECT_EQ(curve.GetKeyCount(), 2) << "the last key changes from now on";
    EXPECT_EQ(curve.GetKey(0).value, 2.5f);
    EXPECT_EQ(curve.GetKey(1).value, 2.0f);
}

TEST_F(LineRendererBindings, ColoursAreStoredAsBytes)
{
    LineRenderer& line = MakeLine();
    Twin()->set_startColor(OmbraEngine::Color(0.5f, -1.0f, 2.0f, 1.0f));
    const Gradient& gradient = line.GetParameters().colorGradient;
    EXPECT_EQ(gradient.m_Keys[0].r, 128.0f / 255.0f);
    EXPECT_EQ(gradient.m_Keys[0].g, 0.0f);
    EXPECT_EQ(gradient.m_Keys[0].b, 1.0f);

    Twin()->set_endColor(OmbraEngine::Color(0.2f, 0.4f, 0.6f, 0.8f));
    ASSERT_GE(gradient.GetColorKeyCount(), 2);
    const ColorRGBAf& last = gradient.m_Keys[gradient.GetColorKeyCount() - 1];
    EXPECT_EQ(last.r, 51.0f / 255.0f);
    EXPECT_EQ(last.a, 204.0f / 255.0f);
}

TEST_F(LineRendererBindings, PositionsAndTheirSpace)
{
    LineRenderer& line = MakeLine();
    Twin()->set_positionCount(3);
    Twin()->SetPosition(2, OmbraEngine::Vector3(1.0f, 2.0f, 3.0f));
    Twin()->set_useWorldSpace(false);
    ASSERT_EQ(line.GetPositionCount(), 3);
    EXPECT_EQ(line.GetPosition(2), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(line.GetUseWorldSpace());
}

TEST_F(LineRendererBindings, ANullOrDestroyedLineRaisesNullReference)
{
    LineRenderer& line = MakeLine();
    DestroyObjectHighLevel(&line);
    for (quarn::Ref<ManagedLine> receiver : {quarn::Ref<ManagedLine>(), Twin()})
    {
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { receiver->set_startWidth(1.0f); }));
        EXPECT_TRUE(
            Raises<quarn::NullReferenceException>([&] { receiver->set_endColor(OmbraEngine::Color(1, 1, 1, 1)); }));
        EXPECT_TRUE(
            Raises<quarn::NullReferenceException>([&] { receiver->SetPosition(0, OmbraEngine::Vector3(0, 0, 0)); }));
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { receiver->set_useWorldSpace(true); }));
    }
}
}  // namespace line_renderer_bindings_tests
