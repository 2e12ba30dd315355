// What the device sees when materials apply passes: the material's keywords
// choose the variant for the call only, a snapshot applies its own key and
// sheet, and a pass that cannot be applied leaves the pass state as it was.
// Device handles are numbered by first appearance in each trace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"

namespace material_pass_tests
{
using namespace material_test;

class MaterialPasses : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        // One pass whose programs have a plain and a "KEYED" variant; culling
        // reads "_Cull".
        SerializedPass pass = NormalPass("", "plain");
        for (int slot : {kProgramSlotVertex, kProgramSlotFragment})
        {
            SerializedSubProgram keyed = CodeVariant(slot == kProgramSlotVertex ? "vertex:keyed" : "fragment:keyed");
            keyed.m_KeywordSet.Enable(GetOrCreateKeywordIndex("KEYED"));
            pass.m_Programs[slot].m_SubPrograms.push_back(keyed);
        }
        pass.m_State.culling.name = FastPropertyName("_Cull");
        SerializedShader parsed = Named("Keyed", {SubShaderOf({pass})});
        parsed.m_PropInfo.m_Props = {DeclaredProperty("_Cull", kSerializedPropertyFloat, {2.0f})};
        keyedShader = MakeShader(parsed);
    }

    // The device calls since the last ClearLog, handles renumbered.
    std::vector<std::string> Trace() const { return CanonicalizeGfxTrace(device.GetLog()); }

    Shader* keyedShader = nullptr;
};

TEST_F(MaterialPasses, TheMaterialsKeywordsChooseTheVariantForTheCallOnly)
{
    struct Case
    {
        const char* name;
        const char* keywords;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"no keywords",
         "",
         {"CountSetPassCall()", "SetShadersThreadable(#1, #2, null, null, null, null)", "SetBlendState(#3)",
          "SetDepthState(#4)", "SetRasterState(#5)", "SetStencilState(#6, 0)"}},
        {"KEYED",
         "KEYED",
         {"CountSetPassCall()", "CreateGpuProgram(vertex:keyed)", "SetGpuProgramName(#1, \"Keyed\")",
          "CreateGpuProgram(fragment:keyed)", "SetGpuProgramName(#2, \"Keyed\")",
          "SetShadersThreadable(#1, #2, null, null, null, null)", "SetBlendState(#3)", "SetDepthState(#4)",
          "SetRasterState(#5)", "SetStencilState(#6, 0)"}},
    };
    ShaderPassState& state = GetShaderPassState();
    const ShaderKeywordSet global = shaderlab_test::Keywords("GLOBAL_ONE");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material* material = Material::CreateMaterial(keyedShader, 0);
        material->SetShaderKeywords(c.keywords);
        state.keywords = global;
        device.ClearLog();
        AppliedPass applied;
        EXPECT_GE(material->SetPassWithShader(0, nullptr, state, 0, &applied), 0);
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(state.keywords, global);
        EXPECT_NE(applied.subPrograms[kProgramSlotVertex], nullptr);
        EXPECT_EQ(applied.subPrograms[0], nullptr);
    }
}

TEST_F(MaterialPasses, APassThatCannotBeAppliedLeavesTheStatesKeywordsAlone)
{
    ShaderPassState& state = GetShaderPassState();
    state.keywords = shaderlab_test::Keywords("GLOBAL_ONE");
    const ShaderKeywordSet before = state.keywords;
    Material* material = Material::CreateMaterial(keyedShader, 0);
    material->SetShaderKeywords("KEYED");
    device.ClearLog();
    for (const auto& [pass, subShader] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 3}})
    {
        EXPECT_EQ(material->SetPass(pass, state, subShader), -1);
        EXPECT_EQ(state.keywords, before);
    }
    EXPECT_TRUE(Trace().empty());
}

TEST_F(MaterialPasses, ASnapshotAppliesTheStateItWasTakenWith)
{
    ShaderPassState& state = GetShaderPassState();
    Material* material = Material::CreateMaterial(keyedShader, 0);
    SharedMaterialData* snapshot = material->AcquireSharedMaterialData();  // culls back faces (2)
    material->SetFloat(ShaderPropertyId("_Cull"), 0.0f);
    ShaderLab::Pass& pass = *keyedShader->GetShaderLabShader()->GetSubShader(0).GetPass(0);

    device.ClearLog();
    EXPECT_GE(material->SetPass(0, state, 0), 0);  // refreshes the key first: new states for cull 0
    EXPECT_GE(SetPassWithSharedData(*snapshot, state, pass, 0), 0);
    // The refreshed key's states are made first; the material draws with
    // their raster state (#5, no culling), the snapshot with the one of
    // its own key (#7, back faces culled).
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "CreateBlendState(bytes=68:0f6f08d5)",
                           "CreateDepthState({write=1 func=4})",
                           "CreateRasterState({cull=0 bias=0 slope=0})",
                           "CreateStencilState(bytes=11:bd62e5ec)",
                           "CountSetPassCall()",
                           "SetShadersThreadable(#1, #2, null, null, null, null)",
                           "SetBlendState(#3)",
                           "SetDepthState(#4)",
                           "SetRasterState(#5)",
                           "SetStencilState(#6, 0)",
                           "CountSetPassCall()",
                           "SetShadersThreadable(#1, #2, null, null, null, null)",
                           "SetBlendState(#3)",
                           "SetDepthState(#4)",
                           "SetRasterState(#7)",
                           "SetStencilState(#6, 0)",
                       }));
    ReleaseSharedMaterialData(snapshot);
}
}  // namespace material_pass_tests
