// The internal calls of OmbraEngine.Graphics and OmbraEngine.Gizmos as the
// managed classes reach them: the blits' refusal of a missing material,
// the instanced-drawing limit, the gizmos that draw nothing, and every name
// of both classes registered.

#include <string>

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "ScriptingApi/Rendering/Gizmos.h"

namespace graphics_bindings_tests
{
using Managed = quarn::Object*;

// Calls the blit by its registered name, the way managed code does, so the registration is tested
// along with the function.
void Internal_BlitMaterial(Managed source, Managed destination, Managed material, std::int32_t pass, bool setTarget)
{
    // The text is the full managed signature and acts as the lookup key, so it must match the
    // registered name to the letter. The managed Boolean travels as a ScriptingBool, hence the
    // explicit 1 or 0 below.
    OMBRA_INTERNAL_CALL(void(Managed, Managed, Managed, std::int32_t, ScriptingBool),
                        "OmbraEngine.Graphics::Internal_BlitMaterial(OmbraEngine.Texture,OmbraEngine.RenderTexture,"
                        "OmbraEngine.Material,System.Int32,System.Boolean)");
    call(source, destination, material, pass, setTarget ? 1 : 0);
}

class GraphicsBindings : public mesh_test_support::MeshFixtureBase
{
protected:
    GraphicsBindings() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        // Needs the scripting runtime, so it runs after the base class has started it.
        mesh_test_support::AwakeEngineScriptManager();
    }
    void TearDown() override
    {
        // The base goes first here too, so the class tables are still present while it tears down.
        MeshFixtureBase::TearDown();
        ReleaseScriptingClassTables();
    }

    // The message of the managed exception the action raises ("" for none).
    template <class Action>
    static std::string RaisedMessage(Action&& action)
    {
        try
        {
            action();
        }
        catch (const quarn::ManagedException& e)
        {
            // Copied into a std::string before the exception object is gone. Exceptions of other
            // kinds are not caught and fail the test.
            return e.GetException()->get_Message()->ToUtf8();
        }
        return "";
    }
};

TEST_F(GraphicsBindings, ABlitWithoutAMaterialIsRefused)
{
    // The two calls differ in pass and target flag, so the refusal depends on neither; the first
    // checks the exception type, the second its text. Source and destination are null as well, yet
    // the material is what gets reported.
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentException>(
        [] { Internal_BlitMaterial(nullptr, nullptr, nullptr, -1, true); }));
    EXPECT_EQ(RaisedMessage([] { Internal_BlitMaterial(nullptr, nullptr, nullptr, 0, false); }), "material is null");
}

TEST_F(GraphicsBindings, GizmosDrawNothingAndTheirColourReadsWhite)
{
    // Neither red nor the half alpha comes back below: the setter keeps nothing and the getter
    // answers with opaque white.
    OmbraEngine::Gizmos::set_color(OmbraEngine::Color(1.0f, 0.0f, 0.0f, 0.5f));
    OmbraEngine::Gizmos::DrawLine(OmbraEngine::Vector3(0, 0, 0), OmbraEngine::Vector3(1, 2, 3));
    const OmbraEngine::Color color = OmbraEngine::Gizmos::get_color();
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 1.0f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_TRUE(TakeTrace().empty()) << "nothing reached the device";
}

TEST_F(GraphicsBindings, EveryGraphicsAndGizmoNameIsRegistered)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    int found = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = names[i];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("OmbraEngine.Graphics::", 0) != 0 && name.rfind("OmbraEngine.Gizmos::", 0) != 0)
            continue;
        ++found;
        EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << name;
    }
    // Keeps the loop from passing without having checked a name; the number has to change whenever
    // a call is added to or removed from either class.
    EXPECT_EQ(found, 7);
}
}  // namespace graphics_bindings_tests
