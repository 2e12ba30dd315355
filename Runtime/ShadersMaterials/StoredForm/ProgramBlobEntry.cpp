/*
 * Converts one compiled sub-program between its record and a flat entry of 32-bit words, where
 * names and code carry a length and are padded to four bytes. Reading runs a bounded cursor over
 * the entry and hands each element to a filler that writes into the record; writing appends the
 * same fields in the same order, so a change to one side's layout must be made on the other too. A
 * failed read is remembered by the cursor and later reads answer zero or empty, so the sections
 * can run one after another with the result tested at the end. Keywords travel as names and go
 * through the keyword registry in both directions.
 */
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"

#include <cstring>
#include <string_view>

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"

namespace
{
// All 24 bits set in the sampler part of a texture binding's last word mean no sampler, which the
// record holds as -1.
constexpr std::uint32_t kNoSampler = 0xFFFFFFu;

// The fewest bytes one element of each list takes in an entry.
constexpr std::uint64_t kMinKeywordBytes = 4;
constexpr std::uint64_t kMinChannelBytes = 8;
// Name length, size and parameter count, with an empty name.
constexpr std::uint64_t kMinBufferBytes = 12;
// An empty name takes only its length word, then six words follow: 28 bytes.
constexpr std::uint64_t kMinParameterBytes = 4 + 6 * 4;
constexpr std::uint64_t kMinBindingBytes = 4 + 3 * 4;

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8. The 64-bit type keeps a length near the
// top of the 32-bit range from wrapping to a small number.
std::uint64_t PaddedLength(std::uint64_t length)
{
    return (length + 3) & ~std::uint64_t(3);
}

// A bounded cursor over one entry; the first shortfall fails it for good.
class EntryReader
{
public:
    // A null start or an end not after it gives size 0, so the first read fails instead of
    // touching memory.
    EntryReader(const std::uint8_t* first, const std::uint8_t* end)
        : m_Data(first), m_Size(first != nullptr && end > first ? std::uint64_t(end - first) : 0)
    {
    }

    bool Failed() const { return m_Failed; }

    std::uint32_t Word()
    {
        if (m_Failed || Remaining() < 4)
            return Fail();
        // Copied rather than read through a cast pointer, since the entry may start at any
        // address; the word is taken in the machine's own byte order.
        std::uint32_t word = 0;
        std::memcpy(&word, m_Data + m_Position, 4);
        m_Position += 4;
        return word;
    }
    std::int32_t SignedWord() { return std::int32_t(Word()); }

    // A count whose elements, of at least `minimumBytes` each, fit in what remains.
    std::uint32_t Count(std::uint64_t minimumBytes)
    {
        const std::uint32_t count = Word();
        // The product is 64-bit and cannot wrap. With 100 bytes left and 28 per element, 3 passes
        // (84) and 4 fails (112), so a corrupt count cannot drive a long loop or a large
        // allocation.
        if (!m_Failed && count * minimumBytes > Remaining())
            return Fail();
        return count;
    }

    // A string's bytes, valid while the entry is.
    std::string_view String()
    {
        const std::uint64_t length = Word();
        // The padding must be present as well: a 5-byte name needs 8 bytes left. Bytes is less
        // strict and asks only for the data itself.
        if (m_Failed || PaddedLength(length) > Remaining())
        {
            Fail();
            return std::string_view();
        }
        const std::string_view text(reinterpret_cast<const char*>(m_Data + m_Position), size_t(length));
        m_Position += PaddedLength(length);
        return text;
    }

    // L bytes (L at most what remains), then the position moves past the padding.
    void Bytes(dynamic_array<std::uint8_t>& destination)
    {
        const std::uint64_t length = Word();
        if (m_Failed || length > Remaining())
        {
            Fail();
            return;
        }
        // Sized only after the length check, so the allocation is bounded by what the entry holds.
        // On failure the destination keeps its earlier contents.
        destination.resize_uninitialized(size_t(length));
        if (length != 0)
            std::memcpy(destination.data(), m_Data + m_Position, size_t(length));
        // May step past the end when the last padding is absent: length 5 with 6 bytes left moves
        // the position 2 too far. Remaining then answers 0 and the next word read fails.
        m_Position += PaddedLength(length);
    }

    // Answers 0 so that Word and Count can return it directly; a failed count therefore runs no
    // loop.
    std::uint32_t Fail()
    {
        m_Failed = true;
        return 0;
    }

private:
    // A position past the end leaves nothing.
    std::uint64_t Remaining() const { return m_Position < m_Size ? m_Size - m_Position : 0; }

    const std::uint8_t* m_Data;
    std::uint64_t m_Size;
    std::uint64_t m_Position = 0;
    bool m_Failed = false;
};

// Fills a variant front to back, reusing the elements (and their names'
// storage) an earlier fill of the same record left, so that a scratch record
// read entry after entry allocates next to nothing; Finish drops the rest.
class EntryFiller
{
public:
    explicit EntryFiller(SerializedSubProgram& program) : m_Program(program) {}

    // The reference holds only until the next element is added to the same list, which may move
    // the storage.
    VectorParameter& Vector() { return Next(Vectors(), m_Vectors); }
    MatrixParameter& Matrix() { return Next(Matrices(), m_Matrices); }
    TextureParameter& Texture() { return Next(m_Program.m_TextureParams, m_Textures); }
    BufferBinding& ConstantBufferBinding() { return Next(m_Program.m_ConstantBufferBindings, m_BufferBindings); }
    BufferBinding& Buffer() { return Next(m_Program.m_BufferParams, m_Buffers); }
    UAVParameter& UAV() { return Next(m_Program.m_UAVParams, m_UAVs); }

    // Parameters from here on go to a new constant buffer.
    ConstantBuffer& BeginConstantBuffer()
    {
        // Must run before the buffer cursor advances: Vectors and Matrices pick their list by that
        // cursor, and here they still mean the lists just filled, which are cut to length before
        // their cursors restart at 0.
        FinishParameters();
        ConstantBuffer& buffer = Next(m_Program.m_ConstantBuffers, m_ConstantBuffers);
        m_Vectors = 0;
        m_Matrices = 0;
        return buffer;
    }

    // Trims the parameter lists filled last and the other lists; the parameter lists of earlier
    // buffers were trimmed when the next one began.
    void Finish()
    {
        FinishParameters();
        m_Program.m_ConstantBuffers.resize(m_ConstantBuffers);
        m_Program.m_TextureParams.resize(m_Textures);
        m_Program.m_ConstantBufferBindings.resize(m_BufferBindings);
        m_Program.m_BufferParams.resize(m_Buffers);
        m_Program.m_UAVParams.resize(m_UAVs);
    }

private:
    template <class T>
    static T& Next(std::vector<T>& list, size_t& cursor)
    {
        // The cursor never passes the list's size, so growing by one is enough. A reused element
        // still holds its old values until the caller assigns it.
        if (cursor == list.size())
            list.emplace_back();
        return list[cursor++];
    }
    // The lists parameters go to: the program's own until a buffer begins.
    std::vector<VectorParameter>& Vectors()
    {
        // While no buffer has begun the count is 0 and the program's own list is meant; after two
        // have begun, it is the list of buffer 1.
        return m_ConstantBuffers == 0 ? m_Program.m_VectorParams
                                      : m_Program.m_ConstantBuffers[m_ConstantBuffers - 1].m_VectorParams;
    }
    std::vector<MatrixParameter>& Matrices()
    {
        return m_ConstantBuffers == 0 ? m_Program.m_MatrixParams
                                      : m_Program.m_ConstantBuffers[m_ConstantBuffers - 1].m_MatrixParams;
    }
    void FinishParameters()
    {
        Vectors().resize(m_Vectors);
        Matrices().resize(m_Matrices);
    }

    SerializedSubProgram& m_Program;
    size_t m_Vectors = 0;
    size_t m_Matrices = 0;
    size_t m_Textures = 0;
    size_t m_BufferBindings = 0;
    size_t m_Buffers = 0;
    size_t m_UAVs = 0;
    size_t m_ConstantBuffers = 0;
};

void ReadKeywords(EntryReader& reader, SerializedSubProgram& program)
{
    // The record may come from an earlier entry, whose keywords would otherwise stay enabled.
    program.m_KeywordSet.Reset();
    const std::uint32_t count = reader.Count(kMinKeywordBytes);
    for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const std::string_view name = reader.String();
        if (reader.Failed())
            return;
        // The registry takes terminated names: short ones are copied on the stack.
        char shortName[128];
        // Strictly less leaves room for the terminator: 127 characters fit on the stack, 128 take
        // the string below.
        if (name.size() < sizeof(shortName))
        {
            std::memcpy(shortName, name.data(), name.size());
            shortName[name.size()] = '\0';
            program.m_KeywordSet.Enable(GetOrCreateKeywordIndex(shortName));
        }
        else
            program.m_KeywordSet.Enable(GetOrCreateKeywordIndex(core::string(name.data(), name.size()).c_str()));
    }
}

void ReadChannels(EntryReader& reader, SerializedSubProgram& program)
{
    program.m_Channels.m_Channels.clear();
    program.m_Channels.m_SourceMap = 0;
    const std::uint32_t sourceMap = reader.Word();
    const std::uint32_t count = reader.Count(kMinChannelBytes);
    for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const std::int32_t source = reader.SignedWord();
        const std::int32_t target = reader.SignedWord();
        if (!reader.Failed())
            program.m_Channels.Bind(source, target);
    }
    // Merged rather than assigned, so any bits set while binding the channels stay.
    program.m_Channels.m_SourceMap |= std::int32_t(sourceMap);
}

void ReadParameter(EntryReader& reader, EntryFiller& filler)
{
    // The words are read without a test in between; one check afterwards covers them all, and
    // nothing is added to the record from a parameter cut short.
    const std::string_view name = reader.String();
    const std::int32_t type = reader.SignedWord();
    const std::int32_t rowCount = reader.SignedWord();
    const std::int32_t componentCount = reader.SignedWord();
    const std::uint32_t isMatrix = reader.Word();
    const std::int32_t arraySize = reader.SignedWord();
    const std::int32_t index = reader.SignedWord();
    if (reader.Failed())
        return;
    // A matrix keeps its row count and a vector its component count; the other of the two is
    // dropped.
    if (isMatrix != 0)
        filler.Matrix().Assign(name, index, arraySize, type, rowCount);
    else
        filler.Vector().Assign(name, index, arraySize, type, componentCount);
}

void ReadConstantBuffers(EntryReader& reader, EntryFiller& filler)
{
    const std::uint32_t count = reader.Count(kMinBufferBytes);
    for (std::uint32_t buffer = 0; buffer < count && !reader.Failed(); ++buffer)
    {
        const std::string_view name = reader.String();
        const std::int32_t size = reader.SignedWord();
        if (reader.Failed())
            return;
        // A size word with the top bit set arrives as negative. The test also covers buffer 0,
        // whose name and size are otherwise ignored.
        if (size < 0 || size > kMaxConstantBufferSize)
        {
            reader.Fail();
            return;
        }
        // Buffer 0 is the program's global one: its parameters are the
        // program's own.
        if (buffer != 0)
            filler.BeginConstantBuffer().Assign(name, size);
        const std::uint32_t parameters = reader.Count(kMinParameterBytes);
        for (std::uint32_t i = 0; i < parameters && !reader.Failed(); ++i)
            ReadParameter(reader, filler);
    }
}

void ReadBindings(EntryReader& reader, EntryFiller& filler)
{
    const std::uint32_t count = reader.Count(kMinBindingBytes);
    for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const std::string_view name = reader.String();
        const std::uint32_t kind = reader.Word();
        const std::int32_t index = reader.SignedWord();
        const std::uint32_t extra = reader.Word();
        if (reader.Failed())
            return;
        switch (kind)
        {
        case kBlobEntryBindingTexture: {
            // The upper 24 bits are the sampler, the low byte the dimension: 0x302 gives sampler 3
            // and dimension 2, 0xFFFFFF02 gives sampler -1 and dimension 2.
            const std::uint32_t sampler = extra >> 8;
            filler.Texture().Assign(name, index, sampler == kNoSampler ? -1 : std::int32_t(sampler),
                                    std::int32_t(extra & 0xFF));
            break;
        }
        case kBlobEntryBindingConstantBuffer: filler.ConstantBufferBinding().Assign(name, index); break;
        case kBlobEntryBindingBuffer: filler.Buffer().Assign(name, index); break;
        case kBlobEntryBindingUAV: filler.UAV().Assign(name, index, std::int32_t(extra)); break;
        // An unknown kind is skipped without failing. Its words are already consumed, so the next
        // binding still starts in the right place.
        default: break;
        }
    }
}
}  // namespace

// Reads just the first two words, without building a record. A short entry or a wrong stamp gives
// 0, which a caller cannot tell from a stored type of 0.
std::int32_t PeekBlobEntryProgramType(const std::uint8_t* first, const std::uint8_t* end)
{
    EntryReader reader(first, end);
    const std::uint32_t stamp = reader.Word();
    const std::int32_t type = reader.SignedWord();
    return !reader.Failed() && stamp == kBlobEntryStamp ? type : 0;
}

// Fills a record the caller may reuse from entry to entry. On false its contents are not to be
// used: a wrong stamp leaves the old lists in place, and a later failure leaves a partly filled
// record.
bool ReadSubProgramFromBlobEntry(const std::uint8_t* first, const std::uint8_t* end, SerializedSubProgram& program)
{
    // What a new record holds besides the lists the entry fills.
    program.m_ShaderHardwareTier = kShaderHardwareTierAll;
    // The entry stores neither the tier, the blob index nor the keyword indices, so a reused
    // record must have them reset here.
    program.m_BlobIndex = kNoBlobIndex;
    program.m_KeywordIndices.clear();
    EntryFiller filler(program);
    EntryReader reader(first, end);
    if (reader.Word() != kBlobEntryStamp || reader.Failed())
        return false;
    program.m_GpuProgramType = reader.SignedWord();
    // Four words the record has no place for; the writer puts zeros there.
    for (int i = 0; i < 4; ++i)
        reader.Word();
    ReadKeywords(reader, program);
    reader.Bytes(program.m_Code);
    ReadChannels(reader, program);
    ReadConstantBuffers(reader, filler);
    ReadBindings(reader, filler);
    // Runs after a failed read too, so the filler's lists keep no elements of an earlier entry.
    filler.Finish();
    return !reader.Failed();
}

std::unique_ptr<SerializedSubProgram> ReadSubProgramFromBlobEntry(const std::uint8_t* first, const std::uint8_t* end)
{
    auto program = std::make_unique<SerializedSubProgram>();
    if (!ReadSubProgramFromBlobEntry(first, end, *program))
        return nullptr;
    return program;
}

// --- writing ----------------------------------------------------------------------------------

namespace
{
class EntryWriter
{
public:
    // The array may already hold data. Remembering the start lets padding be counted from the
    // entry's own first byte, as the reader counts it.
    explicit EntryWriter(dynamic_array<std::uint8_t>& out) : m_Out(out), m_Start(out.size()) {}

    void Word(std::uint32_t word) { Append(&word, 4); }
    void Bytes(const void* data, size_t length)
    {
        Word(std::uint32_t(length));
        Append(data, length);
        // For the first 5-byte block at the start of an entry, 4 + 5 = 9 bytes are padded to 12
        // with 3 zeros. The padding is at most 3, so the four zeros below suffice.
        const size_t padding = size_t(PaddedLength(m_Out.size() - m_Start) - (m_Out.size() - m_Start));
        const std::uint8_t zeros[4] = {};
        Append(zeros, padding);
    }
    void String(const core::string& text) { Bytes(text.data(), text.size()); }

private:
    void Append(const void* data, size_t length)
    {
        const size_t at = m_Out.size();
        // Resizing can move the storage, so the destination address is taken afterwards, and the
        // source must not lie inside the output array.
        m_Out.resize_uninitialized(at + length);
        if (length != 0)
            std::memcpy(m_Out.data() + at, data, length);
    }

    dynamic_array<std::uint8_t>& m_Out;
    size_t m_Start;
};

// Vectors go first, then matrices, under one shared count. Each has the six words ReadParameter
// expects: type, rows, components, matrix flag, array size, index. The constant 1 row of a vector
// and 4 components of a matrix are not kept on reading.
template <class Vectors, class Matrices>
void WriteParameters(EntryWriter& writer, const Vectors& vectors, const Matrices& matrices)
{
    writer.Word(std::uint32_t(vectors.size() + matrices.size()));
    for (const VectorParameter& parameter : vectors)
    {
        writer.String(parameter.m_Name);
        for (std::int32_t word :
             {parameter.m_Type, 1, std::int32_t(parameter.m_Dim), 0, parameter.m_ArraySize, parameter.m_Index})
            writer.Word(std::uint32_t(word));
    }
    for (const MatrixParameter& parameter : matrices)
    {
        writer.String(parameter.m_Name);
        for (std::int32_t word :
             {parameter.m_Type, std::int32_t(parameter.m_RowCount), 4, 1, parameter.m_ArraySize, parameter.m_Index})
            writer.Word(std::uint32_t(word));
    }
}

// The field order is the one ReadBindings takes: name, kind, index, extra.
void WriteBinding(EntryWriter& writer, const core::string& name, std::uint32_t kind, std::int32_t index,
                  std::uint32_t extra)
{
    writer.String(name);
    writer.Word(kind);
    writer.Word(std::uint32_t(index));
    writer.Word(extra);
}
}  // namespace

// Appends to the array without clearing it, so several entries can follow one another; the caller
// notes where each begins and ends.
void WriteBlobEntry(const SerializedSubProgram& program, dynamic_array<std::uint8_t>& entry)
{
    EntryWriter writer(entry);
    writer.Word(kBlobEntryStamp);
    writer.Word(std::uint32_t(program.m_GpuProgramType));
    for (int i = 0; i < 4; ++i)
        writer.Word(0);

    // The count precedes the names in the entry, so the set is walked once to count and again to
    // write. Both walks must use the same test.
    std::uint32_t keywordCount = 0;
    for (int keyword = 0; keyword < kShaderKeywordCount; ++keyword)
        keywordCount += program.m_KeywordSet.IsEnabled(keyword) ? 1 : 0;
    writer.Word(keywordCount);
    for (int keyword = 0; keyword < kShaderKeywordCount; ++keyword)
        if (program.m_KeywordSet.IsEnabled(keyword))
            writer.String(core::string(GetKeywordName(keyword)));

    writer.Bytes(program.m_Code.data(), program.m_Code.size());

    writer.Word(std::uint32_t(program.m_Channels.m_SourceMap));
    writer.Word(std::uint32_t(program.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : program.m_Channels.m_Channels)
    {
        writer.Word(std::uint32_t(channel.source));
        writer.Word(std::uint32_t(channel.target));
    }

    // The program's own parameters are written as buffer 0, with an empty name and size 0, even
    // when there are none. A program with two constant buffers therefore writes a count of 3.
    writer.Word(std::uint32_t(1 + program.m_ConstantBuffers.size()));
    writer.String(core::string());
    writer.Word(0);
    WriteParameters(writer, program.m_VectorParams, program.m_MatrixParams);
    for (const ConstantBuffer& buffer : program.m_ConstantBuffers)
    {
        writer.String(buffer.m_Name);
        writer.Word(std::uint32_t(buffer.m_Size));
        WriteParameters(writer, buffer.m_VectorParams, buffer.m_MatrixParams);
    }

    // Must equal the number of bindings the four loops below write, or the reader stops early or
    // runs past them.
    writer.Word(std::uint32_t(program.m_TextureParams.size() + program.m_ConstantBufferBindings.size() +
                              program.m_BufferParams.size() + program.m_UAVParams.size()));
    for (const TextureParameter& texture : program.m_TextureParams)
    {
        // The mask keeps the sampler within 24 bits, so the shift by 8 loses nothing and leaves
        // the low byte for the dimension. Sampler 3 with dimension 2 becomes 0x302.
        const std::uint32_t sampler =
            texture.m_SamplerIndex < 0 ? kNoSampler : std::uint32_t(texture.m_SamplerIndex) & kNoSampler;
        WriteBinding(writer, texture.m_Name, kBlobEntryBindingTexture, texture.m_Index,
                     (sampler << 8) | (std::uint32_t(texture.m_Dim) & 0xFF));
    }
    for (const BufferBinding& binding : program.m_ConstantBufferBindings)
        WriteBinding(writer, binding.m_Name, kBlobEntryBindingConstantBuffer, binding.m_Index, 0);
    for (const BufferBinding& binding : program.m_BufferParams)
        WriteBinding(writer, binding.m_Name, kBlobEntryBindingBuffer, binding.m_Index, 0);
    // Uses the whole extra word for the original index, unlike the buffer kinds, which write 0
    // there and ignore it on reading.
    for (const UAVParameter& uav : program.m_UAVParams)
        WriteBinding(writer, uav.m_Name, kBlobEntryBindingUAV, uav.m_Index, std::uint32_t(uav.m_OriginalIndex));
}
