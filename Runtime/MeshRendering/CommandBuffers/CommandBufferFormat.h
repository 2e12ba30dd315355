#pragma once
// The byte format of a rendering command buffer's stream: the command ids,
// their payload records and the rules that place them. The writers (the test
// recorder today) and the interpreter (RenderingCommandBuffer::Execute) both
// read this header; nothing else states the format.
//
// Layout of one command:
// - a 32-bit id at the next multiple of 4 of the stream position;
// - its payload right after the id, except for the commands whose table row
//   says 8: their payload (which holds 64-bit values) starts at the next
//   multiple of 8;
// - the payload is the record below of the row's size, plus, for the rows
//   with a count, `count` elements of the row's element size after it.
// Padding bytes have no meaning. The stream lives in memory only, in the
// native byte order.
//
// Sub-mesh and pass share one 32-bit word in the draws: sub-mesh in the low
// half; pass -1 means every pass of the shader's active subshader.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// The command table: one row per command, the only statement of the ids and
// of what each command carries. A row gives the id, the name, the fixed
// payload size, the payload alignment, whether the command takes one
// reserved render node, and for payloads with a trailing array the offset of
// its 32-bit count (-1 none) and the size of one element. The row's payload
// record is `<name>Command` (below); the interpreter decodes it and runs its
// body `Execute<name>` through a table built from the rows.
//
// How to add a command (one row plus its record and its body):
//   1. Add a row at the end; ids are the rows' indices, and recorded streams
//      hold them, so a row is never moved or removed (retire it as reserved).
//   2. Declare the record `<name>Command` of exactly the row's size (checked
//      below), or name the record whose layout it shares with a `using`.
//   3. Write `CommandBufferExecution::Execute<name>(const <name>Command&,
//      TrailingElements)` in CommandBufferExecution.cpp; the interpreter
//      declares it and dispatches to it from this table.
// The tests walk this table (every row places its payload, every row runs
// its body and the walk goes on after it).
#define OMBRA_COMMAND_BUFFER_COMMANDS(X)                \
    X(0, DrawRenderer, 12, 4, true, -1, 0)              \
    X(1, DrawMesh, 80, 4, true, -1, 0)                  \
    X(2, DrawProcedural, 88, 4, false, -1, 0)           \
    X(3, DrawProceduralIndirect, 88, 4, false, -1, 0)   \
    X(4, DrawMeshInstanced, 16, 4, true, -1, 0)         \
    X(5, DrawMeshInstancedIndirect, 24, 4, true, -1, 0) \
    X(6, SetComputeParamBytes, 12, 4, false, 8, 1)      \
    X(7, SetComputeTextureParam, 24, 4, false, -1, 0)   \
    X(8, SetComputeBufferParam, 16, 4, false, -1, 0)    \
    X(9, DispatchCompute, 28, 4, false, -1, 0)          \
    X(10, CopyBufferCounter, 24, 8, false, -1, 0)       \
    X(11, SetRenderTarget, 24, 4, false, -1, 0)         \
    X(12, SetRenderTargetMulti, 124, 4, false, -1, 0)   \
    X(13, SetViewport, 16, 4, false, -1, 0)             \
    X(14, CopyTexture, 68, 4, false, -1, 0)             \
    X(15, Blit, 32, 4, false, -1, 0)                    \
    X(16, ClearTarget, 28, 4, false, -1, 0)             \
    X(17, GetTempRT, 52, 4, false, -1, 0)               \
    X(18, SetGlobalFloat, 8, 4, false, -1, 0)           \
    X(19, SetGlobalVector, 20, 4, false, -1, 0)         \
    X(20, SetGlobalMatrix, 68, 4, false, -1, 0)         \
    X(21, SetGlobalTexture, 16, 4, false, -1, 0)        \
    X(22, SetGlobalBuffer, 8, 4, false, -1, 0)          \
    X(23, SetGlobalFloatArray, 8, 4, false, 4, 4)       \
    X(24, SetGlobalVectorArray, 8, 4, false, 4, 16)     \
    X(25, SetGlobalMatrixArray, 8, 4, false, 4, 64)     \
    X(26, SetCameraMatrices, 132, 4, false, -1, 0)      \
    X(27, SetShadowmapSampling, 16, 4, false, -1, 0)    \
    X(28, SetDepthBias, 8, 4, false, -1, 0)             \
    X(29, SetKeyword, 8, 4, false, -1, 0)               \
    X(30, DevicePluginCallback, 16, 8, false, -1, 0)    \
    X(31, Reserved31, 8, 8, false, -1, 0)               \
    X(32, Reserved32, 8, 8, false, -1, 0)

enum RenderCommandID : std::uint32_t
{
#define OMBRA_COMMAND_ENUM(id, name, size, align, node, countOffset, elementSize) kRenderCommand##name = id,
    OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_COMMAND_ENUM)
#undef OMBRA_COMMAND_ENUM
    kRenderCommandCount
};

// The "previous command" of the first command of a stream in reports.
inline constexpr std::uint32_t kNoPreviousRenderCommand = kRenderCommandCount;

struct RenderCommandInfo
{
    const char* name;
    std::uint32_t payloadSize;  // fixed part
    std::uint32_t payloadAlignment;
    bool takesRenderNode;
    std::int32_t countOffset;  // -1: no trailing array
    std::uint32_t elementSize;
};

inline constexpr RenderCommandInfo kRenderCommandInfo[kRenderCommandCount] = {
#define OMBRA_COMMAND_INFO(id, name, size, align, node, countOffset, elementSize) \
    {#name, size, align, node, countOffset, elementSize},
    OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_COMMAND_INFO)
#undef OMBRA_COMMAND_INFO
};

// The rows are in id order with no gaps: the info table above and the
// interpreter's decoder table are indexed by id.
namespace command_buffer_format_detail
{
inline constexpr std::uint32_t kRowIds[] = {
#define OMBRA_COMMAND_ROW_ID(id, ...) id,
    OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_COMMAND_ROW_ID)
#undef OMBRA_COMMAND_ROW_ID
};
constexpr bool RowIdsAreIndices()
{
    for (std::uint32_t row = 0; row < std::size(kRowIds); ++row)
        if (kRowIds[row] != row)
            return false;
    return true;
}
static_assert(RowIdsAreIndices(), "command rows must be in id order from 0, without gaps");
}  // namespace command_buffer_format_detail

inline constexpr std::size_t AlignStreamOffset(std::size_t offset, std::size_t alignment)
{
    return (offset + alignment - 1) & ~(alignment - 1);
}

// --- Render target references ------------------------------------------------------------------

// What a RenderTargetRef's type selects at execution.
enum BuiltinTargetType : std::int32_t
{
    kBuiltinTargetNone = 0,           // the temporary of the property id, else the object of the instance id
    kBuiltinTargetCurrentActive = 1,  // the current colour target (none: the back buffer)
    kBuiltinTargetCameraTarget = 2,   // the current camera's target texture (none: the back buffer)
    kBuiltinTargetFirstCameraSlot = 3,
    kBuiltinTargetLastCameraSlot = 19,  // 3-19: the camera registry's built-in render textures
    kBuiltinTargetCount = 20,
};

struct RenderTargetRef
{
    std::int32_t instanceID = 0;  // a texture or render texture, 0 none
    std::int32_t type = kBuiltinTargetNone;
    std::int32_t propertyID = -1;  // the temporary's property id, -1 none
};
static_assert(sizeof(RenderTargetRef) == 12);

// --- Payload records, in id order ------------------------------------------------------------------

struct DrawRendererCommand
{
    std::int32_t rendererID;
    std::int32_t materialID;
    std::uint16_t subMesh;
    std::int16_t pass;
};

struct DrawMeshCommand
{
    Matrix4x4f matrix;
    std::int32_t meshID;
    std::int32_t materialID;
    std::uint16_t subMesh;
    std::int16_t pass;
    std::int32_t sheet;
};

struct DrawProceduralCommand
{
    Matrix4x4f matrix;
    std::int32_t materialID;
    std::int32_t pass;
    std::int32_t topology;
    std::int32_t vertexCount;
    std::int32_t instanceCount;
    std::int32_t sheet;
};

struct DrawProceduralIndirectCommand
{
    Matrix4x4f matrix;
    std::int32_t materialID;
    std::int32_t pass;
    std::int32_t topology;
    std::uint32_t argsBuffer;
    std::int32_t argsOffset;
    std::int32_t sheet;
};

struct DrawMeshInstancedCommand
{
    std::int32_t meshID;
    std::int32_t materialID;
    std::uint16_t subMesh;
    std::int16_t pass;
    std::int32_t sheet;  // required: holds the per-instance values
};

struct DrawMeshInstancedIndirectCommand
{
    std::int32_t meshID;
    std::int32_t materialID;
    std::uint16_t subMesh;
    std::int16_t pass;
    std::uint32_t argsBuffer;
    std::int32_t argsOffset;
    std::int32_t sheet;
};

struct SetComputeParamBytesCommand
{
    std::int32_t shaderID;
    std::int32_t propertyID;
    std::int32_t byteCount;  // followed by the bytes
};

struct SetComputeTextureParamCommand
{
    std::int32_t shaderID;
    std::int32_t kernel;
    std::int32_t propertyID;
    RenderTargetRef texture;
};

struct SetComputeBufferParamCommand
{
    std::int32_t shaderID;
    std::int32_t kernel;
    std::int32_t propertyID;
    std::uint32_t buffer;
};

struct DispatchComputeCommand
{
    std::int32_t shaderID;
    std::int32_t kernel;
    std::int32_t groupsX;
    std::int32_t groupsY;
    std::int32_t groupsZ;
    std::uint32_t argsBuffer;  // 0: a direct dispatch
    std::int32_t argsOffset;
};

struct CopyBufferCounterCommand
{
    std::uint64_t source;  // object addresses, kept alive by the recorder's owner
    std::uint64_t destination;
    std::int32_t destinationOffset;
    std::int32_t padding;
};

struct SetRenderTargetCommand
{
    RenderTargetRef target;
    std::int32_t mipLevel;
    std::int32_t cubeFace;
    std::int32_t depthSlice;
};

inline constexpr int kMaxCommandColorTargets = 8;

struct SetRenderTargetMultiCommand
{
    std::int32_t colorCount;  // 1-8
    std::int32_t instanceIDs[kMaxCommandColorTargets];
    std::int32_t types[kMaxCommandColorTargets];
    std::int32_t propertyIDs[kMaxCommandColorTargets];
    RenderTargetRef depth;
    std::int32_t mipLevel;
    std::int32_t cubeFace;
    std::int32_t depthSlice;
};

struct SetViewportCommand
{
    std::int32_t x, y, width, height;
};

enum CopyTextureMode : std::int32_t
{
    kCopyTextureWhole = 1,
    kCopyTextureElement = 2,
    kCopyTextureElementMip = 3,
    kCopyTextureRegion = 4,
};

struct CopyTextureCommand
{
    RenderTargetRef source;
    std::int32_t sourceElement, sourceMip, sourceX, sourceY, width, height;
    RenderTargetRef destination;
    std::int32_t destinationElement, destinationMip, destinationX, destinationY;
    std::int32_t mode;
};

struct BlitCommand
{
    RenderTargetRef source;
    RenderTargetRef destination;
    std::int32_t materialID;  // 0: a plain copy
    std::int32_t pass;        // low 16 bits, signed
};

struct ClearTargetCommand
{
    ColorRGBAf color;
    std::uint32_t flags;  // 1 colour, 2 depth, 4 stencil
    float depth;
    std::int32_t stencil;
};

struct GetTempRTCommand
{
    std::int32_t propertyID;
    // The render-texture descriptor as stored: width, height, anti-aliasing,
    // volume depth, colour format, depth bits, dimension, shadow sampling,
    // then the stereo usage and the descriptor flags.
    std::int32_t desc[10];
    std::int32_t filterMode;
    std::uint8_t stereoFromDevice;
    std::uint8_t padding[3];
};

struct SetGlobalFloatCommand
{
    std::int32_t propertyID;
    float value;
};

struct SetGlobalVectorCommand
{
    std::int32_t propertyID;
    Vector4f value;
};

struct SetGlobalMatrixCommand
{
    std::int32_t propertyID;
    Matrix4x4f value;
};

struct SetGlobalTextureCommand
{
    std::int32_t propertyID;
    RenderTargetRef texture;
};

struct SetGlobalBufferCommand
{
    std::int32_t propertyID;
    std::uint32_t buffer;
};

struct SetGlobalArrayCommand
{
    std::int32_t propertyID;
    std::int32_t count;  // followed by the elements
};

struct SetCameraMatricesCommand
{
    Matrix4x4f projection;
    Matrix4x4f view;
    std::uint8_t hasProjection;
    std::uint8_t hasView;
    std::uint8_t padding[2];
};

struct SetShadowmapSamplingCommand
{
    RenderTargetRef shadowMap;
    std::int32_t mode;
};

struct SetDepthBiasCommand
{
    float bias;
    float slopeBias;
};

struct SetKeywordCommand
{
    std::int32_t keyword;  // 0-255
    std::uint8_t enable;
    std::uint8_t padding[3];
};

struct DevicePluginCallbackCommand
{
    std::uint64_t callback;  // a function taking the event id, by address
    std::int32_t eventID;
    std::int32_t padding;
};

struct ReservedCommand
{
    std::uint64_t value;
};

// The rows whose payload has the layout of another row's record.
using SetGlobalFloatArrayCommand = SetGlobalArrayCommand;
using SetGlobalVectorArrayCommand = SetGlobalArrayCommand;
using SetGlobalMatrixArrayCommand = SetGlobalArrayCommand;
using Reserved31Command = ReservedCommand;
using Reserved32Command = ReservedCommand;

// Every record is exactly its row's size.
#define OMBRA_COMMAND_RECORD_SIZE(id, name, size, align, node, countOffset, elementSize)             \
    static_assert(sizeof(name##Command) == size, #name "Command must be the stream's payload size"); \
    static_assert(alignof(name##Command) <= align, #name "Command must fit the stream's payload alignment");
OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_COMMAND_RECORD_SIZE)
#undef OMBRA_COMMAND_RECORD_SIZE
