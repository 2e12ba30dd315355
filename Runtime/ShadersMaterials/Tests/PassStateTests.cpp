// Render states of a pass: the template evaluated for a material's values,
// the cache of state objects by state key, and what pass application sets.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include <xxhash.h>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"

namespace pass_state_tests
{
using namespace shaderlab_test;
using ShaderLab::PassState;
using ShaderLab::StateValueToInt;

// Holds the four descriptions that one template evaluation fills, so a test can pass them on by
// value and pick out any field.
struct Descriptions
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
};

// Runs the template alone: no device object is made and the state cache is not touched. Either
// sheet may be null; a field bound to a property then reads from whichever sheet is left, or gives
// 0 when there is none.
Descriptions Evaluate(const PassState& state, const ShaderPropertySheet* material,
                      const ShaderPropertySheet* global = nullptr)
{
    Descriptions out;
    state.BuildStateDescriptions(material, global, out.blend, out.depth, out.raster, out.stencil);
    return out;
}

TEST(StateValueToInt, ClampsInFloatAndMapsNaNToZero)
{
    // The full int range is the hard case. As a float, kMax rounds up to 2147483648, one past the
    // largest int, so a value clamped in float and then converted could still overflow. The bound
    // has to come back as the integer itself.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case
    {
        float value;
        int minimum, maximum, expected;
    };
    // Fractions are cut toward zero, not rounded: 1.9 gives 1 and -1.9 gives -1. The two NaN rows
    // belong together: with the range 0 to 15 the result 0 could be mistaken for the minimum, but
    // with the full range the minimum is kMin, so 0 there proves that NaN has its own rule.
    const Case cases[] = {
        {40.7f, 0, 35, 35},        {-3.0f, 0, 35, 0},
        {8.9f, 0, 8, 8},           {1.9f, kMin, kMax, 1},
        {-1.9f, kMin, kMax, -1},   {3e9f, kMin, kMax, kMax},
        {-3e9f, kMin, kMax, kMin}, {std::numeric_limits<float>::infinity(), 0, 15, 15},
        {std::nanf(""), 0, 15, 0}, {std::nanf(""), kMin, kMax, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateValueToInt(c.value, c.minimum, c.maximum), c.expected) << c.value;
}

// Each test starts from the stored default template and an empty material, then changes just the
// fields it is about. Expected values for untouched fields therefore rest on SetStoredDefaults.
class PassStateTest : public ShaderLabTest
{
protected:
    void SetUp() override
    {
        ShaderLabTest::SetUp();
        SetStoredDefaults(state);
    }
    PassState state;
    ShaderPropertySheet material{kMemTempAlloc};
};

TEST_F(PassStateTest, PropertyValuesAreClampedToEachFieldsRange)
{
    // Each field is bound to a property of its own, so a table row can drive one field by setting
    // one float.
    state.m_BlendTargets[0].blendOp = FromProperty("_Op");
    state.m_BlendTargets[0].colorMask = FromProperty("_Mask");
    state.m_ZTest = FromProperty("_ZTest");
    state.m_ZWrite = FromProperty("_ZWrite");
    state.m_Cull = FromProperty("_Cull");
    state.m_StencilWriteMask = FromProperty("_WriteMask");
    state.m_OffsetUnits = FromProperty("_Units");
    state.m_OffsetFactor = FromProperty("_Factor");
    struct Case
    {
        // The getter returns float so that integer fields and the one true float field, the
        // slope-scaled bias, fit the same table. The integers involved are small enough to convert
        // exactly.
        const char* property;
        float value;
        std::function<float(const Descriptions&)> field;
        float expected;
    };
    // The rows show that fields do not share one conversion. The color mask clamps 256 to 15,
    // while the stencil write mask keeps the low eight bits of the integer: 256 becomes 0 and -1
    // becomes 255. Depth write asks whether the value is nonzero, so 0.25 gives 1 where truncation
    // would give 0. The offset units are truncated from 1.9 to 1, but the offset factor stays 1.9.
    const Case cases[] = {
        {"_Op", 40.7f, [](const Descriptions& d) { return d.blend.renderTarget[0].blendOp; }, 35},
        {"_Op", -3.0f, [](const Descriptions& d) { return d.blend.renderTarget[0].blendOp; }, 0},
        {"_Op", std::nanf(""), [](const Descriptions& d) { return d.blend.renderTarget[0].blendOp; }, 0},
        {"_Mask", 256.0f, [](const Descriptions& d) { return d.blend.renderTarget[0].writeMask; }, 15},
        {"_ZTest", 8.9f, [](const Descriptions& d) { return d.depth.depthFunc; }, 8},
        {"_ZWrite", 0.25f, [](const Descriptions& d) { return d.depth.depthWrite; }, 1},
        {"_ZWrite", 0.0f, [](const Descriptions& d) { return d.depth.depthWrite; }, 0},
        {"_Cull", 2.5f, [](const Descriptions& d) { return float(d.raster.cullMode); }, 2},
        {"_WriteMask", 256.0f, [](const Descriptions& d) { return d.stencil.writeMask; }, 0},
        {"_WriteMask", -1.0f, [](const Descriptions& d) { return d.stencil.writeMask; }, 255},
        {"_Units", 1.9f, [](const Descriptions& d) { return float(d.raster.depthBias); }, 1},
        {"_Factor", 1.9f, [](const Descriptions& d) { return d.raster.slopeScaledDepthBias; }, 1.9f},
    };
    for (const Case& c : cases)
    {
        // Emptying the sheet drops the property of the previous row, so each row is evaluated with
        // a single value set and the other bound fields read as missing.
        material.Clear(true);
        material.SetFloat(ShaderPropertyId(c.property), c.value);
        EXPECT_EQ(c.field(Evaluate(state, &material)), c.expected) << c.property << " = " << c.value;
    }
    // A property the material lacks comes from the global sheet, else 0.
    ShaderPropertySheet global(kMemTempAlloc);
    global.SetFloat(ShaderPropertyId("_ZTest"), 3.0f);
    material.Clear(true);
    EXPECT_EQ(Evaluate(state, &material, &global).depth.depthFunc, 3);
    EXPECT_EQ(Evaluate(state, &material, nullptr).depth.depthFunc, 0);
}

TEST_F(PassStateTest, OnlyTheFirstRenderTargetIsEvaluatedWithoutPerTargetBlending)
{
    // Every target gets the same unusual values, so a target that is read when it should not be
    // shows up at once in the checks below.
    for (ShaderLab::BlendTargetTemplate& target : state.m_BlendTargets)
    {
        target.srcBlend = Fixed(5);
        target.blendOp = Fixed(2);
        target.colorMask = Fixed(3);
    }
    Descriptions single = Evaluate(state, nullptr);
    EXPECT_EQ(single.blend.separateMRTBlend, 0);
    EXPECT_EQ(single.blend.renderTarget[0].srcBlend, 5);
    // Without separate blending the other targets do not copy target 0. They get fixed values:
    // full write mask 15, source factor 1, destination factor 0 and operation 0, although their
    // templates say 3, 5 and 2.
    for (int t = 1; t < 8; ++t)
    {
        const GfxRenderTargetBlendState& target = single.blend.renderTarget[t];
        EXPECT_EQ(target.writeMask, 15) << t;
        EXPECT_EQ(target.srcBlend, 1) << t;
        EXPECT_EQ(target.dstBlend, 0) << t;
        EXPECT_EQ(target.blendOp, 0) << t;
    }
    state.m_SeparateMRTBlend = true;
    // Alpha to mask is a nonzero test like depth write: 0.5 switches it on, where truncation to an
    // integer would leave it off.
    state.m_AlphaToMask = Fixed(0.5f);
    const Descriptions each = Evaluate(state, nullptr);
    EXPECT_EQ(each.blend.separateMRTBlend, 1);
    EXPECT_EQ(each.blend.alphaToMask, 1);
    // The last target stands for the rest: once separate blending is on, its own template values 5
    // and 3 come through.
    EXPECT_EQ(each.blend.renderTarget[7].srcBlend, 5);
    EXPECT_EQ(each.blend.renderTarget[7].writeMask, 3);
}

TEST_F(PassStateTest, TheGeneralStencilSetServesTheFacesTheCullModeLeavesToIt)
{
    // The compare values 5 for front, 6 for back and later 3 for the general set are all
    // different, so each result names the set it came from. While the general set is still at its
    // defaults, each face uses its own set.
    state.m_StencilOpFront.compare = Fixed(5);
    state.m_StencilOpBack.compare = Fixed(6);
    const Descriptions separate = Evaluate(state, nullptr);
    EXPECT_EQ(separate.stencil.stencilEnable, 1);
    EXPECT_EQ(separate.stencil.stencilFuncFront, 5);
    EXPECT_EQ(separate.stencil.stencilFuncBack, 6);

    // A changed compare value makes the general set count as non-default, and from here on it can
    // replace a face's own set.
    state.m_StencilOp.compare = Fixed(3);
    state.m_StencilOp.pass = Fixed(9);  // clamped to 7
    struct Case
    {
        int cull;
        int front;
        int back;
    };
    // With cull 0 the general set serves both faces, giving 3 and 3. With cull 1 it takes the back
    // face and the front keeps its 5; with cull 2 it takes the front face and the back keeps its
    // 6. The stencil stays enabled in each case.
    for (const Case c : {Case{0, 3, 3}, Case{1, 5, 3}, Case{2, 3, 6}})
    {
        state.m_Cull = Fixed(float(c.cull));
        const Descriptions d = Evaluate(state, nullptr);
        EXPECT_EQ(d.stencil.stencilFuncFront, c.front) << "cull " << c.cull;
        EXPECT_EQ(d.stencil.stencilFuncBack, c.back) << "cull " << c.cull;
        EXPECT_EQ(d.stencil.stencilEnable, 1);
    }
    // The loop leaves the cull mode at 2, so the front face still reads the general set here and
    // shows its clamped pass operation. A different last case in the table would change what this
    // line checks.
    EXPECT_EQ(Evaluate(state, nullptr).stencil.stencilPassOpFront, 7);
}

TEST_F(PassStateTest, DefaultStencilSetsStayDisabledWhateverTheReference)
{
    // The reference is left out when the sets are compared with their defaults, so a value of 5
    // alone must not turn the stencil test on.
    state.m_StencilRef = Fixed(5);
    // This goes through the cache instead of Evaluate, so the check covers the description stored
    // with the created state object, not just the evaluated one.
    state.PrepareStateObjects(0, nullptr, nullptr);
    ASSERT_EQ(state.GetStateCache().size(), 1u);
    EXPECT_EQ(state.GetStateCache()[0].stencil->sourceState.stencilEnable, 0);
    // A property that only names the default values still counts as a
    // property: the set is no longer default.
    state.m_StencilOpFront.pass = FromProperty("_Pass");
    // No sheet is given, so "_Pass" evaluates to 0, yet the stencil is enabled. The decision looks
    // at whether a field is bound to a property, not at the value it ends up with.
    EXPECT_EQ(Evaluate(state, nullptr).stencil.stencilEnable, 1);
}

TEST_F(PassStateTest, StatePropertiesAreTheRegularIdsTheTemplateReadsOnce)
{
    // "_Src" is bound here and again to the cull mode below, which checks that an id used by two
    // fields is collected once.
    state.m_BlendTargets[0].srcBlend = FromProperty("_Src");
    state.m_BlendTargets[3].srcBlend = FromProperty("_Unused");  // target 3 is not used
    state.m_ZTest = FromProperty("_ZTest");
    state.m_Cull = FromProperty("_Src");
    state.m_OffsetFactor = FromProperty("_WorldSpaceCameraPos");  // a built-in vector
    state.m_StencilOpBack.fail = FromProperty("_Fail");
    state.m_StencilRef = FromProperty("_Ref");  // not a state property

    ShaderPropertySheet defaults(kMemTempAlloc);
    // Just the three ids expected in the result are declared. "_Unused", "_WorldSpaceCameraPos"
    // and "_Ref" are not, so the undeclared flag staying false below also proves that these three
    // are skipped before the declaration check.
    for (const char* name : {"_Src", "_ZTest", "_Fail"})
        defaults.SetFloat(ShaderPropertyId(name), 1.0f);
    // The list already holds "_ZTest" and a foreign id, as if another pass had been collected into
    // it. Merging must keep the existing order and append just the missing ids: "_Other",
    // "_ZTest", then "_Src" and "_Fail".
    dynamic_array<std::int32_t> shaderList;
    shaderList.push_back(ShaderPropertyId("_Other"));
    shaderList.push_back(ShaderPropertyId("_ZTest"));
    state.CollectStateProperties(&defaults, shaderList);
    // The order matters, not just the membership, because the state key hashes values in list
    // order. Ids come in the order the template is walked: blend, depth test, then stencil.
    const std::vector<std::int32_t> expected = {ShaderPropertyId("_Src"), ShaderPropertyId("_ZTest"),
                                                ShaderPropertyId("_Fail")};
    EXPECT_EQ(std::vector<std::int32_t>(state.m_StateProperties.begin(), state.m_StateProperties.end()), expected);
    EXPECT_FALSE(state.m_StateUsesUndeclared);
    const std::vector<std::int32_t> merged = {ShaderPropertyId("_Other"), ShaderPropertyId("_ZTest"),
                                              ShaderPropertyId("_Src"), ShaderPropertyId("_Fail")};
    EXPECT_EQ(std::vector<std::int32_t>(shaderList.begin(), shaderList.end()), merged);

    // A vector of that name is not a declared float.
    defaults.Clear(true);
    defaults.SetFloat(ShaderPropertyId("_Src"), 1.0f);
    defaults.SetFloat(ShaderPropertyId("_ZTest"), 1.0f);
    defaults.SetVector(ShaderPropertyId("_Fail"), Vector4f(1, 1, 1, 1));
    // Collecting again on the same state must renew the flag that was false after the first call.
    state.CollectStateProperties(&defaults, shaderList);
    EXPECT_TRUE(state.m_StateUsesUndeclared);
}

TEST(ComputeStateKey, HashesTheFloatBitsInListOrder)
{
    InitializeFastPropertyNames();
    ShaderPropertySheet material(kMemTempAlloc);
    ShaderPropertySheet global(kMemTempAlloc);
    const std::int32_t a = ShaderPropertyId("_KeyA");
    const std::int32_t b = ShaderPropertyId("_KeyB");
    material.SetFloat(a, 2.0f);
    global.SetFloat(b, -1.5f);
    // The three ids cover the three sources of a value: the material, the global sheet, and
    // neither. The missing one is not skipped but adds 0.0, so the hash runs over 12 bytes.
    const std::int32_t ids[3] = {a, b, ShaderPropertyId("_KeyMissing")};
    const float values[3] = {2.0f, -1.5f, 0.0f};
    EXPECT_EQ(ShaderLab::ComputeStateKey(ids, 3, &material, &global),
              XXH32(values, sizeof(values), ShaderLab::kShaderLabHashSeed));
    // An empty list gives exactly 0, the key under which states that depend on no property are
    // prepared.
    EXPECT_EQ(ShaderLab::ComputeStateKey(ids, 0, &material, &global), 0u);
    // Long lists hash the same way from a temporary block.
    std::vector<std::int32_t> many(600, a);
    // The same id 600 times counts 600 times: the hash covers 2400 bytes, one float for each
    // position in the list, with no merging of duplicates.
    const std::vector<float> manyValues(600, 2.0f);
    EXPECT_EQ(ShaderLab::ComputeStateKey(many.data(), many.size(), &material, &global),
              XXH32(manyValues.data(), manyValues.size() * sizeof(float), ShaderLab::kShaderLabHashSeed));
}

// A shader whose one pass blends by "_SrcBlend" and tests depth by "_ZTest".
class StateKeyTest : public ShaderLabTest
{
protected:
    // The floats are the properties the shader declares, with their default values. Leaving out
    // one that the pass state reads makes that state use an undeclared property, which one of the
    // tests relies on.
    TestShader& MakeBlendShader(std::vector<std::pair<const char*, float>> floats = {{"_SrcBlend", 1}, {"_ZTest", 4}})
    {
        PassSpec pass;
        pass.state = [](PassState& s) {
            s.m_BlendTargets[0].srcBlend = FromProperty("_SrcBlend");
            s.m_ZTest = FromProperty("_ZTest");
        };
        ShaderSpec spec{"Blend", {{{}, 0, {pass}}}};
        spec.floats = std::move(floats);
        return MakeShader(spec);
    }
    ShaderLab::Pass& FirstPass(TestShader& shader) { return *shader.form->GetSubShader(0).GetPass(0); }
    // The key is computed from the values as they are now, with the material first and the
    // context's global properties behind it. It has to be taken again after either sheet changes;
    // a key kept from before would still name the old states.
    std::uint32_t KeyOf(TestShader& shader, const ShaderPropertySheet& material)
    {
        return ShaderLab::ComputeStateKey(shader.form->m_StateProperties, &material, &context.properties);
    }
    // Key and material come from the same sheet in one step, so the states found by the key are
    // the ones this material asks for. The shader need not have been prepared for that key.
    int Apply(TestShader& shader, const ShaderPropertySheet& material)
    {
        return FirstPass(shader).ApplyPass(KeyOf(shader, material), &material, context, &shader, 0, nullptr);
    }
};

// Rebuilds a line of the fake device's log, with the pointer in lower-case hexadecimal after 0x,
// so a test can tell which state object was set. The longest name used here needs 34 characters
// for a 64-bit pointer, well within the buffer.
std::string CallWith(const char* name, const void* pointer)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s(0x%" PRIxPTR ")", name, reinterpret_cast<std::uintptr_t>(pointer));
    return text;
}

TEST_F(StateKeyTest, MaterialsWithEqualStateValuesShareOneCacheEntry)
{
    TestShader& shader = MakeBlendShader();
    ShaderPropertySheet first(kMemTempAlloc);
    ShaderPropertySheet second(kMemTempAlloc);
    ShaderPropertySheet third(kMemTempAlloc);
    for (ShaderPropertySheet* sheet : {&first, &second, &third})
    {
        sheet->SetFloat(ShaderPropertyId("_SrcBlend"), 5.0f);
        sheet->SetFloat(ShaderPropertyId("_ZTest"), 4.0f);
        sheet->SetFloat(ShaderPropertyId("_Tint"), sheet == &second ? 9.0f : 1.0f);  // not a state property
    }
    third.SetFloat(ShaderPropertyId("_SrcBlend"), 6.0f);
    EXPECT_EQ(KeyOf(shader, first), KeyOf(shader, second));
    EXPECT_NE(KeyOf(shader, first), KeyOf(shader, third));
    // This is a reference to the pass's own array, so the sizes checked below follow its growth
    // without fetching it again.
    const dynamic_array<ShaderLab::StateCacheEntry>& cache = FirstPass(shader).m_State.GetStateCache();
    // One entry exists before any material is prepared, so the entries for materials start at
    // index 1.
    ASSERT_EQ(cache.size(), 1u);
    // The first material adds entry 1. The second has the same key and adds nothing, although its
    // "_Tint" differs; the third blends with 6 instead of 5 and adds entry 2.
    shader.form->PrepareStateObjects(KeyOf(shader, first), &first, &context.properties);
    shader.form->PrepareStateObjects(KeyOf(shader, second), &second, &context.properties);
    ASSERT_EQ(cache.size(), 2u);
    shader.form->PrepareStateObjects(KeyOf(shader, third), &third, &context.properties);
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[1].blend->sourceState.renderTarget[0].srcBlend, 5);
    EXPECT_EQ(cache[2].blend->sourceState.renderTarget[0].srcBlend, 6);

    // Application finds the entry of the key: the blend state of that entry.
    device.ClearLog();
    EXPECT_EQ(Apply(shader, third), 1 | (ShaderLab::kProgramSlotVertex << 4));
    const std::vector<std::string> calls = device.GetLog();
    ASSERT_GE(calls.size(), 4u);
    // Application may log other calls first, so the last four are compared: blend, depth, raster
    // and stencil, in that order. The stencil call is matched by its name alone.
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail[0], CallWith("SetBlendState", cache[2].blend));
    EXPECT_EQ(tail[1], CallWith("SetDepthState", cache[2].depth));
    EXPECT_EQ(tail[2], CallWith("SetRasterState", cache[2].raster));
    EXPECT_EQ(tail[3].rfind("SetStencilState(", 0), 0u);
    EXPECT_EQ(device.CountCalls("CreateBlendState"), 0) << "every state came from the cache";
}

TEST_F(StateKeyTest, AShaderWhoseStatesReadNoPropertyHasKeyZero)
{
    TestShader& shader = MakeShader({"Fixed", {{{}, 0, {PassSpec()}}}});
    ShaderPropertySheet material(kMemTempAlloc);
    // The material sets a value that blend shaders read, but no state of this shader is bound to
    // it, so the key must not change.
    material.SetFloat(ShaderPropertyId("_SrcBlend"), 7.0f);
    EXPECT_TRUE(shader.form->m_StateProperties.empty());
    EXPECT_EQ(KeyOf(shader, material), 0u);
}

TEST_F(StateKeyTest, AKeyNobodyPreparedIsPreparedAtApplicationInsteadOfDrawingWithKeyZero)
{
    TestShader& shader = MakeBlendShader();
    ShaderPropertySheet material(kMemTempAlloc);
    // "_ZTest" is left unset on purpose: a value found in neither sheet counts as 0 both in the
    // key and in the evaluated state.
    material.SetFloat(ShaderPropertyId("_SrcBlend"), 5.0f);
    device.ClearLog();
    // The first application misses the cache, creates the states and stores them under the
    // material's own key. The second one finds them, so the count of created blend states stays at
    // 1.
    Apply(shader, material);
    const dynamic_array<ShaderLab::StateCacheEntry>& cache = FirstPass(shader).m_State.GetStateCache();
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[1].key, KeyOf(shader, material));
    EXPECT_EQ(cache[1].blend->sourceState.renderTarget[0].srcBlend, 5);
    EXPECT_EQ(device.CountCalls("CreateBlendState"), 1);
    Apply(shader, material);
    EXPECT_EQ(device.CountCalls("CreateBlendState"), 1);
    EXPECT_EQ(cache.size(), 2u);

    // Render jobs may read the cache: then the states are built for the draw
    // alone.
    context.parallelRendering = true;
    // A new value is needed to get a key that is not cached yet; with 5 the entry from above would
    // be found and the parallel path would not be reached.
    material.SetFloat(ShaderPropertyId("_SrcBlend"), 6.0f);
    Apply(shader, material);
    // The cache keeps its 2 entries, since adding one could move the array while another thread
    // reads it. The count of 2 is the total since the log was cleared: one creation for the value
    // 5 and one for this draw.
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(device.CountCalls("CreateBlendState"), 2);
}

TEST_F(StateKeyTest, ThePassCacheStopsGrowingAtItsLimitWithOneWarning)
{
    TestShader& shader = MakeBlendShader();
    ShaderPropertySheet material(kMemTempAlloc);
    ReportCapture capture;
    // The entry present from the start takes one place, so the limit is reached three steps before
    // the last value and the final four keys are refused. One warning must cover them all. The
    // values also run past the depth test's upper bound of 8, but the key hashes the raw float, so
    // 8 and 9 are separate entries with equal states.
    for (int i = 1; i <= ShaderLab::kMaxStateCacheEntries + 3; ++i)
    {
        material.SetFloat(ShaderPropertyId("_ZTest"), float(i));
        shader.form->PrepareStateObjects(KeyOf(shader, material), &material, &context.properties);
    }
    EXPECT_EQ(FirstPass(shader).m_State.GetStateCache().size(), std::size_t(ShaderLab::kMaxStateCacheEntries));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    // A key beyond the limit still draws with its own states.
    device.ClearLog();
    // The material still holds the last value of the loop, whose key was refused. Its depth state
    // is created for this draw, and no second warning follows.
    Apply(shader, material);
    EXPECT_EQ(device.CountCalls("CreateDepthState"), 1);
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST_F(StateKeyTest, StatesReadingAnUndeclaredPropertyAreBuiltAtEveryApplication)
{
    TestShader& shader = MakeBlendShader({{"_SrcBlend", 1}});  // "_ZTest" is not declared
    ASSERT_TRUE(FirstPass(shader).m_State.m_StateUsesUndeclared);
    // An undeclared property can still get its value from the global sheet, which may change
    // between draws without the material being touched.
    context.properties.SetFloat(ShaderPropertyId("_ZTest"), 7.0f);
    ShaderPropertySheet material(kMemTempAlloc);
    const std::uint32_t key = KeyOf(shader, material);
    context.properties.SetFloat(ShaderPropertyId("_ZTest"), 6.0f);
    EXPECT_NE(KeyOf(shader, material), key) << "the key follows the global value";
    device.ClearLog();
    Apply(shader, material);
    Apply(shader, material);
    // Two applications with the same values create the depth state twice, and the cache stays at
    // its first entry: states that read an undeclared property are neither looked up nor stored.
    EXPECT_EQ(device.CountCalls("CreateDepthState"), 2);
    EXPECT_EQ(FirstPass(shader).m_State.GetStateCache().size(), 1u);
}

TEST_F(StateKeyTest, WithoutTheStencilSwitchOnlyTheReferenceIsRecorded)
{
    PassSpec pass;
    pass.state = [](PassState& s) { s.m_StencilRef = FromProperty("_Ref"); };
    // "_Ref" is declared with a default of 0, so the pass does not fall under the undeclared
    // property rule and just the reference varies.
    TestShader& shader = MakeShader({"Stencil", {{{}, 0, {pass}}}, "", {}, {{"_Ref", 0}}});
    ShaderPropertySheet material(kMemTempAlloc);
    material.SetFloat(ShaderPropertyId("_Ref"), 3.7f);
    device.ClearLog();
    Apply(shader, material);
    // With the switch on, the reference travels with the stencil state and no separate call is
    // made for it.
    EXPECT_EQ(device.CountCalls("SetStencilState"), 1);
    EXPECT_EQ(device.CountCalls("SetStencilRef"), 0);
    context.setStencilState = false;
    device.ClearLog();
    Apply(shader, material);
    EXPECT_EQ(device.CountCalls("SetStencilState"), 0);
    ASSERT_EQ(device.CountCalls("SetStencilRef"), 1);
    // The reference is truncated like other integer values, 3.7 to 3, and is still recorded when
    // the stencil state itself is left alone.
    EXPECT_EQ(device.GetLog().back(), "SetStencilRef(3)");
    EXPECT_EQ(device.GetStencilRef(), 3);
}
}  // namespace pass_state_tests

namespace pass_state_tests
{
// The material's shadow-caster grouping hash: the pass, the keywords and the
// values its chosen variants would be sent.
TEST_F(PassStateTest, ProgramValuesHashFollowsThePassTheKeywordsAndTheValuesSent)
{
    // Builds a pass with a single variant that has no keywords and is sent a single value,
    // "_Color". Calling it twice gives two passes that are equal in content and differ just in
    // identity.
    auto makePass = [] {
        auto* pass = new ShaderLab::Pass(ShaderLab::kPassKindNormal);
        auto* program = new ShaderLab::Program(1, ShaderLab::kProgramSlotVertex);
        const std::string code = "vertex:";
        auto* variant = new ShaderLab::SubProgram(
            0, ShaderKeywordSet(), reinterpret_cast<const std::uint8_t*>(code.data()), code.size(), "Hash", pass);
        variant->m_Parameters.AddVectorParam("_Color", 0, 0, 0, 4, -1, nullptr);
        program->AddSubProgram(variant);
        pass->m_State.AddProgram(ShaderLab::kProgramSlotVertex, program);
        // The local reference is given up once the program has been added; from here on it is
        // reached through the pass.
        ReleaseSharedObjectVirtual(program);
        return pass;
    };
    ShaderLab::Pass* pass = makePass();
    // Its hash must differ although its contents match, so the pass itself is part of the hash and
    // equal-looking passes are not grouped together.
    ShaderLab::Pass* other = makePass();
    material.SetVector(ShaderPropertyId("_Color"), Vector4f(1, 0, 0, 1));
    material.SetFloat(ShaderPropertyId("_Unread"), 1.0f);
    const std::uint32_t hash = pass->ComputeProgramValuesHash(ShaderKeywordSet(), &material, context);
    EXPECT_EQ(pass->ComputeProgramValuesHash(ShaderKeywordSet(), &material, context), hash);
    material.SetFloat(ShaderPropertyId("_Unread"), 2.0f);
    EXPECT_EQ(pass->ComputeProgramValuesHash(ShaderKeywordSet(), &material, context), hash) << "not sent";
    EXPECT_NE(other->ComputeProgramValuesHash(ShaderKeywordSet(), &material, context), hash);
    // The same variant is the only choice with or without "FOG_EXP", and still the hash changes:
    // the requested keywords count, not just the variant they select.
    EXPECT_NE(pass->ComputeProgramValuesHash(Keywords("FOG_EXP"), &material, context), hash);
    material.SetVector(ShaderPropertyId("_Color"), Vector4f(0, 1, 0, 1));
    EXPECT_NE(pass->ComputeProgramValuesHash(ShaderKeywordSet(), &material, context), hash);
    // No shader owns these two passes, so the test releases them itself.
    pass->Release();
    other->Release();
}
}  // namespace pass_state_tests
