// Program blob entries: the layout our writer makes, what the reader builds
// of it, and every way an entry can be malformed.

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace blob_entry_tests
{
using namespace stored_form_test;

// The helpers hand the reader a begin and an end pointer, so the reader has to find the bounds of
// every field from those two alone.
class BlobEntries : public StoredFormTest
{
protected:
    static std::unique_ptr<SerializedSubProgram> Read(const std::vector<std::uint8_t>& bytes)
    {
        return ReadSubProgramFromBlobEntry(bytes.data(), bytes.data() + bytes.size());
    }
    static std::int32_t Peek(const std::vector<std::uint8_t>& bytes)
    {
        return PeekBlobEntryProgramType(bytes.data(), bytes.data() + bytes.size());
    }
};

// The entry every test starts from, as annotated bytes.
Bytes AnnotatedEntry()
{
    Bytes entry;
    entry.Word(201609010).Word(4);                                     // stamp, program type
    entry.Word(0).Word(0).Word(0).Word(0);                             // four skipped words
    // The 12 bytes are a 4-byte length, the 5 characters and 3 bytes of padding to the next
    // multiple of 4.
    entry.Word(2).String("FOG_EXP").String("A5CHR");                   // keywords; a 5-byte name takes 12 bytes
    entry.Word(6).Raw("abcdef", 6).Pad(2);                             // code, padded
    entry.Word(0x9);                                                   // source map bits
    entry.Word(3).Word(0).Word(12).Word(1).Word(12).Word(3).Word(15);  // channels: (1, 12) replaces (0, 12)
    entry.Word(2);                                                     // constant buffers
    entry.String("$Globals").Word(32).Word(1);  // the global buffer: its one parameter is the program's own
    entry.String("_Color").Word(0).Word(1).Word(4).Word(0).Word(0).Word(
        16);  // type, rows, columns, matrix, array, index
    entry.String("PerDraw").Word(64).Word(1);
    entry.String("ombra_ObjectToWorld").Word(0).Word(4).Word(4).Word(1).Word(0).Word(0);
    entry.Word(6);                                            // bindings
    // The last word packs two values: 0x302 is sampler 3 above the low byte and dimension 2 in it.
    // In the next binding the upper 24 bits are all ones, which reads as sampler -1, and the low
    // byte is 4.
    entry.String("_MainTex").Word(0).Word(1).Word(0x302);     // texture: sampler 3, dimension 2
    entry.String("_Cube").Word(0).Word(2).Word(0xFFFFFF04u);  // texture without sampler, dimension 4
    entry.String("PerDraw").Word(1).Word(2).Word(0);          // constant buffer binding
    entry.String("_Skipped").Word(7).Word(9).Word(9);         // another kind: skipped
    entry.String("_Data").Word(2).Word(3).Word(0);            // buffer
    entry.String("_Out").Word(3).Word(4).Word(6);             // unordered access, original index 6
    return entry;
}

TEST_F(BlobEntries, AnEntryReadsIntoAVariantThatDescribesItsOwnProgram)
{
    const std::vector<std::uint8_t> bytes = AnnotatedEntry().Get();
    EXPECT_EQ(Peek(bytes), 4);
    std::unique_ptr<SerializedSubProgram> program = Read(bytes);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_BlobIndex, kNoBlobIndex) << "never points into a blob again";
    EXPECT_EQ(program->m_GpuProgramType, 4);
    // The keyword set holds indices and not names, so the expected set is built through the same
    // name lookup.
    ShaderKeywordSet keywords;
    keywords.Enable(GetOrCreateKeywordIndex("FOG_EXP"));
    keywords.Enable(GetOrCreateKeywordIndex("A5CHR"));
    EXPECT_TRUE(program->m_KeywordSet == keywords);
    EXPECT_EQ(std::string(program->m_Code.begin(), program->m_Code.end()), "abcdef");
    // Three channels are stored and two remain, because target 12 is named twice and the later
    // source, 1, wins over 0.
    ASSERT_EQ(program->m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(program->m_Channels.m_Channels[0].source, 1);
    EXPECT_EQ(program->m_Channels.m_Channels[0].target, 12);
    EXPECT_EQ(program->m_Channels.m_SourceMap, 0x9);

    // The entry has two constant buffers, yet the variant lists one: the parameter of "$Globals"
    // went into the variant's own list, and "PerDraw" stayed a buffer with its matrix inside.
    ASSERT_EQ(program->m_VectorParams.size(), 1u);
    const VectorParameter& color = program->m_VectorParams[0];
    EXPECT_EQ(color.m_Name, core::string("_Color"));
    EXPECT_EQ(color.m_Dim, 4);
    EXPECT_EQ(color.m_Index, 16);
    // A blob entry carries the names themselves, so there is no index into a pass's name table
    // yet.
    EXPECT_EQ(color.m_NameIndex, -1);
    ASSERT_EQ(program->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& perDraw = program->m_ConstantBuffers[0];
    EXPECT_EQ(perDraw.m_Name, core::string("PerDraw"));
    EXPECT_EQ(perDraw.m_Size, 64);
    ASSERT_EQ(perDraw.m_MatrixParams.size(), 1u);
    EXPECT_EQ(perDraw.m_MatrixParams[0].m_RowCount, 4);

    ASSERT_EQ(program->m_TextureParams.size(), 2u);
    EXPECT_EQ(program->m_TextureParams[0].m_SamplerIndex, 3);
    EXPECT_EQ(program->m_TextureParams[0].m_Dim, 2);
    // The upper part of the packed word is read as signed; read as unsigned it would give a huge
    // sampler index instead of -1.
    EXPECT_EQ(program->m_TextureParams[1].m_SamplerIndex, -1);
    EXPECT_EQ(program->m_TextureParams[1].m_Dim, 4);
    ASSERT_EQ(program->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(program->m_ConstantBufferBindings[0].m_Index, 2);
    ASSERT_EQ(program->m_BufferParams.size(), 1u);
    EXPECT_EQ(program->m_BufferParams[0].m_Index, 3);
    ASSERT_EQ(program->m_UAVParams.size(), 1u);
    EXPECT_EQ(program->m_UAVParams[0].m_OriginalIndex, 6);
}

TEST_F(BlobEntries, OneBufferPutsItsParametersInTheVariantsOwnLists)
{
    Bytes entry;
    entry.Word(201609010).Word(5).Word(0).Word(0).Word(0).Word(0).Word(0);  // no keywords
    entry.Word(0).Word(0).Word(0);                                          // no code, map, channels
    // The sole buffer has two parameters. The fourth word after each name tells vector from
    // matrix: "_Tint" is a vector of 3 columns, "_Bones" an array of 8 matrices of 3 rows and 4
    // columns at index 4.
    entry.Word(1).String("").Word(0).Word(2);
    entry.String("_Tint").Word(0).Word(1).Word(3).Word(0).Word(0).Word(0);
    entry.String("_Bones").Word(0).Word(3).Word(4).Word(1).Word(8).Word(4);
    entry.Word(0);
    std::unique_ptr<SerializedSubProgram> program = Read(entry.Get());
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->m_ConstantBuffers.empty());
    ASSERT_EQ(program->m_VectorParams.size(), 1u);
    EXPECT_EQ(program->m_VectorParams[0].m_Dim, 3);
    ASSERT_EQ(program->m_MatrixParams.size(), 1u);
    EXPECT_EQ(program->m_MatrixParams[0].m_ArraySize, 8);
    EXPECT_EQ(program->m_MatrixParams[0].m_RowCount, 3);
}

TEST_F(BlobEntries, OurWriterWritesWhatTheReaderReadsBack)
{
    const std::vector<std::uint8_t> bytes = AnnotatedEntry().Get();
    std::unique_ptr<SerializedSubProgram> program = Read(bytes);
    ASSERT_NE(program, nullptr);
    dynamic_array<std::uint8_t> written(kMemTest);
    // The first bytes cannot serve as the expected result, since reading drops the binding of the
    // unknown kind and the replaced channel. What the writer makes is therefore read and written
    // once more, and those two results must match.
    WriteBlobEntry(*program, written);
    std::unique_ptr<SerializedSubProgram> again = Read(ToVector(written));
    ASSERT_NE(again, nullptr);
    dynamic_array<std::uint8_t> rewritten(kMemTest);
    WriteBlobEntry(*again, rewritten);
    EXPECT_EQ(ToVector(rewritten), ToVector(written));
    EXPECT_TRUE(again->m_KeywordSet == program->m_KeywordSet);
    // Compares the full stored records too, which would show a field that the blob layout leaves
    // out but that differs between the two variants.
    EXPECT_EQ(ToVector(Write(*again)), ToVector(Write(*program))) << "the same record, stored";
}

struct MalformedCase
{
    // Peeking looks at the first 8 bytes, the stamp and the type. It therefore gives 4 for the
    // entries that break further on, and 0 when those bytes are too few or the stamp is another.
    const char* name;
    Bytes bytes;
    std::int32_t peekedType;
};

// The 24 bytes that open a well-formed entry, up to where the keyword count begins, so that a case
// can spoil one later field.
Bytes Head()
{
    return Bytes().Word(201609010).Word(4).Word(0).Word(0).Word(0).Word(0);
}

TEST_F(BlobEntries, AMalformedEntryFailsAsAWhole)
{
    // Most rows fail on a count or length that the remaining bytes cannot hold. The channel count
    // 0x20000000 is chosen for its product: at 8 bytes a channel it is 2 to the power of 32, which
    // becomes 0 in 32 bits and would pass a check done in that width. The keyword "A5CHR" without
    // padding fails because its 5 bytes must fill 8, and the buffer size 65537 is one above the
    // limit.
    const MalformedCase cases[] = {
        {"empty", Bytes(), 0},
        {"under 8 bytes", Bytes().Word(201609010).Byte(4).Byte(0).Byte(0), 0},
        {"another stamp", Bytes().Word(201609011).Word(4).Append(AnnotatedEntry().Get()), 0},
        {"the skipped words missing", Bytes().Word(201609010).Word(4).Word(0), 4},
        {"a keyword count without its names", Head().Word(1), 4},
        {"a keyword longer than the entry", Head().Word(1).Word(100).Raw("FOG", 3), 4},
        {"a keyword whose padding is missing", Head().Word(1).Word(5).Raw("A5CHR", 5), 4},
        {"six bytes of code, then the end", Head().Word(0).Word(6).Raw("abcdef", 6), 4},
        {"code longer than the entry", Head().Word(0).Word(1000).Pad(8), 4},
        {"more channels than bytes", Head().Word(0).Word(0).Word(0).Word(0x20000000u).Pad(16), 4},
        {"a count whose bytes overflow 32 bits", Head().Word(0).Word(0).Word(0).Word(0xFFFFFFFFu).Pad(16), 4},
        {"more buffers than bytes", Head().Word(0).Word(0).Word(0).Word(0).Word(1000).Pad(40), 4},
        {"a buffer above 65536 bytes",
         Head().Word(0).Word(0).Word(0).Word(0).Word(1).String("").Word(65537).Word(0).Word(0), 4},
        {"a negative buffer size", Head().Word(0).Word(0).Word(0).Word(0).Word(1).String("").Word(-16).Word(0).Word(0),
         4},
        {"more parameters than bytes",
         Head().Word(0).Word(0).Word(0).Word(0).Word(1).String("").Word(16).Word(9).Pad(40).Word(0), 4},
        {"more bindings than bytes", Head().Word(0).Word(0).Word(0).Word(0).Word(0).Word(3).String("_A").Word(0), 4},
    };
    for (const MalformedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCapture capture;
        // Peeking and reading answer different questions: a known type is no promise that the rest
        // of the entry can be read.
        EXPECT_EQ(Peek(c.bytes.Get()), c.peekedType);
        EXPECT_EQ(Read(c.bytes.Get()), nullptr);
        EXPECT_TRUE(capture.Reports().empty()) << "the caller reports the failure";
    }
    EXPECT_EQ(Peek(AnnotatedEntry().Get()), 4);
    EXPECT_EQ(ReadSubProgramFromBlobEntry(nullptr, nullptr), nullptr);
}

TEST_F(BlobEntries, EveryTruncationFailsAndTrailingBytesAreIgnored)
{
    const std::vector<std::uint8_t> bytes = AnnotatedEntry().Get();
    // Stops one short of the full length, which does read. Every cut below it loses at least part
    // of the last word, the original index of the "_Out" binding, and no partly filled variant may
    // come back.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(Read(cut), nullptr) << "cut at " << length;
    }
    std::vector<std::uint8_t> longer = bytes;
    // Five bytes are neither a whole number of words nor a valid field; the reader stops after the
    // last binding and does not look at them.
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    EXPECT_NE(Read(longer), nullptr);
}
}  // namespace blob_entry_tests
