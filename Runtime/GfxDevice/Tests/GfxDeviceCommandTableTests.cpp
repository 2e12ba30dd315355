// The command table walked row by row: every command is a command id, and its
// record crosses a stream as one item of its fields (trailing padding not
// sent) and comes back with the same bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"

namespace gfx_command_table_tests
{
// Padding bits are not values: comparisons see them as zero.
template <class T>
void ClearPadding(T& value)
{
#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
    __builtin_clear_padding(&value);
#endif
#endif
}

// Whether the record's bytes in the stream are the record's with its padding
// cleared (the writer zeroes padding between fields).
template <class Command>
bool PaddingIsZero(const Command& cleared, const std::uint8_t* inStream)
{
    return std::memcmp(&cleared, inStream, kGfxCommandRecordSize<Command>) == 0;
}

// Writes the command's record after a one-word prefix (so that 8-byte
// records meet an unaligned position), reads it back, and answers what
// differs ("" when nothing does).
template <class Command>
std::string RoundTrip()
{
    if (!IsGfxCommandId(Command::kId))
        return "not a command id";
    Command sent{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&sent);
    // Byte values 1 and up: a bool field reads back as true, never as an
    // invalid value.
    for (std::size_t i = 0; i < kGfxCommandRecordSize<Command>; ++i)
        bytes[i] = static_cast<std::uint8_t>(1 + i % 200);
    ClearPadding(sent);
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemTempAlloc);
    GfxCommandWriter writer(stream);
    writer.Word(7);
    writer.CommandRecord(sent);
    writer.Publish();
    const std::uint32_t written = stream.GetWritePosition();
    GfxCommandReader reader(stream);
    reader.Word();
    Command received = reader.CommandRecord<Command>();
    ClearPadding(received);
    std::string problem;
    if (reader.HasFailed())
        problem = "the read failed";
    else if (stream.GetReadPosition() != written)
        problem = "read " + std::to_string(stream.GetReadPosition()) + " bytes of " + std::to_string(written);
    else if (std::memcmp(&sent, &received, kGfxCommandRecordSize<Command>) != 0)
        problem = "the fields differ";
    else if (!PaddingIsZero(sent, static_cast<const std::uint8_t*>(stream.GetBuffer()) + written -
                                      ((kGfxCommandRecordSize<Command> + 3) & ~std::size_t(3))))
        problem = "the stream holds padding that is not zero";
    const std::size_t expected = kGfxCommandRecordSize<Command> == 0 ? 4
                                 : alignof(Command) >= 8             ? 8 + ((kGfxCommandRecordSize<Command> + 3) & ~3u)
                                                                     : 4 + ((kGfxCommandRecordSize<Command> + 3) & ~3u);
    if (problem.empty() && written != expected)
        problem = "the item takes " + std::to_string(written - 4) + " bytes";
    stream.Destroy();
    return problem;
}

TEST(GfxCommandTable, EveryRecordCrossesAStreamAsOneItemOfItsFields)
{
    std::size_t rows = 0;
#define OMBRA_GFX_ROUND_TRIP(Name, Id, Family, ...) \
    ++rows;                                         \
    EXPECT_EQ(RoundTrip<GfxCmd##Name>(), "") << #Name;
    OMBRA_GFX_COMMANDS(OMBRA_GFX_ROUND_TRIP)
#undef OMBRA_GFX_ROUND_TRIP
    EXPECT_EQ(rows, kGfxCommandCount);
}

TEST(GfxCommandTable, RecordsSendTheirFieldsUpToTheLastOne)
{
    // An address then a 32-bit value: 12 bytes, not the record's 16.
    EXPECT_EQ(kGfxCommandRecordSize<GfxCmdSetStencilState>, 12u);
    EXPECT_EQ(kGfxCommandRecordSize<GfxCmdSetWireframe>, 1u);
    EXPECT_EQ(kGfxCommandRecordSize<GfxCmdSetViewport>, sizeof(RectInt));
    EXPECT_EQ(kGfxCommandRecordSize<GfxCmdBlendBarrier>, 0u);
}
}  // namespace gfx_command_table_tests
