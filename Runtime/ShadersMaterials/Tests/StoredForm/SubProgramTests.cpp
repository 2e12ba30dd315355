// Stored subprograms, bind channels, parameters and the builders, and the
// minimum stored sizes that bound element counts of every record.

#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace sub_program_tests
{
using namespace stored_form_test;

// Pins down the stored bytes and type tree of a subprogram, the rules for hardware tiers and
// vertex channels, and where the builder methods put what they are given. The later tests turn to
// sizes: every record declares the fewest bytes it can take, and readers use that to refuse an
// element count the remaining bytes cannot hold. A declared minimum that is too high would refuse
// valid data, so the two parts depend on each other when a field is added.
class SubProgramStoredForm : public StoredFormTest
{
};

TEST_F(SubProgramStoredForm, KeywordIndicesTierAndTypeTakeTenBytesThenTwoOfPadding)
{
    SerializedSubProgram program;
    program.m_BlobIndex = 4;
    program.m_Channels.m_Channels.push_back(ShaderBindChannel{3, 14});
    program.m_Channels.m_SourceMap = 8;
    program.m_KeywordIndices.push_back(2);
    program.m_KeywordIndices.push_back(5);
    program.m_ShaderHardwareTier = 3;
    program.m_GpuProgramType = 5;
    program.AddVectorParam("_Color", 16, 0, 0, 4);
    // The builder leaves the index at -1 and keeps the text. The stored form holds only the index,
    // which is why "_Color" appears nowhere in the expected bytes.
    program.m_VectorParams[0].m_NameIndex = 0;

    Bytes expected;
    expected.Word(4);                                          // m_BlobIndex
    expected.Word(1).Byte(3).Byte(14).Pad(2).Word(8);          // m_Channels: one (3, 14), aligned; m_SourceMap
    // A count of 4 bytes and two keywords of 2 bytes make 8. Tier and type add 2, giving the ten
    // bytes, and two of padding bring the next list to a multiple of four. Padding after the
    // keywords themselves would shift everything behind them when their number is odd.
    expected.Word(2).Short(2).Short(5);                        // m_KeywordIndices, no padding
    expected.Byte(3).Byte(5).Pad(2);                           // tier, type, then aligned
    expected.Word(1);                                          // m_VectorParams: one
    expected.Word(0).Word(16).Word(0).Byte(0).Byte(4).Pad(2);  // name index, index, array size, type, dim: 14 + 2
    // An empty list is a lone zero count, so these six take 24 bytes.
    for (int list = 0; list < 6; ++list)                       // matrices, textures, buffers, constant buffers,
        expected.Word(0);                                      // their bindings, unordered-access views
    EXPECT_EQ(ToVector(Write(program)), expected.Get());
    ExpectRoundTripThroughEveryReader(program);
}

TEST_F(SubProgramStoredForm, TheTypeTreeHasVersion2AndTheStoredEnumerationsAreSInt8)
{
    SerializedSubProgram program;
    const std::string shape = TypeTreeShape(TreeOfValue(program, "SerializedSubProgram"), kShapeVersion | kShapeAlign);
    // A prefix test, as the search can only match at position 0. The align marks match the padding
    // above: m_Channels and m_GpuProgramType have one, m_KeywordIndices has none.
    EXPECT_EQ(shape.rfind("SerializedSubProgram Base v2\n  unsigned int m_BlobIndex\n  ParserBindChannels m_Channels\n"
                          "    vector m_Channels align\n      Array Array\n        int size\n"
                          "        ShaderBindChannel data\n          SInt8 source\n          SInt8 target\n"
                          "    int m_SourceMap\n  vector m_KeywordIndices\n    Array Array\n      int size\n"
                          "      UInt16 data\n  SInt8 m_ShaderHardwareTier\n  SInt8 m_GpuProgramType align\n",
                          0),
              0u)
        << shape;
    EXPECT_NE(
        shape.find("  vector m_ConstantBufferBindings\n    Array Array\n      int size\n      BufferBinding data\n"),
        std::string::npos);
    // Only m_Dim, the last field, carries the align mark, so the 14 bytes of a vector parameter
    // are filled up to 16 per element.
    EXPECT_NE(
        shape.find("      VectorParameter data\n        int m_NameIndex\n        int m_Index\n        int m_ArraySize\n"
                   "        SInt8 m_Type\n        SInt8 m_Dim align\n"),
        std::string::npos);
}

// The stored layout of a subprogram written before m_BlobIndex existed.
struct SubProgramWithoutBlobIndex
{
    // Shares the type name of the current record, so the reader matches the two by field name and
    // finds just m_GpuProgramType.
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same version as the current layout. The missing fields are therefore noticed by name
        // and not by a version check.
        transfer.SetVersion(2);
        transfer.Transfer(type, "m_GpuProgramType");
    }
    // Not a default of the current type to rely on, but a value that has to arrive, which shows
    // the read took place at all.
    std::int8_t type = 23;
};

TEST_F(SubProgramStoredForm, FieldsMissingFromAnOlderLayoutKeepTheirDefaults)
{
    SubProgramWithoutBlobIndex stored;
    SerializedSubProgram program;
    CheckedReadFrom(program, stored, "SerializedSubProgram");
    EXPECT_EQ(program.m_BlobIndex, kNoBlobIndex);
    // Tier 3 counts for every tier, as the next test shows, so a subprogram stored without a tier
    // stays usable on all of them.
    EXPECT_EQ(program.m_ShaderHardwareTier, 3);
    EXPECT_EQ(program.m_GpuProgramType, 23);
}

TEST_F(SubProgramStoredForm, TiersZeroToTwoNameTheirTierOnlyAndHigherOnesEveryTier)
{
    struct Case
    {
        std::int32_t variantTier;
        std::int32_t currentTier;
        bool used;
    };
    // Tiers 0 to 2 need an exact match: 2 is not used on tier 1. From 3 upwards the current tier
    // no longer matters, so 7 behaves like 3. A negative tier matches none.
    const Case cases[] = {{1, 0, false}, {1, 1, true}, {0, 0, true},   {2, 1, false}, {3, 0, true},
                          {3, 2, true},  {7, 1, true}, {-1, 0, false}, {-1, 2, false}};
    for (const Case& c : cases)
    {
        SerializedSubProgram program;
        program.m_ShaderHardwareTier = c.variantTier;
        EXPECT_EQ(program.IsForTier(c.currentTier), c.used) << c.variantTier << " on tier " << c.currentTier;
    }
}

TEST_F(SubProgramStoredForm, BindChannelsFeedVertexInputsTwelveToTwentySeven)
{
    struct Case
    {
        ShaderBindChannel channel;
        std::int32_t input;
    };
    // The input is the target minus 12, so 14 gives 2 and 27 gives 15. Targets 11 and 28 lie just
    // outside the range, and a source of -1 gives no input even when the target is valid.
    const Case cases[] = {{{3, 14}, 2}, {{3, 11}, -1}, {{-1, 14}, -1}, {{0, 12}, 0}, {{5, 27}, 15}, {{5, 28}, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParserBindChannels::GetVertexInput(c.channel), c.input)
            << c.channel.source << " to " << c.channel.target;

    ParserBindChannels channels;
    EXPECT_EQ(channels.GetChannelMask(), 1) << "no source map reads channel 0";
    // 0x9 has bits 0 and 3 set, one bit per source channel. An empty map is reported as 1 and not
    // as 0.
    channels.m_SourceMap = 0x9;
    EXPECT_EQ(channels.GetChannelMask(), 0x9);
}

TEST_F(SubProgramStoredForm, ValidatedChannelBindingsKeepOnlyBindablePairs)
{
    struct Case
    {
        std::int32_t source;
        std::int32_t target;
        bool kept;
    };
    // Validation looks at the pair, not only at each number: target 3 is accepted from source 7
    // but refused from 2 and 8. A target of -1 is accepted and only marks the source as used.
    const Case cases[] = {{0, 0, true},  {1, 2, true},  {2, 1, true},  {4, 13, true}, {3, 11, true}, {7, 3, true},
                          {6, -1, true}, {2, 3, false}, {8, 3, false}, {0, 1, false}, {3, 2, false}, {1, 28, false}};
    for (const Case& c : cases)
    {
        SerializedSubProgram program;
        core::string error;
        // The third argument turns validation on, and the last receives the message when a pair is
        // refused.
        EXPECT_EQ(program.AddChannelBinding(c.source, c.target, true, &error), c.kept) << c.source << ", " << c.target;
        if (c.kept)
        {
            EXPECT_TRUE(error.empty());
            // The bit is set even when no channel is stored: source 6 with target -1 gives 1 << 6
            // = 64 and an empty list.
            EXPECT_EQ(program.m_Channels.m_SourceMap, 1 << c.source);
            EXPECT_EQ(program.m_Channels.m_Channels.size(), c.target == -1 ? 0u : 1u);
        }
        else
        {
            EXPECT_EQ(error, Format("Invalid channel binding (%d to %d)", c.source, c.target));
            EXPECT_TRUE(program.m_Channels.m_Channels.empty());
        }
    }

    SerializedSubProgram program;
    // Without validation no message is wanted, so null is passed for it.
    program.AddChannelBinding(0, 12, false, nullptr);
    program.AddChannelBinding(1, 12, false, nullptr);
    ASSERT_EQ(program.m_Channels.m_Channels.size(), 1u) << "a later binding of a target replaces its source";
    EXPECT_EQ(program.m_Channels.m_Channels[0].source, 1);
    // Bits 0 and 1 are both set. Replacing the source of a target does not take the old source out
    // of the map.
    EXPECT_EQ(program.m_Channels.m_SourceMap, 0x3);
}

TEST_F(SubProgramStoredForm, ParametersGoToTheLastConstantBufferOrTheProgramsOwnLists)
{
    SerializedSubProgram program;
    // The order of calls decides the owner: vectors and matrices added before AddConstantBuffer
    // belong to the program, those added after it to the newest buffer.
    program.AddVectorParam("_Own", 0, 0, 0, 4);
    program.AddMatrixParam("_OwnMatrix", 16, 0, 0, 4);
    program.AddConstantBuffer("PerDraw", 128);
    program.AddVectorParam("_InBuffer", 64, 2, 0, 3);
    program.AddMatrixParam("_BufferMatrix", 0, 0, 0, 3);
    program.AddConstantBufferBinding("PerDraw", 1);
    // Textures and unordered-access views stay in the program's own lists even though a constant
    // buffer exists by now.
    program.AddTextureParam("_MainTex", 0, -1, 2);
    program.AddBufferParam("_Data", 2);
    program.AddUAVParam("_Out", 3, 5);
    // Two vectors were added, but "_InBuffer" came after the buffer and is found there.
    ASSERT_EQ(program.m_VectorParams.size(), 1u);
    EXPECT_EQ(program.m_VectorParams[0].m_Name, core::string("_Own"));
    ASSERT_EQ(program.m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& buffer = program.m_ConstantBuffers[0];
    EXPECT_EQ(buffer.m_Size, 128);
    ASSERT_EQ(buffer.m_VectorParams.size(), 1u);
    EXPECT_EQ(buffer.m_VectorParams[0].m_ArraySize, 2);
    EXPECT_EQ(buffer.m_VectorParams[0].m_Dim, 3);
    ASSERT_EQ(buffer.m_MatrixParams.size(), 1u);
    EXPECT_EQ(buffer.m_MatrixParams[0].m_RowCount, 3);
    EXPECT_EQ(program.m_TextureParams[0].m_SamplerIndex, -1);
    EXPECT_EQ(program.m_UAVParams[0].m_OriginalIndex, 5);
    // Whoever stores a built program must fill in the name indices first, as the first test does
    // by hand, because the names themselves are not written there.
    for (std::int32_t index :
         {program.m_VectorParams[0].m_NameIndex, buffer.m_NameIndex, program.m_ConstantBufferBindings[0].m_NameIndex})
        EXPECT_EQ(index, -1) << "builders give names, not indices";
}

// --- minimum stored sizes -------------------------------------------------------------------

// Reads a record from zeros (empty strings and lists, zero numbers) and
// checks that its declared minimum is a lower bound of what it took and not
// far below it.
template <class T>
void ExpectMinimumStoredSizeBoundsAnEmptyRecord(const char* name)
{
    SCOPED_TRACE(name);
    dynamic_array<std::uint8_t> zeros(kMemTest);
    // 4096 zeros must be more than any record here takes, or the read would fail for lack of bytes
    // and not because of the record.
    zeros.resize_initialized(4096, 0);
    T record;
    uint64_t consumed = 0;
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(record, zeros, &consumed));
    // The first check keeps the minimum from refusing valid data. The second keeps it useful as a
    // bound: with a minimum of 20, a read may take 20 to 35 bytes.
    EXPECT_LE(SerializeTraits<T>::kMinimumStoredSize, consumed);
    EXPECT_LT(consumed, SerializeTraits<T>::kMinimumStoredSize + 16);
}

TEST_F(SubProgramStoredForm, EveryRecordsMinimumStoredSizeIsALowerBoundOfItsBytes)
{
// #Type turns the type's name into text, so a failure says which record it was. The list is kept
// by hand, and a new record is only checked once it has a line here.
#define OMBRA_CHECK_MINIMUM(Type) ExpectMinimumStoredSizeBoundsAnEmptyRecord<Type>(#Type)
    OMBRA_CHECK_MINIMUM(ShaderBindChannel);
    OMBRA_CHECK_MINIMUM(ParserBindChannels);
    OMBRA_CHECK_MINIMUM(VectorParameter);
    OMBRA_CHECK_MINIMUM(MatrixParameter);
    OMBRA_CHECK_MINIMUM(TextureParameter);
    OMBRA_CHECK_MINIMUM(BufferBinding);
    OMBRA_CHECK_MINIMUM(UAVParameter);
    OMBRA_CHECK_MINIMUM(ConstantBuffer);
    OMBRA_CHECK_MINIMUM(SerializedSubProgram);
    OMBRA_CHECK_MINIMUM(SerializedShaderFloatValue);
    OMBRA_CHECK_MINIMUM(SerializedShaderVectorValue);
    OMBRA_CHECK_MINIMUM(SerializedShaderRTBlendState);
    OMBRA_CHECK_MINIMUM(SerializedStencilOp);
    OMBRA_CHECK_MINIMUM(SerializedTagMap);
    OMBRA_CHECK_MINIMUM(SerializedShaderState);
    OMBRA_CHECK_MINIMUM(SerializedTextureProperty);
    OMBRA_CHECK_MINIMUM(SerializedProperty);
    OMBRA_CHECK_MINIMUM(SerializedProperties);
    OMBRA_CHECK_MINIMUM(SerializedShaderDependency);
    OMBRA_CHECK_MINIMUM(SerializedProgram);
    OMBRA_CHECK_MINIMUM(SerializedPass);
    OMBRA_CHECK_MINIMUM(SerializedSubShader);
    OMBRA_CHECK_MINIMUM(SerializedShader);
#undef OMBRA_CHECK_MINIMUM
}

TEST_F(SubProgramStoredForm, ACountWhoseElementsCannotFitFailsBeforeAnythingIsSized)
{
    // Two subprograms announced, one byte short of the least two can take.
    Bytes bytes;
    // One subprogram would still fit in these bytes. The read has to fail on the count as a whole,
    // not when it reaches the second element.
    bytes.Word(2).Pad(2 * SerializedSubProgram::kMinimumStoredSize - 1);
    SerializedProgram program;
    ReportCapture capture;
    EXPECT_FALSE(ReadStored<BinaryReadTransfer>(program, bytes.Array()));
    // The list is still empty, so the check came before any resize. A huge count in damaged data
    // then cannot cause a huge allocation.
    EXPECT_TRUE(program.m_SubPrograms.empty());
    ASSERT_FALSE(capture.Reports().empty());
    EXPECT_EQ(capture.Reports()[0].mode, kModeSevereError);
}
}  // namespace sub_program_tests
