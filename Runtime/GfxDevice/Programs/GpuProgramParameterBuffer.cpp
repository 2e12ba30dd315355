/*
 * Packs the inputs of a GPU program into one flat byte stream in layout order, and reads its
 * texture section back. Two writers share the bounded BlockWriter and the same stream layout. One
 * resolves each declared input through two sheets and the built-in values, so it writes an entry
 * for every input, and can note patches for what did not come from the first sheet. The other
 * writes just what a single sheet holds and leaves gaps, so its entries are found by the positions
 * stored in them. Both need a layout that is ready, and give back no bytes when the space runs
 * out.
 */
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertyLookup.h"

namespace
{
// A bounded writer over caller memory: a write that would pass the end is
// dropped and remembered, never performed.
class BlockWriter
{
public:
    // The cursor starts at the beginning and moves only inside Reserve, which keeps it between
    // begin and end. That is why the pointer differences below can be cast to an unsigned size.
    BlockWriter(std::uint8_t* begin, std::size_t capacity) : m_Begin(begin), m_Cursor(begin), m_End(begin + capacity) {}

    std::size_t Offset() const { return static_cast<std::size_t>(m_Cursor - m_Begin); }
    bool Failed() const { return m_Failed; }
    std::uint8_t* Reserve(std::size_t bytes)
    {
        // Compares with the space left instead of advancing the cursor first, so no pointer past
        // the end is ever formed, however large the request.
        if (m_Failed || static_cast<std::size_t>(m_End - m_Cursor) < bytes)
        {
            // The failure sticks: a later, smaller write that would still fit is dropped too, so
            // the stream never continues after a hole.
            m_Failed = true;
            return nullptr;
        }
        std::uint8_t* start = m_Cursor;
        m_Cursor += bytes;
        return start;
    }
    void Word(std::uint32_t value)
    {
        // Copied with memcpy, so the cursor needs no particular alignment and the word keeps
        // native byte order.
        if (std::uint8_t* at = Reserve(4))
            std::memcpy(at, &value, 4);
    }
    void Bytes(const void* data, std::size_t bytes)
    {
        if (std::uint8_t* at = Reserve(bytes))
            std::memcpy(at, data, bytes);
    }
    void Zeros(std::size_t bytes)
    {
        if (std::uint8_t* at = Reserve(bytes))
            std::memset(at, 0, bytes);
    }

private:
    std::uint8_t* m_Begin;
    std::uint8_t* m_Cursor;
    std::uint8_t* m_End;
    bool m_Failed = false;
};

// The sheet kind and patch list of the value at a position of a sorted array.
int ValueKind(std::size_t position, std::uint32_t scalars, std::uint32_t vectors)
{
    // With 3 scalars and 2 vectors, positions 0 to 2 are floats, 3 and 4 are vectors, and 5
    // onwards are matrices. The values must therefore be sorted in that order. The result also
    // indexes the element size table and the patch lists.
    if (position < scalars)
        return kShaderPropertyFloat;
    // Widened before the addition, so the sum is not formed in 32 bits.
    if (position < std::size_t(scalars) + vectors)
        return kShaderPropertyVector;
    return kShaderPropertyMatrix;
}

PropertyLookupResult LookUpValue(int kind, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                 std::int32_t id, const BuiltinShaderParamValues* builtins)
{
    switch (kind)
    {
    case kShaderPropertyFloat: return GetFloatPropertyValue(first, second, id, builtins);
    case kShaderPropertyVector: return GetVectorPropertyValue(first, second, id, builtins);
    default: return GetMatrixPropertyValue(first, second, id, builtins);
    }
}

// True for a value the first sheet did not supply. Values and buffers use this test; textures do
// not, because one that is found nowhere is reported through a flag instead of a patch.
bool NeedsPatch(std::int32_t source)
{
    return source == kPropertySourceGlobal || source == kPropertySourceBuiltin || source == kPropertySourceNotFound;
}

// What stays the same for every value block of one buffer. The pointers are borrowed for the
// duration of the write, and a null patch set means that no patches are noted.
struct WriteContext
{
    const ShaderPropertySheet* first;
    const ShaderPropertySheet* second;
    const BuiltinShaderParamValues* builtins;
    std::uint64_t baseOffset;
    ParameterPatchSet* patches;
};

// Writes every declared value, so the block's length depends on the layout alone and not on what
// the sheets hold. That fixed length is what lets a patch overwrite the elements in place later.
void WriteValueBlock(BlockWriter& writer, const dynamic_array<GpuProgramParameters::ValueParameter>& values,
                     std::uint32_t scalars, std::uint32_t vectors, const WriteContext& context)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& value = values[i];
        const int kind = ValueKind(i, scalars, vectors);
        // An array size of 0 stands for a single value, so at least one element is written.
        const std::uint32_t count = static_cast<std::uint32_t>(std::max(value.m_ArraySize, 1));
        const std::size_t elementBytes = static_cast<std::size_t>(kShaderPropertyElementBytes[kind]);
        const PropertyLookupResult found =
            LookUpValue(kind, context.first, context.second, value.m_NameID, context.builtins);
        // A lookup that reports no count still supplies one element. With 3 floats declared and 2
        // found, 8 bytes are copied and 4 zero bytes follow; with 5 found, only the first 3 are
        // copied.
        const std::uint32_t available = static_cast<std::uint32_t>(std::max(found.count, 1));
        const std::uint32_t copied = std::min(count, available);
        // Three elements at position 2 give 0x00030002. A count from 1 to 65535 makes the header
        // at least 0x10000, so it cannot be mistaken for the end word 0xFFFF.
        writer.Word((count << 16) | (static_cast<std::uint32_t>(i) & 0xFFFFu));
        // Taken after the header, because a patch refers to the elements and leaves the header as
        // it is.
        const std::size_t dataOffset = writer.Offset();
        writer.Bytes(found.value, copied * elementBytes);
        writer.Zeros((count - copied) * elementBytes);
        if (context.patches != nullptr && NeedsPatch(found.source))
        {
            ParameterPatch patch;
            // With a base offset of 256 and the first value of the stream, the header takes bytes
            // 0 to 3 and the patch points at 260.
            patch.m_Offset = context.baseOffset + dataOffset;
            patch.m_NameID = value.m_NameID;
            patch.m_SourceIndex = found.offset;
            patch.m_FoundCount = static_cast<std::uint16_t>(available);
            patch.m_DeclaredCount = static_cast<std::uint16_t>(count);
            context.patches->lists[kind].push_back(patch);
            // Totals add up declared elements, not patches: one array of 3 adds one patch and 3 to
            // the total.
            context.patches->totals[kind] += count;
        }
    }
    writer.Word(kParameterBlockEnd);
}

// Writes a block of varying length: a value the sheet lacks has no entry at all, so a reader must
// go by the position in each header and not count entries. If the sheet has none of the values,
// the block is just its end word.
void WriteValueBlockFromSheet(BlockWriter& writer, const dynamic_array<GpuProgramParameters::ValueParameter>& values,
                              std::uint32_t scalars, std::uint32_t vectors, const ShaderPropertySheet& sheet)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& value = values[i];
        const int kind = ValueKind(i, scalars, vectors);
        int found = 0;
        const void* data = sheet.GetPropertyData(value.m_NameID, kind, std::max(value.m_ArraySize, 1), &found);
        if (data == nullptr || found <= 0)
            continue;
        // The count is what the sheet supplied, not what was declared. With 4 declared and 2
        // found, the header says 2 and two elements follow, without zero fill.
        writer.Word((static_cast<std::uint32_t>(found) << 16) | (static_cast<std::uint32_t>(i) & 0xFFFFu));
        writer.Bytes(data,
                     static_cast<std::size_t>(found) * static_cast<std::size_t>(kShaderPropertyElementBytes[kind]));
    }
    writer.Word(kParameterBlockEnd);
}

// Both the texture property value and the built-in record begin with the
// texture id and its dimension.
void ReadTextureHead(const void* value, std::int32_t& textureID, std::int32_t& dimension)
{
    std::int32_t head[2];
    std::memcpy(head, value, sizeof(head));
    textureID = head[0];
    dimension = head[1];
}
}  // namespace

// Lists and totals are reset together, since each total describes the patches of the list with the
// same index.
void ParameterPatchSet::Clear()
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        lists[kind].clear();
        totals[kind] = 0;
    }
}

bool ParameterPatchSet::IsEmpty() const
{
    for (const dynamic_array<ParameterPatch>& list : lists)
        if (!list.empty())
            return false;
    return true;
}

// The dimension matters only for texture id 0, where it picks the default texture. That path goes
// through g_GfxTextureHooks, which must be set by then.
GfxTextureBinding MakeTextureBinding(std::int32_t textureID, std::int32_t dimension, int unit, int samplerIndex)
{
    GfxTextureBinding binding;
    binding.textureUnit = unit;
    binding.samplerIndex = samplerIndex;
    binding.textureID = textureID != 0 ? static_cast<TextureID>(textureID)
                                       : g_GfxTextureHooks->GetDefaultTextureForDimension(dimension);
    return binding;
}

// Patches are added to the set without clearing it, so several buffers can share one set as long
// as each passes its own base offset. On overflow the result is 0, although bytes and patches may
// already have been written.
std::size_t WriteParameterBuffer(const GpuProgramParameters& layout, const ShaderPropertySheet* first,
                                 const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                                 std::uint8_t* out, std::size_t capacity, std::uint64_t baseOffset,
                                 ParameterPatchSet* patches, bool* missingTexture)
{
    AssertMsg(layout.IsReady(), "Write a program's parameters only after its layout was made ready (MakeReady)");
    // Reset first, so the flag speaks for this call alone.
    if (missingTexture != nullptr)
        *missingTexture = false;
    BlockWriter writer(out, capacity);
    const WriteContext context{first, second, builtins, baseOffset, patches};
    WriteValueBlock(writer, layout.m_Values, layout.m_ScalarCount, layout.m_VectorCount, context);
    for (const GpuProgramParameters::ConstantBufferParameter& buffer : layout.m_ConstantBuffers)
    {
        // A skipped constant buffer still writes its end word. Without it a reader would take the
        // next buffer's block for this one.
        if (buffer.m_Kind == kGpuConstantBufferOrdinary)
            WriteValueBlock(writer, buffer.m_Values, buffer.m_ScalarCount, buffer.m_VectorCount, context);
        else
            writer.Word(kParameterBlockEnd);
    }

    // The count can go first because every declared texture gets an entry, with a default texture
    // where the id is 0.
    writer.Word(static_cast<std::uint32_t>(layout.m_Textures.size()));
    for (const GpuProgramParameters::TextureParameter& texture : layout.m_Textures)
    {
        const PropertyLookupResult found =
            GetTexturePropertyValue(first, second, texture.m_NameID, texture.m_Dimension, builtins);
        std::int32_t textureID = 0, dimension = texture.m_Dimension;
        ReadTextureHead(found.value, textureID, dimension);
        const GfxTextureBinding binding =
            MakeTextureBinding(textureID, dimension, texture.m_Index, texture.m_SamplerIndex);
        // Unlike a value patch, a texture patch points at the start of the whole entry, because
        // there is no header word in front of it.
        const std::size_t entryOffset = writer.Offset();
        writer.Bytes(&binding, sizeof(binding));
        // A texture found nowhere gets an entry but no patch. The flag tells the caller, and only
        // when a patch set is in use.
        if (found.source == kPropertySourceNotFound && missingTexture != nullptr && patches != nullptr)
            *missingTexture = true;
        if (patches != nullptr && (found.source == kPropertySourceGlobal || found.source == kPropertySourceBuiltin))
        {
            ParameterPatch patch;
            patch.m_Offset = baseOffset + entryOffset;
            // For a built-in texture the name field carries the index and the tag bits instead of
            // a name, so one field tells both sources apart.
            patch.m_NameID =
                found.source == kPropertySourceBuiltin
                    ? static_cast<std::int32_t>(kBuiltinTextureTag | static_cast<std::uint32_t>(found.offset))
                    : texture.m_NameID;
            patch.m_SourceIndex = found.offset;
            // The unit and sampler index belong to the layout and not to the looked-up value, so
            // the patch carries them along for a new binding.
            patch.m_ParamIndex = texture.m_Index;
            patch.m_SamplerIndex = static_cast<std::uint16_t>(texture.m_SamplerIndex);
            patches->lists[kPatchTextures].push_back(patch);
            patches->totals[kPatchTextures] += 1;
        }
    }

    // There is no count word here: each entry is an index and a handle, and the buffer end word
    // stands where the next index would be.
    for (std::size_t i = 0; i < layout.m_Buffers.size(); ++i)
    {
        const GpuProgramParameters::BufferParameter& buffer = layout.m_Buffers[i];
        const PropertyLookupResult found = GetBufferPropertyValue(first, second, buffer.m_NameID);
        std::uint32_t handle;
        std::memcpy(&handle, found.value, sizeof(handle));
        writer.Word(static_cast<std::uint32_t>(i));
        // Taken between the two words, so the patch replaces the handle and keeps the index.
        const std::size_t handleOffset = writer.Offset();
        writer.Word(handle);
        if (patches != nullptr && NeedsPatch(found.source))
        {
            ParameterPatch patch;
            patch.m_Offset = baseOffset + handleOffset;
            patch.m_NameID = buffer.m_NameID;
            patch.m_SourceIndex = found.offset;
            patches->lists[kPatchBuffers].push_back(patch);
            patches->totals[kPatchBuffers] += 1;
        }
    }
    writer.Word(kParameterBufferEnd);
    AssertMsg(!writer.Failed(), "A parameter buffer outgrew the space reserved for it");
    return writer.Failed() ? 0 : writer.Offset();
}

void WriteParameterBuffer(const GpuProgramParameters& layout, const ShaderPropertySheet* first,
                          const ShaderPropertySheet* second, const BuiltinShaderParamValues* builtins,
                          dynamic_array<std::uint8_t>& out)
{
    const std::size_t start = out.size();
    // Grows the array by the layout's estimate and trims it afterwards. The data pointer is taken
    // after this line, because growing may move the array.
    out.resize_uninitialized(start + layout.m_BufferSizeEstimate);
    const std::size_t written = WriteParameterBuffer(layout, first, second, builtins, out.data() + start,
                                                     layout.m_BufferSizeEstimate, 0, nullptr, nullptr);
    // A failed write returns 0, which puts the array back to its former size and leaves no partial
    // block behind.
    out.resize_uninitialized(start + written);
}

void WriteParameterBufferFromSheet(const GpuProgramParameters& layout, const ShaderPropertySheet& sheet,
                                   dynamic_array<std::uint8_t>& out)
{
    AssertMsg(layout.IsReady(), "Write a program's parameters only after its layout was made ready (MakeReady)");
    const std::size_t start = out.size();
    out.resize_uninitialized(start + layout.m_BufferSizeEstimate);
    BlockWriter writer(out.data() + start, layout.m_BufferSizeEstimate);
    WriteValueBlockFromSheet(writer, layout.m_Values, layout.m_ScalarCount, layout.m_VectorCount, sheet);
    for (const GpuProgramParameters::ConstantBufferParameter& buffer : layout.m_ConstantBuffers)
    {
        // Only engine-filled buffers are skipped here, whereas the writer above skips every kind
        // but the ordinary one. A skipped buffer still takes its one end word.
        if (buffer.m_Kind == kGpuConstantBufferEngine)
            writer.Word(kParameterBlockEnd);
        else
            WriteValueBlockFromSheet(writer, buffer.m_Values, buffer.m_ScalarCount, buffer.m_VectorCount, sheet);
    }

    // The count is not known until the sheet has been searched, so a zero holds its place and is
    // overwritten after the loop.
    const std::size_t countOffset = writer.Offset();
    writer.Word(0);
    std::uint32_t count = 0;
    for (const GpuProgramParameters::TextureParameter& texture : layout.m_Textures)
    {
        const int index = sheet.FindPropertyIndex(texture.m_NameID, kShaderPropertyTexture);
        if (index < 0)
            continue;
        std::int32_t textureID = 0, dimension = 0;
        ReadTextureHead(sheet.GetValueAtIndex(index), textureID, dimension);
        // A declared dimension of 1 accepts a texture of any dimension; otherwise both must match.
        // Since id 0 is skipped as well, MakeTextureBinding never falls back to a default texture
        // here.
        if (textureID == 0 || (texture.m_Dimension != 1 && texture.m_Dimension != dimension))
            continue;
        const GfxTextureBinding binding =
            MakeTextureBinding(textureID, dimension, texture.m_Index, texture.m_SamplerIndex);
        writer.Bytes(&binding, sizeof(binding));
        ++count;
    }
    // Goes straight to the array because the writer only moves forward. After a failure the
    // placeholder may not have been written, and its offset could lie at the very end of the
    // reserved space.
    if (!writer.Failed())
        std::memcpy(out.data() + start + countOffset, &count, sizeof(count));

    for (std::size_t i = 0; i < layout.m_Buffers.size(); ++i)
    {
        // The index written is the position in the layout's buffers, so a reader can still match
        // entries when some are skipped.
        const int index = sheet.FindPropertyIndex(layout.m_Buffers[i].m_NameID, kShaderPropertyBuffer);
        if (index < 0)
            continue;
        writer.Word(static_cast<std::uint32_t>(i));
        writer.Bytes(sheet.GetValueAtIndex(index), 4);
    }
    writer.Word(kParameterBufferEnd);
    AssertMsg(!writer.Failed(), "A parameter buffer outgrew the space reserved for it");
    out.resize_uninitialized(start + (writer.Failed() ? 0 : writer.Offset()));
}

// Position must point at the count word of a complete section, since no length is passed to check
// against. With a count of 2 the result is 4 bytes plus two bindings further on; with 0 the device
// is not called and the result is just past the count word.
const std::uint8_t* ApplyTextureSection(const std::uint8_t* position, GfxDevice& device, ShaderStage stage)
{
    std::uint32_t count;
    std::memcpy(&count, position, sizeof(count));
    position += sizeof(count);
    if (count != 0)
        device.SetTextures(stage, static_cast<int>(count), reinterpret_cast<const GfxTextureBinding*>(position));
    return position + std::size_t(count) * sizeof(GfxTextureBinding);
}
