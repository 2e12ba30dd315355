/*
 * Keeps a recorded command stream that can be called repeatedly with fresh shader parameter
 * values. The constructor copies the commands and the patch lists, which say where in those bytes
 * each value belongs. On each Call, BuildPatchValues gathers the values from the property sheet
 * and the built-in parameters. An encoding client writes them after the call command, for
 * ApplyPatchValues to read back and copy into the commands; otherwise PatchDirect copies them in
 * at once and the worker runs the list. Writer and reader must agree on the order of kinds and on
 * every size.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace
{
constexpr std::uint32_t kBuiltinTagShift = 30;
constexpr std::uint32_t kBuiltinIndexMask = (1u << kBuiltinTagShift) - 1;
// Indexed by patch kind, so the order must follow the kind enumeration. From kPatchTextures on, a
// patch takes exactly one element whatever its declared count; the kinds before it take one
// element per declared entry.
constexpr std::size_t kElementBytes[kPatchKindCount] = {4, 16, 64, 12, 4};

// The bytes of one call's values of a kind, in patch order.
std::vector<std::uint8_t> BuildPatchValues(const dynamic_array<ParameterPatch>& patches, int kind,
                                           const ShaderPropertySheet* sheet, const BuiltinShaderParamValues& builtins)
{
    std::vector<std::uint8_t> out;
    for (const ParameterPatch& patch : patches)
    {
        const std::uint32_t id = static_cast<std::uint32_t>(patch.m_NameID);
        // The top two bits choose the built-in table and the low 30 bits the entry: 0x40000005
        // gives tag 1, index 5. An ID of -1 has all bits set and would read as tag 3, so it is
        // excluded below.
        const std::uint32_t tag = id >> kBuiltinTagShift;
        const std::uint32_t builtinIndex = id & kBuiltinIndexMask;
        const bool builtin = tag != 0 && patch.m_NameID != -1;
        if (kind == kPatchTextures)
        {
            // The sampler index is taken as a signed 16-bit value, so 0xFFFF becomes -1. The three
            // integers make up the 12 bytes reserved for a texture patch.
            std::int32_t binding[3] = {patch.m_ParamIndex, static_cast<std::int16_t>(patch.m_SamplerIndex), 0};
            const std::int32_t* value = nullptr;
            if (builtin && builtinIndex < static_cast<std::uint32_t>(kBuiltinTextureCount))
                value = &builtins.textures[builtinIndex].textureID;
            else if (!builtin && patch.m_SourceIndex >= 0 && sheet != nullptr &&
                     static_cast<std::size_t>(patch.m_SourceIndex) + 8 <= sheet->GetValueBufferSize())
                value = reinterpret_cast<const std::int32_t*>(sheet->GetValueBuffer() + patch.m_SourceIndex);
            // With no source value the whole record is zero, but it is still appended, because the
            // reader expects 12 bytes for each texture patch.
            if (value == nullptr)
                binding[0] = binding[1] = 0;
            else
                binding[2] = static_cast<std::int32_t>(
                    MakeTextureBinding(value[0], value[1], patch.m_ParamIndex, binding[1]).textureID);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(binding);
            out.insert(out.end(), bytes, bytes + sizeof(binding));
            continue;
        }
        if (kind == kPatchBuffers)
        {
            std::uint32_t value = 0;
            int offset = patch.m_SourceIndex;
            // A negative source index means that no offset was stored with the patch, so the
            // buffer is looked up by name on this call. If that fails too, the value stays 0.
            if (offset < 0 && sheet != nullptr)
                offset = sheet->FindPropertyOffset(patch.m_NameID, kShaderPropertyBuffer);
            if (offset >= 0 && sheet != nullptr && static_cast<std::size_t>(offset) + 4 <= sheet->GetValueBufferSize())
                std::memcpy(&value, sheet->GetValueBuffer() + offset, 4);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
            out.insert(out.end(), bytes, bytes + 4);
            continue;
        }
        const std::size_t element = kElementBytes[kind];
        const std::size_t declared = patch.m_DeclaredCount;
        const std::size_t start = out.size();
        // Space for the full declared count is reserved and zeroed whatever is found, which keeps
        // the size predictable for the reader. The destination pointer is taken afterwards because
        // resizing can move the storage.
        out.resize(start + declared * element, 0);
        std::uint8_t* destination = out.data() + start;
        std::size_t copied = 0;
        if (builtin)
        {
            const std::uint8_t* source = nullptr;
            std::size_t available = 0;
            if (tag == 1 && builtinIndex < static_cast<std::uint32_t>(kBuiltinVectorCount))
            {
                source = reinterpret_cast<const std::uint8_t*>(&builtins.vectors[builtinIndex]);
                available = (kBuiltinVectorCount - builtinIndex) * sizeof(Vector4f);
            }
            else if (tag == 2 && builtinIndex < static_cast<std::uint32_t>(kBuiltinMatrixCount))
            {
                source = reinterpret_cast<const std::uint8_t*>(&builtins.matrices[builtinIndex]);
                available = (kBuiltinMatrixCount - builtinIndex) * sizeof(Matrix4x4f);
            }
            else if (tag == 3 && builtinIndex < static_cast<std::uint32_t>(kBuiltinTextureCount))
            {
                source = reinterpret_cast<const std::uint8_t*>(&builtins.textures[builtinIndex]);
                available = (kBuiltinTextureCount - builtinIndex) * sizeof(BuiltinTextureValue);
            }
            if (source != nullptr)
            {
                // Elements may be smaller than the table's entries, and an array may run on into
                // the following ones. From the last built-in vector 16 bytes are available, enough
                // for four 4-byte elements; a declared count of 6 copies 4 and leaves two zeros.
                copied = std::min(declared, available / element);
                std::memcpy(destination, source, copied * element);
            }
        }
        else if (sheet != nullptr)
        {
            std::size_t offset = 0;
            std::size_t found = 0;
            if (patch.m_SourceIndex >= 0)
            {
                // The offset and count stored with the patch spare a search by name, but they fit
                // only a sheet laid out like the one they were taken from.
                offset = static_cast<std::size_t>(patch.m_SourceIndex);
                found = patch.m_FoundCount;
            }
            else
            {
                const int entry = sheet->FindPropertyIndex(patch.m_NameID, kind);
                if (entry >= 0)
                {
                    offset = ShaderPropertySheet::GetOffset(sheet->GetDescriptor(entry));
                    found = static_cast<std::size_t>(ShaderPropertySheet::GetArraySize(sheet->GetDescriptor(entry)));
                }
            }
            copied = std::min(found, declared);
            // All or nothing: if the range would pass the end of the value buffer, no element is
            // copied and the defaults remain.
            if (offset + copied * element > sheet->GetValueBufferSize())
                copied = 0;
            if (copied != 0)
                std::memcpy(destination, sheet->GetValueBuffer() + offset, copied * element);
        }
        // Matrices without a value become identity instead of zero. With 4 declared and 2 copied,
        // elements 2 and 3 are filled here.
        if (kind == kPatchMatrices)
            for (std::size_t i = copied; i < declared; ++i)
                std::memcpy(destination + i * element, &Matrix4x4f::identity, element);
    }
    return out;
}
}  // namespace

ThreadedDisplayList::ThreadedDisplayList(const void* commands, std::size_t size, const CommandStreamContext& context)
{
    const auto* bytes = static_cast<const std::uint8_t*>(commands);
    m_Commands.assign(bytes, bytes + size);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        m_Patches.lists[kind] = context.m_PatchLists.lists[kind];
        m_Patches.totals[kind] = context.m_PatchLists.totals[kind];
    }
    m_SetsShaders = context.m_ShadersSet;
    std::copy(std::begin(context.m_StageHasProgram), std::end(context.m_StageHasProgram), m_StageHasProgram);
    m_StencilRefBits = context.m_StencilRefBits;
    // Copies the pointers without adding references: the ones taken in Call now belong to this
    // list, and the destructor drops them. A list called twice is stored twice and released twice.
    m_CalledLists = context.m_CalledLists;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    for (ThreadedDisplayList* list : m_CalledLists)
        ReleaseSharedObject(list, kMemGfxDevice);
}

void ThreadedDisplayList::WritePatchValues(GfxCommandWriter& writer, const ShaderPropertySheet* properties,
                                           const BuiltinShaderParamValues& builtins) const
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        // Kinds without patches write nothing, and ApplyPatchValues skips the same ones, so the
        // blocks stay in step.
        if (m_Patches.lists[kind].empty())
            continue;
        const std::vector<std::uint8_t> values = BuildPatchValues(m_Patches.lists[kind], kind, properties, builtins);
        writer.Bytes(values.data(), values.size());
    }
}

void ThreadedDisplayList::ApplyPatchValues(GfxCommandReader& reader)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        const dynamic_array<ParameterPatch>& patches = m_Patches.lists[kind];
        if (patches.empty())
            continue;
        // Must come to exactly what BuildPatchValues produced. Two patches of 16-byte elements
        // with declared counts 1 and 3 give 16 + 48 = 64 bytes.
        std::size_t total = 0;
        for (const ParameterPatch& patch : patches)
            total += kind >= kPatchTextures ? kElementBytes[kind] : kElementBytes[kind] * patch.m_DeclaredCount;
        const std::uint8_t* values = reader.Bytes(total);
        // Without the data, this kind and those after it keep the values already in the commands.
        if (values == nullptr)
            return;
        for (const ParameterPatch& patch : patches)
        {
            const std::size_t size =
                kind >= kPatchTextures ? kElementBytes[kind] : kElementBytes[kind] * patch.m_DeclaredCount;
            if (patch.m_Offset + size <= m_Commands.size())
                std::memcpy(m_Commands.data() + patch.m_Offset, values, size);
            // Advances even when the patch did not fit and was skipped; otherwise each later patch
            // would receive its neighbour's value.
            values += size;
        }
    }
}

void ThreadedDisplayList::PatchDirect(const ShaderPropertySheet* properties, const BuiltinShaderParamValues& builtins)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        const dynamic_array<ParameterPatch>& patches = m_Patches.lists[kind];
        if (patches.empty())
            continue;
        // Goes through the same builder as the encoded path, so both put identical bytes into the
        // commands.
        const std::vector<std::uint8_t> values = BuildPatchValues(patches, kind, properties, builtins);
        const std::uint8_t* source = values.data();
        for (const ParameterPatch& patch : patches)
        {
            const std::size_t size =
                kind >= kPatchTextures ? kElementBytes[kind] : kElementBytes[kind] * patch.m_DeclaredCount;
            if (patch.m_Offset + size <= m_Commands.size())
                std::memcpy(m_Commands.data() + patch.m_Offset, source, size);
            source += size;
        }
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    // The current device must be a GfxDeviceClient, as the cast does not check it.
    auto& client = static_cast<GfxDeviceClient&>(GetGfxDevice());
    if (client.EncodesCommands())
    {
        // A call recorded into another list: that list keeps this one alive
        // for as long as it exists; each replay takes its own reference.
        AddRef();
        if (client.IsRecording())
            client.GetActiveContext().m_CalledLists.push_back(this);
        GfxCommandWriter writer = client.Emit(GfxCmdCallDisplayList{this});
        // Values are resolved now, on the calling side, so later changes to the sheet or the
        // built-ins do not affect this call, even when it is recorded into another list.
        WritePatchValues(writer, properties, client.GetBuiltinParamValues());
        writer.Publish();
    }
    else
    {
        PatchDirect(properties, client.GetBuiltinParamValues());
        client.GetWorker().CallDisplayListNow(*this);
    }
    // The client does not see the commands inside the list, so its own record of which stages have
    // a program is brought up to date here. A list that sets no shaders leaves that record alone.
    if (m_SetsShaders)
        std::copy(std::begin(m_StageHasProgram), std::end(m_StageHasProgram),
                  client.GetActiveContext().m_StageHasProgram);
    client.SetGlobalStencilRefBits(m_StencilRefBits);
}
