// Stored variants turned into run-time variants: tier filter, program data
// lookups, the device's program types, channel bindings, constant buffers
// and the texture limit, traced on the recording device.

#include "Runtime/ShadersMaterials/Shader/ShaderProgramVariants.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tests/Shader/ShaderAssetTestSupport.h"

namespace shader_program_variant_tests
{
using namespace shader_asset_test;

// Fixture that owns the variants made by Load and releases them through whichever device is
// current at that time. A test that installs its own device therefore has to call ReleaseLoaded
// before it puts the old one back.
class ShaderProgramVariants : public ShaderAssetTest
{
protected:
    // A shader named "Variants" whose program data holds the entries given.
    Shader* ShaderWithEntries(const std::vector<dynamic_array<std::uint8_t>>& entries)
    {
        Shader* shader = Make<Shader>();
        shader->SetName("Variants");
        ProgramBlobBuilder builder;
        // The order of the list becomes the index order: the first entry given is the one that
        // m_BlobIndex 0 selects.
        for (const auto& entry : entries)
            builder.AddEntry(entry);
        builder.Build(shader->GetProgramBlob());
        return shader;
    }
    static dynamic_array<std::uint8_t> EntryOf(const SerializedSubProgram& variant)
    {
        dynamic_array<std::uint8_t> entry(kMemTest);
        WriteBlobEntry(variant, entry);
        return entry;
    }
    static std::string CodeOf(const ShaderLab::SubProgram* variant)
    {
        return std::string(variant->m_Code.begin(), variant->m_Code.end());
    }

    ShaderLab::SubProgram* Load(const SerializedSubProgram& stored, const Shader* shader = nullptr)
    {
        // Without a shader the reports name '<unknown shader>'; with one they carry its name and
        // its instance ID.
        ShaderLab::SubProgram* variant = LoadSubProgram(stored, nullptr, shader);
        // A rejected variant comes back as null and is not recorded, so the list holds only
        // pointers that need a release.
        if (variant != nullptr)
            m_Loaded.push_back(variant);
        return variant;
    }
    // Variants go through the device that made them.
    void ReleaseLoaded()
    {
        for (ShaderLab::SubProgram* variant : m_Loaded)
            ShaderLab::SubProgram::Release(variant);
        // Emptying the list lets this run twice: the renderer test calls it inside its loop and
        // TearDown calls it again afterwards.
        m_Loaded.clear();
    }
    void TearDown() override
    {
        // The variants go first, while the state set up by the base fixture is still in place.
        ReleaseLoaded();
        ShaderAssetTest::TearDown();
    }

private:
    // One release is owed for each entry. Programs made by BuildProgram are not in here and are
    // released by the test itself.
    std::vector<ShaderLab::SubProgram*> m_Loaded;
};

TEST_F(ShaderProgramVariants, TiersAndProgramTypesDecideWhichVariantsLoad)
{
    struct Row
    {
        const char* name;
        int deviceTier;
        int variantTier;
        int programType;
        bool loads;
        const char* report;  // "" for none
    };
    // A stored tier of 3 sets no restriction: it loads on device tier 0, and the last two rows use
    // it on tier 2 so that only the program type can reject them.
    const Row rows[] = {
        {"every tier", 0, 3, 4, true, ""},
        {"its own tier", 1, 1, 4, true, ""},
        {"another tier is skipped silently", 0, 1, 4, false, ""},
        {"a Metal program on OpenGL ES", 2, 3, 23, false, ""},
        {"a program type of an older format", 2, 3, 1, false,
         "Failed to create a shader variant in '<unknown shader>'. You probably have precompiled shader asset from "
         "an old Ombra version."},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The filter compares tiers during the load, so the device's tier has to be set before
        // Load is called.
        GetGraphicsCaps().graphicsTier = row.deviceTier;
        SerializedSubProgram stored = CodeVariant("code");
        stored.m_ShaderHardwareTier = row.variantTier;
        stored.m_GpuProgramType = row.programType;
        ReportCapture capture;
        EXPECT_EQ(Load(stored) != nullptr, row.loads);
        // Variants for another tier or another renderer are normal in a stored shader and are
        // dropped without a word. Only a type that no longer exists is worth a report.
        if (row.report[0] == '\0')
            EXPECT_TRUE(capture.Reports().empty());
        else
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.report});
    }
}

TEST_F(ShaderProgramVariants, ProgramDataEntriesGiveTheCodeAndMissingOnesAreReported)
{
    SerializedSubProgram compiled = CodeVariant("from the blob");
    // Only the blob entry has this texture, so finding it in the loaded variant shows that the
    // parameters come from the entry along with the code.
    compiled.AddTextureParam("_MainTex", 0, -1, 2);
    // The stamp, the type and a cut-off header.
    const dynamic_array<std::uint8_t> whole = EntryOf(compiled);
    dynamic_array<std::uint8_t> broken(kMemTest);
    broken.assign(whole.begin(), whole.begin() + 12);
    // Index 0 is whole, index 1 is cut off and index 2 does not exist. The test goes through all
    // three with the same stored record.
    Shader* shader = ShaderWithEntries({EntryOf(compiled), broken});

    // The record has code of its own, different from the entry's, so that CodeOf tells which of
    // the two was used.
    SerializedSubProgram stored = CodeVariant("in the record");
    stored.m_BlobIndex = 0;
    ReportCapture capture;
    ShaderLab::SubProgram* fromBlob = Load(stored, shader);
    ASSERT_NE(fromBlob, nullptr);
    EXPECT_EQ(CodeOf(fromBlob), "from the blob");
    ASSERT_EQ(fromBlob->m_Parameters.m_Textures.size(), 1u);
    EXPECT_TRUE(capture.Reports().empty());

    stored.m_BlobIndex = 1;
    // An entry that exists but cannot be read fails the whole load. The record's own code is not
    // used in its place, unlike the case of the missing entry at the end.
    EXPECT_EQ(Load(stored, shader), nullptr);
    const ReportCapture::Report* failed = capture.Find("Failed to load GpuProgram");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, "Failed to load GpuProgram from binary shader data in 'Variants'.");
    EXPECT_EQ(failed->mode, kModeWarning);
    EXPECT_EQ(failed->instanceID, shader->GetInstanceID());

    // A table entry pointing past the data (offset 1000 of a 12-byte blob,
    // 64-bit sums) reads as broken data, never outside it.
    Shader* outside = Make<Shader>();
    outside->SetName("Outside");
    // The words are an entry count of 1, the offset 1000 and the length 0xFFFFFFF0. Added in 32
    // bits the end would wrap round to 984; in 64 bits it is 4294968280, far past the 12 bytes
    // there are.
    const std::uint32_t table[3] = {1, 1000, 0xFFFFFFF0u};
    outside->GetProgramBlob().assign(reinterpret_cast<const std::uint8_t*>(table),
                                     reinterpret_cast<const std::uint8_t*>(table) + sizeof(table));
    stored.m_BlobIndex = 0;
    capture.Clear();
    EXPECT_EQ(Load(stored, outside), nullptr);
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Failed to load GpuProgram from binary shader data in 'Outside'."});

    // One past the last entry: reported, then the record's own code is used.
    capture.Clear();
    stored.m_BlobIndex = 2;
    ShaderLab::SubProgram* missing = Load(stored, shader);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(CodeOf(missing), "in the record");
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Failed to find expected binary shader data in 'Variants'."});
}

TEST_F(ShaderProgramVariants, ChannelBindingsFillTheInputMapAndBadSourcesAreDropped)
{
    SerializedSubProgram stored = CodeVariant("code");
    // Each pair is a source channel and a target. For the two good pairs the input is the target
    // less 12: 12 gives input 0 and 14 gives input 2.
    stored.m_Channels.m_Channels.push_back({0, 12});   // position -> input 0
    stored.m_Channels.m_Channels.push_back({3, 14});   // texcoord0 -> input 2
    stored.m_Channels.m_Channels.push_back({2, 5});    // not a vertex input: ignored
    // The target 13 lies between two accepted ones, so it is the source 20 alone that makes this
    // pair invalid.
    stored.m_Channels.m_Channels.push_back({20, 13});  // no such source channel
    ReportCapture capture;
    ShaderLab::SubProgram* variant = Load(stored);
    ASSERT_NE(variant, nullptr);
    // The map is indexed by source channel and holds the input number, with -1 for a channel that
    // has none.
    EXPECT_EQ(variant->m_ChannelBindings[0], 0);
    EXPECT_EQ(variant->m_ChannelBindings[3], 2);
    EXPECT_EQ(variant->m_ChannelBindings[2], -1);
    // The GPU program's input slots get one value per channel: the Metal
    // back end's vertex descriptor reads channel 3 from input 2.
    variant->EnsureGpuProgram();
    const GpuProgram* program = variant->GetGpuProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_InputSlotsA[0], 0);
    EXPECT_EQ(program->m_InputSlotsA[3], 2);
    EXPECT_EQ(program->m_InputSlotsA[2], -1);
    // The bindings fill the A slots only: the B slot stays at -1 even for position, which is
    // bound.
    EXPECT_EQ(program->m_InputSlotsB[0], -1);
    // The bindings do not feed the mask. If they did, channel 3 would add bit 3 and the value
    // would be 9.
    EXPECT_EQ(variant->m_ChannelMask, 1);  // no source map stored: position only
    // A single message for four pairs: the unknown target 5 is passed over silently, the unknown
    // source 20 is not.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Invalid channel binding (20 to 13)"});
}

TEST_F(ShaderProgramVariants, ConstantBuffersAreRoundedCheckedAndFlagged)
{
    struct Row
    {
        const char* name;
        int size;
        int expectedSize;
        int kind;
        const char* report;
    };
    // Sizes are rounded up to a multiple of 16, so 20 becomes 32 and 4 becomes 16. A wrong size
    // for a known name is reported but the buffer is still kept. OmbraDrawCallInfo counts as
    // per-instance only when its size is not 16, and a name beginning with OmbraInstancing does at
    // once; the last row lacks the final "g" and stays ordinary.
    const Row rows[] = {
        {"Custom", 20, 32, kGpuConstantBufferOrdinary, ""},
        {"OmbraStereoGlobals", 1088, 1088, kGpuConstantBufferOrdinary, ""},
        {"OmbraStereoGlobals", 1024, 1024, kGpuConstantBufferOrdinary,
         "Expected size of OmbraStereoGlobals constant buffer is 1088, but found 1024 in shader '<unknown shader>'. "
         "Stereo rendering may not work."},
        {"OmbraStereoEyeIndex", 4, 16, kGpuConstantBufferOrdinary, ""},
        {"OmbraDrawCallInfo", 16, 16, kGpuConstantBufferOrdinary, ""},
        {"OmbraDrawCallInfo", 48, 48, kGpuConstantBufferPerInstance,
         "Expected size of OmbraDrawCallInfo constant buffer is 16, but found 48 in shader '<unknown shader>'. "
         "Stereo rendering may not work."},
        {"OmbraInstancingProps", 64, 64, kGpuConstantBufferPerInstance, ""},
        {"OmbraInstancin", 64, 64, kGpuConstantBufferOrdinary, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.size));
        SerializedSubProgram stored = CodeVariant("code");
        // The binding and the buffer are joined by name, which is how the buffer added next gets
        // bind index 3.
        stored.AddConstantBufferBinding(row.name, 3);
        stored.AddConstantBuffer(row.name, row.size);
        // A parameter added after a constant buffer belongs to that buffer, which gives the single
        // value counted below.
        stored.AddVectorParam("_Tint", 16, 0, 0, 4);
        ReportCapture capture;
        ShaderLab::SubProgram* variant = Load(stored);
        ASSERT_NE(variant, nullptr);
        const auto& buffers = variant->m_Parameters.m_ConstantBuffers;
        ASSERT_EQ(buffers.size(), 1u);
        EXPECT_EQ(buffers[0].m_Size, row.expectedSize);
        EXPECT_EQ(buffers[0].m_BindIndex, 3);
        EXPECT_EQ(buffers[0].m_Kind, row.kind);
        EXPECT_EQ(buffers[0].m_Values.size(), 1u);
        if (row.report[0] == '\0')
            EXPECT_TRUE(capture.Reports().empty());
        else
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{row.report});
    }
}

TEST_F(ShaderProgramVariants, TooManyTexturesDropTheVariantWithOneWarning)
{
    GetGraphicsCaps().maxTextureUnits = 2;
    SerializedSubProgram stored = CodeVariant("code");
    for (const char* name : {"_A", "_B", "_C"})
        stored.AddTextureParam(name, 0, -1, 2);
    ReportCapture capture;
    EXPECT_EQ(Load(stored), nullptr);
    // The second load is refused like the first but adds no message, since the warning is given
    // once.
    EXPECT_EQ(Load(stored), nullptr);
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Shader '<unknown shader>' uses 3 texture parameters, more than the 2 "
                                       "supported by the current graphics device."});

    // The limit is inclusive: three textures load when three are supported. The same record is
    // used, so the earlier refusals leave no mark on it.
    GetGraphicsCaps().maxTextureUnits = 3;
    EXPECT_NE(Load(stored), nullptr);
}

TEST_F(ShaderProgramVariants, BuildProgramKeepsTheVariantsThatLoadAndMakesTheFirstAtOnce)
{
    GetGraphicsCaps().graphicsTier = 0;
    SerializedProgram stored;
    stored.m_SubPrograms.push_back(CodeVariant("vertex:tier1"));
    // The device is on tier 0, so this first variant is filtered out and the plain one moves up to
    // take its place.
    stored.m_SubPrograms.back().m_ShaderHardwareTier = 1;
    stored.m_SubPrograms.push_back(CodeVariant("vertex:plain"));
    stored.m_SubPrograms.push_back(CodeVariant("vertex:fog"));
    BuildKeywordSetFromString("FOG_LINEAR", stored.m_SubPrograms.back().m_KeywordSet);

    // The slot and the program ID come from the caller; the 7 is handed on to the program
    // unchanged.
    ShaderLab::Program* program = BuildProgram(stored, kProgramSlotVertex, 7, nullptr, nullptr);
    EXPECT_EQ(program->m_GpuProgramID, 7);
    // Three variants are stored and two remain. A dropped one leaves no gap: the fog variant,
    // stored at index 2, is found at index 1.
    ASSERT_EQ(program->GetVariantCount(), 2);
    // The first variant's code went to its GPU program; the second waits.
    EXPECT_EQ(CodeOf(program->GetVariant(1)), "vertex:fog");
    EXPECT_EQ(program->GetVariantKeywords(1), shaderlab_test::Keywords("FOG_LINEAR"));
    // One creation call in all: the tier 1 variant never reaches the device, and the fog variant
    // has not been needed yet.
    EXPECT_EQ(CreatedPrograms(), std::vector<std::string>{"CreateGpuProgram(vertex:plain)"});
    ReleaseSharedObjectVirtual(program);
}
TEST_F(ShaderProgramVariants, EachRendererTakesItsOwnProgramTypesAndRendererFourTakesAll)
{
    struct Row
    {
        GfxDeviceRenderer renderer;
        bool glesLoads;
        bool metalLoads;
        bool missingDataReported;
    };
    // The null renderer takes both program types and stays quiet about missing program data. The
    // other two take one type each and report it.
    const Row rows[] = {
        {kGfxRendererNull, true, true, false},
        {kGfxRendererOpenGLES3x, true, false, true},
        {kGfxRendererMetal, false, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(int(row.renderer));
        shaderlab_test::ProgramRecordingDevice rendererDevice(row.renderer);
        GfxDevice* previous = SetGfxDevice(&rendererDevice);
        SerializedSubProgram gles = CodeVariant("gles");
        SerializedSubProgram metal = CodeVariant("metal");
        metal.m_GpuProgramType = 24;
        EXPECT_EQ(Load(gles) != nullptr, row.glesLoads);
        EXPECT_EQ(Load(metal) != nullptr, row.metalLoads);

        // The variant must be of a type that the renderer accepts, or it would be dropped for its
        // type before the missing data mattered. Only the Metal row needs the Metal one; the null
        // renderer can use type 4.
        SerializedSubProgram missing = CodeVariant(row.metalLoads && !row.glesLoads ? "metal" : "gles");
        missing.m_GpuProgramType = row.metalLoads && !row.glesLoads ? 24 : 4;
        // An entry is asked for but no shader is passed to Load, so there is no program data to
        // find it in. The variant still loads, from the code in the record.
        missing.m_BlobIndex = 0;
        ReportCapture capture;
        EXPECT_NE(Load(missing), nullptr);
        EXPECT_EQ(capture.Contains("Failed to find expected binary shader data"), row.missingDataReported);
        // The variants belong to this row's device, so they are released while it is still the
        // current one and before it is destroyed at the end of the loop body.
        ReleaseLoaded();
        SetGfxDevice(previous);
    }
}
}  // namespace shader_program_variant_tests
