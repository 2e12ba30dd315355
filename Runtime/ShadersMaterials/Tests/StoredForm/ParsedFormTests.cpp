// The parsed shader form: properties, subshaders, passes with their stage
// slots, and the pass's name table converted around every read and write.

#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace parsed_form_tests
{
using namespace stored_form_test;

class ParsedFormStoredForm : public StoredFormTest
{
};

// Fills the defaults from the front and leaves the rest as constructed. The list may hold at most
// four values, as there is no check against the size of m_DefValue.
SerializedProperty MakeProperty(const char* name, std::int32_t type, std::initializer_list<float> values)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Description = "Shown name";
    property.m_Attributes.push_back(core::string("HideInInspector"));
    property.m_Type = type;
    property.m_Flags = 0x20;
    int i = 0;
    for (float value : values)
        property.m_DefValue[i++] = value;
    return property;
}

// A vertex variant with a parameter of each kind and one keyword.
SerializedSubProgram MakeVariant(const char* keyword, const char* suffix)
{
    // The order of the calls matters. "_Color" and the matrix are added before the constant buffer
    // and land in the variant's own lists, while "_Offset" comes after it and lands inside
    // "PerDraw". The suffix changes the name "_Color" alone, so two variants can share all names
    // but one.
    SerializedSubProgram program;
    program.m_GpuProgramType = 4;
    const std::string s = suffix;
    program.AddVectorParam(("_Color" + s).c_str(), 0, 0, 0, 4);
    program.AddMatrixParam("ombra_MatrixVP", 16, 0, 0, 4);
    program.AddTextureParam("_MainTex", 0, 0, 2);
    program.AddConstantBufferBinding("PerDraw", 1);
    program.AddConstantBuffer("PerDraw", 64);
    program.AddVectorParam("_Offset", 0, 0, 0, 4);
    program.AddBufferParam("_Data", 2);
    program.AddUAVParam("_Out", 1, 1);
    // Without a keyword the set stays empty, which is the variant for no keywords at all.
    if (keyword != nullptr)
        program.m_KeywordSet.Enable(GetOrCreateKeywordIndex(keyword));
    return program;
}

SerializedPass MakePass()
{
    SerializedPass pass;
    pass.m_State.m_Name = "FORWARD";
    // 0x6 sets bits 1 and 2, the vertex and fragment slots. The mask has to agree with the slots
    // filled below, because the names of a slot whose bit is clear are not converted.
    pass.m_ProgramMask = 0x6;
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.push_back(MakeVariant(nullptr, ""));
    pass.m_Programs[kProgramSlotVertex].m_SubPrograms.push_back(MakeVariant("FOG_LINEAR", ""));
    pass.m_Programs[kProgramSlotFragment].m_SubPrograms.push_back(MakeVariant("_EMISSION", "2"));
    pass.m_Tags.tags.Set(GetPredefinedShaderTagID(kTagLightMode), ShaderTag::GetID("FORWARDBASE"));
    return pass;
}

TEST_F(ParsedFormStoredForm, PropertiesOfEveryTypeRoundTripWithTheirFourDefaults)
{
    SerializedShader shader;
    shader.m_Name = "Custom/Lit";
    shader.m_FallbackName = "Diffuse";
    shader.m_CustomEditorName = "LitEditor";
    shader.m_DisableNoSubshadersMessage = true;
    shader.m_PropInfo.m_Props.push_back(MakeProperty("_Cutoff", kSerializedPropertyRange, {0.5f, 0, 1, 0}));
    shader.m_PropInfo.m_Props.push_back(MakeProperty("_Color", kSerializedPropertyColor, {1, 0.5f, 0.25f, 1}));
    // Types 5 and -1 are not among the named property types. They must come back as they were
    // stored, neither rejected nor changed to a known type.
    shader.m_PropInfo.m_Props.push_back(MakeProperty("_Unknown", 5, {3}));
    shader.m_PropInfo.m_Props.push_back(MakeProperty("_Negative", -1, {}));
    SerializedProperty texture = MakeProperty("_MainTex", kSerializedPropertyTexture, {});
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = 2;
    shader.m_PropInfo.m_Props.push_back(texture);
    SerializedShaderDependency dependency;
    dependency.from = "BaseMapShader";
    dependency.to = "Custom/Base";
    shader.m_Dependencies.push_back(dependency);
    SerializedSubShader subShader;
    subShader.m_LOD = 300;
    subShader.m_Tags.tags.Set(GetPredefinedShaderTagID(kTagRenderType), ShaderTag::GetID("Opaque"));
    subShader.m_Passes.push_back(MakePass());
    shader.m_SubShaders.push_back(subShader);
    ExpectRoundTripThroughEveryReader(shader);

    SerializedShader read;
    // Reads the record again by itself so that single values can be checked by hand, in addition
    // to the comparison made by the round trip.
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, Write(shader)));
    ASSERT_EQ(read.m_PropInfo.m_Props.size(), 5u);
    const SerializedProperty& range = read.m_PropInfo.m_Props[0];
    EXPECT_EQ(range.m_Type, kSerializedPropertyRange);
    EXPECT_EQ(range.m_DefValue[0], 0.5f);
    EXPECT_EQ(read.m_PropInfo.m_Props[2].m_Type, 5);
    EXPECT_EQ(read.m_PropInfo.m_Props[3].m_Type, -1);
    EXPECT_EQ(read.m_PropInfo.m_Props[4].m_DefTexture.m_DefaultName, core::string("white"));
    EXPECT_TRUE(read.m_DisableNoSubshadersMessage);
}

TEST_F(ParsedFormStoredForm, TheDefaultsAreFourFloatFieldsAndTheRecordsEndAligned)
{
    SerializedProperty property;
    const std::string propertyShape = TypeTreeShape(TreeOfValue(property, "SerializedProperty"), kShapeSizeAndFlags);
    // The four defaults have to be separate float fields with an index in their names, not an
    // array node, which would put a size in front of the values. They stand between the flags and
    // the texture default.
    EXPECT_NE(propertyShape.find("  unsigned int m_Flags 4 0\n  float m_DefValue[0] 4 0\n  float m_DefValue[1] 4 0\n"
                                 "  float m_DefValue[2] 4 0\n  float m_DefValue[3] 4 0\n"
                                 "  SerializedTextureProperty m_DefTexture -1 32768\n"),
              std::string::npos)
        << propertyShape;

    SerializedShader shader;
    const std::string shaderShape = TypeTreeShape(TreeOfValue(shader, "SerializedShader"), kShapeAlign);
    const std::string end = "  bool m_DisableNoSubshadersMessage align\n";
    // Compares the tail of the text, so the test does not depend on the fields before it; the flag
    // must be the last field and end aligned.
    EXPECT_EQ(shaderShape.substr(shaderShape.size() - end.size()), end) << shaderShape;

    SerializedPass pass;
    const std::string passShape = TypeTreeShape(TreeOfValue(pass, "SerializedPass"), kShapeAlign);
    // Searching backwards from position 0 can match at the very start alone, so the result 0 means
    // that the text begins with this part. The name table has to be the first field: the test of a
    // name stored twice replaces the leading bytes on that basis.
    EXPECT_EQ(passShape.rfind("SerializedPass Base\n  map m_NameIndices\n    Array Array\n      int size\n"
                              "      pair data\n        string first\n          Array Array align\n"
                              "            int size\n            char data\n        int second\n  int m_Type\n"
                              "  SerializedShaderState m_State\n",
                              0),
              0u)
        << passShape;
    EXPECT_NE(passShape.find("\n  bool m_HasInstancingVariant align\n  string m_UseName\n"), std::string::npos);
    // All five stage slots are in the record whether or not the pass has programs for them, since
    // this pass is empty.
    for (const char* slot : {"progVertex", "progFragment", "progGeometry", "progHull", "progDomain"})
        EXPECT_NE(passShape.find("\n  SerializedProgram " + std::string(slot) + "\n    vector m_SubPrograms\n"),
                  std::string::npos)
            << slot;
}

// A property stored before texture defaults existed.
struct PropertyWithoutTexture
{
    // Gives the type name of the current record, so the reader takes this shorter record for an
    // older SerializedProperty and matches the fields by name.
    static const char* GetTypeString() { return "SerializedProperty"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Name);
        TRANSFER(m_Type);
    }
    core::string m_Name = core::string("_Old");
    std::int32_t m_Type = kSerializedPropertyTexture;
};

TEST_F(ParsedFormStoredForm, APropertyWithoutItsTextureDefaultKeepsAnyDimension)
{
    PropertyWithoutTexture stored;
    SerializedProperty property;
    CheckedReadFrom(property, stored, "SerializedProperty");
    EXPECT_EQ(property.m_Name, core::string("_Old"));
    // The field is absent from the stored data, so the value set on construction, 1, stays. A
    // reader that cleared missing fields would give 0.
    EXPECT_EQ(property.m_DefTexture.m_TexDim, 1);
    EXPECT_TRUE(property.m_DefTexture.m_DefaultName.empty());
}

TEST_F(ParsedFormStoredForm, AWrittenPassNumbersItsNamesAndAReadOneRestoresThem)
{
    SerializedPass pass = MakePass();
    // A geometry variant whose bit is not set is neither numbered nor named.
    pass.m_Programs[kProgramSlotGeometry].m_SubPrograms.push_back(MakeVariant(nullptr, "Geometry"));
    // Writing also changes the pass: it fills m_NameIndices and the name indices of the variants,
    // which the checks below read from the same object.
    const dynamic_array<std::uint8_t> bytes = Write(pass);

    std::vector<std::pair<std::string, std::int32_t>> table;
    for (const auto& [name, index] : pass.m_NameIndices)
        table.emplace_back(name.c_str(), index);
    // Numbers follow first use, while the map lists them by name. The first vertex variant takes 0
    // to 6, from "_Color" to "_Out"; the second adds just its keyword, 7; the fragment variant
    // adds "_Color2" as 8 and its keyword as 9. Within a variant the keywords come after the
    // parameters.
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"FOG_LINEAR", 7}, {"PerDraw", 3},  {"_Color", 0},  {"_Color2", 8}, {"_Data", 5},
        {"_EMISSION", 9},  {"_MainTex", 2}, {"_Offset", 4}, {"_Out", 6},    {"ombra_MatrixVP", 1}};
    EXPECT_EQ(table, expected);
    const SerializedSubProgram& fog = pass.m_Programs[kProgramSlotVertex].m_SubPrograms[1];
    EXPECT_EQ(std::vector<std::uint16_t>(fog.m_KeywordIndices.begin(), fog.m_KeywordIndices.end()),
              std::vector<std::uint16_t>{7});
    EXPECT_EQ(fog.m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex, 4);
    // -1 is the value of a parameter that has no number, so it shows that the slot was passed
    // over.
    EXPECT_EQ(pass.m_Programs[kProgramSlotGeometry].m_SubPrograms[0].m_VectorParams[0].m_NameIndex, -1);

    SerializedPass read;
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, bytes));
    // The second variant is the telling one: all its parameter names were numbered by the first,
    // so restoring them proves that shared numbers work. Its keyword set is rebuilt from the name
    // as well.
    const SerializedSubProgram& readFog = read.m_Programs[kProgramSlotVertex].m_SubPrograms[1];
    EXPECT_EQ(readFog.m_VectorParams[0].m_Name, core::string("_Color"));
    EXPECT_EQ(readFog.m_MatrixParams[0].m_Name, core::string("ombra_MatrixVP"));
    EXPECT_EQ(readFog.m_TextureParams[0].m_Name, core::string("_MainTex"));
    EXPECT_EQ(readFog.m_ConstantBuffers[0].m_Name, core::string("PerDraw"));
    EXPECT_EQ(readFog.m_ConstantBuffers[0].m_VectorParams[0].m_Name, core::string("_Offset"));
    EXPECT_EQ(readFog.m_ConstantBufferBindings[0].m_Name, core::string("PerDraw"));
    EXPECT_EQ(readFog.m_BufferParams[0].m_Name, core::string("_Data"));
    EXPECT_EQ(readFog.m_UAVParams[0].m_Name, core::string("_Out"));
    EXPECT_TRUE(readFog.m_KeywordSet == fog.m_KeywordSet);
    EXPECT_TRUE(read.m_Programs[kProgramSlotVertex].m_SubPrograms[0].m_KeywordSet == ShaderKeywordSet());
    EXPECT_EQ(read.m_Programs[kProgramSlotFragment].m_SubPrograms[0].m_VectorParams[0].m_Name, core::string("_Color2"));
    // The variant itself is stored and read; just its name is lost, because the conversion follows
    // the mask and the storage does not.
    EXPECT_TRUE(read.m_Programs[kProgramSlotGeometry].m_SubPrograms[0].m_VectorParams[0].m_Name.empty())
        << "a stage outside the mask is not visited";
}

TEST_F(ParsedFormStoredForm, AStoredNameTableKeepsTheFirstIndexOfANameTwice)
{
    SerializedPass pass = MakePass();
    dynamic_array<std::uint8_t> bytes = Write(pass);
    // The table comes first: rewrite it as "_Color" twice, 0 then 9, and
    // every other name with its index.
    Bytes table;
    // One more than the real number of names, because "_Color" is listed twice.
    table.Word(std::uint32_t(pass.m_NameIndices.size() + 1));
    table.String("_Color").Word(0).String("_Color").Word(9);
    for (const auto& [name, index] : pass.m_NameIndices)
        if (name != core::string("_Color"))
            table.String(name.c_str()).Word(std::uint32_t(index));
    // Built for its length alone: it has the same size as the table at the head of the written
    // bytes, so the copy below can start right behind it.
    Bytes original;
    original.Word(std::uint32_t(pass.m_NameIndices.size()));
    for (const auto& [name, index] : pass.m_NameIndices)
        original.String(name.c_str()).Word(std::uint32_t(index));
    Bytes rewritten;
    rewritten.Append(table.Get());
    rewritten.Raw(bytes.data() + original.Get().size(), bytes.size() - original.Get().size());

    SerializedPass read;
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, rewritten.Array()));
    // The first index, 0, is the one the variants use. If the later 9 replaced it, their index 0
    // would have no name to go back to.
    EXPECT_EQ(read.m_NameIndices[core::string("_Color")], 0);
    EXPECT_EQ(read.m_Programs[kProgramSlotVertex].m_SubPrograms[0].m_VectorParams[0].m_Name, core::string("_Color"));
}

struct BadVariantCase
{
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing. Each one
    // changes a single number in a variant that is otherwise good.
    void (*spoil)(SerializedSubProgram& program);
    const char* report;
};

TEST_F(ParsedFormStoredForm, VariantsWithNameIndicesOrBufferSizesOutOfRangeAreSkipped)
{
    // The values lie just outside the limits where that is possible: 65536 is one above the
    // highest name index, and -2 is one below -1, which is allowed as the mark for no name. The
    // buffer size 65552 is 16 bytes above 65536. The reports name the pass through its state,
    // "FORWARD".
    const BadVariantCase cases[] = {
        {"name index above 65535", [](SerializedSubProgram& p) { p.m_VectorParams[0].m_NameIndex = 65536; },
         "Shader pass 'FORWARD': a variant uses the name index 65536, outside 0-65535; the variant is skipped."},
        {"name index below -1", [](SerializedSubProgram& p) { p.m_TextureParams[0].m_NameIndex = -2; },
         "Shader pass 'FORWARD': a variant uses the name index -2, outside 0-65535; the variant is skipped."},
        {"constant buffer above 65536 bytes", [](SerializedSubProgram& p) { p.m_ConstantBuffers[0].m_Size = 65552; },
         "Shader pass 'FORWARD': the constant buffer 'PerDraw' declares 65552 bytes, outside 0-65536; the variant "
         "is skipped."},
        {"negative constant buffer", [](SerializedSubProgram& p) { p.m_ConstantBuffers[0].m_Size = -16; },
         "Shader pass 'FORWARD': the constant buffer 'PerDraw' declares -16 bytes, outside 0-65536; the variant is "
         "skipped."},
    };
    for (const BadVariantCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedPass pass = MakePass();
        // Numbers the names, then spoils the first vertex variant as stored data could.
        Write(pass);
        c.spoil(pass.m_Programs[kProgramSlotVertex].m_SubPrograms[0]);
        // A copy of the table made by the first write; the numbers in the variants refer to it and
        // must go into the bytes together with it.
        std::map<core::string, std::int32_t> table = pass.m_NameIndices;
        dynamic_array<std::uint8_t> bytes(kMemTest);
        {
            // Writing again would renumber: write the spoiled record as stored.
            MemoryCacheWriter cacher(bytes);
            BinaryWriteTransfer transfer;
            transfer.SetCacheWriter(cacher);
            // From here the calls repeat the field order of SerializedPass by hand and have to
            // change whenever that record does. The binary form holds values without names, so
            // "slot" can serve for each of the five programs; the order is what counts.
            TransferStoredMap(table, "m_NameIndices", transfer);
            transfer.Transfer(pass.m_Type, "m_Type");
            transfer.Transfer(pass.m_State, "m_State");
            transfer.Transfer(pass.m_ProgramMask, "m_ProgramMask");
            for (int slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
                transfer.Transfer(pass.m_Programs[slot], "slot");
            transfer.Transfer(pass.m_HasInstancingVariant, "m_HasInstancingVariant");
            // The flag before it takes one byte, and the string that follows is read from an
            // aligned position. Without the padding every later field would be read from the wrong
            // place.
            transfer.Align();
            transfer.Transfer(pass.m_UseName, "m_UseName");
            transfer.Transfer(pass.m_Name, "m_Name");
            transfer.Transfer(pass.m_TextureName, "m_TextureName");
            transfer.Transfer(pass.m_Tags, "m_Tags");
            transfer.FinishWriting();
        }
        ReportCapture capture;
        SerializedPass read;
        ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, bytes));
        // Two vertex variants were written. The spoiled one was first, so the good one moves up to
        // index 0, which the next check confirms by its keyword.
        ASSERT_EQ(read.m_Programs[kProgramSlotVertex].m_SubPrograms.size(), 1u);
        EXPECT_TRUE(read.m_Programs[kProgramSlotVertex].m_SubPrograms[0].m_KeywordSet.IsEnabled(
            GetOrCreateKeywordIndex("FOG_LINEAR")))
            << "the other variant stays";
        // The whole list is compared, so a second report for the same variant, or one for the
        // others, would fail the test too.
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.report});
    }
}

TEST_F(ParsedFormStoredForm, ProgramMaskBitsOutsideTheStoredSlotsAreIgnored)
{
    SerializedPass pass = MakePass();
    // The value sets bit 0 and bits 6 to 31, and leaves clear the five bits that belong to stored
    // slots.
    pass.m_ProgramMask = 0xFFFFFFC1u;  // only bits outside 1-5
    Write(pass);
    // No slot was visited although the vertex and fragment slots do hold variants, so no name was
    // numbered.
    EXPECT_TRUE(pass.m_NameIndices.empty());
    // The range goes below 0 and past 31 on purpose: shifting a 32-bit value by such an amount is
    // undefined in C++, so HasProgram has to check the slot number before it looks at the mask.
    for (int slot = -1; slot < 40; ++slot)
        EXPECT_FALSE(pass.HasProgram(slot)) << slot;
    // Sets bits 0 to 5, so slot 0 is refused although its bit is set, and slot 5 is the last one
    // that can be present.
    pass.m_ProgramMask = 0x3Fu;
    EXPECT_FALSE(pass.HasProgram(0)) << "slot 0 is never stored";
    EXPECT_TRUE(pass.HasProgram(5));
    EXPECT_FALSE(pass.HasProgram(6));
}
}  // namespace parsed_form_tests
