/*
 * Turns the stored records of a shader's programs into run-time variants. BuildProgram passes each
 * stored record to LoadSubProgram, which filters by graphics tier and program type. A record with
 * a blob index is looked up in the shader's program blob, decoded, and sent through LoadSubProgram
 * a second time as a record of its own. The surviving variant gets its channel bindings and then
 * its parameters, and is released again if it exceeds a device limit. Null means "no variant" at
 * each step, and BuildProgram leaves such records out.
 */
#include "Runtime/ShadersMaterials/Shader/ShaderProgramVariants.h"

#include <cstring>
#include <string_view>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/StoredForm/ProgramBlobEntry.h"
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"

namespace
{
// Renderer ids shader loading treats on their own: 2 and 13 fill the engine's
// stereo buffers themselves, 13 creates variants at once, 15 keeps no
// parameters.
constexpr int kRendererEngineBuffersA = 2;
constexpr int kRendererCreatesAtOnce = 13;
constexpr int kRendererWithoutParameters = 15;
// Source channels a vertex program's input map has entries for: the eight
// shader channels.
constexpr int kInputMapSize = 8;

// Loading accepts a null shader: reports, and the name given to the variant's constructor, then
// use this placeholder, with instance id 0 beside it.
const char* ShaderNameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "<unknown shader>";
}

int InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// The same source that Shader::Transfer uses to pick which blob table entry to decompress, so the
// type checks judge programs against the platform the blob was chosen for.
int GetLoadingRenderer()
{
    return GetShaderBlobRenderer();
}

// The engine's own constant buffers and the size each must have.
struct EngineBuffer
{
    const char* name;
    // Compared with the size after rounding up to 16, so a value that is not a multiple of 16
    // could never match.
    int size;
};
constexpr EngineBuffer kEngineBuffers[] = {
    {"OmbraStereoGlobals", 1088},
    {"OmbraStereoEyeIndex", 16},
    {"OmbraStereoEyeIndices", 32},
    {"OmbraDrawCallInfo", 16},
};
// Matched as a prefix, so a buffer counts whatever follows it in its name.
constexpr std::string_view kInstancingPrefix = "OmbraInstancing";

// The usage of a constant buffer, with the size warning of the engine's own.
int ConstantBufferKind(const ConstantBuffer& buffer, int roundedSize, const Shader* shader, int renderer)
{
    const std::string_view name(buffer.m_Name.c_str(), buffer.m_Name.size());
    for (const EngineBuffer& engine : kEngineBuffers)
    {
        if (name != engine.name)
            continue;
        // A match of both name and size settles the kind here; the name test after the loop is
        // then not reached.
        if (roundedSize == engine.size)
            return renderer == kRendererEngineBuffersA || renderer == kRendererCreatesAtOnce
                       ? kGpuConstantBufferEngine
                       : kGpuConstantBufferOrdinary;
        ReportFormat(kModeWarning, InstanceIDOf(shader),
                     "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may "
                     "not work.",
                     engine.name, engine.size, roundedSize, ShaderNameOf(shader));
        // A wrong size only warns and the buffer is still used. For example, an
        // OmbraStereoEyeIndex of 20 bytes arrives as 32, is reported as "expected 16, found 32"
        // and ends up as an ordinary buffer.
        break;
    }
    if (name == "OmbraDrawCallInfo" || name.substr(0, kInstancingPrefix.size()) == kInstancingPrefix)
        return kGpuConstantBufferPerInstance;
    return kGpuConstantBufferOrdinary;
}

// `constantBuffer` is -1 for parameters the record lists outside its buffers, otherwise the index
// AddConstantBuffer returned.
void AddValueParameters(GpuProgramParameters& parameters, const std::vector<VectorParameter>& vectors,
                        const std::vector<MatrixParameter>& matrices, int constantBuffer, UsedPropertyIds* usedIds)
{
    for (const VectorParameter& vector : vectors)
        parameters.AddVectorParam(vector.m_Name.c_str(), vector.m_Index, vector.m_ArraySize, vector.m_Type,
                                  vector.m_Dim, constantBuffer, usedIds);
    for (const MatrixParameter& matrix : matrices)
        parameters.AddMatrixParam(matrix.m_Name.c_str(), matrix.m_Index, matrix.m_ArraySize, matrix.m_Type,
                                  matrix.m_RowCount, 4, constantBuffer, usedIds);
}

// The bind index of the constant buffer of that name: the last binding of
// that name wins, -1 without one.
int FindConstantBufferBinding(const SerializedSubProgram& stored, const core::string& name)
{
    int index = -1;
    for (const BufferBinding& binding : stored.m_ConstantBufferBindings)
        if (binding.m_Name == name)
            index = binding.m_Index;
    return index;
}

void BindChannels(const SerializedSubProgram& stored, ShaderLab::SubProgram& variant, const Shader* shader)
{
    for (const ShaderBindChannel& channel : stored.m_Channels.m_Channels)
    {
        // A negative input means the channel has no vertex input to fill; it is skipped without a
        // report.
        const int input = ParserBindChannels::GetVertexInput(channel);
        if (input < 0)
            continue;
        // The input map has one entry per source channel: a source outside it
        // would write past the table.
        if (channel.source < 0 || channel.source >= kInputMapSize)
        {
            ReportFormat(kModeWarning, InstanceIDOf(shader), "Invalid channel binding (%d to %d)", channel.source,
                         channel.target);
            // Only this channel is dropped; the remaining ones are still bound.
            continue;
        }
        // Indexed by source, so when two channels share a source the later one wins.
        variant.m_ChannelBindings[channel.source] = std::int32_t(input);
    }
    // A mask the variant already has is kept; the stored channels supply one only when it is 0.
    if (variant.m_ChannelMask == 0)
        variant.m_ChannelMask = stored.m_Channels.GetChannelMask();
}

// Steps after the variant exists; false when a device limit drops it.
bool DescribeParameters(const SerializedSubProgram& stored, ShaderLab::SubProgram& variant, const Shader* shader,
                        int renderer)
{
    GpuProgramParameters& parameters = variant.m_Parameters;
    AddValueParameters(parameters, stored.m_VectorParams, stored.m_MatrixParams, -1, nullptr);
    for (const ConstantBuffer& buffer : stored.m_ConstantBuffers)
    {
        // Rounds up to the next multiple of 16: 20 becomes 35 & ~15 = 32, while 16 stays 16.
        const int size = (buffer.m_Size + 15) & ~15;
        const int kind = ConstantBufferKind(buffer, size, shader, renderer);
        // The buffer has to be added before its members, because they are tied to the index
        // returned here. A buffer without a binding is still added, with bind index -1.
        const int index = parameters.AddConstantBuffer(buffer.m_Name.c_str(), size,
                                                       FindConstantBufferBinding(stored, buffer.m_Name), kind);
        AddValueParameters(parameters, buffer.m_VectorParams, buffer.m_MatrixParams, index, nullptr);
    }
    for (const TextureParameter& texture : stored.m_TextureParams)
        parameters.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex, texture.m_Dim,
                                   nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Counts the textures held by the parameters, so the check follows the adding. A count equal
    // to the limit passes.
    if (int(parameters.m_Textures.size()) > caps.maxTextureUnits)
    {
        const core::string message =
            Format("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics "
                   "device.",
                   ShaderNameOf(shader), int(parameters.m_Textures.size()), caps.maxTextureUnits);
        ReportErrorOnce(message.c_str(), kModeWarning, InstanceIDOf(shader));
        // Leaves the parameters half filled; the caller releases the variant, so they are not
        // used.
        return false;
    }
    for (const BufferBinding& buffer : stored.m_BufferParams)
        parameters.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, nullptr);
    // Tested on the stored list, before any of these are added.
    if (int(stored.m_UAVParams.size()) > caps.maxRandomWriteTargets)
    {
        const core::string message =
            Format("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics "
                   "device.",
                   ShaderNameOf(shader), int(stored.m_UAVParams.size()), caps.maxRandomWriteTargets);
        ReportErrorOnce(message.c_str(), kModeWarning, InstanceIDOf(shader));
        return false;
    }
    for (const UAVParameter& uav : stored.m_UAVParams)
        parameters.AddUAVParam(uav.m_Name.c_str(), uav.m_Index, uav.m_OriginalIndex, nullptr);
    // Runs once everything has been added; the failing paths above skip it.
    parameters.MakeReady();
    return true;
}

// `handled` tells two kinds of null apart. False means the blob has no such entry, and the caller
// may go on with the stored record itself; true means the result is final, even when it is null.
ShaderLab::SubProgram* LoadFromBlobEntry(const SerializedSubProgram& stored, const ShaderDependencies* dependencies,
                                         const Shader& shader, ShaderLab::Pass* pass, bool& handled)
{
    handled = false;
    const dynamic_array<std::uint8_t>& blob = shader.GetProgramBlob();
    // Valid indices end at count - 1: with 3 entries, index 3 is left unhandled.
    if (blob.empty() || stored.m_BlobIndex >= GetProgramBlobEntryCount(blob))
        return nullptr;
    handled = true;
    const std::uint8_t* first = nullptr;
    const std::uint8_t* end = nullptr;
    // An entry the table places outside the data reads as a broken one.
    const bool inside = GetProgramBlobEntry(blob, stored.m_BlobIndex, first, end);
    // Type 0 skips the support check, so an entry outside the data goes on to the read step and is
    // reported there. Peeking at the type first drops an unsupported entry before it is decoded.
    const int entryType = inside ? PeekBlobEntryProgramType(first, end) : 0;
    if (entryType != 0 && !CheckProgramTypeSupported(entryType, &shader))
        return nullptr;
    // Once decoded, this record passes through the tier and type checks of LoadSubProgram itself,
    // with the entry's values instead of the stored record's.
    SerializedSubProgram fromEntry;
    if (!inside || !ReadSubProgramFromBlobEntry(first, end, fromEntry))
    {
        ReportFormat(kModeWarning, shader.GetInstanceID(), "Failed to load GpuProgram from binary shader data in '%s'.",
                     shader.GetName());
        return nullptr;
    }
    // The entry's record knows its own code and keywords; the stored
    // record's tier and bindings were already applied where they matter.
    return LoadSubProgram(fromEntry, dependencies, &shader, pass);
}
}  // namespace

// Only a type from an older format is reported; other unsupported types are turned down silently.
bool CheckProgramTypeSupported(int programType, const Shader* shader)
{
    switch (CheckProgramTypeSupport(programType, GetLoadingRenderer()))
    {
    case kProgramTypeSupported: return true;
    case kProgramTypeFromOlderFormat:
        ReportFormat(kModeWarning, InstanceIDOf(shader),
                     "Failed to create a shader variant in '%s'. You probably have precompiled shader asset from an "
                     "old Ombra version.",
                     ShaderNameOf(shader));
        return false;
    default: return false;
    }
}

ShaderLab::SubProgram* LoadSubProgram(const SerializedSubProgram& stored, const ShaderDependencies* dependencies,
                                      const Shader* shader, ShaderLab::Pass* pass)
{
    // Records for another tier are expected, so they are dropped without a report.
    if (!stored.IsForTier(GetGraphicsCaps().graphicsTier))
        return nullptr;
    const int renderer = GetLoadingRenderer();
    if (stored.m_BlobIndex != kNoBlobIndex)
    {
        // Type 0 is let through here, because the blob entry can name its own type.
        if (stored.m_GpuProgramType != 0 && !CheckProgramTypeSupported(stored.m_GpuProgramType, shader))
            return nullptr;
        if (shader != nullptr)
        {
            bool handled = false;
            ShaderLab::SubProgram* variant = LoadFromBlobEntry(stored, dependencies, *shader, pass, handled);
            if (handled)
                return variant;
        }
        // Not final: after the warning, loading continues with the type and code in the stored
        // record.
        if (renderer != kRendererWithoutShaderPlatform)
            ReportFormat(kModeWarning, InstanceIDOf(shader), "Failed to find expected binary shader data in '%s'.",
                         ShaderNameOf(shader));
    }
    // Also covers what the blob branch did not check: records without a blob index and those of
    // type 0.
    if (!CheckProgramTypeSupported(stored.m_GpuProgramType, shader))
        return nullptr;

    auto* variant = new ShaderLab::SubProgram(stored.m_GpuProgramType, stored.m_KeywordSet, stored.m_Code.data(),
                                              stored.m_Code.size(), ShaderNameOf(shader), pass);
    if (renderer == kRendererCreatesAtOnce)
    {
        // Creating the GPU program now lets a failure drop the variant before any binding work is
        // done.
        variant->EnsureGpuProgram();
        const GpuProgram* gpuProgram = variant->GetGpuProgram();
        if (gpuProgram == nullptr || !gpuProgram->IsSupported())
        {
            ShaderLab::SubProgram::Release(variant);
            return nullptr;
        }
    }
    // Leaves before channels and parameters, so the texture and random write limits are not tested
    // on this renderer either.
    if (renderer == kRendererWithoutParameters)
        return variant;
    BindChannels(stored, *variant, shader);
    if (!DescribeParameters(stored, *variant, shader, renderer))
    {
        ShaderLab::SubProgram::Release(variant);
        return nullptr;
    }
    return variant;
}

// Returns a program even when every record was dropped; it then has no variants. Those that load
// are added in stored order.
ShaderLab::Program* BuildProgram(const SerializedProgram& stored, int slot, int gpuProgramID,
                                 const ShaderDependencies* dependencies, const Shader* shader, ShaderLab::Pass* pass)
{
    // The stored count is an upper bound, since records that yield null are not added.
    auto* program = new ShaderLab::Program(int(stored.m_SubPrograms.size()), slot);
    program->m_GpuProgramID = gpuProgramID;
    for (const SerializedSubProgram& variant : stored.m_SubPrograms)
        if (ShaderLab::SubProgram* loaded = LoadSubProgram(variant, dependencies, shader, pass))
            program->AddSubProgram(loaded);
    return program;
}
