// The command stream's byte format: placement of ids and payloads, payload
// sizes per id, field offsets within the payloads, and one stream in golden
// bytes. The recorder and the interpreter share the format header, so these
// tests state the format independently of it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"

namespace command_buffer_format_tests
{
using namespace command_buffer_test;

// Field offsets the stream relies on (payload-relative).
static_assert(offsetof(DrawRendererCommand, subMesh) == 8 && offsetof(DrawRendererCommand, pass) == 10);
// Two 16-bit fields at 72 and 74 fill one 32-bit slot, so sheet starts at 76 and its 4 bytes end
// the 80-byte payload of command 1.
static_assert(offsetof(DrawMeshCommand, meshID) == 64 && offsetof(DrawMeshCommand, subMesh) == 72 &&
              offsetof(DrawMeshCommand, pass) == 74 && offsetof(DrawMeshCommand, sheet) == 76);
static_assert(offsetof(DrawProceduralCommand, topology) == 72 && offsetof(DrawProceduralCommand, sheet) == 84);
static_assert(offsetof(DrawProceduralIndirectCommand, argsOffset) == 80);
static_assert(offsetof(DrawMeshInstancedCommand, sheet) == 12);
static_assert(offsetof(DrawMeshInstancedIndirectCommand, argsBuffer) == 12 &&
              offsetof(DrawMeshInstancedIndirectCommand, sheet) == 20);
static_assert(offsetof(SetComputeTextureParamCommand, texture) == 12);
static_assert(offsetof(DispatchComputeCommand, argsBuffer) == 20);
static_assert(offsetof(CopyBufferCounterCommand, destination) == 8 &&
              offsetof(CopyBufferCounterCommand, destinationOffset) == 16);
static_assert(offsetof(SetRenderTargetCommand, mipLevel) == 12 && offsetof(SetRenderTargetCommand, depthSlice) == 20);
// The eight colour targets are stored as three parallel 32-byte arrays (4 to 36, 36 to 68, 68 to
// 100), not as eight 12-byte refs. The depth target at 100 is one whole ref, which is why mipLevel
// follows at 112.
static_assert(offsetof(SetRenderTargetMultiCommand, instanceIDs) == 4 &&
              offsetof(SetRenderTargetMultiCommand, types) == 36 &&
              offsetof(SetRenderTargetMultiCommand, propertyIDs) == 68 &&
              offsetof(SetRenderTargetMultiCommand, depth) == 100 &&
              offsetof(SetRenderTargetMultiCommand, mipLevel) == 112 &&
              offsetof(SetRenderTargetMultiCommand, depthSlice) == 120);
static_assert(offsetof(CopyTextureCommand, width) == 28 && offsetof(CopyTextureCommand, destination) == 36 &&
              offsetof(CopyTextureCommand, destinationY) == 60 && offsetof(CopyTextureCommand, mode) == 64);
static_assert(offsetof(BlitCommand, destination) == 12 && offsetof(BlitCommand, materialID) == 24 &&
              offsetof(BlitCommand, pass) == 28);
static_assert(offsetof(ClearTargetCommand, flags) == 16 && offsetof(ClearTargetCommand, stencil) == 24);
static_assert(offsetof(GetTempRTCommand, desc) == 4 && offsetof(GetTempRTCommand, filterMode) == 44 &&
              offsetof(GetTempRTCommand, stereoFromDevice) == 48);
// Two 64-byte matrices come first, then two one-byte flags side by side. The payload is still 132
// bytes, so two bytes of padding end it.
static_assert(offsetof(SetCameraMatricesCommand, view) == 64 &&
              offsetof(SetCameraMatricesCommand, hasProjection) == 128 &&
              offsetof(SetCameraMatricesCommand, hasView) == 129);
static_assert(offsetof(SetShadowmapSamplingCommand, mode) == 12);
static_assert(offsetof(SetKeywordCommand, enable) == 4);
static_assert(offsetof(DevicePluginCallbackCommand, eventID) == 8);

// Appends one command of the id with a zero payload (and no trailing
// elements) to the recorder.
void AddZeroCommand(CommandRecorder& recorder, std::uint32_t id)
{
    // There is no default, so an id outside the table appends nothing; the caller's id and size
    // checks then fail.
    switch (id)
    {
// Each table row becomes one case with a local struct made from the row's size and alignment, not
// from the real command type. sizeof rounds up to the alignment, so the static_assert rejects a
// row whose size is not a multiple of its alignment: size 12 with alignment 8 would give 16.
#define OMBRA_ZERO_COMMAND(number, name, size, align, node, countOffset, elementSize) \
    case number: {                                                                    \
        struct Zero                                                                   \
        {                                                                             \
            alignas(align) unsigned char bytes[size];                                 \
        };                                                                            \
        static_assert(sizeof(Zero) == size);                                          \
        recorder.Add(RenderCommandID(number), Zero{});                                \
        break;                                                                        \
    }
        OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_ZERO_COMMAND)
#undef OMBRA_ZERO_COMMAND
    }
}

class CommandBufferFormat : public CommandBufferTest
{
};

// After a 16-byte DrawRenderer the next id sits at 16, so its payload starts
// at 20, or at 24 for the commands whose payload holds 64-bit values.
TEST_F(CommandBufferFormat, EveryIdPlacesItsPayloadAndTakesItsSize)
{
    // payloadAt is measured from the start of the stream and size excludes the id word. The
    // numbers are written out by hand, so a change to the table has to be repeated here on
    // purpose.
    struct Row
    {
        std::uint32_t id;
        std::size_t payloadAt;
        std::size_t size;
        bool takesNode;
    };
    // Worked row: id 10 sits at 16 and ends at 20, its 8-byte alignment moves the payload to 24,
    // and 24 more bytes end the stream at 48. Id 9 needs no gap, so its 28 bytes run from 20 to 48
    // too.
    const Row rows[] = {
        {0, 20, 12, true},   {1, 20, 80, true},    {2, 20, 88, false},   {3, 20, 88, false},  {4, 20, 16, true},
        {5, 20, 24, true},   {6, 20, 12, false},   {7, 20, 24, false},   {8, 20, 16, false},  {9, 20, 28, false},
        {10, 24, 24, false}, {11, 20, 24, false},  {12, 20, 124, false}, {13, 20, 16, false}, {14, 20, 68, false},
        {15, 20, 32, false}, {16, 20, 28, false},  {17, 20, 52, false},  {18, 20, 8, false},  {19, 20, 20, false},
        {20, 20, 68, false}, {21, 20, 16, false},  {22, 20, 8, false},   {23, 20, 8, false},  {24, 20, 8, false},
        {25, 20, 8, false},  {26, 20, 132, false}, {27, 20, 16, false},  {28, 20, 8, false},  {29, 20, 8, false},
        {30, 24, 16, false}, {31, 24, 8, false},   {32, 24, 8, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("command " + std::to_string(row.id));
        // Every row starts from an empty stream and a node count of zero; otherwise offset 16
        // would not hold the id under test.
        buffer->Clear();
        CommandRecorder recorder = Record();
        // A 4-byte id and a 12-byte payload make exactly 16 bytes, and this command accounts for
        // one node in the count below.
        recorder.Add(kRenderCommandDrawRenderer, DrawRendererCommand{});
        AddZeroCommand(recorder, row.id);
        const CommandStream& stream = buffer->GetStream();
        std::uint32_t id = 0;
        // The stream is a plain byte array, so the word is copied out and not read through a cast
        // pointer.
        std::memcpy(&id, stream.data() + 16, 4);
        EXPECT_EQ(row.id, id);
        // The payload's position is checked through the end of the stream: missing padding or a
        // wrong size both move the total.
        EXPECT_EQ(row.payloadAt + row.size, stream.size());
        EXPECT_EQ(row.takesNode ? 2u : 1u, buffer->GetRenderNodeCount());
    }
}

// A short stream, byte by byte (little-endian).
TEST_F(CommandBufferFormat, GoldenStream)
{
    const float floats[2] = {1.0f, -2.0f};
    Record()
        .Add(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{7, 1.5f})
        .Add(kRenderCommandCopyBufferCounter, CopyBufferCounterCommand{0x1122334455667788ull, 0x99, 12, 0})
        .Add(kRenderCommandSetKeyword, SetKeywordCommand{25, 1, {}})
        .Add(kRenderCommandSetGlobalFloatArray, SetGlobalArrayCommand{9, 2}, floats, sizeof(floats))
        .Add(kRenderCommandDevicePluginCallback, DevicePluginCallbackCommand{0xABCDull, 3, 0})
        .Add(kRenderCommandDrawMeshInstanced, DrawMeshInstancedCommand{5, 6, 2, -1, 0});
    // The string is grouped in 32-bit words in memory order, so 0x12 reads 12000000 and 1.5f
    // (0x3fc00000) reads 0000c03f. The two 8-aligned payloads show both cases: one id ends at 16
    // and needs no gap, the other ends at 76 and needs four zero bytes. The last record ends the
    // stream at 116 bytes.
    const std::string expected =
        "12000000 07000000 0000c03f "                    // 0: SetGlobalFloat, prop 7, 1.5
        "0a000000 "                                      // 12: CopyBufferCounter (payload at 16, already 8-aligned)
        "8877665544332211 9900000000000000 "             // 16: source, destination addresses
        "0c000000 00000000 "                             // 32: offset 12, padding
        "1d000000 19000000 01000000 "                    // 40: SetKeyword 25, enable, padding
        "17000000 09000000 02000000 "                    // 52: SetGlobalFloatArray, prop 9, count 2
        "0000803f 000000c0 "                             // 64: 1.0, -2.0
        "1e000000 00000000 "                             // 72: DevicePluginCallback, padding to 80
        "cdab000000000000 03000000 00000000 "            // 80: callback, event 3, padding
        "04000000 05000000 06000000 0200ffff 00000000";  // 96: DrawMeshInstanced, mesh 5, material 6, sub 2, pass -1
    std::string actual;
    static const char kHex[] = "0123456789abcdef";
    // The high half of a byte is written first, so the text keeps the stream's byte order and a
    // mismatch can be located by counting two digits per byte.
    for (std::uint8_t byte : buffer->GetStream())
    {
        actual += kHex[byte >> 4];
        actual += kHex[byte & 15];
    }
    // The spaces in the expected text are there for reading and are dropped before the comparison.
    std::string compact;
    for (char c : expected)
        if (c != ' ')
            compact += c;
    EXPECT_EQ(compact, actual);
    // Of the six commands DrawMeshInstanced alone takes a node.
    EXPECT_EQ(1u, buffer->GetRenderNodeCount());
}

}  // namespace command_buffer_format_tests
