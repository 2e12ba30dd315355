#pragma once
// GPU programs and their parameter layouts.
//
// Contract:
// - A GpuProgram is made by a back end through GfxDevice::CreateGpuProgram and
//   starts usable; the back end marks it not supported when creation failed or
//   a limit was exceeded.
// - A GpuProgramParameters layout is filled by one builder (the shader loader,
//   or a back end reflecting its compiled program), made ready once
//   (MakeReady), and afterwards only read, from any thread, without locks.
// - The parameter buffer (GpuProgramParameterBuffer.h) is written from a
//   layout in the layout's order and read back by the back ends in the same
//   order.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

// The device's shader-debug switch: while it is on, back ends print every
// program's address and source before they compile it. Off by default; set
// from any thread, read by the thread that compiles.
void SetShaderDebugPrinting(bool enabled);
bool IsShaderDebugPrinting();

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return !m_NotSupported; }

    std::int32_t m_ProgramKind = -1;
    bool m_NotSupported = false;
    std::uint8_t m_Reserved = 0;
    std::int32_t m_ProgramFlags = 1;
    std::int32_t m_InputSlotsA[4] = {-1, -1, -1, -1};
    std::int32_t m_InputSlotsB[4] = {-1, -1, -1, -1};
};

// Flags of a value parameter.
enum GpuValueParameterFlags : std::uint8_t
{
    kGpuParamMatrix = 1 << 0,
    kGpuParamVectorArray = 1 << 1,  // a matrix the program declares as an array of vectors
};

// Constant-buffer kinds.
enum GpuConstantBufferKind : std::int32_t
{
    kGpuConstantBufferOrdinary = 0,
    kGpuConstantBufferPerInstance = 1,  // filled from per-instance sheets
    kGpuConstantBufferEngine = 2,       // filled by the engine itself
};

// Property ids the layout's builders collected, sorted, without duplicates.
using UsedPropertyIds = std::vector<std::int32_t>;

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        std::int32_t m_NameID = -1;
        std::int32_t m_Index = 0;      // uniform location, or byte offset in its constant buffer
        std::int32_t m_ArraySize = 0;  // 0 for a single value
        std::int32_t m_Type = 0;       // 0 float, 1 int, 2 bool, 5 unsigned
        std::uint8_t m_RowCount = 1;
        std::uint8_t m_ColCount = 1;
        std::uint8_t m_Flags = 0;
    };
    struct TextureParameter
    {
        std::int32_t m_NameID = -1;
        std::int32_t m_Index = 0;  // texture unit
        std::int32_t m_SamplerIndex = -1;
        std::int32_t m_Dimension = 1;  // 1 accepts any dimension
    };
    struct UAVParameter
    {
        std::int32_t m_NameID = -1;
        std::int32_t m_Index = 0;
        std::int32_t m_OriginalIndex = 0;
    };
    struct BufferParameter
    {
        std::int32_t m_NameID = -1;
        std::int32_t m_Index = 0;
        // The hidden counter of an append or counter buffer: its atomic-counter
        // binding and byte offset there (-1 and -1: no counter).
        std::int32_t m_CounterBinding = -1;
        std::int32_t m_CounterOffset = -1;
    };
    struct ConstantBufferParameter
    {
        std::int32_t m_NameID = -1;
        dynamic_array<ValueParameter> m_Values{kMemDynamicArray};
        std::int32_t m_Size = 0;
        std::int32_t m_BindIndex = -1;
        std::int32_t m_Kind = kGpuConstantBufferOrdinary;
        std::uint32_t m_ScalarCount = 0;
        std::uint32_t m_VectorCount = 0;
        std::uint32_t m_MatrixCount = 0;
    };
    struct BuiltinMatrixParameter
    {
        std::int32_t m_Index = -1;  // -1: the program does not use the matrix
        std::uint16_t m_RowCount = 0;
        std::uint16_t m_ColCount = 0;
        std::uint32_t m_BufferInfo = 0;  // constant buffer: name id bits 0-15, size bits 16-31
        bool m_IsVectorArray = false;
    };
    struct ImageBinding
    {
        std::int32_t m_NameID = -1;
        std::int32_t m_Unit = 0;  // bit 30: a buffer image
    };

    // The general form of adding a value; constantBuffer -1 adds to m_Values,
    // otherwise to that (already appended) constant buffer. The per-draw
    // object-to-world and world-to-object matrices only fill their built-in
    // slot; the other per-draw matrices fill theirs and are also values.
    void AddValueParam(const char* name, int index, int arraySize, int type, int rowCount, int colCount,
                       int constantBuffer, std::uint8_t flags, UsedPropertyIds* usedIds);
    void AddVectorParam(const char* name, int index, int arraySize, int type, int colCount, int constantBuffer,
                        UsedPropertyIds* usedIds);
    void AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount, int colCount,
                        int constantBuffer, UsedPropertyIds* usedIds);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dimension, UsedPropertyIds* usedIds);
    void AddUAVParam(const char* name, int index, int originalIndex, UsedPropertyIds* usedIds);
    void AddBufferParam(const char* name, int index, UsedPropertyIds* usedIds, int counterBinding = -1,
                        int counterOffset = -1);
    // Appends a constant buffer and answers its index.
    int AddConstantBuffer(const char* name, int size, int bindIndex, int kind);

    // Sorts the values (scalars, vectors, matrices), counts them and measures
    // the parameter buffer. Call once, after the last add.
    void MakeReady();
    bool IsReady() const { return m_Ready; }

    std::uint32_t m_ScalarCount = 0;
    std::uint32_t m_VectorCount = 0;
    std::uint32_t m_MatrixCount = 0;
    std::uint32_t m_BufferSizeEstimate = 0;
    dynamic_array<ValueParameter> m_Values{kMemDynamicArray};
    std::vector<TextureParameter> m_Textures;
    std::vector<UAVParameter> m_UAVs;
    dynamic_array<BufferParameter> m_Buffers{kMemDynamicArray};
    std::vector<ConstantBufferParameter> m_ConstantBuffers;
    dynamic_array<ImageBinding> m_ImageBindings{kMemDynamicArray};
    std::vector<std::int32_t> m_AtomicCounterBindings;
    BuiltinMatrixParameter m_BuiltinMatrices[kBuiltinPerDrawMatrixCount];

private:
    bool m_Ready = false;
};

// What the shader loader hands to CreateGpuProgram with the program kind and
// source.
struct GpuProgramCreateInfo
{
    GpuProgramCreateInfo() = default;
    ~GpuProgramCreateInfo();
    GpuProgramCreateInfo(const GpuProgramCreateInfo&) = delete;
    GpuProgramCreateInfo& operator=(const GpuProgramCreateInfo&) = delete;

    // A fresh, empty layout owned by the record (the back end's own).
    GpuProgramParameters& CreateParameters();

    GpuProgramParameters* createdParameters = nullptr;  // owned until the loader takes it
    std::int32_t result = -1;                           // a back end's answer; -1 unset
    UsedPropertyIds* usedIds = nullptr;
    const char* shaderName = nullptr;
    std::int32_t inputSlotsA[4] = {-1, -1, -1, -1};
    std::int32_t inputSlotsB[4] = {-1, -1, -1, -1};
    GpuProgramParameters parameters;  // filled by the loader from the stored sub-program
};

// Whether a stored program kind can be used by the device of the renderer.
bool IsProgramKindUsable(int programKind, int renderer);

// The device's verdict on a program type: renderer 4 takes every type; the
// retired type 1 is of an older stored format; on the OpenGL renderers (8,
// 11, 17) the capabilities' unsupported-type list is refused; otherwise
// IsProgramKindUsable decides.
enum ProgramTypeSupport : int
{
    kProgramTypeSupported = 0,
    kProgramTypeUnsupported = 1,
    kProgramTypeFromOlderFormat = 2,
};
ProgramTypeSupport CheckProgramTypeSupport(int programType, int renderer);
