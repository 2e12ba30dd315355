// Variant choice: the score and its tie-break, the per-program cache, the
// variants the device rejects with the retries and removals that follow, and
// the error shader standing in.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"

namespace variant_selection_tests
{
using namespace shaderlab_test;
using ShaderLab::Program;
using ShaderLab::SubProgram;

// Gives each test a way to build variants and programs by keyword text and to read back which one
// a pass chose. Every variant's code comes from VariantCode, which puts the stage before the
// keywords, as in "vertex:A", so the same text serves to make the device refuse a variant and to
// recognise the chosen one. Programs built by MakeProgram are kept in m_Programs until TearDown.
class VariantSelectionTest : public ShaderLabTest
{
protected:
    void TearDown() override
    {
        for (Program* program : m_Programs)
            ReleaseSharedObjectVirtual(program);
        // The slot would otherwise keep its function after the test. A test that needs the error
        // shader to be absent depends on finding the slot empty.
        g_ErrorShaderSlot.Set(nullptr);
        ShaderLabTest::TearDown();
    }

    // The caller gets a variant that no program holds yet: it must go to AddSubProgram or be
    // released by hand. No GPU program is asked for here.
    SubProgram* Variant(const char* keywords, int slot = ShaderLab::kProgramSlotVertex)
    {
        const std::string code = VariantCode(slot, keywords);
        return new SubProgram(0, Keywords(keywords), reinterpret_cast<const std::uint8_t*>(code.data()), code.size(),
                              "Variants", nullptr);
    }
    // A vertex program with the variants, released with the test.
    Program& MakeProgram(std::vector<const char*> variants)
    {
        auto* program = new Program(static_cast<int>(variants.size()), ShaderLab::kProgramSlotVertex);
        // List order becomes variant index, which the tests use with GetVariant and for ties.
        // Since no GPU program was requested, a variant the device refuses still enters the
        // program and is found out only when a request chooses it.
        for (const char* keywords : variants)
            program->AddSubProgram(Variant(keywords));
        m_Programs.push_back(program);
        return *program;
    }
    // The keywords of what the vertex slot chose.
    static std::string Chosen(SubProgram* const* out)
    {
        // Reads "none" both when the slot chose nothing and when the chosen variant has no GPU
        // program. A stage without keywords reads "vertex:".
        const GpuProgram* program = out[ShaderLab::kProgramSlotVertex] != nullptr
                                        ? out[ShaderLab::kProgramSlotVertex]->GetGpuProgram()
                                        : nullptr;
        return program != nullptr ? static_cast<const FakeGpuProgram*>(program)->code : "none";
    }
    // Installs a shader called "Error" as the error shader.
    void InstallErrorShader()
    {
        // The slot takes a function without captures, so the shader is passed to it through a
        // static member. The default PassSpec supplies the vertex variant without keywords that
        // tests recognise as "vertex:".
        s_ErrorShader = &MakeShader({"Error", {{{}, 0, {PassSpec()}}}});
        g_ErrorShaderSlot.Set([]() -> ShaderLab::ShaderOwner* { return s_ErrorShader; });
    }

    static inline TestShader* s_ErrorShader = nullptr;

private:
    std::vector<Program*> m_Programs;
};

// Each requested keyword a variant has adds 1 and each one not requested takes off 16. For request
// "A", variant "A C" gets 1 - 16 = -15 and loses to "" with 0. For an empty request "A" and "B"
// both get -16, so index 0 stays. A negative score can still win: "A B" at -32 is chosen when it
// is alone. Only an empty list gives -1.
TEST_F(VariantSelectionTest, TheBestScoreWinsAndTiesKeepTheEarlierVariant)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> variants;
        const char* request;
        int chosen;
    };
    const Case cases[] = {
        {"a requested keyword earns a point", {"", "A"}, "A B", 1},
        {"an extra keyword costs sixteen", {"A C", ""}, "A", 1},
        {"ties keep index 0", {"A", "B"}, "", 0},
        {"the least bad is chosen when none fits", {"A B"}, "", 0},
        {"exact beats partial", {"A", "A B", "B"}, "A B", 1},
        {"no variants", {}, "A", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeProgram(c.variants).FindBestVariant(Keywords(c.request)), c.chosen) << c.name;
}

TEST_F(VariantSelectionTest, ARepeatedRequestIsAnsweredFromTheCacheAlsoWhenNull)
{
    Program& program = MakeProgram({"A", "B"});
    int status = -1;
    // "A" scores 1 and "B" scores -16, so variant 0 is chosen and remembered for this request.
    SubProgram* first = program.GetSubProgram(Keywords("A"), nullptr, status);
    EXPECT_EQ(status, ShaderLab::kSubProgramOK);
    ASSERT_EQ(first, program.GetVariant(0));
    // Scoring would now skip the variant; the cache does not score.
    program.AddFailedVariant(Keywords("A"));
    EXPECT_EQ(program.GetSubProgram(Keywords("A"), nullptr, status), first);
    EXPECT_EQ(program.GetCachedAnswerCount(), 1u);

    Program& empty = MakeProgram({});
    empty.m_GpuProgramID = 3;  // has a stored program: null answers are remembered
    EXPECT_EQ(empty.GetSubProgram(Keywords("A"), nullptr, status), nullptr);
    EXPECT_EQ(empty.GetSubProgram(Keywords("A"), nullptr, status), nullptr);
    EXPECT_EQ(empty.GetCachedAnswerCount(), 1u);
    Program& none = MakeProgram({});
    EXPECT_EQ(none.GetSubProgram(Keywords("A"), nullptr, status), nullptr);
    EXPECT_EQ(none.GetCachedAnswerCount(), 0u) << "a program that never had one answers at once";
}

// Even requests such as "A K0" give variant "A" 1 point against 0 for "". Odd ones such as "K1"
// give it -16, so "" wins. The second round repeats the same 200 requests and must be answered
// from the cache, so the count stays at 200 rather than reaching 400.
TEST_F(VariantSelectionTest, TheCacheKeepsManyKeywordSetsApart)
{
    Program& program = MakeProgram({"", "A"});
    int status = 0;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i)
        {
            const std::string keyword = "K" + std::to_string(i);
            const std::string request = (i % 2 == 0 ? "A " : "") + keyword;
            SubProgram* chosen = program.GetSubProgram(Keywords(request.c_str()), nullptr, status);
            EXPECT_EQ(chosen, program.GetVariant(i % 2 == 0 ? 1 : 0)) << request;
        }
    EXPECT_EQ(program.GetCachedAnswerCount(), 200u);
}

TEST_F(VariantSelectionTest, AVariantTheDeviceRejectsAtLoadIsNotKept)
{
    device.refused = {"vertex:A"};
    SubProgram* rejected = Variant("A");
    // The refusal has to happen before the add, so that AddSubProgram meets a variant already
    // known to be rejected. It then records the keywords as failed instead of storing the variant.
    rejected->EnsureGpuProgram();
    Program& program = MakeProgram({""});
    program.AddSubProgram(rejected);
    EXPECT_EQ(program.GetVariantCount(), 1);
    const dynamic_array<ShaderKeywordSet> failed = program.GetFailedVariants();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], Keywords("A"));
    // The program takes over the rejected variant as well: the test never releases it, yet its GPU
    // program is destroyed once.
    EXPECT_EQ(device.CountCalls("DestroyGpuProgram"), 1);
}

TEST_F(VariantSelectionTest, AnUnsupportedChoiceReportsStatusTwoAndExcludesBothSets)
{
    device.refused = {"vertex:A"};
    Program& program = MakeProgram({"", "A"});
    ShaderKeywordSet auxiliary;
    int status = 0;
    // Variant "A" scores 1 against 0 for "", so the refused one is chosen first. It is still
    // returned, with the status telling the caller not to use it, and the auxiliary set receives
    // the variant's own keywords, which differ from the request.
    SubProgram* chosen = program.GetSubProgram(Keywords("A B"), &auxiliary, status);
    EXPECT_EQ(status, ShaderLab::kSubProgramUnsupported);
    EXPECT_EQ(chosen, program.GetVariant(1));
    EXPECT_EQ(auxiliary, Keywords("A"));
    const dynamic_array<ShaderKeywordSet> failed = program.GetFailedVariants();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], Keywords("A B"));
    EXPECT_EQ(failed[1], Keywords("A"));
    // A remembered answer would return the refused variant again without scoring, so this outcome
    // must stay out of the cache.
    EXPECT_EQ(program.GetCachedAnswerCount(), 0u);
    // The request is excluded as a variant's set, not as a request: asked
    // again, the next best is chosen.
    EXPECT_EQ(program.GetSubProgram(Keywords("A B"), &auxiliary, status), program.GetVariant(0));
    EXPECT_EQ(status, ShaderLab::kSubProgramOK);
}

// With an empty request all three variants score -16 and the first wins. Removing "A" turns the
// order A, B, C into C, B, so indices are not stable across a removal and can change which variant
// wins a tie.
TEST_F(VariantSelectionTest, RemovalMovesTheLastVariantIntoTheGap)
{
    Program& program = MakeProgram({"A", "B", "C"});
    int status = 0;
    EXPECT_EQ(program.GetSubProgram(Keywords(""), nullptr, status), program.GetVariant(0));
    // The pointer is taken before the removal because index 2 no longer exists afterwards.
    SubProgram* c = program.GetVariant(2);
    dynamic_array<ShaderKeywordSet> removed;
    removed.push_back(Keywords("A"));
    program.RemoveVariants(removed);
    ASSERT_EQ(program.GetVariantCount(), 2);
    EXPECT_EQ(program.GetVariant(0), c);
    EXPECT_EQ(program.GetVariantKeywords(0), Keywords("C"));
    // The cached answer for the empty request was the removed variant, so the cache has to be
    // emptied together with the removal.
    EXPECT_EQ(program.GetCachedAnswerCount(), 0u);
    // The tie now goes to C.
    EXPECT_EQ(program.GetSubProgram(Keywords(""), nullptr, status), c);
    EXPECT_EQ(device.CountCalls("DestroySubProgram"), 1);
}

// Both stages first choose their "A" variant and the device refuses the vertex one. The set {A} is
// then removed from both programs and selection runs again, which leaves each stage with "".
TEST_F(VariantSelectionTest, ARejectedVariantIsRetriedPastAndRemovedFromThePass)
{
    device.refused = {"vertex:A"};
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"", "A"}}, {ShaderLab::kProgramSlotFragment, {"", "A"}}};
    TestShader& shader = MakeShader({"Retry", {{{}, 0, {pass}}}});
    ShaderLab::PassState& state = shader.form->GetSubShader(0).GetPass(0)->m_State;
    context.keywords = Keywords("A");
    SubProgram* out[6];
    state.SelectSubPrograms(&shader, out, context);
    EXPECT_EQ(Chosen(out), "vertex:");
    // The fragment stage gave up its {A} variant too: one pass, one set.
    EXPECT_EQ(out[ShaderLab::kProgramSlotFragment]->m_Keywords, Keywords(""));
    for (int slot : {ShaderLab::kProgramSlotVertex, ShaderLab::kProgramSlotFragment})
    {
        EXPECT_EQ(state.GetProgram(slot)->GetVariantCount(), 1) << slot;
        const dynamic_array<ShaderKeywordSet> failed = state.GetProgram(slot)->GetFailedVariants();
        EXPECT_EQ(failed.size(), 1u) << "the request and the variant's own set are one set here";
    }
    // A retry that ends in a usable variant needs neither a reload nor an unload of the shader.
    EXPECT_EQ(shader.reloads + shader.unloads, 0);
    EXPECT_FALSE(state.m_Unsupported);
}

// The setup is close to the previous test, but with parallelRendering on, the refused variant may
// not be removed. Selection still gets past it to "", and the vertex program keeps both variants.
TEST_F(VariantSelectionTest, WithJobifiedRenderingTheRejectedVariantsStayAndAWarningSaysSo)
{
    device.refused = {"vertex:A"};
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"", "A"}}, {ShaderLab::kProgramSlotFragment, {""}}};
    TestShader& shader = MakeShader({"Jobs", {{{}, 0, {pass}}}});
    ShaderLab::PassState& state = shader.form->GetSubShader(0).GetPass(0)->m_State;
    context.keywords = Keywords("A");
    context.parallelRendering = true;
    ReportCapture capture;
    SubProgram* out[6];
    state.SelectSubPrograms(&shader, out, context);
    EXPECT_EQ(Chosen(out), "vertex:");
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be "
              "removed.");
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    // Two variants remain here, where the test without parallel rendering ends with one.
    EXPECT_EQ(state.GetProgram(ShaderLab::kProgramSlotVertex)->GetVariantCount(), 2);
    EXPECT_EQ(shader.reloads + shader.unloads, 0);
}

// No variant fits, and the device refuses all eleven vertex variants, so every retry meets another
// refusal. Selection gives up after ten and takes both stages from the error shader, even though
// one vertex variant has not been tried.
TEST_F(VariantSelectionTest, TenRejectionsInARowLetTheErrorShadersFirstPassStandIn)
{
    InstallErrorShader();
    std::vector<const char*> variants = {"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10"};
    // Only the K variants are refused. The error shader's "vertex:" is not in the set, so it can
    // still be used.
    for (const char* keywords : variants)
        device.refused.insert(VariantCode(ShaderLab::kProgramSlotVertex, keywords));
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, variants}, {ShaderLab::kProgramSlotFragment, {""}}};
    TestShader& shader = MakeShader({"Hopeless", {{{}, 0, {pass}}}});
    ShaderLab::Pass& applied = *shader.form->GetSubShader(0).GetPass(0);
    SubProgram* out[6];
    // Clearing the log here keeps the programs created while the two shaders were made out of the
    // count below.
    device.ClearLog();
    EXPECT_EQ(applied.ApplyPass(0, nullptr, context, &shader, 0, out), 1 | (ShaderLab::kProgramSlotVertex << 4));
    const ShaderLab::PassState& errorState = s_ErrorShader->form->GetSubShader(0).GetPass(0)->m_State;
    EXPECT_EQ(out[ShaderLab::kProgramSlotVertex], errorState.GetProgram(ShaderLab::kProgramSlotVertex)->GetVariant(0));
    EXPECT_EQ(out[ShaderLab::kProgramSlotFragment],
              errorState.GetProgram(ShaderLab::kProgramSlotFragment)->GetVariant(0));
    // One variant per round; the first was made at load.
    EXPECT_EQ(device.CountCalls("CreateGpuProgram"), 9);
    EXPECT_EQ(shader.reloads, 1) << "the shader is re-checked";
    EXPECT_EQ(shader.unloads, 0);
    // Ten of the eleven variants were given up, one made at load and nine counted above, which
    // leaves one.
    EXPECT_EQ(applied.m_State.GetProgram(ShaderLab::kProgramSlotVertex)->GetVariantCount(), 1);
}

// Unlike the ten-rejection case, the retries end here because the vertex program has run out of
// variants. That marks the pass itself unsupported.
TEST_F(VariantSelectionTest, AVertexStageThatKeepsNoVariantMakesThePassUnsupported)
{
    InstallErrorShader();
    device.refused = {"vertex:A"};
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"A"}}, {ShaderLab::kProgramSlotFragment, {""}}};
    // The pass is built outside a shader, so the test has to release it. The separate TestShader
    // serves as the owner whose reloads and unloads are counted.
    ShaderLab::Pass* built = BuildPass(pass, "Single", context.properties);
    TestShader shader("Single");
    SubProgram* out[6];
    context.keywords = Keywords("A");
    built->m_State.SelectSubPrograms(&shader, out, context);
    EXPECT_TRUE(built->m_State.m_Unsupported);
    EXPECT_EQ(built->m_State.GetProgram(ShaderLab::kProgramSlotVertex)->GetVariantCount(), 0);
    EXPECT_EQ(Chosen(out), "vertex:");
    EXPECT_EQ(shader.reloads, 1);
    built->Release();
}

// The vertex program is emptied by hand and the device refuses nothing, so this covers a null
// vertex answer without any rejection.
TEST_F(VariantSelectionTest, AnOpenGLESFragmentProgramWithoutAVertexVariantCannotDraw)
{
    InstallErrorShader();
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"A"}}, {ShaderLab::kProgramSlotFragment, {""}}};
    ShaderLab::Pass* built = BuildPass(pass, "Half", context.properties);
    // The vertex program answers null for every request from now on.
    ShaderLab::Program* vertex = built->m_State.GetProgram(ShaderLab::kProgramSlotVertex);
    dynamic_array<ShaderKeywordSet> all;
    all.push_back(Keywords("A"));
    vertex->RemoveVariants(all);
    // A nonzero id marks a program that has a stored program, as in the cache test, although no
    // variant is left to answer with.
    vertex->m_GpuProgramID = 1;
    TestShader shader("Half");
    SubProgram* out[6];
    built->m_State.SelectSubPrograms(&shader, out, context);
    EXPECT_EQ(Chosen(out), "vertex:");
    // The counters tell the two failures apart: one that follows rejections reloads the shader,
    // while a plain missing vertex variant unloads it.
    EXPECT_EQ(shader.unloads, 1) << "no retry happened: the shader is reset";
    EXPECT_EQ(shader.reloads, 0);
    built->Release();
}

TEST_F(VariantSelectionTest, WithoutAnErrorShaderTheDrawIsSkippedAndReportedOnce)
{
    device.refused = {"vertex:A"};
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"A"}}, {ShaderLab::kProgramSlotFragment, {""}}};
    ShaderLab::Pass* built = BuildPass(pass, "Alone", context.properties);
    TestShader shader("Alone");
    // Messages reported once are remembered beyond a single test, so an earlier report of the same
    // text could leave the count below at 0.
    ClearReportErrorOnceMessages();
    ReportCapture capture;
    context.keywords = Keywords("A");
    SubProgram* out[6];
    EXPECT_EQ(built->ApplyPass(0, nullptr, context, &shader, 0, out), -1);
    // The first call gives up the only vertex variant and the second starts with none. Both must
    // skip the draw, but only one report may appear.
    EXPECT_EQ(built->ApplyPass(0, nullptr, context, &shader, 0, out), -1);
    // The array was never initialised, so the nulls show that ApplyPass writes every entry even
    // when it fails.
    for (SubProgram* chosen : out)
        EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(capture.Count("The error shader is missing or has no pass"), 1);
    built->Release();
}

// Four threads ask for the same GPU program at once, and twenty attempts make an overlap likely.
// Whichever thread publishes first, all must see one program, and any surplus one must go back to
// the device.
TEST_F(VariantSelectionTest, ThreadsCreatingOneGpuProgramPublishExactlyOne)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        SubProgram* variant = Variant("RACE");
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        // Sized before the threads start, so each writes its own element without a lock. The main
        // thread reads them only after the joins.
        std::vector<const GpuProgram*> seen(4);
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // No thread goes on until all four have arrived, which brings their
                // EnsureGpuProgram calls close together.
                ++ready;
                while (ready.load() < 4)
                    std::this_thread::yield();
                variant->EnsureGpuProgram();
                seen[t] = variant->GetGpuProgram();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const GpuProgram* program : seen)
            EXPECT_EQ(program, seen[0]);
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(static_cast<const FakeGpuProgram*>(seen[0])->code, "vertex:RACE");
        EXPECT_TRUE(variant->m_Code.empty()) << "the winner freed the code";
        // This variant was never added to a program, so each attempt releases it. The create and
        // destroy counts can only match after that.
        SubProgram::Release(variant);
    }
    EXPECT_EQ(device.CountCalls("CreateGpuProgram"), device.CountCalls("DestroyGpuProgram"));
}

// One variant with SHADOWS_CUBE and POINT is enough to set the flag for the whole program, while
// SHADOWS_SOFT alone does not. Each stage is judged by its own variants.
TEST_F(VariantSelectionTest, ProgramsKnowWhetherTheyHaveShadowVariants)
{
    PassSpec pass;
    pass.programs = {{ShaderLab::kProgramSlotVertex, {"", "SHADOWS_CUBE POINT"}},
                     {ShaderLab::kProgramSlotFragment, {"SHADOWS_SOFT"}}};
    ShaderLab::Pass* built = BuildPass(pass, "Shadows", context.properties);
    EXPECT_TRUE(built->m_State.GetProgram(ShaderLab::kProgramSlotVertex)->m_HasShadowVariants);
    EXPECT_FALSE(built->m_State.GetProgram(ShaderLab::kProgramSlotFragment)->m_HasShadowVariants);
    built->Release();
}
}  // namespace variant_selection_tests
