/*
 * Builds a variant record in memory one description at a time, each Add call appending one entry
 * that carries its name as text and no name index. Call order decides where vector and matrix
 * parameters land: nothing closes a constant buffer, so those meant for the record's own lists
 * must be added before the first buffer. Channel bindings are the exception to plain appending,
 * since they can be refused or can replace an earlier binding.
 */
#include "Runtime/ShadersMaterials/StoredForm/SerializedSubProgram.h"

#include "Runtime/CoreServices/Utilities/Format.h"

std::int32_t ParserBindChannels::GetVertexInput(const ShaderBindChannel& channel)
{
    if (channel.source == -1 || channel.target < kFirstVertexInputTarget || channel.target > kLastVertexInputTarget)
        return -1;
    // Target 14, for example, feeds vertex input 2.
    return channel.target - kFirstVertexInputTarget;
}

void ParserBindChannels::Bind(std::int32_t source, std::int32_t target)
{
    if (target == -1)
        return;
    // The linear search keeps at most one entry per target among bindings made here: binding (3,
    // 12) and then (4, 12) leaves the single entry (4, 12).
    for (ShaderBindChannel& channel : m_Channels)
    {
        if (channel.target == target)
        {
            channel.source = source;
            return;
        }
    }
    m_Channels.push_back(ShaderBindChannel{source, target});
}

namespace
{
// Building a string_view from a null pointer is undefined, so a null name becomes an empty one.
std::string_view NameOf(const char* name)
{
    return name != nullptr ? std::string_view(name) : std::string_view();
}

bool IsBindableChannelPair(std::int32_t source, std::int32_t target)
{
    // A target of -1 counts as valid, although Bind then stores no channel for it.
    if ((source == 0 && target == 0) || target == -1)
        return true;
    if (target >= kFirstVertexInputTarget && target <= kLastVertexInputTarget)
        return true;
    if ((source == 1 && target == 2) || (source == 2 && target == 1))
        return true;
    // The source matters again here: (5, 11) passes, while (8, 11) and (2, 3) are refused.
    return source >= 3 && source <= 7 && target >= 3 && target <= 11;
}
}  // namespace

void SerializedSubProgram::AddConstantBuffer(const char* name, std::int32_t size)
{
    m_ConstantBuffers.emplace_back().Assign(NameOf(name), size);
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, std::int32_t index)
{
    m_ConstantBufferBindings.emplace_back().Assign(NameOf(name), index);
}

void SerializedSubProgram::AddVectorParam(const char* name, std::int32_t index, std::int32_t arraySize,
                                          std::int32_t type, std::int32_t dimension)
{
    // The emptiness test must come first, because back() on an empty vector is undefined.
    std::vector<VectorParameter>& list =
        m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    list.emplace_back().Assign(NameOf(name), index, arraySize, type, dimension);
}

void SerializedSubProgram::AddMatrixParam(const char* name, std::int32_t index, std::int32_t arraySize,
                                          std::int32_t type, std::int32_t rowCount)
{
    std::vector<MatrixParameter>& list =
        m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    list.emplace_back().Assign(NameOf(name), index, arraySize, type, rowCount);
}

void SerializedSubProgram::AddTextureParam(const char* name, std::int32_t index, std::int32_t samplerIndex,
                                           std::int32_t dimension)
{
    m_TextureParams.emplace_back().Assign(NameOf(name), index, samplerIndex, dimension);
}

void SerializedSubProgram::AddBufferParam(const char* name, std::int32_t index)
{
    m_BufferParams.emplace_back().Assign(NameOf(name), index);
}

void SerializedSubProgram::AddUAVParam(const char* name, std::int32_t index, std::int32_t originalIndex)
{
    m_UAVParams.emplace_back().Assign(NameOf(name), index, originalIndex);
}

bool SerializedSubProgram::AddChannelBinding(std::int32_t source, std::int32_t target, bool validate,
                                             core::string* error)
{
    // A refused pair leaves the channels and the source map untouched; without validation every
    // pair reaches Bind.
    if (validate && !IsBindableChannelPair(source, target))
    {
        if (error != nullptr)
            *error = Format("Invalid channel binding (%d to %d)", source, target);
        return false;
    }
    m_Channels.Bind(source, target);
    // Source 3 sets bit value 8. Sources outside 0 to 31 have no bit in the map, and shifting by
    // them would be undefined.
    if (source >= 0 && source < 32)
        m_Channels.m_SourceMap |= std::int32_t(1u << source);
    return true;
}
