#pragma once
// The threaded device's command stream: command ids and the item framing
// shared by the client (writer) and the worker (reader).
//
// A command is its 32-bit id followed by plain items, written one after the
// other with no length word:
// - an item's size is its byte size rounded up to 4 (a bool or byte takes 4
//   bytes, its value in the first byte); the rounding bytes are zero;
// - an item of alignment 8 (an address, a 64-bit value, a record holding one)
//   starts at a multiple of 8: when the position is not one, a zero word is
//   written first, so every byte of a command is defined;
// - the reader reads the same items in the same order with the same rules;
//   a variable part is sized by an item read before it.
// A command's id and record come from its row of OMBRA_GFX_COMMANDS
// (GfxDeviceCommandTable.h); ids missing from the table are not commands. A
// reader that meets an id it does not handle cannot find the command's end:
// it stops (GfxDeviceWorker).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandTable.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDeviceObjects.h"

class ThreadedDisplayList;

enum GfxCommand : std::uint32_t
{
#define OMBRA_GFX_COMMAND_ID(Name, Id, Family, ...) kGfxCmd##Name = Id,
    OMBRA_GFX_COMMANDS(OMBRA_GFX_COMMAND_ID)
#undef OMBRA_GFX_COMMAND_ID
};

namespace gfx_command_detail
{
#define OMBRA_GFX_COMMAND_ID_VALUE(Name, Id, Family, ...) std::uint32_t(Id),
constexpr std::uint32_t kIds[] = {OMBRA_GFX_COMMANDS(OMBRA_GFX_COMMAND_ID_VALUE)};
#undef OMBRA_GFX_COMMAND_ID_VALUE
constexpr bool IdsAscend()
{
    for (std::size_t i = 1; i < std::size(kIds); ++i)
        if (kIds[i] <= kIds[i - 1])
            return false;
    return true;
}
static_assert(IdsAscend(), "rows of OMBRA_GFX_COMMANDS keep their ids unique and ascending");
}  // namespace gfx_command_detail

constexpr std::uint32_t kGfxCmdFirst = gfx_command_detail::kIds[0];
constexpr std::uint32_t kGfxCmdLast = gfx_command_detail::kIds[std::size(gfx_command_detail::kIds) - 1];
constexpr std::size_t kGfxCommandCount = std::size(gfx_command_detail::kIds);

// Whether the id is one of the table's commands (ids in the gaps are not).
bool IsGfxCommandId(std::uint32_t id);

// The payload records, GfxCmd<Name>: a command's fixed part, shared by the
// client and the worker and written and read as one item (the ring places an
// item that does not fit before its end at the start of the next lap, so both
// sides always see it whole). The item holds the fields up to the end of the
// last one, padding between them zeroed where the compiler can clear padding
// (GCC; clang 14 cannot, and there padding holds whatever the caller's record
// held: nothing reads it); a command without fields has an empty record and
// no item.
#define OMBRA_GFX_COMMAND_RECORD(Name, Id, Family, ...)                        \
    struct GfxCmd##Name                                                        \
    {                                                                          \
        static constexpr GfxCommand kId = kGfxCmd##Name;                       \
        __VA_ARGS__                                                            \
    };                                                                         \
    static_assert(std::is_trivially_copyable_v<GfxCmd##Name>);                 \
    static_assert(sizeof(GfxCmd##Name) <= 256, "a command's record stays far " \
                                               "below the ring's headroom");
OMBRA_GFX_COMMANDS(OMBRA_GFX_COMMAND_RECORD)
#undef OMBRA_GFX_COMMAND_RECORD

// The bytes of a record that reach the stream (its trailing padding is not
// sent): the offset of a marker placed right after the last field.
template <class Command>
inline constexpr std::size_t kGfxCommandRecordSize = 0;
#define OMBRA_GFX_COMMAND_RECORD_SIZE(Name, Id, Family, ...)           \
    namespace gfx_command_detail                                       \
    {                                                                  \
    struct Name##Extent                                                \
    {                                                                  \
        __VA_ARGS__                                                    \
        char end;                                                      \
    };                                                                 \
    }                                                                  \
    template <>                                                        \
    inline constexpr std::size_t kGfxCommandRecordSize<GfxCmd##Name> = \
        offsetof(gfx_command_detail::Name##Extent, end);
OMBRA_GFX_COMMANDS(OMBRA_GFX_COMMAND_RECORD_SIZE)
#undef OMBRA_GFX_COMMAND_RECORD_SIZE

namespace gfx_command_detail
{
// Zeroes a record's padding bytes where the compiler can (GCC; clang 14
// cannot, and there they hold whatever the source held).
template <class T>
void ClearPadding(T* record)
{
#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
    __builtin_clear_padding(record);
#endif
#endif
    (void)record;
}
}  // namespace gfx_command_detail

// One constant buffer of UpdateComputeConstantBuffers.
struct GfxComputeConstantBufferUpdate
{
    ConstantBufferCell* buffer;
    std::uint32_t size, offset;
    std::int32_t bindPoint;
};

// Draws and clears reach the render thread in batches of at least this many
// bytes (about a hundred draws) rather than one by one: every publish moves
// the published total's cache line to the render thread's core. Whatever is
// left goes with the next command that publishes -- a frame's present, a
// fence, a call that waits for an answer -- or when the writer waits for
// room, so the render thread never waits longer than the frame for work.
constexpr std::uint32_t kGfxPublishBatchBytes = 8192;

// Streamed bulk data travels in chunks of at most 4096 bytes; a ring smaller
// than 16 KiB uses a quarter of its size, so that a chunk always fits beside
// the command that carries it.
constexpr std::uint32_t kGfxStreamChunkSize = 4096;
inline std::uint32_t GetGfxStreamChunkSize(const ThreadedStreamBuffer& stream)
{
    if (stream.GetMode() != ThreadedStreamBuffer::kModeThreaded)
        return kGfxStreamChunkSize;
    const std::uint32_t quarter = (stream.GetBufferSize() / 4) & ~3u;
    return quarter < kGfxStreamChunkSize ? (quarter < 16 ? 16 : quarter) : kGfxStreamChunkSize;
}

// A command starts in the ring only where at least this much room is left
// before the end of the buffer (512 bytes, a quarter of a smaller ring);
// otherwise both sides skip the tail and the command starts the next lap, so
// a command's id and record, and the small items right after them, do not
// meet the wrap.
inline std::uint32_t GetGfxCommandHeadroom(const ThreadedStreamBuffer& stream)
{
    const std::uint32_t quarter = (stream.GetBufferSize() / 4) & ~3u;
    return quarter < 512 ? quarter : 512;
}
// The tail a command must skip at the stream's position (0: none). Only the
// ring wraps; a recording or a played list never skips.
inline std::uint32_t GetGfxCommandSkip(const ThreadedStreamBuffer& stream, std::uint32_t position)
{
    if (stream.GetMode() != ThreadedStreamBuffer::kModeThreaded)
        return 0;
    const std::uint32_t size = stream.GetBufferSize();
    if (position >= size || size - position >= GetGfxCommandHeadroom(stream))
        return 0;
    return size - position;
}

// Writes items into a stream (the ring or a recording).
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // Starts a command: skips the ring's tail when the command's fixed part
    // might not fit before the end, then writes the id.
    void Id(GfxCommand id)
    {
        if (const std::uint32_t skip = GetGfxCommandSkip(m_Stream, m_Stream.GetWritePosition()))
            if (std::uint8_t* tail = Reserve(skip, 4))
                std::memset(tail, 0, skip);
        Word(static_cast<std::uint32_t>(id));
    }
    void Word(std::uint32_t value) { Item(&value, sizeof(value), 4); }
    void I32(std::int32_t value) { Item(&value, sizeof(value), 4); }
    void F32(float value) { Item(&value, sizeof(value), 4); }
    void Bool(bool value)
    {
        const std::uint32_t word = value ? 1u : 0u;
        Item(&word, sizeof(word), 4);
    }
    void U64(std::uint64_t value) { Item(&value, sizeof(value), 8); }
    void Address(const void* value)
    {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(value);
        Item(&address, sizeof(address), 8);
    }
    // A record of trivially copyable fields, placed by its alignment.
    template <class T>
    void Record(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Item(&value, sizeof(T), alignof(T) >= 8 ? 8 : 4);
    }
    // A whole command's fixed part: its id, then its record (CommandRecord),
    // written in one step where they fit in place -- the same bytes as Id
    // followed by CommandRecord, with one room check instead of two.
    template <class Command>
    void IdAndRecord(const Command& command)
    {
        constexpr std::size_t size = kGfxCommandRecordSize<Command>;
        constexpr bool aligned8 = size != 0 && alignof(Command) >= 8;
        constexpr std::uint32_t rounded = static_cast<std::uint32_t>((size + 3) & ~std::size_t(3));
        const std::uint32_t position = m_Stream.GetWritePosition();
        // An 8-byte record after the 4-byte id starts one word further on
        // when the id does not end at a multiple of 8.
        const std::uint32_t padding = aligned8 && ((position + 4) & 7) != 0 ? 4 : 0;
        // The record is copied as a whole object, field by field from where
        // the caller made it (a byte copy of a record just stored field by
        // field would read it back in wider pieces than it was written, which
        // the processor cannot forward from its stores); its tail padding
        // lands behind the item, in room the next item writes again.
        constexpr std::uint32_t slack = size != 0 && sizeof(Command) > rounded ? sizeof(Command) - rounded : 0;
        if (GetGfxCommandSkip(m_Stream, position) == 0)
        {
            if (auto* destination =
                    static_cast<std::uint8_t*>(m_Stream.TryGetWritePointerInPlace(4 + padding + rounded, slack)))
            {
                const std::uint32_t id = static_cast<std::uint32_t>(Command::kId);
                std::memcpy(destination, &id, 4);
                destination += 4;
                if (padding != 0)
                {
                    std::memset(destination, 0, 4);
                    destination += 4;
                }
                if constexpr (size != 0)
                {
                    gfx_command_detail::ClearPadding(new (destination) Command(command));
                    if constexpr (rounded > size)
                        std::memset(destination + size, 0, rounded - size);
                }
                return;
            }
        }
        Id(Command::kId);
        CommandRecord(command);
    }
    // A command's record (GfxCmd<Name>): its fields up to the last one, placed
    // by the record's alignment; an empty record writes nothing.
    template <class Command>
    void CommandRecord(const Command& command)
    {
        constexpr std::size_t size = kGfxCommandRecordSize<Command>;
        if constexpr (size != 0)
        {
            Command copy = command;
            gfx_command_detail::ClearPadding(&copy);
            Item(&copy, size, alignof(Command) >= 8 ? 8 : 4);
        }
    }
    // Bytes as one item of `size` rounded up to 4 (zero bytes: nothing).
    void Bytes(const void* data, std::size_t size) { Item(data, size, 4); }
    // Reserves an item of `size` bytes (rounded up to 4, tail zeroed) and
    // answers where to write it; null when the stream refused it.
    std::uint8_t* Reserve(std::size_t size, std::uint32_t alignment = 4);
    // A streamed block: chunks of at most 4096 bytes that pass through a ring
    // smaller than the block. What was written before it is published first:
    // the writer may wait for room that the reader frees only after it has
    // read the command in front of the block.
    bool Streamed(const void* data, std::uint32_t size)
    {
        m_Stream.WriteSubmitData();
        return m_Stream.WriteStreamingData(data, size, 4, GetGfxStreamChunkSize(m_Stream));
    }
    // Moves to a multiple of 8 with a zero word (arrays of 8-byte records).
    void Align8()
    {
        if ((m_Stream.GetWritePosition() & 7) != 0)
            Word(0);
    }
    void Publish() { m_Stream.WriteSubmitData(); }
    // Publishes once a batch of kGfxPublishBatchBytes is written.
    void PublishBatch() { m_Stream.WriteSubmitDataInBatches(kGfxPublishBatchBytes); }
    ThreadedStreamBuffer& GetStream() { return m_Stream; }
    std::uint32_t GetPosition() const { return m_Stream.GetWritePosition(); }

private:
    // An item: in place when it fits below the limit the writer knows (with
    // the zero word that moves a misaligned 8-byte item on), else through
    // Reserve, which may publish, wrap or wait. Both write the same bytes.
    void Item(const void* data, std::size_t size, std::uint32_t alignment)
    {
        const std::uint32_t rounded = static_cast<std::uint32_t>((size + 3) & ~std::size_t(3));
        const std::uint32_t padding = alignment >= 8 && (m_Stream.GetWritePosition() & 7) != 0 ? 4 : 0;
        if (size != 0 && size <= kMaxInPlaceItem)
        {
            if (auto* destination = static_cast<std::uint8_t*>(m_Stream.TryGetWritePointerInPlace(padding + rounded)))
            {
                if (padding != 0)
                {
                    std::memset(destination, 0, 4);
                    destination += 4;
                }
                if (rounded != size)
                    std::memset(destination + rounded - 4, 0, 4);
                std::memcpy(destination, data, size);
                return;
            }
        }
        ItemThroughReserve(data, size, alignment);
    }
    void ItemThroughReserve(const void* data, std::size_t size, std::uint32_t alignment);

    static constexpr std::size_t kMaxInPlaceItem = 1u << 16;

    ThreadedStreamBuffer& m_Stream;
};

// Reads items written by GfxCommandWriter. A refused read (corrupt or
// truncated data) marks the reader failed and yields zeros.
class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // Reads a command id, skipping the ring's tail where the writer did.
    std::uint32_t Id()
    {
        if (const std::uint32_t skip = GetGfxCommandSkip(m_Stream, m_Stream.GetReadPosition()))
            Bytes(skip);
        return Word();
    }
    std::uint32_t Word() { return Scalar<std::uint32_t>(4); }
    std::int32_t I32() { return Scalar<std::int32_t>(4); }
    float F32() { return Scalar<float>(4); }
    bool Bool() { return (Scalar<std::uint32_t>(4) & 0xFF) != 0; }
    std::uint64_t U64() { return Scalar<std::uint64_t>(8); }
    template <class T>
    T* Address()
    {
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(U64()));
    }
    template <class T>
    T Record()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (const void* source = Item(sizeof(T), alignof(T) >= 8 ? 8 : 4))
            std::memcpy(static_cast<void*>(&value), source, sizeof(T));
        return value;
    }
    // A command's record as CommandRecord wrote it (the fields it did not
    // send are zero).
    template <class Command>
    Command CommandRecord()
    {
        constexpr std::size_t size = kGfxCommandRecordSize<Command>;
        Command command{};
        if constexpr (size != 0)
            if (const void* source = Item(size, alignof(Command) >= 8 ? 8 : 4))
                std::memcpy(static_cast<void*>(&command), source, size);
        return command;
    }
    // The next `size` bytes in place (rounded up to 4); null when refused or
    // empty.
    const std::uint8_t* Bytes(std::size_t size, std::uint32_t alignment = 4)
    {
        return static_cast<const std::uint8_t*>(Item(size, alignment));
    }
    bool Streamed(void* destination, std::uint32_t size)
    {
        if (m_Stream.ReadStreamingData(destination, size, 4, GetGfxStreamChunkSize(m_Stream)))
            return true;
        m_Failed = true;
        return false;
    }
    void Align8()
    {
        if ((m_Stream.GetReadPosition() & 7) != 0)
            Word();
    }
    void Release() { m_Stream.ReadReleaseData(); }
    // Marks the command unreadable: its end cannot be found (a count out of
    // range, a list that is not there). The worker stops on it.
    void Fail() { m_Failed = true; }
    bool HasFailed() const { return m_Failed; }
    ThreadedStreamBuffer& GetStream() { return m_Stream; }

private:
    template <class T>
    T Scalar(std::uint32_t alignment)
    {
        T value{};
        if (const void* source = Item(sizeof(T), alignment))
            std::memcpy(&value, source, sizeof(T));
        return value;
    }
    // An item: in place when it is all below the limit the reader knows
    // (with the zero word in front of a misaligned 8-byte item), else
    // through ItemThroughStream, which may wait, wrap or fail. Both read the
    // same bytes.
    const void* Item(std::size_t size, std::uint32_t alignment)
    {
        if (size != 0 && size <= kMaxInPlaceItem && !m_Failed)
        {
            const std::uint32_t rounded = static_cast<std::uint32_t>((size + 3) & ~std::size_t(3));
            const std::uint32_t padding = alignment >= 8 && (m_Stream.GetReadPosition() & 7) != 0 ? 4 : 0;
            if (const void* source = m_Stream.TryGetReadPointerInPlace(padding + rounded))
                return static_cast<const std::uint8_t*>(source) + padding;
        }
        return ItemThroughStream(size, alignment);
    }
    const void* ItemThroughStream(std::size_t size, std::uint32_t alignment);

    static constexpr std::size_t kMaxInPlaceItem = 1u << 16;

    ThreadedStreamBuffer& m_Stream;
    bool m_Failed = false;
};
