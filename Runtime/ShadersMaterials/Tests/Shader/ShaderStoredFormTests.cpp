// The Shader asset's stored fields: the parsed form, the blob table with the
// running platform's entry decompressed, the dependencies and the baked flag.

#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace shader_stored_form_tests
{
using namespace stored_form_test;

// Fixture for shaders whose blobs can be told apart. The single program in each blob has code that
// names its platform, so comparing a blob after a read shows which entry of the table was chosen.
class ShaderStoredForm : public StoredFormTest
{
protected:
    // A program blob of one entry whose code names the platform.
    static dynamic_array<std::uint8_t> ProgramBlobFor(std::uint32_t platform)
    {
        SerializedSubProgram program;
        program.m_GpuProgramType = platform == kShaderPlatformMetal ? 23 : 4;
        const std::string code = "code for platform " + std::to_string(platform);
        // The characters are copied without a terminator: platform 14 gives "code for platform
        // 14", which is 20 bytes.
        program.m_Code.assign(reinterpret_cast<const std::uint8_t*>(code.data()),
                              reinterpret_cast<const std::uint8_t*>(code.data() + code.size()));
        dynamic_array<std::uint8_t> entry(kMemTest);
        WriteBlobEntry(program, entry);
        ProgramBlobBuilder builder;
        builder.AddEntry(entry);
        dynamic_array<std::uint8_t> blob(kMemTest);
        builder.Build(blob);
        return blob;
    }

    // A shader named "Tiny" with a blob for each of the platforms 5, 9 and 14.
    Shader* MakeThreePlatformShader(ShaderBlobTable& table)
    {
        Shader* shader = Make<Shader>();
        // Only the parsed form gets the name. The asset's own m_Name stays empty, which is why the
        // expected bytes of the reading test start with an empty string.
        shader->GetParsedForm()->m_Name = "Tiny";
        // The order given here is the order in the table, so index 0 is the GLES 2 entry. The
        // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(BuildShaderBlobTable({{kShaderPlatformGLES20, ProgramBlobFor(kShaderPlatformGLES20)},
                                          {kShaderPlatformGLES3x, ProgramBlobFor(kShaderPlatformGLES3x)},
                                          {kShaderPlatformMetal, ProgramBlobFor(kShaderPlatformMetal)}},
                                         table));
        // The shader gets the address of the table, which stays with the caller and has to outlive
        // the writes. A later change to it shows in the next write, and the skipped-entry test
        // relies on that.
        shader->SetBlobTableToWrite(&table);
        return shader;
    }

    // The bytes of an empty parsed form named "Tiny".
    static void AppendTinyParsedForm(Bytes& bytes)
    {
        bytes.Word(0).Word(0);        // m_PropInfo.m_Props, m_SubShaders
        bytes.String("Tiny");         // m_Name
        bytes.String("").String("");  // m_CustomEditorName, m_FallbackName
        bytes.Word(0);                // m_Dependencies
        bytes.Byte(0).Pad(3);         // m_DisableNoSubshadersMessage, aligned
    }
};

TEST_F(ShaderStoredForm, AWrittenShaderCarriesAnEmptyBlobTableAndIsBaked)
{
    Shader* shader = Make<Shader>();
    shader->SetName("Tiny");
    shader->GetParsedForm()->m_Name = "Tiny";
    Bytes expected;
    expected.String("Tiny");         // m_Name
    AppendTinyParsedForm(expected);  // m_ParsedForm
    // No table was set for writing, so each of the five vectors is written as a count of zero.
    for (int i = 0; i < 5; ++i)      // platforms, offsets, compressedLengths,
        expected.Word(0);            // decompressedLengths, compressedBlob
    expected.Word(0);                // m_Dependencies
    expected.Byte(1).Pad(3);         // m_ShaderIsBaked, whatever the shader holds
    EXPECT_FALSE(shader->IsBaked());
    EXPECT_EQ(ToVector(Write(*shader)), expected.Get());

    Shader* read = Make<Shader>();
    Read<BinaryReadTransfer>(*read, expected.Array());
    EXPECT_TRUE(read->IsBaked());
    EXPECT_STREQ(read->GetName(), "Tiny");
    EXPECT_EQ(read->GetParsedForm()->m_Name, core::string("Tiny"));
    EXPECT_TRUE(read->GetProgramBlob().empty());
    // Writing the shader that was read gives the same bytes again, so the read kept both names and
    // added nothing.
    EXPECT_EQ(ToVector(Write(*read)), expected.Get());
}

TEST_F(ShaderStoredForm, ReadingDecompressesTheRunningPlatformsBlobOnly)
{
    ShaderBlobTable table;
    Shader* written = MakeThreePlatformShader(table);
    const dynamic_array<std::uint8_t> bytes = Write(*written);

    Bytes head;
    head.String("");
    AppendTinyParsedForm(head);
    // The count of 3 comes first, then the platforms in table order.
    head.Word(3).Word(5).Word(9).Word(14);  // the table's platforms follow the parsed form
    // Stops the test before the next line forms an iterator past the end. Only the start of the
    // stream is compared; what follows is checked by decompressing it below.
    ASSERT_GE(bytes.size(), head.Get().size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(head.Get().size())), head.Get());

    struct Case
    {
        int renderer;
        std::uint32_t platform;
        const char* report;
    };
    // Several renderers can share a platform: 8 and 4 both read the GLES 2 blob. Renderer 17 wants
    // platform 15, which the table lacks, so it is given the GLES 2 blob and a report.
    const Case cases[] = {
        {16, kShaderPlatformMetal, nullptr},
        {11, kShaderPlatformGLES3x, nullptr},
        {8, kShaderPlatformGLES20, nullptr},
        {4, kShaderPlatformGLES20, nullptr},
        {17, kShaderPlatformGLES20, "Desired shader compiler platform 15 is not available in shader blob"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        RendererScope renderer(c.renderer);
        ReportCapture capture;
        // The same shader is read in three ways: directly, from a byte-swapped stream, and checked
        // against its type tree. The choice of blob must not depend on the way of reading.
        for (int reader = 0; reader < 3; ++reader)
        {
            Shader* read = Make<Shader>();
            if (reader == 0)
                Read<BinaryReadTransfer>(*read, bytes);
            else if (reader == 1)
                Read<BinaryReadSwappedTransfer>(*read, Write(*written, kSwapEndianess));
            else
                CheckedRead(*read, TreeOf(*written), bytes);
            EXPECT_EQ(ToVector(read->GetProgramBlob()), ToVector(ProgramBlobFor(c.platform))) << "reader " << reader;
            EXPECT_TRUE(read->IsBaked());
        }
        std::vector<std::string> expected;
        // The report is repeated for each read rather than given once, so three readers leave
        // three copies.
        if (c.report != nullptr)
            expected.assign(3, c.report);
        EXPECT_EQ(capture.Messages(), expected);
    }
}

TEST_F(ShaderStoredForm, AnEmptyTableOrASkippedEntryKeepsTheProgramBlob)
{
    Shader* shader = Make<Shader>();
    const dynamic_array<std::uint8_t> withoutTable = Write(*shader);
    ShaderBlobTable table;
    Shader* withTable = MakeThreePlatformShader(table);
    // A compressed length of zero marks an entry without data. The platform is still listed, so
    // this differs from a table that lacks it, which is reported.
    table.compressedLengths[0] = 0;  // the GLES 2 entry is skipped
    const dynamic_array<std::uint8_t> skipped = Write(*withTable);

    // This renderer uses the GLES 2 entry, the one emptied above. Another renderer would find good
    // data and replace the blob.
    RendererScope renderer(8);
    for (const dynamic_array<std::uint8_t>* bytes : {&withoutTable, &skipped})
    {
        dynamic_array<std::uint8_t>& blob = shader->GetProgramBlob();
        // Three bytes serve as a marker whose content does not matter: if the read had cleared or
        // replaced the blob, its size would no longer be 3.
        blob.assign(withoutTable.begin(), withoutTable.begin() + 3);
        ReportCapture capture;
        Read<BinaryReadTransfer>(*shader, *bytes);
        EXPECT_EQ(blob.size(), 3u);
        EXPECT_TRUE(capture.Reports().empty());
    }
}

TEST_F(ShaderStoredForm, TheTypeTreeListsTheNineFieldsWithTheirAlignment)
{
    Shader* shader = Make<Shader>();
    const TypeTree tree = TreeOf(*shader);
    std::vector<std::string> fields;
    // Level 0 is the shader itself, so level 1 holds its direct fields and leaves out what is
    // nested in them.
    for (const TypeTreeNode& node : tree.GetNodes())
        if (node.m_Level == 1)
            fields.push_back(std::string(tree.GetNameAt(node.m_Type)) + " " + tree.GetNameAt(node.m_Name));
    const std::vector<std::string> expected = {
        "string m_Name",         "SerializedShader m_ParsedForm", "vector platforms",
        "vector offsets",        "vector compressedLengths",      "vector decompressedLengths",
        "vector compressedBlob", "vector m_Dependencies",         "bool m_ShaderIsBaked"};
    EXPECT_EQ(fields, expected);

    const std::string shape = Shape(tree);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The flag 16384 marks a node that is followed by padding and 32768 a node with such a node
    // below it; 16385 is 16384 with flag 1 added.
    EXPECT_EQ(shape.rfind("Shader Base flags 32768\n  string m_Name flags 32768\n    Array Array flags 16385\n", 0), 0u)
        << shape;
    EXPECT_NE(shape.find("  vector compressedBlob flags 32768\n    Array Array flags 16384\n      int size\n"
                         "      UInt8 data\n  vector m_Dependencies\n    Array Array\n      int size\n"
                         "      PPtr<Shader> data\n        int m_FileID flags 1\n        SInt64 m_PathID flags 1\n"
                         "  bool m_ShaderIsBaked flags 16384\n"),
              std::string::npos)
        << shape;
    // The elements are four bytes each and need no padding, so this vector has no flags, unlike
    // the byte vector compressedBlob.
    EXPECT_NE(shape.find("  vector platforms\n    Array Array\n      int size\n      unsigned int data\n"),
              std::string::npos);
}

TEST_F(ShaderStoredForm, ReferenceRemappingVisitsTheDependenciesOnly)
{
    Shader* shader = Make<Shader>();
    shader->GetDependencies().push_back(PPtr<Shader>(5));
    shader->GetDependencies().push_back(PPtr<Shader>(7));
    SerializedPass pass;
    pass.m_ProgramMask = 0x2;
    // The pass gets a variant so that a visit to the parsed form would have something to work on.
    // The check of m_NameIndices at the end relies on this.
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.emplace_back();
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    shader->GetParsedForm()->m_SubShaders.push_back(subShader);

    Remapper remapper;
    remapper.from = 7;
    remapper.to = 70;
    PPtrRemapTransfer transfer(0, true);
    // The transfer is given a pointer, so the remapper has to live until the transfer is done.
    transfer.SetGenerateIDFunctor(&remapper);
    shader->VirtualTransfer(transfer);
    // Each reference is seen once and in order, including 5, for which there is no mapping.
    EXPECT_EQ(remapper.seen, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(shader->GetDependencies()[1].GetInstanceID(), 70);
    EXPECT_TRUE(shader->GetParsedForm()->m_SubShaders[0].m_Passes[0].m_NameIndices.empty())
        << "the parsed form is not visited";
}
}  // namespace shader_stored_form_tests
