// The run-time shader once built: queue texts, light modes and the kinds of
// rendering each subshader serves, the choice of subshaders, the copies a
// fallback gets and what destruction releases.

#include <gtest/gtest.h>

#include <limits>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"

namespace runtime_shader_tests
{
using namespace shaderlab_test;
using ShaderLab::ParseRenderQueue;
using ShaderLab::RuntimeShader;

// Builds small shaders from specs and checks the values a run-time shader derives after loading:
// render queues, the kinds of rendering each subshader serves, the subshader chosen for each kind
// and the tags that count for the whole shader. PostLoad does this work, so tests that change a
// limit, a tag or the pipeline name call it again before looking. The helpers turn light mode
// names into passes and subshaders. The last tests follow passes shared between subshaders through
// their reference counts, and passes that are not normal ones through ApplyPass.
PassSpec LightModePass(const char* lightMode, const char* name = "")
{
    PassSpec pass;
    pass.name = name;
    pass.tags = {{"LIGHTMODE", lightMode}};
    return pass;
}

// Makes one unnamed pass per light mode in the given order, so a pass index equals the position in
// the list. An empty list gives a subshader without passes, which loading removes.
SubShaderSpec SubShaderOf(std::vector<const char*> lightModes, Tags tags = {}, int lod = 0)
{
    SubShaderSpec subShader;
    subShader.tags = std::move(tags);
    subShader.lod = lod;
    for (const char* lightMode : lightModes)
        subShader.passes.push_back(LightModePass(lightMode));
    return subShader;
}

// A queue text is a known name in any case, optionally followed by spaces and a whole number with
// or without a sign. Text after the number is ignored, but text directly after the name, or a sign
// without digits, makes the parse fail.
TEST(ParseRenderQueue, NamesWithAnOptionalSignedOffset)
{
    struct Case
    {
        const char* text;
        bool parsed;
        std::int32_t queue;
    };
    // The offset is added to the name's base: "Overlay +5" gives 4000 + 5, "AlphaTest+50" gives
    // 2450 + 50. A plain number such as "2500" is not accepted, since a name has to come first.
    const Case cases[] = {
        {"Geometry+1", true, 2001},
        {"geometry-10", true, 1990},
        {"Transparent", true, 3000},
        {"Overlay +5", true, 4005},
        {"BACKGROUND", true, 1000},
        {"AlphaTest+50", true, 2500},
        {"Geometry 7 apples", true, 2007},
        // Offsets are clamped before the add: no int32 overflow.
        {"Geometry+99999999999", true, 2000 + 1000000},
        {"Overlay-3000000000", true, 4000 - 1000000},
        {"GeometryX", false, -7},
        {"2500", false, -7},
        {"Geo", false, -7},
        {"", false, -7},
        {"Geometry+", false, -7},
    };
    for (const Case& c : cases)
    {
        // No successful case gives -7, so finding it afterwards shows that a failed parse leaves
        // the caller's value alone.
        std::int32_t queue = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.parsed) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
}

class RuntimeShaderTest : public ShaderLabTest
{
};

// A queue that can't be parsed leaves -1 in the subshader, and the shader answers 2000 in its
// place. The second subshader is not affected and gives 4005.
TEST_F(RuntimeShaderTest, AnUndefinedQueueIsReportedOncePerParseWithTheShadersId)
{
    ReportCapture capture;
    TestShader& shader = MakeShader(
        {"Queues",
         {SubShaderOf({"ALWAYS"}, {{"QUEUE", "GeometryX"}}), SubShaderOf({"ALWAYS"}, {{"Queue", "Overlay+5"}})}});
    const RuntimeShader& form = *shader.form;
    // The subshader's own parse and the shader's (of its active subshader).
    ASSERT_EQ(capture.Count("Shader Queues uses undefined Queue: 'GeometryX'"), 2);
    for (const ReportCapture::Report& report : capture.Reports())
    {
        EXPECT_EQ(report.mode, kModeError);
        EXPECT_EQ(report.instanceID, shader.GetShaderInstanceID());
    }
    EXPECT_EQ(form.m_Queue, 2000);
    EXPECT_EQ(form.GetSubShader(0).m_Queue, -1);
    EXPECT_EQ(form.GetRenderQueue(0), 2000);
    EXPECT_EQ(form.GetRenderQueue(1), 4005);

    // Cleared so that the next check sees only the report of the direct call.
    capture.Clear();
    // Without an owning shader there is no name or id to report, so the message says "Unknown" and
    // the instance id is 0.
    form.GetSubShader(0).PostLoad(nullptr);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Shader Unknown uses undefined Queue: 'GeometryX'"});
    EXPECT_EQ(capture.Reports()[0].instanceID, 0);
}

// Each served kind is one bit of the mask: Vertex is 1, VertexLM 2, ForwardBase 4, Deferred 0x10
// and MotionVectors 0x20. ForwardAdd and ShadowCaster add none.
TEST_F(RuntimeShaderTest, LightModesGiveEachSubShaderTheKindsOfRenderingItServes)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> lightModes;
        int passTypeMask;
        bool lighting;
        bool forwardAdd;
    };
    // ALWAYS alone gives 5, that is bits 1 and 4, but beside FORWARDBASE the mask is just 4: such
    // a pass makes a subshader serve kinds only when no other pass does so.
    const Case cases[] = {
        {"forward base and add", {"FORWARDBASE", "FORWARDADD"}, 4, true, true},
        {"only always", {"ALWAYS"}, 5, false, false},
        {"only a shadow caster", {"SHADOWCASTER"}, 0, false, false},
        {"always beside a path pass", {"ALWAYS", "FORWARDBASE"}, 4, true, false},
        {"light modes ignore case", {"forwardbase"}, 4, true, false},
        {"vertex lighting", {"Vertex", "VertexLM"}, 3, true, false},
        {"deferred and motion vectors", {"DEFERRED", "MOTIONVECTORS"}, 0x30, false, false},
        {"an unknown light mode serves nothing", {"Custom"}, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestShader& shader = MakeShader({"Modes", {SubShaderOf(c.lightModes)}});
        const ShaderLab::SubShader& subShader = shader.form->GetSubShader(0);
        EXPECT_EQ(subShader.m_PassTypeMask, c.passTypeMask);
        EXPECT_EQ(subShader.m_HasLightingPasses, c.lighting);
        // Each shader here has a single subshader, so the shader-wide value has to agree with it.
        EXPECT_EQ(shader.form->m_HasLightingPasses, c.lighting);
        EXPECT_EQ(subShader.m_HasForwardAddPass, c.forwardAdd);
    }
    // The shader made last is the one with the unknown light mode, so that case has to stay at the
    // end of the table.
    EXPECT_EQ(owners.back()->form->GetSubShader(0).GetPass(0)->m_State.m_LightMode, kLightModeNeverExecuted);
}

// The subshaders differ in one respect each: the first has the tags, the second a shadow variant,
// the third neither, and the fourth forbids shadow casting.
TEST_F(RuntimeShaderTest, PassTagsSetTheFlagsAndShadowSupport)
{
    PassSpec base = LightModePass("FORWARDBASE");
    base.tags.push_back({"PassFlags", "OnlyDirectional"});
    base.tags.push_back({"RequireOptions", "softvegetation"});
    PassSpec addWithTag = LightModePass("FORWARDADD");
    // The presence of the tag is what counts: with an empty value it still turns on shadows for
    // the additive pass.
    addWithTag.tags.push_back({"ShadowSupport", ""});
    PassSpec addWithShadowVariant = LightModePass("FORWARDADD");
    // The second way to get there: no tag, but a vertex program with a SHADOWS_SCREEN variant.
    addWithShadowVariant.programs = {{ShaderLab::kProgramSlotVertex, {"", "SHADOWS_SCREEN"}},
                                     {ShaderLab::kProgramSlotFragment, {""}}};
    SubShaderSpec castsNone = SubShaderOf({"SHADOWCASTER"}, {{"ForceNoShadowCasting", "True"}});

    TestShader& shader = MakeShader({"Flags",
                                     {{{}, 0, {base, addWithTag}},
                                      {{}, 0, {LightModePass("FORWARDBASE"), addWithShadowVariant}},
                                      {{}, 0, {LightModePass("FORWARDBASE"), LightModePass("FORWARDADD")}},
                                      castsNone}});
    const RuntimeShader& form = *shader.form;
    const ShaderLab::Pass& flagged = *form.GetSubShader(0).GetPass(0);
    // Flags from two different tags, PassFlags and RequireOptions, end up in the same field.
    EXPECT_EQ(flagged.m_PassFlags, ShaderLab::kPassFlagSoftVegetation | ShaderLab::kPassFlagOnlyDirectional);
    EXPECT_TRUE(form.GetSubShader(0).m_ForwardBaseOnlyDirectional);
    EXPECT_TRUE(form.GetSubShader(0).m_ForwardAddShadows);
    EXPECT_TRUE(form.GetSubShader(1).m_ForwardAddShadows);
    EXPECT_FALSE(form.GetSubShader(2).m_ForwardAddShadows);
    EXPECT_FALSE(form.GetSubShader(2).m_ForwardBaseOnlyDirectional);
    // Casting is about permission and not about having a caster pass. Subshader 2 may cast
    // although its caster index is -1; subshader 3 has a caster at index 0 but may not.
    EXPECT_TRUE(form.GetSubShader(2).m_CastsShadows);
    EXPECT_FALSE(form.GetSubShader(3).m_CastsShadows);
    EXPECT_EQ(form.GetSubShader(3).m_ShadowCasterPass, 0);
    EXPECT_EQ(form.GetSubShader(2).m_ShadowCasterPass, -1);
}

// The expected lists have one entry per kind of rendering, in the order of the mask's bits, with
// -1 where no subshader is chosen.
TEST_F(RuntimeShaderTest, EachKindOfRenderingGetsTheFirstUsableSubShaderThatServesIt)
{
    struct Case
    {
        const char* name;
        std::vector<SubShaderSpec> subShaders;
        int maximumLOD;
        std::vector<int> forPassType;
        int active;
    };
    // In the first case forward rendering keeps subshader 0, because vertex lighting is served
    // only later, by 1. In the second, vertex lighting has subshader 0, which comes before the
    // forward one at 1, so the forward entry is dropped and becomes -1.
    const Case cases[] = {
        {"a simpler kind served later keeps a richer kind's earlier choice",
         {SubShaderOf({"FORWARDBASE"}), SubShaderOf({"VERTEX", "FORWARDBASE"})},
         -1,
         {1, -1, 0, -1, -1, -1},
         0},
        {"a richer kind after a simpler one's earlier subshader goes",
         {SubShaderOf({"VERTEX"}), SubShaderOf({"FORWARDBASE"}), SubShaderOf({"VERTEXLM"})},
         -1,
         {0, 2, -1, -1, -1, -1},
         0},
        {"the shader's maximum LOD",
         {SubShaderOf({"ALWAYS"}, {}, 300), SubShaderOf({"ALWAYS"}, {}, 100)},
         200,
         {1, -1, 1, -1, -1, -1},
         1},
        {"a pipeline subshader while no pipeline is active",
         {SubShaderOf({"DEFERRED"}, {{"RenderPipeline", "Lightweight"}}), SubShaderOf({"DEFERRED"})},
         -1,
         {-1, -1, -1, -1, 1, -1},
         1},
        {"nothing usable", {SubShaderOf({"ALWAYS"}, {}, 500), SubShaderOf({}, {})}, 400, {-1, -1, -1, -1, -1, -1}, 0},
    };
    ReportCapture capture;  // the subshader without passes is removed with a line
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestShader& shader = MakeShader({"Choice", c.subShaders});
        RuntimeShader& form = *shader.form;
        // A limit of -1 means the shader sets none of its own: subshaders with LOD 0 stay usable
        // under it. With 200, the subshader of LOD 300 is passed over for the one of 100.
        form.m_MaximumLOD = c.maximumLOD;
        // The choice is made while loading, so the new limit has no effect until this call.
        form.PostLoad(&shader);
        EXPECT_EQ(std::vector<int>(form.m_SubShaderForPassType, form.m_SubShaderForPassType + 6), c.forPassType);
        // When nothing is usable the active index is still 0 and not -1, so it can't be used to
        // tell whether a subshader was found.
        EXPECT_EQ(form.m_ActiveSubShader, c.active);
    }
}

// With no pipeline and no limit the first subshader is out because of its pipeline tag, so 1 is
// active. A limit of 200 rules out LOD 250 and leaves 2. With the limit lifted and the pipeline
// named, 0 is chosen.
TEST_F(RuntimeShaderTest, TheProcessWideLODAndPipelineNameDecideWhatIsUsable)
{
    TestShader& shader = MakeShader({"Settings",
                                     {SubShaderOf({"ALWAYS"}, {{"RenderPipeline", "Lightweight"}}, 300),
                                      SubShaderOf({"ALWAYS"}, {}, 250), SubShaderOf({"ALWAYS"}, {}, 100)}});
    RuntimeShader& form = *shader.form;
    EXPECT_EQ(ShaderLab::GetGlobalMaximumShaderLOD(), std::numeric_limits<int>::max());
    EXPECT_EQ(form.m_ActiveSubShader, 1);
    ShaderLab::SetGlobalMaximumShaderLOD(200);
    form.PostLoad(&shader);
    EXPECT_EQ(form.m_ActiveSubShader, 2);
    // Lifted before the pipeline is tried, as the pipeline's subshader has LOD 300 and would not
    // pass a limit of 200.
    ShaderLab::SetGlobalMaximumShaderLOD(std::numeric_limits<int>::max());
    ShaderLab::SetActiveRenderPipelineName("Lightweight");
    form.PostLoad(&shader);
    EXPECT_EQ(form.m_ActiveSubShader, 0);
    // Both settings belong to the process, so a later test would inherit whatever is left here.
    ShaderLab::SetActiveRenderPipelineName("");
}

// Shader-wide values come from the active subshader, here the first, while queues can still be
// asked for by subshader index.
TEST_F(RuntimeShaderTest, TheActiveSubShadersTagsDecideTheShaderWideValues)
{
    TestShader& shader =
        MakeShader({"Wide",
                    {SubShaderOf({"ALWAYS"}, {{"Queue", "Transparent"},
                                              {"IgnoreProjector", "TRUE"},
                                              {"DisableBatching", "LodFading"},
                                              {"RenderType", "Opaque"}}),
                     SubShaderOf({"ALWAYS"}, {{"Queue", "Geometry+1"}, {"DisableBatching", "true"}})}});
    const RuntimeShader& form = *shader.form;
    EXPECT_EQ(form.m_Queue, 3000);
    EXPECT_TRUE(form.m_IgnoreProjector);
    EXPECT_EQ(form.m_DisableBatching, 2);
    EXPECT_EQ(form.GetRenderQueue(1), 2001);
    const std::int32_t batching = ShaderTag::GetID("DisableBatching");
    EXPECT_EQ(form.GetTag(batching, true), ShaderTag::GetID("LodFading"));
    EXPECT_EQ(form.GetTag(ShaderTag::GetID("RenderType"), false), ShaderTag::GetID("Opaque"));
    // A tag that no subshader has gives 0, so 0 can't be a valid value id.
    EXPECT_EQ(form.GetTag(ShaderTag::GetID("Missing"), false), 0);

    // Takes the tag from the active subshader only; the second one keeps its own with the value
    // "true".
    form.GetSubShader(0).m_Tags.Remove(batching);
    shader.form->m_MaximumLOD = -1;
    shader.form->PostLoad(&shader);
    // The shader-wide field does not fall back on other subshaders, so it returns to 0, whereas
    // the tag lookup with false goes on to the second subshader and finds "true".
    EXPECT_EQ(form.m_DisableBatching, 0);
    EXPECT_EQ(form.GetTag(batching, false), ShaderTag::GetID("true"));
}

// One subshader of its own and two from the fallback make three. The fallback is found by name, so
// it has to be built first.
TEST_F(RuntimeShaderTest, AFallbacksSubShadersAreCopiedWithTheirPassesShared)
{
    TestShader& fallback = MakeShader(
        {"Fallback",
         {{{{"Queue", "Overlay"}}, 150, {LightModePass("SHADOWCASTER", "Caster")}}, SubShaderOf({"ALWAYS"})}});
    TestShader& shader = MakeShader({"WithFallback", {SubShaderOf({"FORWARDBASE"})}, "Fallback"});
    const RuntimeShader& form = *shader.form;
    ASSERT_EQ(form.GetSubShaderCount(), 3);
    const ShaderLab::SubShader& copy = form.GetSubShader(1);
    const ShaderLab::SubShader& source = fallback.form->GetSubShader(0);
    // Comparing addresses shows that the pass itself is shared. The subshader around it is a copy
    // with its own LOD, tags, queue and caster index.
    EXPECT_EQ(copy.GetPass(0), source.GetPass(0));
    EXPECT_EQ(copy.GetPass(0)->GetRefCount(), 2);
    EXPECT_EQ(copy.m_LOD, 150);
    EXPECT_EQ(copy.m_Tags, source.m_Tags);
    EXPECT_EQ(copy.m_Queue, 4000);
    EXPECT_EQ(copy.m_ShadowCasterPass, 0);

    // The fallback going first leaves the shared passes to the copies.
    ShaderLab::Pass* shared = copy.GetPass(0);
    fallback.form.reset();
    // The count falls from 2 to 1, and the pass, its name included, lives on through the copy. The
    // plain pointer taken above holds no reference and does not add to the count.
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(shared->m_Name, "Caster");
}

// Of "MAIN", "Main" and "MAIN" the first and third are taken, in their order: every match is added
// and case matters.
TEST_F(RuntimeShaderTest, PassesUsedByNameAreTheSourcesOwnPassesOfExactlyThatName)
{
    TestShader& source = MakeShader(
        {"Source",
         {{{},
           0,
           {LightModePass("ALWAYS", "MAIN"), LightModePass("ALWAYS", "Main"), LightModePass("ALWAYS", "MAIN")}}}});
    ShaderLab::SubShader destination;
    ShaderLab::SubShader::AddPassesNamed(source.form->GetSubShader(0), "MAIN", destination);
    ASSERT_EQ(destination.GetPassCount(), 2);
    EXPECT_EQ(destination.GetPass(0), source.form->GetSubShader(0).GetPass(0));
    EXPECT_EQ(destination.GetPass(1), source.form->GetSubShader(0).GetPass(2));
    // One reference is the source's and one the destination's, so either can be destroyed first.
    EXPECT_EQ(destination.GetPass(1)->GetRefCount(), 2);
    ShaderLab::SubShader none;
    ShaderLab::SubShader::AddPassesNamed(source.form->GetSubShader(0), "main", none);
    EXPECT_EQ(none.GetPassCount(), 0);
}

// Covers both kinds of pass that never draw. Inside a shader the unresolved one takes the whole
// subshader with it, so the loop below creates the passes directly.
TEST_F(RuntimeShaderTest, PassesThatAreNotNormalApplyNothingAndAskForNoDraw)
{
    PassSpec grab;
    grab.kind = ShaderLab::kPassKindGrab;
    PassSpec unresolved;
    unresolved.kind = ShaderLab::kPassKindUnresolvedUse;
    GetGraphicsCaps().npotRenderTextureSupport = 2;
    TestShader& shader = MakeShader({"Kinds", {{{}, 0, {grab, unresolved}}}});
    ASSERT_EQ(shader.form->GetSubShaderCount(), 0) << "the unresolved pass takes its subshader";
    for (int kind : {ShaderLab::kPassKindGrab, ShaderLab::kPassKindUnresolvedUse})
    {
        auto* pass = new ShaderLab::Pass(kind);
        ShaderLab::SubProgram* out[6];
        // Filled with an address that is not null and never dereferenced, so that the null checks
        // prove ApplyPass wrote all six entries.
        std::fill(std::begin(out), std::end(out), reinterpret_cast<ShaderLab::SubProgram*>(&out));
        device.ClearLog();
        EXPECT_EQ(pass->ApplyPass(0, nullptr, context, &shader, 0, out), -1) << kind;
        for (ShaderLab::SubProgram* chosen : out)
            EXPECT_EQ(chosen, nullptr);
        // The log was cleared just before the call, so counting the pass is the only thing the
        // device was asked to do.
        EXPECT_EQ(device.GetLog(), std::vector<std::string>{"CountSetPassCall()"});
        // Passes are reference counted, so the test gives up its reference instead of deleting the
        // object.
        pass->Release();
    }
}
}  // namespace runtime_shader_tests
