#pragma once
// One compiled variant of a program stage as the parsed form stores it:
// where its code lies in the shader's program blob (m_BlobIndex), its
// keywords, vertex channel bindings and parameters.
//
// Contract:
// - SerializedSubProgram stores version 2; the other records version 1.
// - Parameter names travel as indices into the pass's name table
//   (m_NameIndex, -1 for none); in memory every parameter also carries its
//   name text, which the pass's read hook fills (SerializedPass). A record
//   read from a program blob entry (ProgramBlobEntry.h) carries names and
//   keywords directly and keeps m_BlobIndex at kNoBlobIndex.
// - The builders (Add...) append what a blob entry or the shader builder
//   describes; vector and matrix parameters go to the last constant buffer
//   added, or to the record's own lists while there is none.
// - Enumerations stored as "SInt8" are held as 32-bit integers.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/StoredForm/StoredFormTransfer.h"

// m_BlobIndex of a variant without a program blob entry.
inline constexpr std::uint32_t kNoBlobIndex = 0xFFFFFFFFu;
// m_ShaderHardwareTier of a variant meant for every tier.
inline constexpr std::int32_t kShaderHardwareTierAll = 3;
// Bind-channel targets 12 to 27 name the program's vertex inputs 0 to 15.
inline constexpr std::int32_t kFirstVertexInputTarget = 12;
inline constexpr std::int32_t kLastVertexInputTarget = 27;
// The largest constant buffer a variant may declare; a variant read from data
// with a larger (or negative) one is refused.
inline constexpr std::int32_t kMaxConstantBufferSize = 65536;

struct ShaderBindChannel
{
    DECLARE_SERIALIZE(ShaderBindChannel)
    static constexpr size_t kMinimumStoredSize = 2;

    std::int32_t source = -1;
    std::int32_t target = -1;
};

struct ParserBindChannels
{
    DECLARE_SERIALIZE(ParserBindChannels)
    static constexpr size_t kMinimumStoredSize = 8;

    ParserBindChannels() {}

    // The vertex input a binding feeds (target minus 12), or -1 for a binding
    // the program ignores (no source, or a target outside 12 to 27).
    static std::int32_t GetVertexInput(const ShaderBindChannel& channel);
    // The source channels a program reads: m_SourceMap, or 1 when it is 0.
    std::int32_t GetChannelMask() const { return m_SourceMap != 0 ? m_SourceMap : 1; }
    // A binding to a target replaces the source of an earlier binding to that
    // target; a target of -1 binds nothing.
    void Bind(std::int32_t source, std::int32_t target);

    dynamic_array<ShaderBindChannel> m_Channels = dynamic_array<ShaderBindChannel>(kMemShader);
    std::int32_t m_SourceMap = 0;
};

// The minimum stored sizes below leave the padding after a record out: they
// bound element counts before anything is sized.

// What every bound parameter holds first: its name (never stored: the pass's
// name table restores it), the name's index in that table (-1 for none) and
// its binding index. These two lead every parameter's stored form.
struct ParameterBinding
{
    core::string m_Name;
    std::int32_t m_NameIndex = -1;
    std::int32_t m_Index = 0;

protected:
    // A described binding: its name, no name index.
    void AssignBinding(std::string_view name, std::int32_t index)
    {
        m_Name.assign(name.data(), name.size());
        m_NameIndex = -1;
        m_Index = index;
    }

    template <class TransferFunction>
    void TransferBinding(TransferFunction& transfer);
};

// The fields vector and matrix parameters share; each names its last,
// 1-byte field itself (a vector's component count, a matrix's row count).
struct ValueParameter : ParameterBinding
{
    std::int32_t m_ArraySize = 0;
    std::int32_t m_Type = 0;

protected:
    void AssignValue(std::string_view name, std::int32_t index, std::int32_t arraySize, std::int32_t type)
    {
        AssignBinding(name, index);
        m_ArraySize = arraySize;
        m_Type = type;
    }

    template <class TransferFunction>
    void TransferFields(std::int8_t& last, const char* lastName, TransferFunction& transfer);
};

struct VectorParameter : ValueParameter
{
    DECLARE_SERIALIZE(VectorParameter)
    static constexpr size_t kMinimumStoredSize = 14;

    void Assign(std::string_view name, std::int32_t index, std::int32_t arraySize, std::int32_t type,
                std::int32_t dimension)
    {
        AssignValue(name, index, arraySize, type);
        m_Dim = std::int8_t(dimension);
    }

    std::int8_t m_Dim = 0;
};

struct MatrixParameter : ValueParameter
{
    DECLARE_SERIALIZE(MatrixParameter)
    static constexpr size_t kMinimumStoredSize = 14;

    void Assign(std::string_view name, std::int32_t index, std::int32_t arraySize, std::int32_t type,
                std::int32_t rowCount)
    {
        AssignValue(name, index, arraySize, type);
        m_RowCount = std::int8_t(rowCount);
    }

    std::int8_t m_RowCount = 0;
};

struct TextureParameter : ParameterBinding
{
    DECLARE_SERIALIZE(TextureParameter)
    static constexpr size_t kMinimumStoredSize = 13;

    void Assign(std::string_view name, std::int32_t index, std::int32_t samplerIndex, std::int32_t dimension)
    {
        AssignBinding(name, index);
        m_SamplerIndex = samplerIndex;
        m_Dim = dimension;
    }

    std::int32_t m_SamplerIndex = -1;
    std::int32_t m_Dim = 0;
};

struct BufferBinding : ParameterBinding
{
    DECLARE_SERIALIZE(BufferBinding)
    static constexpr size_t kMinimumStoredSize = 8;

    void Assign(std::string_view name, std::int32_t index) { AssignBinding(name, index); }
};

struct UAVParameter : ParameterBinding
{
    DECLARE_SERIALIZE(UAVParameter)
    static constexpr size_t kMinimumStoredSize = 12;

    void Assign(std::string_view name, std::int32_t index, std::int32_t originalIndex)
    {
        AssignBinding(name, index);
        m_OriginalIndex = originalIndex;
    }

    std::int32_t m_OriginalIndex = 0;
};

struct ConstantBuffer
{
    DECLARE_SERIALIZE(ConstantBuffer)
    static constexpr size_t kMinimumStoredSize = 16;

    // The name and size; the parameter lists are the caller's to fill.
    void Assign(std::string_view name, std::int32_t size)
    {
        m_Name.assign(name.data(), name.size());
        m_NameIndex = -1;
        m_Size = size;
    }

    core::string m_Name;
    std::int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::int32_t m_Size = 0;
};

struct SerializedSubProgram
{
    DECLARE_SERIALIZE(SerializedSubProgram)
    static constexpr int kStoredVersion = 2;
    // An empty record: blob index, bindings (count and source map), keyword
    // count, tier, type and seven empty lists.
    static constexpr size_t kMinimumStoredSize = 4 + ParserBindChannels::kMinimumStoredSize + 4 + 2 + 7 * 4;

    SerializedSubProgram() {}

    // Tiers 0 to 2 name the one tier a variant is for (negative values name
    // none); higher tiers match every tier.
    bool IsForTier(std::int32_t currentTier) const
    {
        return m_ShaderHardwareTier > 2 || m_ShaderHardwareTier == currentTier;
    }

    // --- builders -------------------------------------------------------------------
    void AddConstantBuffer(const char* name, std::int32_t size);
    void AddConstantBufferBinding(const char* name, std::int32_t index);
    void AddVectorParam(const char* name, std::int32_t index, std::int32_t arraySize, std::int32_t type,
                        std::int32_t dimension);
    void AddMatrixParam(const char* name, std::int32_t index, std::int32_t arraySize, std::int32_t type,
                        std::int32_t rowCount);
    void AddTextureParam(const char* name, std::int32_t index, std::int32_t samplerIndex, std::int32_t dimension);
    void AddBufferParam(const char* name, std::int32_t index);
    void AddUAVParam(const char* name, std::int32_t index, std::int32_t originalIndex);
    // With `validate`, only the pairs a vertex program can bind are kept: both
    // 0, a target of -1, a target of 12 to 27, (1, 2), (2, 1), or a source of
    // 3 to 7 with a target of 3 to 11; another pair is dropped and its
    // "Invalid channel binding (%d to %d)" text stored in `error` (when
    // given). A kept pair is bound and its source's bit set in m_SourceMap.
    bool AddChannelBinding(std::int32_t source, std::int32_t target, bool validate, core::string* error);

    std::int32_t m_ShaderHardwareTier = kShaderHardwareTierAll;
    std::int32_t m_GpuProgramType = 0;
    // The compiled program; filled only in a record read from a blob entry.
    dynamic_array<std::uint8_t> m_Code = dynamic_array<std::uint8_t>(kMemDynamicArray);
    std::uint32_t m_BlobIndex = kNoBlobIndex;
    ParserBindChannels m_Channels;
    dynamic_array<std::uint16_t> m_KeywordIndices = dynamic_array<std::uint16_t>(kMemShader);
    // Built from m_KeywordIndices after the pass is read (or from a blob
    // entry's keyword names); never stored as such.
    ShaderKeywordSet m_KeywordSet;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
};

// --- stored forms ---------------------------------------------------------------------------

template <class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    TransferAsSInt8(source, "source", transfer);
    TransferAsSInt8(target, "target", transfer);
}

template <class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Channels);
    transfer.Align();
    TRANSFER(m_SourceMap);
}

template <class TransferFunction>
void ParameterBinding::TransferBinding(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
}

template <class TransferFunction>
void ValueParameter::TransferFields(std::int8_t& last, const char* lastName, TransferFunction& transfer)
{
    TransferBinding(transfer);
    TRANSFER(m_ArraySize);
    TransferAsSInt8(m_Type, "m_Type", transfer);
    transfer.Transfer(last, lastName);
    transfer.Align();
}

template <class TransferFunction>
void VectorParameter::Transfer(TransferFunction& transfer)
{
    TransferFields(m_Dim, "m_Dim", transfer);
}

template <class TransferFunction>
void MatrixParameter::Transfer(TransferFunction& transfer)
{
    TransferFields(m_RowCount, "m_RowCount", transfer);
}

template <class TransferFunction>
void TextureParameter::Transfer(TransferFunction& transfer)
{
    TransferBinding(transfer);
    TRANSFER(m_SamplerIndex);
    TransferAsSInt8(m_Dim, "m_Dim", transfer);
    transfer.Align();
}

template <class TransferFunction>
void BufferBinding::Transfer(TransferFunction& transfer)
{
    TransferBinding(transfer);
}

template <class TransferFunction>
void UAVParameter::Transfer(TransferFunction& transfer)
{
    TransferBinding(transfer);
    TRANSFER(m_OriginalIndex);
}

template <class TransferFunction>
void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_MatrixParams);
    TRANSFER(m_VectorParams);
    TRANSFER(m_Size);
}

template <class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(kStoredVersion);
    TRANSFER(m_BlobIndex);
    TRANSFER(m_Channels);
    TRANSFER(m_KeywordIndices);
    TransferAsSInt8(m_ShaderHardwareTier, "m_ShaderHardwareTier", transfer);
    TransferAsSInt8(m_GpuProgramType, "m_GpuProgramType", transfer);
    transfer.Align();
    TRANSFER(m_VectorParams);
    TRANSFER(m_MatrixParams);
    TRANSFER(m_TextureParams);
    TRANSFER(m_BufferParams);
    TRANSFER(m_ConstantBuffers);
    TRANSFER(m_ConstantBufferBindings);
    TRANSFER(m_UAVParams);
}
