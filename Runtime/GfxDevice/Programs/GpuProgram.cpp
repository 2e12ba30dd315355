/*
 * Collects a program's parameters into a layout, orders and measures that layout, and decides
 * which program kinds a renderer accepts. The Add methods turn names into property ids, append
 * records and, for all but constant buffers, note the id in the caller's sorted list. A constant
 * buffer has to be appended before values can name it by index. MakeReady comes last, because it
 * sorts the values and derives the counts and the size estimate from what has been added so far.
 */
#include "Runtime/GfxDevice/Programs/GpuProgram.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
// Relaxed order is enough, since the flag stands alone and publishes no other data.
std::atomic<bool> s_ShaderDebugPrinting{false};
}  // namespace

void SetShaderDebugPrinting(bool enabled)
{
    s_ShaderDebugPrinting.store(enabled, std::memory_order_relaxed);
}

bool IsShaderDebugPrinting()
{
    return s_ShaderDebugPrinting.load(std::memory_order_relaxed);
}

namespace
{
void InsertUsedId(UsedPropertyIds* usedIds, std::int32_t id)
{
    if (usedIds == nullptr)
        return;
    // Built-in ids (bit 30 or 31) are never listed; the unset id -1 is.
    if (id != -1 && (static_cast<std::uint32_t>(id) & kBuiltinTagMask) != 0)
        return;
    // The binary search needs the list already sorted, and inserting at the found position keeps
    // it so. Adding 5 to {3, 5, 9} changes nothing; adding 7 gives {3, 5, 7, 9}.
    auto position = std::lower_bound(usedIds->begin(), usedIds->end(), id);
    if (position == usedIds->end() || *position != id)
        usedIds->insert(position, id);
}

std::int32_t Intern(const char* name)
{
    return ShaderPropertyId(name);
}

// Rows are compared first, so one-row scalars and vectors come ahead of matrices with several
// rows. PrepareValues counts consecutive runs and relies on this grouping.
bool ValueOrder(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
{
    if (a.m_RowCount != b.m_RowCount)
        return a.m_RowCount < b.m_RowCount;
    if (a.m_ColCount != b.m_ColCount)
        return a.m_ColCount < b.m_ColCount;
    return (a.m_Flags & kGpuParamMatrix) < (b.m_Flags & kGpuParamMatrix);
}

// Sorts the values and counts scalars, vectors and matrices; answers the
// byte size of their value block.
std::uint32_t PrepareValues(dynamic_array<GpuProgramParameters::ValueParameter>& values, std::uint32_t& scalars,
                            std::uint32_t& vectors, std::uint32_t& matrices)
{
    // A stable sort keeps values of equal shape in the order they were added, which makes the
    // layout repeatable.
    std::stable_sort(values.begin(), values.end(), &ValueOrder);
    scalars = vectors = matrices = 0;
    std::uint32_t bytes = 4;  // the end word
    std::size_t i = 0;
    for (; i < values.size() && values[i].m_ColCount == 1 && (values[i].m_Flags & kGpuParamMatrix) == 0; ++i)
    {
        // An array size of zero or less means a single value, which takes as much room as an array
        // of one.
        const std::uint32_t n = static_cast<std::uint32_t>(std::max(values[i].m_ArraySize, 0));
        // Each value costs one extra word besides its data: a single scalar takes 8 bytes, an
        // array of three takes 16.
        bytes += n == 0 ? 8 : 4 * n + 4;
        ++scalars;
    }
    for (; i < values.size() && (values[i].m_Flags & kGpuParamMatrix) == 0; ++i)
    {
        const std::uint32_t n = static_cast<std::uint32_t>(std::max(values[i].m_ArraySize, 0));
        // A vector element counts 16 bytes whatever its column count, so an array of two takes 36.
        // One single scalar, vector and matrix together make 4 + 8 + 20 + 68 = 100.
        bytes += n == 0 ? 20 : 16 * n + 4;
        ++vectors;
    }
    for (; i < values.size(); ++i)
    {
        const std::uint32_t n = static_cast<std::uint32_t>(std::max(values[i].m_ArraySize, 0));
        bytes += n == 0 ? 68 : 64 * n + 4;
        ++matrices;
    }
    return bytes;
}
}  // namespace

// Records a per-draw matrix in its built-in slot first, then stores the value in its constant
// buffer or in the global list. The buffer index must come from an earlier AddConstantBuffer call;
// an index out of range lands in the global list.
void GpuProgramParameters::AddValueParam(const char* name, int index, int arraySize, int type, int rowCount,
                                         int colCount, int constantBuffer, std::uint8_t flags, UsedPropertyIds* usedIds)
{
    int slot = -1;
    if (FindBuiltinPerDrawMatrix(name, &slot))
    {
        BuiltinMatrixParameter& builtin = m_BuiltinMatrices[slot];
        builtin.m_Index = index;
        builtin.m_RowCount = static_cast<std::uint16_t>(rowCount);
        builtin.m_ColCount = static_cast<std::uint16_t>(colCount);
        builtin.m_BufferInfo = 0;
        if (constantBuffer >= 0 && static_cast<std::size_t>(constantBuffer) < m_ConstantBuffers.size())
        {
            const ConstantBufferParameter& buffer = m_ConstantBuffers[constantBuffer];
            // Each half holds 16 bits: name id 5 and size 256 pack to 0x01000005.
            builtin.m_BufferInfo = (static_cast<std::uint32_t>(buffer.m_NameID) & 0xFFFFu) |
                                   (static_cast<std::uint32_t>(buffer.m_Size) << 16);
        }
        builtin.m_IsVectorArray = (flags & kGpuParamVectorArray) != 0;
        // The object-to-world and world-to-object matrices are never values.
        if (slot == kBuiltinObjectToWorld || slot == kBuiltinWorldToObject)
            return;
    }
    ValueParameter value;
    value.m_NameID = Intern(name);
    value.m_Index = index;
    value.m_ArraySize = arraySize;
    value.m_Type = type;
    value.m_RowCount = static_cast<std::uint8_t>(rowCount);
    value.m_ColCount = static_cast<std::uint8_t>(colCount);
    value.m_Flags = flags;
    if (constantBuffer >= 0 && static_cast<std::size_t>(constantBuffer) < m_ConstantBuffers.size())
        m_ConstantBuffers[constantBuffer].m_Values.push_back(value);
    else
        m_Values.push_back(value);
    InsertUsedId(usedIds, value.m_NameID);
}

void GpuProgramParameters::AddVectorParam(const char* name, int index, int arraySize, int type, int colCount,
                                          int constantBuffer, UsedPropertyIds* usedIds)
{
    // One row and no flags is what makes the sort and the counts treat it as a scalar or vector.
    AddValueParam(name, index, arraySize, type, 1, colCount, constantBuffer, 0, usedIds);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount,
                                          int colCount, int constantBuffer, UsedPropertyIds* usedIds)
{
    // The flag, not the shape, is what PrepareValues tests to count a matrix.
    AddValueParam(name, index, arraySize, type, rowCount, colCount, constantBuffer, kGpuParamMatrix, usedIds);
}

void GpuProgramParameters::AddTextureParam(const char* name, int index, int samplerIndex, int dimension,
                                           UsedPropertyIds* usedIds)
{
    TextureParameter texture;
    texture.m_NameID = Intern(name);
    texture.m_Index = index;
    texture.m_SamplerIndex = samplerIndex;
    texture.m_Dimension = dimension;
    m_Textures.push_back(texture);
    InsertUsedId(usedIds, texture.m_NameID);
}

void GpuProgramParameters::AddUAVParam(const char* name, int index, int originalIndex, UsedPropertyIds* usedIds)
{
    UAVParameter uav;
    uav.m_NameID = Intern(name);
    uav.m_Index = index;
    uav.m_OriginalIndex = originalIndex;
    m_UAVs.push_back(uav);
    InsertUsedId(usedIds, uav.m_NameID);
}

void GpuProgramParameters::AddBufferParam(const char* name, int index, UsedPropertyIds* usedIds, int counterBinding,
                                          int counterOffset)
{
    BufferParameter buffer;
    buffer.m_NameID = Intern(name);
    buffer.m_Index = index;
    buffer.m_CounterBinding = counterBinding;
    buffer.m_CounterOffset = counterOffset;
    m_Buffers.push_back(buffer);
    InsertUsedId(usedIds, buffer.m_NameID);
}

// Buffers are only appended here, so the returned index stays valid for later Add calls. The name
// is not put in a used-id list.
int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex, int kind)
{
    ConstantBufferParameter buffer;
    buffer.m_NameID = Intern(name);
    buffer.m_Size = size;
    buffer.m_BindIndex = bindIndex;
    buffer.m_Kind = kind;
    m_ConstantBuffers.push_back(std::move(buffer));
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

void GpuProgramParameters::MakeReady()
{
    // A second call does nothing, so values added after the first would stay unsorted and
    // uncounted.
    if (m_Ready)
        return;
    std::uint32_t estimate = PrepareValues(m_Values, m_ScalarCount, m_VectorCount, m_MatrixCount);
    // Each buffer's block brings its own end word, so even a buffer without values adds 4 bytes.
    for (ConstantBufferParameter& buffer : m_ConstantBuffers)
        estimate += PrepareValues(buffer.m_Values, buffer.m_ScalarCount, buffer.m_VectorCount, buffer.m_MatrixCount);
    estimate += 12 * static_cast<std::uint32_t>(m_Textures.size());
    estimate += 20 * static_cast<std::uint32_t>(m_Buffers.size());
    // With one global scalar and one texture the total is 12 + 12 + 8 = 32. UAVs and image
    // bindings add nothing.
    estimate += 8;
    m_BufferSizeEstimate = estimate;
    m_Ready = true;
}

GpuProgramCreateInfo::~GpuProgramCreateInfo()
{
    // Whoever takes the layout over must set the field to null, or it is deleted here while still
    // in use.
    delete createdParameters;
}

GpuProgramParameters& GpuProgramCreateInfo::CreateParameters()
{
    // A second call destroys the earlier layout, so references returned before it dangle. Deleting
    // null on the first call does nothing.
    delete createdParameters;
    createdParameters = new GpuProgramParameters;
    return *createdParameters;
}

bool IsProgramKindUsable(int programKind, int renderer)
{
    if (renderer == 4)
        return true;
    // Kinds outside the ranges tested from here on, such as 0, reach the final return and are
    // accepted.
    if (programKind == 1 || (programKind >= 9 && programKind <= 22) || programKind == 25)
        return false;
    // Both conditions must hold: one of these renderers, and a capability table that lists the
    // kind as supported. The table is not asked for other renderers.
    if (programKind >= 2 && programKind <= 8)
        return (renderer == 8 || renderer == 11 || renderer == 17) &&
               GetGraphicsCaps().IsGLESProgramTypeSupported(programKind);
    if (programKind == 23 || programKind == 24)
        return renderer == 16;
    return true;
}

ProgramTypeSupport CheckProgramTypeSupport(int programType, int renderer)
{
    if (renderer == 4)
        return kProgramTypeSupported;
    // Tested before IsProgramKindUsable, which would refuse type 1 and hide that it comes from an
    // older format.
    if (programType == 1)
        return kProgramTypeFromOlderFormat;
    if (renderer == 8 || renderer == 11 || renderer == 17)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Clamping keeps the search inside the fixed-size array whatever count the capabilities
        // hold; a count of 0 refuses nothing.
        const int count = std::clamp(caps.unsupportedProgramTypeCount, 0, kGraphicsCapsMaxProgramTypes);
        if (std::find(caps.unsupportedProgramTypes, caps.unsupportedProgramTypes + count, programType) !=
            caps.unsupportedProgramTypes + count)
            return kProgramTypeUnsupported;
    }
    // A type absent from the refused list still has to pass the kind rules, so types 2 to 8 on
    // renderer 8 go through both checks.
    return IsProgramKindUsable(programType, renderer) ? kProgramTypeSupported : kProgramTypeUnsupported;
}
