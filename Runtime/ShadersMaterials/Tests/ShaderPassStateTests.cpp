/*
 * Checks the shader pass state both as a plain value and as the one process-wide instance. The
 * value tests cover its defaults and a copy that replaces the target's contents and stays
 * independent of the source. The others create and destroy the process-wide state, look up its
 * start-up row, and set a global float through the scripting call to see it arrive in that state's
 * property sheet.
 */
#include <gtest/gtest.h>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace shader_pass_state_tests
{
// Property names intern into the registry that exists while it lives.
struct PropertyNamesScope
{
    PropertyNamesScope() { InitializeFastPropertyNames(); }
    ~PropertyNamesScope() { CleanupFastPropertyNames(); }
};

TEST(ShaderPassState, StartsWithNoKeywordsAnEmptyShaderSheetAndTheStencilSwitchOn)
{
    ShaderPassState state;
    EXPECT_EQ(state.reserved, 0);
    EXPECT_TRUE(state.keywords.IsEmpty());
    EXPECT_EQ(state.properties.GetPropertyCount(), 0);
    EXPECT_EQ(state.properties.GetMemoryLabel(), kMemShader);
    EXPECT_TRUE(state.setStencilState);
    EXPECT_FALSE(state.parallelRendering);
}

TEST(ShaderPassState, CopyingTakesAllFiveFields)
{
    // Declared first so that it is destroyed last: the name registry outlives both states and
    // their sheets.
    PropertyNamesScope names;
    const std::int32_t glow = ShaderPropertyId("_Glow");
    ShaderPassState source;
    // Every value set here differs from the default, so a field the copy skipped would show up
    // below.
    source.reserved = 7;
    source.keywords.Enable(16);
    source.keywords.Enable(200);
    source.properties.SetFloat(glow, 2.5f);
    source.setStencilState = false;
    source.parallelRendering = true;

    ShaderPassState copy;
    // The target gets a keyword and a property that the source lacks; both must be gone
    // afterwards, which proves that copying replaces and does not merge.
    copy.keywords.Enable(3);
    copy.properties.SetFloat(ShaderPropertyId("_Other"), 1.0f);
    CopyShaderPassState(copy, source);
    EXPECT_EQ(copy.reserved, 7);
    EXPECT_EQ(copy.keywords, source.keywords);
    ASSERT_EQ(copy.properties.GetPropertyCount(), 1);
    EXPECT_EQ(copy.properties.GetNameID(0), glow);
    EXPECT_EQ(copy.properties.GetFloatAtIndex(0), 2.5f);
    EXPECT_FALSE(copy.setStencilState);
    EXPECT_TRUE(copy.parallelRendering);
    // The copy is its own: changing it leaves the source alone.
    copy.properties.SetFloat(glow, 9.0f);
    EXPECT_EQ(source.properties.GetFloatAtIndex(0), 2.5f);
    // Copying a state onto itself must keep its contents; clearing the target before reading the
    // source would lose the 9.
    CopyShaderPassState(copy, copy);
    EXPECT_EQ(copy.properties.GetFloatAtIndex(0), 9.0f);
}

TEST(ShaderPassState, TheProcessWideStateLivesFromCreationToDestruction)
{
    // Tests that create the process-wide state must also destroy it, or this precondition fails
    // for whichever runs later.
    ASSERT_EQ(GetShaderPassStatePtr(), nullptr);
    // Turned on first so that the change to off, made by creating the state, can be observed.
    SetGfxParallelRenderingEnabled(true);
    CreateShaderPassState();
    ASSERT_NE(GetShaderPassStatePtr(), nullptr);
    EXPECT_EQ(&GetShaderPassState(), GetShaderPassStatePtr());
    EXPECT_TRUE(GetShaderPassState().setStencilState);
    // The device's parallel-rendering switch follows the new state (off).
    EXPECT_FALSE(IsGfxParallelRenderingEnabled());
    DestroyShaderPassState();
    EXPECT_EQ(GetShaderPassStatePtr(), nullptr);
    DestroyShaderPassState();  // nothing left: nothing happens
}

TEST(ShaderPassState, TheShaderSystemHasItsStartUpRow)
{
    EXPECT_TRUE(HasStartupFunctions(StartupStep::ShaderSystem));
    EXPECT_STREQ(GetStartupStepName(StartupStep::ShaderSystem), "shader system");
}

// Shader.SetGlobalFloat stores the value as given into the process-wide
// state's sheet; without a state the value is dropped.
TEST(ShaderPassState, TheGlobalFloatInternalCallSetsTheProcessWideSheet)
{
    PropertyNamesScope names;
    RegisterAllInternalCalls();
    const quarn::InternalCall<void(std::int32_t, float)> setGlobalFloat(
        "OmbraEngine.Shader::SetGlobalFloatImpl(System.Int32,System.Single)");
    const std::int32_t id = ShaderPropertyId("_Intensity");
    setGlobalFloat(id, 0.5f);  // no state yet

    CreateShaderPassState();
    setGlobalFloat(id, 0.5f);
    // Setting the same id again overwrites its value, so the sheet ends with one property holding
    // 0.75 and not two entries.
    setGlobalFloat(id, 0.75f);
    // This reference points into the process-wide state, so it must not be used after the
    // destruction at the end.
    const ShaderPropertySheet& sheet = GetShaderPassState().properties;
    ASSERT_EQ(sheet.GetPropertyCount(), 1);
    EXPECT_EQ(sheet.GetNameID(0), id);
    // Not a colour: stored as given whatever the colour space.
    EXPECT_EQ(*static_cast<const float*>(sheet.GetValueAtIndex(0)), 0.75f);
    DestroyShaderPassState();
}
}  // namespace shader_pass_state_tests
