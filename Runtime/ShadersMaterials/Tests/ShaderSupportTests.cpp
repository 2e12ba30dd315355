// Completion of a run-time shader: fallbacks and dependencies, and the
// removal of passes and subshaders the device cannot run, with its console
// lines; the same removal at draw time and at destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"

namespace shader_support_tests
{
using namespace shaderlab_test;
using ShaderLab::PassState;

// A null light mode leaves the tag list empty, so the pass has no LIGHTMODE tag at all; the test
// of silent removal needs such a pass.
PassSpec Pass(const char* name, const char* lightMode)
{
    PassSpec pass;
    pass.name = name;
    if (lightMode != nullptr)
        pass.tags = {{"LIGHTMODE", lightMode}};
    return pass;
}

// Replaces the whole program list instead of erasing one entry, so whatever slots the pass had,
// the vertex slot is the one that stays. The pass comes in by value, which lets calls nest as in
// WithoutFragment(Pass(...)) without changing a spec the caller keeps.
PassSpec WithoutFragment(PassSpec pass)
{
    pass.programs = {{ShaderLab::kProgramSlotVertex, {""}}};
    return pass;
}

// A pass blending with the minimum, which the default caps lack.
PassSpec MinBlend(PassSpec pass)
{
    // The change is stored as a function in the spec and works on the state it is handed. Colour
    // and alpha get the same operation, so the lack of min and max is the reason for the failure
    // and not a difference between the two.
    pass.state = [](PassState& state) {
        state.m_BlendTargets[0].blendOp = state.m_BlendTargets[0].blendOpAlpha = Fixed(3);
    };
    return pass;
}

class ShaderSupportTest : public ShaderLabTest
{
};

TEST_F(ShaderSupportTest, APassWithoutAFragmentProgramTakesItsOnlySubShaderWithALineEach)
{
    ReportCapture capture;
    TestShader& shader = MakeShader({"Plain", {{{}, 0, {WithoutFragment(Pass("Main", "Always"))}}}});
    EXPECT_EQ(shader.form->GetSubShaderCount(), 0);
    // One printed line arrives as two captured pieces, the prefix and the text, so the four
    // strings here are two console lines. The pass is named first, and the subshader is given up
    // after its last pass has gone.
    const std::vector<std::string> expected = {"WARNING: Shader ",
                                               "Unsupported: 'Plain' - Pass 'Main' has no fragment shader\n",
                                               "WARNING: Shader ", "Unsupported: 'Plain' - All passes removed\n"};
    EXPECT_EQ(capture.ConsoleLines(), expected);
    EXPECT_TRUE(capture.Reports().empty()) << "console lines, not reports";
}

TEST_F(ShaderSupportTest, SubShadersAreJudgedFromTheLastToTheFirst)
{
    // This pass is the mirror of WithoutFragment: it has a fragment program and no vertex program,
    // which gives the other wording of the pass line.
    PassSpec noVertex = Pass("Lonely", "ForwardBase");
    noVertex.programs = {{ShaderLab::kProgramSlotFragment, {""}}};
    ReportCapture capture;
    // The three subshaders are a pass without a vertex program, no passes at all, and a good pass.
    // Judged from the back, index 2 stays and prints nothing, index 1 prints just "All passes
    // removed", and index 0 prints its pass line and then the same text. The order of the expected
    // lines is therefore what proves the direction.
    TestShader& shader = MakeShader({"Order", {{{}, 0, {noVertex}}, {{}, 0, {}}, {{}, 0, {Pass("Kept", "Always")}}}});
    EXPECT_EQ(shader.form->GetSubShaderCount(), 1);
    EXPECT_EQ(shader.form->GetRemovedSubShaderCount(), 0) << "removed subshaders are destroyed at load";
    EXPECT_EQ(capture.Console(), "WARNING: Shader Unsupported: 'Order' - All passes removed\n"
                                 "WARNING: Shader Unsupported: 'Order' - Pass 'Lonely' has no vertex shader\n"
                                 "WARNING: Shader Unsupported: 'Order' - All passes removed\n");
}

TEST_F(ShaderSupportTest, AFailedPassTakesThePassesOfItsLightModeAndKindOfRendering)
{
    ReportCapture capture;
    // Base fails for its blending and takes Add with it, since both belong to forward rendering.
    // The shadow caster belongs to neither group and keeps the subshader alive. The light modes
    // are written in different letter case on purpose, as tags compare without it.
    TestShader& shader = MakeShader(
        {"Forward",
         {{{},
           0,
           {MinBlend(Pass("Base", "FORWARDBASE")), Pass("Add", "FORWARDADD"), Pass("Caster", "ShadowCaster")}}}});
    ASSERT_EQ(shader.form->GetSubShaderCount(), 1);
    const ShaderLab::SubShader& subShader = shader.form->GetSubShader(0);
    ASSERT_EQ(subShader.GetPassCount(), 1);
    EXPECT_EQ(subShader.GetPass(0)->m_Name, "Caster");
    // The caster was pass 2 of three and is now pass 0. The stored index has to follow the
    // removal, or it would point past the single pass that is left.
    EXPECT_EQ(subShader.m_ShadowCasterPass, 0);
    EXPECT_EQ(subShader.m_PassTypeMask, 0);
    EXPECT_FALSE(subShader.m_HasForwardAddPass);
    EXPECT_EQ(capture.Console(), "") << "blending the device lacks is not printed";
}

TEST_F(ShaderSupportTest, PerVertexOrUnnamedLightModesTakeTheWholeSubShaderSilently)
{
    // The value 0 makes the grab pass of the third case one the device cannot serve; the other two
    // cases fail through their blending.
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    PassSpec grab;
    grab.kind = ShaderLab::kPassKindGrab;
    struct Case
    {
        const char* name;
        PassSpec failing;
    };
    const Case cases[] = {
        {"a per-vertex pass", MinBlend(Pass("Lit", "vertexlm"))},
        {"a pass without light mode", MinBlend(Pass("Unnamed", nullptr))},
        {"a grab pass the device cannot serve", grab},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCapture capture;
        // The first subshader also holds a good pass, "Fine". If just the failing pass were
        // removed, "Fine" would be pass 0 of the first of two subshaders; finding one subshader
        // with "Plain" shows that the whole subshader went.
        TestShader& shader =
            MakeShader({"Silent", {{{}, 0, {Pass("Fine", "Always"), c.failing}}, {{}, 0, {Pass("Plain", "Always")}}}});
        ASSERT_EQ(shader.form->GetSubShaderCount(), 1);
        EXPECT_EQ(shader.form->GetSubShader(0).GetPass(0)->m_Name, "Plain");
        EXPECT_EQ(shader.form->m_ActiveSubShader, 0);
        EXPECT_EQ(capture.Console(), "");
    }
}

TEST_F(ShaderSupportTest, BlendingIsCheckedAgainstTheDevicesCapabilities)
{
    struct Case
    {
        const char* name;
        int colorOp, alphaOp;
        bool separateFactors;
        void (*caps)(GraphicsCaps&);
        bool supported;
    };
    const auto none = [](GraphicsCaps&) {};
    // Columns are the colour operation, the alpha operation, whether the alpha factors differ from
    // the colour ones, the change to the default caps, and the expected answer. Neighbouring rows
    // often differ in a single cap or operation: colour 3 fails with the defaults and passes once
    // hasBlendMinMax is set, while alpha 9 passes without logic operations because that side is
    // not tested for them.
    const Case cases[] = {
        {"add", 0, 0, false, none, true},
        {"minimum without min and max", 3, 0, false, none, false},
        {"maximum alpha without min and max", 0, 4, false, none, false},
        {"minimum with min and max", 3, 3, false, [](GraphicsCaps& c) { c.hasBlendMinMax = true; }, true},
        {"subtract without it", 1, 1, false, [](GraphicsCaps& c) { c.hasBlendSub = false; }, false},
        {"logic colour without logic operations", 5, 0, false, none, false},
        {"logic colour with them", 7, 0, false, [](GraphicsCaps& c) { c.hasBlendLogicOps = true; }, true},
        {"logic alpha is not tested", 0, 9, false, none, true},
        {"advanced with a matching alpha", 21, 21, false, [](GraphicsCaps& c) { c.hasBlendAdvanced = true; }, true},
        {"advanced with another alpha", 21, 0, false, [](GraphicsCaps& c) { c.hasBlendAdvanced = true; }, false},
        {"advanced without the capability", 30, 30, false, none, false},
        {"advanced alpha alone", 0, 22, false, [](GraphicsCaps& c) { c.hasBlendAdvanced = true; }, false},
        {"separate alpha factors without separate alpha", 0, 0, true,
         [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; }, false},
        {"separate alpha operation without separate alpha", 2, 1, false,
         [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; }, false},
        {"same factors without separate alpha", 0, 0, false, [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; },
         true},
    };
    for (const Case& c : cases)
    {
        // The caps are shared by the whole process, so each row starts from the defaults again;
        // otherwise a cap switched on or off by one row would decide the next.
        ResetGraphicsCaps();
        c.caps(GetGraphicsCaps());
        PassState state;
        SetStoredDefaults(state);
        state.m_BlendTargets[0].blendOp = Fixed(float(c.colorOp));
        state.m_BlendTargets[0].blendOpAlpha = Fixed(float(c.alphaOp));
        // Giving the source alpha factor a value different from the colour factor is enough to
        // need separate alpha blending, even with equal operations.
        if (c.separateFactors)
            state.m_BlendTargets[0].srcBlendAlpha = Fixed(5);
        EXPECT_EQ(state.IsSupportedByCaps(), c.supported) << c.name << " (template)";
        // Before this call the check has the template values to go by, and afterwards the prepared
        // key-0 states. Asking on both sides of it shows that the two ways agree.
        state.PrepareStateObjects(0, nullptr, nullptr);
        EXPECT_EQ(state.IsSupportedByCaps(), c.supported) << c.name << " (key-0 states)";
    }
    ResetGraphicsCaps();
    PassState perTarget;
    SetStoredDefaults(perTarget);
    perTarget.m_SeparateMRTBlend = true;
    EXPECT_FALSE(perTarget.IsSupportedByCaps());
    GetGraphicsCaps().hasSeparateMRTBlend = true;
    EXPECT_TRUE(perTarget.IsSupportedByCaps());
    // Operation 4 is the maximum, which the default caps lack. It is set on target 6 with target 0
    // left alone, so a check that stopped at the first target would still answer true.
    perTarget.m_BlendTargets[6].blendOp = Fixed(4);
    EXPECT_FALSE(perTarget.IsSupportedByCaps()) << "every target counts";
}

TEST_F(ShaderSupportTest, FallbacksAndDependenciesThatCannotBeFoundArePrinted)
{
    TestShader& fallback = MakeShader({"Base", {{{}, 0, {Pass("A", "Always")}}}});
    TestShader& formless = MakeShader({"Formless", {}});
    // A shader that exists but has no form can be found by name and still cannot serve as a
    // fallback. This gives the "failed to set" line further down instead of "not found".
    formless.form.reset();
    ReportCapture capture;
    TestShader& found = MakeShader({"Found", {{{}, 0, {Pass("B", "Always")}}}, "Base", {{"Depth", "Base"}}});
    EXPECT_EQ(found.form->GetSubShaderCount(), 2);
    // The fallback's subshader is appended after the shader's own, and the pass pointers are
    // equal: the passes are shared, not copied.
    EXPECT_EQ(found.form->GetSubShader(1).GetPass(0), fallback.form->GetSubShader(0).GetPass(0));
    EXPECT_EQ(capture.Console(), "");

    // The fallback and the first dependency are missing and print a line each. "Depth" points to
    // an existing shader and prints nothing, so one missing dependency does not spoil the others.
    TestShader& missing =
        MakeShader({"Lost", {{{}, 0, {Pass("C", "Always")}}}, "Missing", {{"Outline", "Nowhere"}, {"Depth", "Base"}}});
    EXPECT_EQ(missing.form->GetSubShaderCount(), 1);
    MakeShader({"Broken", {{{}, 0, {Pass("D", "Always")}}}, "Formless"});
    // A shader that names itself as its fallback prints nothing, as the expected text below has no
    // line for it.
    MakeShader({"Self", {{{}, 0, {Pass("E", "Always")}}}, "Self"});
    EXPECT_EQ(capture.Console(), "Shader 'Lost': fallback shader 'Missing' not found\n"
                                 "Shader 'Lost': dependency 'Outline' shader 'Nowhere' not found\n"
                                 "Shader 'Broken': failed to set fallback shader 'Formless'\n");
}

// A variant failure at draw time puts the shader on its re-check list; the
// re-check removes the subshader and resolves the shader anew, so no index
// points past the subshaders that are left.
TEST_F(ShaderSupportTest, TheRecheckAtDrawTimeResolvesTheShaderAgain)
{
    TestShader& shader = MakeShader(
        {"Recheck", {{{}, 0, {Pass("Base", "ForwardBase")}}, {{{"Queue", "Overlay"}}, 0, {Pass("Any", "Always")}}}});
    ShaderLab::RuntimeShader& form = *shader.form;
    // The entries are subshader indices, with -1 for none. Entry 0 picks subshader 1, the one with
    // the "Always" pass, and entry 2 picks subshader 0 with the forward pass.
    EXPECT_EQ(std::vector<int>(form.m_SubShaderForPassType, form.m_SubShaderForPassType + 3),
              (std::vector<int>{1, -1, 0}));
    EXPECT_EQ(form.m_Queue, 2000);
    // Setting the flag by hand stands for a variant that failed while drawing; nothing is removed
    // until the re-check runs.
    form.GetSubShader(0).GetPass(0)->m_State.m_Unsupported = true;
    ReportCapture capture;
    EXPECT_TRUE(form.RecheckSupport(&shader));
    ASSERT_EQ(form.GetSubShaderCount(), 1);
    EXPECT_EQ(form.GetRemovedSubShaderCount(), 1) << "kept until the shader goes";
    // The old subshader 1 is now index 0, so entry 0 changes from 1 to 0. Left as it was, it would
    // point past the one subshader that remains.
    EXPECT_EQ(std::vector<int>(form.m_SubShaderForPassType, form.m_SubShaderForPassType + 3),
              (std::vector<int>{0, -1, 0}));
    EXPECT_EQ(form.m_ActiveSubShader, 0);
    // The queue moves from 2000 to 4000 because it now comes from the remaining subshader, whose
    // tag says "Overlay".
    EXPECT_EQ(form.m_Queue, 4000);
    EXPECT_EQ(capture.Console(), "WARNING: Shader Unsupported: 'Recheck' - All passes removed\n");

    form.GetSubShader(0).GetPass(0)->m_State.m_Unsupported = true;
    EXPECT_FALSE(form.RecheckSupport(&shader)) << "nothing left: the shader takes the error shader's form";
}

TEST_F(ShaderSupportTest, DestructionRunsTheRemovalOnceMore)
{
    TestShader& shader = MakeShader({"Ending", {{{}, 0, {Pass("Base", "ForwardBase")}}}});
    // No re-check follows, so the pass is still in place when the form is destroyed. The capture
    // starts after loading, which ties the expected line to the destruction.
    shader.form->GetSubShader(0).GetPass(0)->m_State.m_Unsupported = true;
    ReportCapture capture;
    shader.form.reset();
    EXPECT_EQ(capture.Console(), "WARNING: Shader Unsupported: 'Ending' - All passes removed\n");
}
}  // namespace shader_support_tests
