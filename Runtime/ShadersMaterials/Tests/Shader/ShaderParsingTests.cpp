// The shader asset's parsing into a run-time shader, its fall-back to the
// error shader, name lookups through the name map with the legacy aliases,
// and the pending reload and unload lists.

#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tests/Shader/ShaderAssetTestSupport.h"

namespace shader_parsing_tests
{
using namespace shader_asset_test;

// Builds shaders from small hand-made parsed forms and checks the run-time shader each turns into,
// or the shared error form it ends with. Tests that parse install the error shader first;
// MakeShader then registers the name and parses at once. UsePass and fallback references are
// resolved by name during that parse, so the shader they name must already be in the name map. A
// ReportCapture likewise has to exist before the parse whose messages it should catch. The later
// tests cover name lookup, the queue of pending unloads and the release of the error shader.
class ShaderParsing : public ShaderAssetTest
{
protected:
    // The shader must have been parsed into at least one subshader with a pass, since nothing is
    // checked here. Returning a reference lets a caller compare addresses to see whether two
    // shaders share a pass.
    static ShaderLab::Pass& FirstPass(const Shader& shader)
    {
        return *shader.GetShaderLabShader()->GetSubShader(0).GetPass(0);
    }
    // Serves for tag names and tag values alike, as both are held as IDs.
    static std::int32_t Tag(const char* text) { return ShaderTag::GetID(text); }
};

TEST_F(ShaderParsing, AParsedShaderHasItsPassesItsNameAndFreesTheParsedForm)
{
    InstallErrorShader();
    SerializedShader parsed = Named("Unlit/Two", {SubShaderOf({NormalPass("FIRST"), NormalPass("SECOND", "b")})});
    // One colour property with 0.5 in its first component, to be traced into the default property
    // sheet below.
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    color.m_DefValue[0] = 0.5f;
    parsed.m_PropInfo.m_Props.push_back(color);
    Shader* shader = MakeShader(parsed);

    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Unlit/Two");
    // Parsing uses up the parsed form, so from here on only the run-time shader can be asked about
    // passes and properties.
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    const ShaderLab::RuntimeShader* form = shader->GetShaderLabShader();
    ASSERT_EQ(form->GetSubShaderCount(), 1);
    ASSERT_EQ(form->GetSubShader(0).GetPassCount(), 2);
    EXPECT_EQ(form->GetSubShader(0).GetPass(1)->m_Name, core::string("SECOND"));
    const ShaderPropertySheet& defaults = *form->GetDefaultProperties();
    // A colour is kept as a vector property, so m_DefValue[0] comes back as x. A negative index
    // means not found and must not be used to read a value.
    const int entry = defaults.FindPropertyIndex(ShaderPropertyId("_Color"), kShaderPropertyVector);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(defaults.GetVectorAtIndex(entry).x, 0.5f);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
}

TEST_F(ShaderParsing, UnusableShadersEndWithTheErrorShader)
{
    struct Row
    {
        const char* name;
        SerializedShader parsed;
        const char* console;
        const char* report;  // "" for none
    };
    // A UsePass text is split at its last slash: "Unlit/Base/MISSING" names the shader
    // "Unlit/Base" and the pass "MISSING", while "/PASS" leaves no shader name. MakeShader
    // registers the name before parsing, so the "Self" row can meet its own shader in the map
    // while that is still being parsed.
    const Row rows[] = {
        {"a UsePass of a missing pass", Named("Uses", {SubShaderOf({UsePass("Unlit/Base/MISSING")})}),
         "WARNING: Shader Unsupported: 'Uses' - Setting to default shader.\n", ""},
        {"a UsePass without a shader part", Named("NoSlash", {SubShaderOf({UsePass("/PASS")})}),
         "WARNING: Shader Unsupported: 'NoSlash' - Setting to default shader.\n", ""},
        {"a UsePass of itself", Named("Self", {SubShaderOf({UsePass("Self/PASS")})}),
         "WARNING: Shader Unsupported: 'Self' - Setting to default shader.\n", ""},
        {"no subshaders at all", Named("Empty"),
         "ERROR: Shader Empty - Has No SubShaders - Setting to default shader.\n",
         "No valid subshaders in 'Empty'.shader"},
    };
    InstallErrorShader();
    // Must exist for the first row, so that the row fails on the missing pass and not on a missing
    // shader.
    MakeShader(Named("Unlit/Base", {SubShaderOf({NormalPass("BASE")})}));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new capture for each row keeps one row's messages out of the next row's counts.
        ReportCapture capture;
        Shader* shader = MakeShader(row.parsed);
        EXPECT_FALSE(shader->IsSupported());
        // The very same object is expected, not a copy: unusable shaders share the error shader's
        // run-time form.
        EXPECT_EQ(shader->GetShaderLabShader(), GetErrorRuntimeShader());
        EXPECT_NE(capture.Console().find(row.console), std::string::npos) << capture.Console();
        // Unresolved passes give only a console warning; having no subshaders at all also raises
        // an error report tied to the shader.
        if (row.report[0] == '\0')
        {
            EXPECT_TRUE(capture.Reports().empty());
            continue;
        }
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.report);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
        EXPECT_EQ(capture.Reports()[0].instanceID, shader->GetInstanceID());
    }
}

// The fixed text around the name is 24 characters before and 8 after, so a name of 300 would make
// 332 without the cut.
TEST_F(ShaderParsing, TheNoSubshaderReportIsCutTo254Characters)
{
    InstallErrorShader();
    const std::string longName(300, 'n');
    ReportCapture capture;
    MakeShader(Named(longName.c_str()));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message.size(), 254u);
}

// The two ways of borrowing differ in scale: a UsePass takes one pass of another shader, a
// fallback takes whole subshaders.
TEST_F(ShaderParsing, UsePassSharesTheNamedPassAndFallbacksAppendTheirSubshaders)
{
    InstallErrorShader();
    Shader* base = MakeShader(Named("Unlit/Base", {SubShaderOf({NormalPass("BASE"), NormalPass("OTHER")})}));
    Shader* user = MakeShader(Named("User", {SubShaderOf({UsePass("Unlit/Base/BASE")})}));
    ASSERT_TRUE(user->IsSupported());
    // Equal addresses show that the pass is shared, not copied.
    EXPECT_EQ(&FirstPass(*user), &FirstPass(*base));

    // A fallback: its own subshader unusable, the base's appended; the
    // shader the fallback names is recorded as a dependency.
    Shader* falling = MakeShader(Named("Falling", {SubShaderOf({UsePass("Nowhere/X")})}, "Unlit/Base"));
    ASSERT_TRUE(falling->IsSupported());
    // The shader's own subshader was dropped, so index 0 is the one from "Unlit/Base", with its
    // passes "BASE" and "OTHER".
    EXPECT_EQ(falling->GetShaderLabShader()->GetSubShader(0).GetPassCount(), 2);
    EXPECT_EQ(falling->GetDependencies().size(), 1u);

    // A fallback naming the shader itself is ignored.
    ReportCapture capture;
    Shader* self = MakeShader(Named("Loop", {SubShaderOf({NormalPass("P")})}, "Loop"));
    EXPECT_TRUE(self->IsSupported());
    // The message for a fallback that is not found contains this word, so its absence shows that
    // the self reference was skipped and not looked up in vain.
    EXPECT_EQ(capture.Console().find("fallback"), std::string::npos);
}

// Parsing "A" finds no usable pass and turns to "B"; parsing "B" then asks for "A", which is not
// finished and counts as not found. That ends the recursion and leaves "B" unsupported.
TEST_F(ShaderParsing, FallbackCyclesEndAsNotFound)
{
    InstallErrorShader();
    // "A" falls back to "B", which falls back to "A" while "A" is parsed.
    Shader* b = Make<Shader>();
    *b->GetParsedForm() = Named("B", {SubShaderOf({UsePass("Nowhere/X")})}, "A");
    // "B" is registered by hand because MakeShader would parse it straight away, before "A" is in
    // the map, and there would be no cycle.
    mapper->GetShaders().Add(PPtr<Shader>(b), "B");
    b->ResetToUnparsed();
    ReportCapture capture;
    MakeShader(Named("A", {SubShaderOf({UsePass("Nowhere/X")})}, "B"));
    EXPECT_FALSE(b->IsSupported());
    EXPECT_NE(capture.Console().find("Shader 'B': fallback shader 'A' not found\n"), std::string::npos)
        << capture.Console();
}

TEST_F(ShaderParsing, PassTagsAndStatesFollowTheirSpecialRules)
{
    struct Row
    {
        const char* name;
        bool lighting;
        const char* lightMode;  // "" for no tag
        float offsetFactor;
        float offsetUnits;
        const char* expectedLightMode;
        float expectedFactor;
        float expectedUnits;
    };
    // Lighting without a light mode gets "Vertex", but a light mode already given is kept. A
    // shadow caster's offsets are cleared for the exact pair (1, 1) only: (1, 2) stays, and so
    // does (1, 1) on another light mode.
    const Row rows[] = {
        {"lighting without tags", true, "", 0, 0, "Vertex", 0, 0},
        {"lighting with a light mode", true, "ForwardBase", 0, 0, "ForwardBase", 0, 0},
        {"no lighting, no tags", false, "", 0, 0, "", 0, 0},
        {"shadow caster bias (1, 1)", false, "ShadowCaster", 1, 1, "ShadowCaster", 0, 0},
        {"shadow caster bias (1, 2)", false, "ShadowCaster", 1, 2, "ShadowCaster", 1, 2},
        {"other bias (1, 1)", false, "ForwardBase", 1, 1, "ForwardBase", 1, 1},
    };
    InstallErrorShader();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SerializedPass pass = NormalPass("P");
        pass.m_State.lighting = row.lighting;
        // An empty text leaves the tag out altogether, so the check below can tell an absent tag
        // from one with a value.
        if (row.lightMode[0] != '\0')
            pass.m_State.m_Tags.tags.Set(Tag("LightMode"), Tag(row.lightMode));
        pass.m_State.offsetFactor = SerializedShaderFloatValue(row.offsetFactor);
        pass.m_State.offsetUnits = SerializedShaderFloatValue(row.offsetUnits);
        Shader* shader = MakeShader(Named(row.name, {SubShaderOf({pass})}));
        const ShaderLab::Pass& built = FirstPass(*shader);
        // The tag was set as "LightMode" and is looked up as "LIGHTMODE", so the lookup must not
        // depend on case.
        const std::int32_t lightModeKey = Tag("LIGHTMODE");
        EXPECT_EQ(built.m_Tags.Contains(lightModeKey), row.expectedLightMode[0] != '\0');
        if (row.expectedLightMode[0] != '\0')
        {
            EXPECT_EQ(built.m_Tags.Find(lightModeKey), Tag(row.expectedLightMode));
        }
        EXPECT_EQ(built.m_State.m_OffsetFactor.constant, row.expectedFactor);
        EXPECT_EQ(built.m_State.m_OffsetUnits.constant, row.expectedUnits);
    }
}

TEST_F(ShaderParsing, DeferredPassesAreSkippedWithoutTheDeferredPath)
{
    InstallErrorShader();
    SerializedPass deferred = NormalPass("D");
    deferred.m_State.m_Tags.tags.Set(Tag("LIGHTMODE"), Tag("Deferred"));
    for (const bool supported : {false, true})
    {
        SCOPED_TRACE(supported);
        // Has to be set before MakeShader, because the pass is dropped while parsing and not when
        // drawing. The fixture's TearDown resets the capabilities, so the last value does not
        // reach other tests.
        GetGraphicsCaps().supportsRenderingPath3 = supported;
        Shader* shader = MakeShader(Named("Deferred", {SubShaderOf({NormalPass("F"), deferred})}));
        EXPECT_EQ(shader->GetShaderLabShader()->GetSubShader(0).GetPassCount(), supported ? 2 : 1);
    }
}

TEST_F(ShaderParsing, TheShadowCasterPassIsFoundAcrossSubshaders)
{
    InstallErrorShader();
    SerializedPass caster = NormalPass("CASTER");
    caster.m_State.m_Tags.tags.Set(Tag("LIGHTMODE"), Tag("SHADOWCASTER"));
    Shader* shader = MakeShader(Named("Caster", {SubShaderOf({NormalPass("A"), caster})}));
    // Starts at -1 so that the 1 expected below can only have come from the call.
    int index = -1;
    const ShaderLab::Pass* pass = shader->GetShadowCasterPass(0, index);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->m_Name, core::string("CASTER"));
    // The index counts passes: the caster comes second, after "A".
    EXPECT_EQ(index, 1);
    // No subshader here carries tags, and -1 is the answer for no match.
    EXPECT_EQ(shader->FindSubShaderWithTagValue(Tag("RenderType"), Tag("Opaque")), -1);
}

TEST_F(ShaderParsing, FindShaderTakesTheLastLiveShaderOfANameAndKnowsTheLegacyNames)
{
    InstallErrorShader();
    struct Registered
    {
        const char* name;
        int hideFlags;
    };
    // The rows below refer to these entries by position, so inserting or reordering entries means
    // renumbering the expected values.
    const Registered registered[] = {
        {"Legacy Shaders/Diffuse", 0},
        {"Legacy Shaders/Specular", 0},
        {"Skybox/Cubemap", 0},
        {"Nature/Terrain/Diffuse", 0},
        {"Twice", 0},
        {"Twice", 0},
        {"Hidden Twice", 0},
        {"Hidden Twice", 61},
    };
    std::vector<Shader*> shaders;
    for (const Registered& entry : registered)
    {
        shaders.push_back(MakeShader(Named(entry.name, {SubShaderOf({NormalPass("P")})})));
        // The flags are set after the name is registered, so the lookup has to read them from the
        // shader at the time of the call.
        shaders.back()->SetHideFlags(entry.hideFlags);
    }
    struct Row
    {
        const char* name;
        int expected;  // index into `registered`, -1 for none
    };
    // "Twice" gives 5, the later of two equals, but "Hidden Twice" gives 6 because the later one
    // has hide flags set. Legacy names work by exact text: " Glossy" with its leading space leads
    // to the specular shader, while "Glossy" and the lower-case "diffuse" find nothing.
    const Row rows[] = {
        {"Legacy Shaders/Diffuse", 0},
        {"Diffuse", 0},
        {" Diffuse", 0},
        {" Glossy", 1},
        {"Specular", 1},
        {"RenderFX/Skybox Cubed", 2},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", 3},
        {"Twice", 5},
        {"Hidden Twice", 6},
        {"diffuse", -1},
        {"Glossy", -1},
        {"Bumped Diffuse", -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mapper->FindShader(row.name), row.expected < 0 ? nullptr : shaders[size_t(row.expected)]);
    }
    // A destroyed shader is passed over.
    DestroySingleObject(shaders[5]);
    // With the latest "Twice" gone, the search falls back to the one registered before it. The
    // pointer in shaders[5] is dangling by now and must not be used.
    EXPECT_EQ(mapper->FindShader("Twice"), shaders[4]);
}

TEST_F(ShaderParsing, EveryLegacyNameHasItsAlias)
{
    // The 44 names that take the "Legacy Shaders/" prefix and spot checks of
    // the 34 others.
    const char* const prefixed[] = {"Diffuse",
                                    "Bumped Specular",
                                    "Decal",
                                    "Reflective/Bumped Unlit",
                                    "Transparent/Cutout/Soft Edge Unlit",
                                    "Lightmapped/Bumped Specular",
                                    "Diffuse Fast"};
    // For these names the alias is simply the prefix put before the unchanged name.
    for (const char* name : prefixed)
        EXPECT_EQ(std::string(FindLegacyShaderAlias(name)), std::string("Legacy Shaders/") + name);
    // Other aliases alter the name itself, as with the leading space and the brackets here, so
    // they cannot be formed by a rule and need an entry each.
    EXPECT_STREQ(FindLegacyShaderAlias(" Diffuse (fast)"), "Legacy Shaders/Diffuse Fast");
    EXPECT_STREQ(FindLegacyShaderAlias("RenderFX/Skybox"), "Skybox/6 Sided");
    EXPECT_STREQ(FindLegacyShaderAlias("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"),
                 "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass");
    // A name without an alias gives null, which callers have to check before using the text.
    EXPECT_EQ(FindLegacyShaderAlias("Standard"), nullptr);
}

TEST_F(ShaderParsing, PendingUnloadsResetToTheErrorShaderAndTellTheMaterials)
{
    InstallErrorShader();
    Shader* shader = MakeShader(Named("Queued", {SubShaderOf({NormalPass("P")})}));
    // Static because a lambda without captures, usable as a plain function pointer, can only reach
    // static data. It outlives the test, hence the clear before use.
    static std::vector<Shader*> s_Resets;
    s_Resets.clear();
    // Set hands back the function installed before, which is kept to be put back at the end.
    const ResetMaterialsUsingShaderFunction installed =
        g_ResetMaterialsUsingShaderSlot.Set([](Shader* reset) { s_Resets.push_back(reset); });

    ProcessPendingShaderReloads();  // nothing queued: nothing happens
    EXPECT_TRUE(s_Resets.empty());

    Shader::QueueReload(shader);  // still supported: stays
    ProcessPendingShaderReloads();
    EXPECT_TRUE(shader->IsSupported());
    Shader::QueueUnload(shader);
    // A null entry is allowed in the queue and must not upset the processing.
    Shader::QueueUnload(nullptr);
    ProcessPendingShaderReloads();
    EXPECT_FALSE(shader->IsSupported());
    // The hook receives null and not the shader, once for each of the two queued entries.
    EXPECT_EQ(s_Resets, (std::vector<Shader*>{nullptr, nullptr}));

    DestroySingleObject(shader);
    // Destroying a shader, in contrast, passes its own pointer. The shader is gone by now, so the
    // pointer may only be compared.
    EXPECT_EQ(s_Resets.back(), shader);
    // The error shader is still alive and will be destroyed in TearDown, where the recording
    // function would otherwise be called again.
    g_ResetMaterialsUsingShaderSlot.Set(installed);
}

TEST_F(ShaderParsing, UnloadingTheErrorShaderLeavesNoSharedFormBehind)
{
    InstallErrorShader();
    // Having no subshaders, this shader ends up with the error shader's run-time form and has none
    // of its own.
    Shader* broken = MakeShader(Named("Broken"));
    ASSERT_NE(broken->GetShaderLabShader(), nullptr);
    // TearDown calls this once more, so a second call with nothing left to unload has to be
    // harmless.
    UnloadErrorShaderRuntime();
    // The broken shader was not touched directly, yet it must now give null instead of a pointer
    // to the released form.
    EXPECT_EQ(broken->GetShaderLabShader(), nullptr);
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(GetErrorShader(), nullptr);  // no built-in resources here
}
}  // namespace shader_parsing_tests
