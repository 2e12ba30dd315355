// The procedural material at run time: time animation, input validation and
// changes, the "BakeAndDiscard" refusal, frozen materials, package and
// texture refreshes, alpha-source identifiers, the channel shuffles linking
// asks for, clones (the per-renderer copy and its own textures), and the
// rebuild of every procedural material.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Tests/Procedural/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace procedural_material_tests
{
using namespace procedural_test;

using ProceduralMaterialTest = ProceduralTest;

// Walks a list of times through UpdateTime, with one generation expected for each accepted time
// and none for a refused one.
TEST_F(ProceduralMaterialTest, UpdateTimeSetsTimeOnlyWhenTheRateAllowsOrTimeWentBack)
{
    MakeSystem();
    ProceduralMaterial* material =
        MakeMaterial(kProceduralLoadingGenerate, {Input("$time", 101)}, kProceduralFlagAnimated);
    // The generation queued by loading is drained first, so the loop starts with nothing in
    // flight.
    RunUntilIdle();
    EXPECT_EQ(system->GetAnimatedMaterials(), (std::vector<int32_t>{material->GetInstanceID()}));
    struct Step
    {
        float time;
        bool sets;
    };
    // The interval runs from the last accepted time, not the last call: 1.030 is 0.03 after 1.000
    // and is refused, while 1.050 is accepted at 0.05 after 1.000, though only 0.02 after the
    // refused call. 0.500 lies before 1.050 and is accepted at once, becoming the new base that
    // refuses 0.510.
    const Step steps[] = {{1.000f, true}, {1.030f, false}, {1.050f, true}, {0.500f, true}, {0.510f, false}};
    float expected = 0.0f;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        // Read before the call, so the check below measures only what this step queues.
        const int32_t pending = material->GetPendingGenerations();
        material->UpdateTime(step.time);
        if (step.sets)
            expected = step.time;
        // A refused step must leave the previously accepted time in the input, which is why
        // expected changes only for steps that set.
        EXPECT_EQ(material->GetData().FindInput("$time")->value.scalar[0], expected);
        EXPECT_EQ(material->GetPendingGenerations(), pending + (step.sets ? 1 : 0));
        RunUntilIdle();
    }
    // The system's update animates during play only.
    material->SetAnimationUpdateRate(0);
    // A rate of 0 stops animation altogether: 9.0 is far beyond the last accepted 0.5, yet the
    // input stays at 0.5.
    material->UpdateTime(9.0f);
    EXPECT_EQ(material->GetData().FindInput("$time")->value.scalar[0], expected);
}

// No system is made here, so the test sees only what SetInputValue stores and flags, without any
// generation.
TEST_F(ProceduralMaterialTest, InputValuesAreValidatedBeforeTheyAreCompared)
{
    struct Case
    {
        const char* name;
        int32_t kitType;
        int32_t type;
        bool clamp;
        float minimum, maximum;
        float set;
        float stored;
    };
    // Clamping applies only with the flag: 2.6 on an integer with maximum 2 stores 2 when clamped
    // but rounds to 3, past the maximum, when not. Floats are never rounded, so 1.5 is kept when
    // free. An enumeration takes only listed values: 5 is kept, and 4, which is not in the list,
    // becomes 3.
    const Case cases[] = {
        {"integer clamped", kSubstanceKitInteger, 1, true, 0.0f, 2.0f, 2.6f, 2.0f},
        {"integer rounded", kSubstanceKitInteger, 1, false, 0.0f, 2.0f, 2.4f, 2.0f},
        {"integer rounded up", kSubstanceKitInteger2, 1, false, 0.0f, 2.0f, 2.6f, 3.0f},
        {"integer clamped below", kSubstanceKitInteger3, 1, true, 1.0f, 5.0f, -3.0f, 1.0f},
        {"float clamped", kSubstanceKitFloat, 1, true, 0.0f, 1.0f, 1.5f, 1.0f},
        {"float free", kSubstanceKitFloat, 1, false, 0.0f, 1.0f, 1.5f, 1.5f},
        {"enumeration not listed", kSubstanceKitInteger, kSubstanceInputTypeEnum, false, 0.0f, 9.0f, 4.0f, 3.0f},
        {"enumeration listed", kSubstanceKitInteger, kSubstanceInputTypeEnum, false, 0.0f, 9.0f, 5.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubstanceInput input = Input("value", 101, c.kitType);
        input.type = c.type;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        input.flags = c.clamp ? uint32_t(kSubstanceInputClamp) : 0u;
        // All cases carry the list, but only the enumeration type consults it: "integer rounded"
        // stores 2, which is not listed.
        input.enumValues = {SubstanceEnumItem{3, "three"}, SubstanceEnumItem{5, "five"}};
        ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate, {input});
        SubstanceValue value;
        value.scalar[0] = c.set;
        material->SetInputValue("value", value);
        EXPECT_EQ(material->GetData().inputs[0].value.scalar[0], c.stored);
        // The change is flagged even where validation replaced the requested value with another.
        EXPECT_NE(material->GetData().inputs[0].flags & kSubstanceInputValueChanged, 0u);
    }
}

// The first set marks the material and its inputs; the repeat must find the value equal and leave
// every mark clear.
TEST_F(ProceduralMaterialTest, SettingTheSameValueTwiceChangesAndQueuesNothing)
{
    MakeSystem();
    ProceduralMaterial* material =
        MakeMaterial(kProceduralLoadingCache, {Input("roughness", 101), Input("metal", 102)});
    RunUntilIdle();
    // Flags left by loading are cleared on the material and on both inputs, so those seen later
    // can come only from SetInputValue.
    material->ClearFlags(kProceduralFlagInputsChanged | kProceduralFlagRegenerateAll);
    for (SubstanceInput& input : material->GetData().inputs)
        input.flags = 0;

    SubstanceValue value;
    value.scalar[0] = 0.5f;
    material->SetInputValue("roughness", value);
    // A change of a caching material stops the cache and regenerates everything.
    EXPECT_TRUE(material->HasFlag(kProceduralFlagInputsChanged));
    EXPECT_TRUE(material->HasFlag(kProceduralFlagRegenerateAll));
    // The two input flags differ in reach: the value flag marks only the input that was set, while
    // the other spreads to all inputs of this caching material, including the untouched "metal".
    EXPECT_EQ(material->GetData().inputs[0].flags, kSubstanceInputValueChanged | kSubstanceInputChanged);
    EXPECT_EQ(material->GetData().inputs[1].flags, kSubstanceInputChanged);

    material->ClearFlags(kProceduralFlagInputsChanged | kProceduralFlagRegenerateAll);
    for (SubstanceInput& input : material->GetData().inputs)
        input.flags = 0;
    // 0.5 is already stored, so the call ends without marking anything.
    material->SetInputValue("roughness", value);
    EXPECT_FALSE(material->HasFlag(kProceduralFlagInputsChanged));
    EXPECT_EQ(material->GetData().inputs[0].flags, 0u);
    // Checked after both calls: even the real change only left flags behind, since setting an
    // input does not itself queue a generation.
    EXPECT_TRUE(system->GetWorkerQueue().empty());
    EXPECT_FALSE(system->IsProcessing());

    // By label when no name matches.
    material->GetData().inputs[1].label = "Metallic";
    // "Metallic" matches neither "roughness" nor "metal" as a name, so the lookup falls back to
    // labels and reaches the second input.
    material->SetInputValue("Metallic", value);
    EXPECT_EQ(material->GetData().inputs[1].value.scalar[0], 0.5f);
}

// The refusal depends on both the loading behavior and the play state, so the same call is made
// once during play and once outside it.
TEST_F(ProceduralMaterialTest, BakeAndDiscardInputsCannotBeSetDuringPlay)
{
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingBakeAndDiscard, {Input("roughness", 101)});
    SubstanceValue value;
    value.scalar[0] = 0.5f;
    {
        ReportCapture reports;
        material->SetInputValue("roughness", value);
        // Asserted rather than expected, because the next line indexes the first report.
        ASSERT_EQ(reports.Reports().size(), 1u);
        const ReportCapture::Report report = reports.Reports()[0];
        EXPECT_EQ(report.message, "ProceduralMaterial Wood is in 'BakeAndDiscard' mode and its inputs cannot be set.");
        EXPECT_EQ(report.mode, kModeWarning);
        EXPECT_EQ(report.instanceID, material->GetInstanceID());
        EXPECT_EQ(material->GetData().inputs[0].value.scalar[0], 0.0f);
    }
    // With play off the same material accepts the value, so the refusal is not a lasting state of
    // the material.
    SetWorldPlayingForTests(false);
    material->SetInputValue("roughness", value);
    EXPECT_EQ(material->GetData().inputs[0].value.scalar[0], 0.5f);
}

TEST_F(ProceduralMaterialTest, AFrozenMaterialRefusesQueueingAndInputs)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingDoNothing, {Input("roughness", 101)});
    material->AddFlags(kProceduralFlagFrozen);
    ReportCapture reports;
    // RebuildTextures is refused inside the queueing step, so the message names QueueSubstance()
    // and not the method called here.
    material->RebuildTextures();
    SubstanceValue value;
    value.scalar[0] = 0.5f;
    material->SetInputValue("roughness", value);
    EXPECT_EQ(reports.Messages(),
              (std::vector<std::string>{"ProceduralMaterial Wood has been frozen with FreezeAndReleaseSourceData() and "
                                        "QueueSubstance() cannot be used anymore.",
                                        "ProceduralMaterial Wood has been frozen with FreezeAndReleaseSourceData() and "
                                        "SetInputValue() cannot be used anymore."}));
    EXPECT_EQ(reports.Reports()[0].mode, kModeError);
    EXPECT_TRUE(system->GetWorkerQueue().empty());
    // The refusal comes before the value is stored, so the input keeps its initial 0.
    EXPECT_EQ(material->GetData().inputs[0].value.scalar[0], 0.0f);
}

TEST_F(ProceduralMaterialTest, AMissingPackageOrTextureFailsTheMaterial)
{
    MakeSystem();
    auto* noPackage = Make<ProceduralMaterial>();
    // No object has this identifier. AwakeFromLoad resolves the reference, so it has to be
    // assigned before that call; on failure the reference is reset to 0 and nothing is queued.
    noPackage->GetPackage().instanceID = 4242;
    noPackage->GetTextures().push_back(PPtr<ProceduralTexture>(MakeTexture({201})));
    noPackage->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_TRUE(noPackage->HasFlag(kProceduralFlagFailed));
    EXPECT_EQ(noPackage->GetPackage().instanceID, 0);
    EXPECT_EQ(noPackage->GetPendingGenerations(), 0);

    // The reverse case: the package exists, but the second of the two textures does not.
    auto* noTexture = Make<ProceduralMaterial>();
    noTexture->GetPackage().instanceID = kPackageID;
    noTexture->GetTextures().push_back(PPtr<ProceduralTexture>(MakeTexture({201})));
    noTexture->GetTextures().push_back(PPtr<ProceduralTexture>(5555));
    noTexture->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_TRUE(noTexture->HasFlag(kProceduralFlagFailed));
    EXPECT_EQ(noTexture->GetTextures()[1].GetInstanceID(), 0);
    // Outputs run parallel to the texture list, so a missing texture still keeps its slot, with
    // texture 0, and later indices do not move.
    EXPECT_EQ(noTexture->GetData().outputs[1].textureID, 0);
    EXPECT_TRUE(noTexture->GetData().outputs[1].alphaSourceIsGrayscale);
    // The texture that exists now belongs to the material.
    EXPECT_EQ(TextureOf(*noTexture, 0)->GetMaterialID(), noTexture->GetInstanceID());
    RunUntilIdle();
    // Neither failed material reaches the linker, not even the one whose package is present.
    EXPECT_EQ(kit.Count("PushAssemblyMemory"), 0);
}

TEST_F(ProceduralMaterialTest, AlphaSourcesWithoutAPackageIdentifierGetTheirSourcesOne)
{
    // The fourth number of an output names the type of the output its alpha comes from, and the
    // second is an output's own type. 201 asks for type 6, which is 202's, so its alpha package
    // identifier becomes 202. 202 asks for 0, no source, and keeps 0. The linked identifier stays
    // 0 because nothing is linked here.
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingDoNothing, {}, 0, {{201, 1, 1, 6}, {202, 6, 1, 0}});
    const ProceduralOutputDescriptor& output = material->GetData().outputs[0];
    EXPECT_EQ(output.GetAlphaPackageID(), 202u);
    EXPECT_EQ(output.GetAlphaLinkedID(), 0u);
    EXPECT_EQ(material->GetData().outputs[1].GetAlphaPackageID(), 0u);
}

TEST_F(ProceduralMaterialTest, LinkingShufflesEachOutputsChannelsByItsLightmapFormat)
{
    MakeSystem();
    // Output 201: packed normals (lightmap 3); 202: plain normals (4); 203:
    // alpha from 204, grayscale and inverted; 204: ARGB32, alpha first.
    FakeGraph graph;
    graph.outputs = {201, 202, 203, 204};
    kit.AddGraph("Wood", graph);
    auto* material = Make<ProceduralMaterial>();
    material->GetPackage().instanceID = kPackageID;
    const OutputSpec specs[] = {{201, 1, 1, 0, 3}, {202, 2, 0, 0, 4}, {203, 3, 2, 9, 0}, {204, 9, 1, 0, 0}};
    for (const OutputSpec& spec : specs)
    {
        ProceduralTexture* texture = MakeTexture(spec);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    }
    // The texture settings are changed before AwakeFromLoad, which starts the generation whose
    // linking reads them.
    TextureOf(*material, 2)->GetOutput().alphaSourceIsInverted = true;
    TextureOf(*material, 2)->GetOutput().alphaSourceIsGrayscale = true;
    TextureOf(*material, 3)->GetOutput().textureFormat = kTexFormatARGB32;
    material->SetLoadingBehavior(kProceduralLoadingGenerate);
    material->AwakeFromLoad(kAwakeFromStoredFile);
    RunUntilIdle();

    const std::vector<SubstanceOutputShuffle> shuffles = kit.Shuffles();
    ASSERT_EQ(shuffles.size(), 4u);
    // Writes a channel as source.channel(low,high), leaving out the levels when unused. Levels
    // (0,1) pass a channel through and (1,0) invert it, so "204.0(1,0)" is the inverted red of
    // output 204.
    auto channel = [](const SubstanceShuffleChannel& c) {
        return std::to_string(c.sourceOutput) + "." + std::to_string(c.sourceChannel) +
               (c.useLevels ? "(" + std::to_string(c.levelLow) + "," + std::to_string(c.levelHigh) + ")" : "");
    };
    auto channels = [&](const SubstanceOutputShuffle& s) {
        return channel(s.channels[0]) + " " + channel(s.channels[1]) + " " + channel(s.channels[2]) + " " +
               channel(s.channels[3]);
    };
    // Packed normals put inverted green in all three color channels and red in alpha.
    EXPECT_EQ(channels(shuffles[0]), "201.1(1,0) 201.1(1,0) 201.1(1,0) 201.0(0,1)");
    // Plain normals keep the channel order and invert green only.
    EXPECT_EQ(channels(shuffles[1]), "202.0(0,1) 202.1(1,0) 202.2(0,1) 202.3(0,1)");
    // Color comes from 203 itself; alpha takes the first channel of 204 because the source is
    // grayscale, with levels swapped because it is inverted.
    EXPECT_EQ(channels(shuffles[2]), "203.0(0,1) 203.1(0,1) 203.2(0,1) 204.0(1,0)");
    EXPECT_EQ(channels(shuffles[3]), "204.3 204.0 204.1 204.2");
    // Kit formats from the texture formats: RAW 4 gives 0, compressed 33 and 32 give 7.
    EXPECT_EQ(shuffles[0].kitFormat, 0u);
    EXPECT_EQ(shuffles[1].kitFormat, 7u);
    EXPECT_EQ(shuffles[2].kitFormat, 7u);
    EXPECT_EQ(shuffles[0].mode, kSubstanceShuffleMode);
    // The packed-normal texture itself is uploaded as plain normals.
    EXPECT_EQ(TextureOf(*material, 0)->GetLightmapFormat(), 4);
    EXPECT_EQ(TextureOf(*material, 0)->GetOutput().lightmapFormat, 3);
}

// Follows a copy through three states: sharing the source's textures, owning new ones still to be
// generated, and showing them once uploaded.
TEST_F(ProceduralMaterialTest, TheRenderersCopyIsAProceduralCloneThatGetsItsOwnTextures)
{
    MakeSystem();
    ProceduralMaterial* source = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)},
                                              kProceduralFlagConstantSizeAndSeed | kProceduralFlagReadable);
    source->SetShader(color);
    ProceduralTexture* sourceTexture = TextureOf(*source, 0);
    source->SetTexture(Id("_MainTex"), sourceTexture);
    RunUntilIdle();

    auto* renderer = Make<Material>();
    Material* instance = Material::GetInstantiatedMaterial(source, *renderer, true);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Is<ProceduralMaterial>());
    auto* copy = static_cast<ProceduralMaterial*>(instance);
    EXPECT_STREQ(copy->GetName(), "Wood (Instance)");
    // Masking limits the comparison to four flags: the copy gains the cloned and keep-linked-data
    // flags, keeps readable and loses constant size and seed.
    EXPECT_EQ(copy->GetFlags() & (kProceduralFlagCloned | kProceduralFlagConstantSizeAndSeed |
                                  kProceduralFlagKeepLinkedData | kProceduralFlagReadable),
              kProceduralFlagCloned | kProceduralFlagKeepLinkedData | kProceduralFlagReadable);
    EXPECT_EQ(copy->GetTextures()[0], source->GetTextures()[0]);
    EXPECT_EQ(copy->GetData().prototypeName, "Wood");
    EXPECT_EQ(copy->GetTexture(Id("_MainTex")), sourceTexture);

    // The first rebuild is what separates the copy: it clones the textures, clears the cloned flag
    // and queues one generation.
    copy->RebuildTextures();
    EXPECT_FALSE(copy->HasFlag(kProceduralFlagCloned));
    ProceduralTexture* own = TextureOf(*copy, 0);
    ASSERT_NE(own, sourceTexture);
    EXPECT_STREQ(own->GetName(), (std::string(sourceTexture->GetName()) + " (Clone)").c_str());
    EXPECT_EQ(own->GetMaterialID(), copy->GetInstanceID());
    EXPECT_EQ(own->GetSourceTextureID(), sourceTexture->GetTextureID());
    // The rebind flag stays set until the new texture is uploaded; only then is the material
    // property moved to it, as the checks after RunUntilIdle show.
    EXPECT_NE(own->GetOutput().flags & kProceduralOutputRebind, 0u);
    EXPECT_EQ(copy->GetPendingGenerations(), 1);

    RunUntilIdle();
    EXPECT_EQ(own->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(own->GetOutput().flags & kProceduralOutputRebind, 0u);
    // The copy's property now shows its own texture; the source keeps its.
    EXPECT_EQ(copy->GetTexture(Id("_MainTex")), own);
    EXPECT_EQ(source->GetTexture(Id("_MainTex")), sourceTexture);
    EXPECT_EQ(copy->GetPendingGenerations(), 0);
}

TEST_F(ProceduralMaterialTest, WithoutASystemNothingIsEverQueued)
{
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)});
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    material->RebuildTextures();
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    // With nothing generated, the texture stays a placeholder, while input values and the rebuilt
    // flag below are still updated.
    EXPECT_EQ(TextureOf(*material, 0)->GetUploadState(), kProceduralUploadPlaceholder);
    SubstanceValue value;
    value.scalar[0] = 0.25f;
    material->SetInputValue("roughness", value);
    EXPECT_EQ(material->GetData().inputs[0].value.scalar[0], 0.25f);
    RebuildAllProceduralTextures(true, true);
    EXPECT_TRUE(material->HasFlag(kProceduralFlagRebuilt));
}

TEST_F(ProceduralMaterialTest, RebuildingEverythingReleasesAndRegeneratesTheTextures)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate);
    RunUntilIdle();
    ProceduralTexture* texture = TextureOf(*material, 0);
    ASSERT_EQ(texture->GetUploadState(), kProceduralUploadGenerated);
    // An ordinary texture is included because the reload covers all textures, not only procedural
    // ones.
    Texture2D* plain = CreateTexture2D();
    ASSERT_TRUE(plain->InitTexture(2, 2, kTexFormatRGBA32, 0));
    plain->UploadTexture();

    // Through the textures' reload, as a device reset does it.
    InstallProceduralMaterialHooks();
    // The generation started by the reload runs on this thread, as nothing here calls
    // RunUntilIdle. It is stopped before the results are read.
    StartWorkerThread();
    // Cleared after the setup uploads, so the log holds only calls made from the reload on.
    device.ClearLog();
    const int computations = kit.Computations();
    ReloadAllTextures(true, true, false);
    StopWorkerThread();
    RemoveProceduralMaterialHooks();

    // Both outputs are rendered by a single computation.
    EXPECT_EQ(kit.Computations(), computations + 1);
    EXPECT_TRUE(material->HasFlag(kProceduralFlagRebuilt));
    EXPECT_EQ(texture->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_FALSE(system->IsProcessing());
    const std::vector<std::string> log = device.GetLog();
    // The identifier is read after the reload and still matches the logged deletion, so the
    // texture keeps its identifier across the rebuild.
    const std::string deleted = "DeleteTexture(" + std::to_string(texture->GetTextureID()) + ")";
    EXPECT_NE(std::find(log.begin(), log.end(), deleted), log.end());
    EXPECT_GE(device.CountCalls("UploadTexture2D"), 3);  // the plain texture and both outputs
}
}  // namespace procedural_material_tests
