#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <thread>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

// Sections: helpers; life cycle and parsing; file references and raw reads;
// Read; block cache; decoding; the web directory collector.

namespace
{
// ---------------------------------------------------------------------------
// Helpers

constexpr uint32_t kNoBlock = 0xffffffffu;

template <class T>
T Min(T a, T b)
{
    return a < b ? a : b;
}

// The parser's view of the archive file.
class AccessorByteSource final : public ArchiveByteSource
{
public:
    explicit AccessorByteSource(FileAccessor& accessor) : m_Accessor(accessor) {}

    bool ReadAt(uint64_t position, void* buffer, size_t size, size_t& bytesRead) override
    {
        uint64_t got = 0;
        const bool ok = m_Accessor.ReadAt(position, size, buffer, got);
        bytesRead = size_t(got);
        return ok;
    }

    uint64_t Size() override { return m_Accessor.Size(); }

private:
    FileAccessor& m_Accessor;
};

}  // namespace

// One decoded block (or one window of a streamed block) and the state of its
// decoding. `users` and `busy` change only atomically; everything else is
// touched by the thread that owns the entry (busy taken) or under the cache
// mutex.
struct ArchiveStorageReader::CachedBlock
{
    CachedBlock() : output(kMemFile), input(kMemFile) {}

    uint32_t block = kNoBlock;
    uint32_t windowStart = kNoBlock;
    dynamic_array<uint8_t> output;
    std::atomic<int> users{0};
    std::atomic<int> busy{1};
    int stamp = 0;
    // A stream decoder, kept with the entry across blocks and failures of
    // its compression type (its window is the costly part to rebuild).
    void* streamContext = nullptr;
    uint32_t streamType = 0;
    dynamic_array<uint8_t> input;
    uint32_t inputPosition = 0;
    uint32_t storedBytesRead = 0;

    bool Holds(uint64_t position) const
    {
        return position >= windowStart && position < uint64_t(windowStart) + output.size();
    }
};

// ---------------------------------------------------------------------------
// Life cycle and parsing

ArchiveStorageReader::ArchiveStorageReader()
    : m_DirectoryLoaded(false), m_UncompressedStarts(kMemFile), m_StoredStarts(kMemFile), m_ReadAheadSize(0),
      m_Accessor(nullptr), m_ArchiveStart(0), m_DataStart(0), m_FileSize(0), m_FileOpenCount(0),
      m_DirectoryCollector(nullptr), m_Cache(kMemFile), m_NextStamp(0), m_DecodeCount(0), m_Decompressors(kMemFile)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    OMBRA_DELETE(m_DirectoryCollector, kMemFile);
    FreeCache();
    OMBRA_DELETE(m_Accessor, kMemFile);
}

int ArchiveStorageReader::Open(const char* path, uint64_t archiveStart)
{
    const FileEntryData entry(path);
    return Initialize(entry, archiveStart);
}

int ArchiveStorageReader::Initialize(const FileEntryData& entry, uint64_t archiveStart)
{
    m_Entry = entry;
    m_ArchiveStart = archiveStart;
    if (!AcquireFile())
    {
        ReleaseFile();
        return kArchiveParseInvalid;
    }

    ArchiveParseResult result;
    {
        Mutex::AutoLock lock(m_FileMutex);
        AccessorByteSource source(*m_Accessor);
        result = ParseArchive(source, archiveStart, m_Decompressors, m_Layout);
    }
    if (result == kArchiveParseOk && m_Layout.dataStart > UINT64_MAX - archiveStart)
        result = kArchiveParseInvalid;
    if (result != kArchiveParseOk)
    {
        if (result == kArchiveParseInvalid)
            ErrorString(Format("Unable to read header from archive file: %s", m_Entry.GetPath()));
        ReleaseFile();
        return result;
    }

    m_DataStart = archiveStart + m_Layout.dataStart;
    m_DirectoryLoaded.store(m_Layout.directoryLoaded, std::memory_order_release);
    m_ArchiveDirectory = DeleteLastPathNameComponent(core::string(m_Entry.GetPath()));
    ComputeOffsets();
    ComputeReadAheadSize();
    return kArchiveParseOk;
}

void ArchiveStorageReader::ComputeOffsets()
{
    const dynamic_array<ArchiveBlock>& blocks = m_Layout.blockInfo.blocks;
    m_UncompressedStarts.resize_uninitialized(blocks.size() + 1, true);
    m_StoredStarts.resize_uninitialized(blocks.size() + 1, true);
    m_UncompressedStarts[0] = 0;
    m_StoredStarts[0] = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + blocks[i].uncompressedSize;
        m_StoredStarts[i + 1] = m_StoredStarts[i] + blocks[i].storedSize;
    }
}

void ArchiveStorageReader::ComputeReadAheadSize()
{
    const dynamic_array<ArchiveBlock>& blocks = m_Layout.blockInfo.blocks;
    if (blocks.empty())
    {
        m_ReadAheadSize = 0;
        return;
    }
    uint32_t largestStored = kMinReadAheadSize;
    float smallestRatio = FLT_MAX;
    for (const ArchiveBlock& block : blocks)
    {
        if (!block.IsStreamed())
            largestStored = std::max(largestStored, block.storedSize);
        // Empty (or storeless) blocks say nothing about the ratio and must not divide by zero.
        if (block.uncompressedSize != 0 && block.storedSize != 0)
            smallestRatio = std::min(smallestRatio, float(block.storedSize) / float(block.uncompressedSize));
    }
    const double readAhead = double(largestStored) / double(smallestRatio);
    m_ReadAheadSize = readAhead >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(readAhead);
}

uint64_t ArchiveStorageReader::GetDataSize() const
{
    return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& block : m_Layout.blockInfo.blocks)
        if (block.IsStreamed() && block.GetCompressionType() != kCompressionNone)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// File references and raw reads

bool ArchiveStorageReader::AcquireFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    ++m_FileOpenCount;
    if (m_Accessor != nullptr)
        return true;
    // A failed open leaves no accessor, so the next acquire tries again.
    FileAccessor* accessor = OMBRA_NEW(FileAccessor, kMemFile)();
    if (!accessor->Open(m_Entry, kFileOpenRead))
    {
        OMBRA_DELETE(accessor, kMemFile);
        ErrorString(Format("Unable to open archive file: %s", m_Entry.GetPath()));
        return false;
    }
    m_Accessor = accessor;
    m_FileSize = accessor->Size();
    return true;
}

void ArchiveStorageReader::ReleaseFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_FileOpenCount == 0 || --m_FileOpenCount != 0)
        return;
    OMBRA_DELETE(m_Accessor, kMemFile);  // its destructor closes the file
    m_Accessor = nullptr;
    FreeCache();
}

bool ArchiveStorageReader::StoredBytesPresent(uint64_t storedOffset, uint64_t size)
{
    Mutex::AutoLock lock(m_FileMutex);
    const uint64_t end = m_DataStart + storedOffset + size + (m_Layout.webSizeSkip ? 8 : 0);
    // A file that is still arriving (the input of an archive conversion) may
    // have grown since it was opened.
    if (end > m_FileSize && m_Accessor != nullptr)
        m_FileSize = m_Accessor->Size();
    return end >= m_DataStart && end <= m_FileSize;
}

int ArchiveStorageReader::GetFileOpenCount()
{
    Mutex::AutoLock lock(m_FileMutex);
    return m_FileOpenCount;
}

bool ArchiveStorageReader::RawRead(uint64_t storedOffset, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    Mutex::AutoLock lock(m_FileMutex);
    bytesRead = 0;
    if (m_Accessor == nullptr)
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (m_Layout.webSizeSkip && storedOffset < 5)
    {
        // The 5 LZMA property bytes are where they are; the 8-byte size field
        // after them is skipped by shifting everything else.
        const uint64_t head = Min<uint64_t>(size, 5 - storedOffset);
        uint64_t got = 0;
        if (!m_Accessor->ReadAt(m_DataStart + storedOffset, head, out, got))
            return false;
        bytesRead = got;
        if (got < head || head == size)
            return true;
        storedOffset += head;
        size -= head;
        out += head;
    }
    const uint64_t physical = storedOffset + (m_Layout.webSizeSkip ? 8 : 0);
    uint64_t got = 0;
    if (!m_Accessor->ReadAt(m_DataStart + physical, size, out, got))
        return false;
    bytesRead += got;
    return true;
}

// ---------------------------------------------------------------------------
// Read

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    const size_t blockCount = m_Layout.blockInfo.blocks.size();
    if (blockCount == 0 || offset >= GetDataSize())
        return false;
    // The block holding the offset: the one before the first start above it.
    const uint64_t* starts = m_UncompressedStarts.data();
    uint32_t block = uint32_t(std::upper_bound(starts, starts + blockCount + 1, offset) - starts - 1);
    uint64_t inBlock = offset - starts[block];

    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    for (; copied < size && block < blockCount; ++block, inBlock = 0)
    {
        const uint32_t want =
            uint32_t(Min<uint64_t>(size - copied, m_Layout.blockInfo.blocks[block].uncompressedSize - inBlock));
        if (want == 0)
            continue;
        const int64_t got = ReadFromBlock(block, uint32_t(inBlock), want, out + copied);
        // Bytes the block table promises but the block cannot give mean a
        // corrupt or truncated archive, never a short success.
        if (got != int64_t(want))
            return false;
        copied += want;
    }
    if (copied != 0 && !IsDirectoryLoaded())
        CollectDirectory(offset, buffer, copied);
    bytesRead = copied;
    return true;
}

int64_t ArchiveStorageReader::ReadPlainBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* out)
{
    // Never past the block's stored bytes, into the next block.
    const ArchiveBlock& record = m_Layout.blockInfo.blocks[block];
    if (uint64_t(offset) + length > record.storedSize)
        return -1;
    uint64_t got = 0;
    if (!RawRead(m_StoredStarts[block] + offset, length, out, got))
        return -1;
    return int64_t(got);
}

int64_t ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t offset, uint32_t length, uint8_t* out)
{
    const ArchiveBlock& record = m_Layout.blockInfo.blocks[block];
    if (record.GetCompressionType() == kCompressionNone)
        return ReadPlainBlock(block, offset, length, out);

    // A read of a whole block that no entry holds decodes straight into the
    // caller's buffer: nothing is left to share, and the copy is saved.
    if (!record.IsStreamed() && offset == 0 && length == record.uncompressedSize && !IsBlockCached(block))
        return DecodeBlockInto(block, out);

    bool mustFill = false;
    CachedBlock* entry = AcquireCachedBlock(block, offset, mustFill);
    if (mustFill)
    {
        const int fill = FillCachedBlock(*entry);
        const bool filled = fill == kFillOk || (record.IsStreamed() && fill == kFillShort);
        if (!filled)
        {
            DropFailedEntry(*entry);
            return -1;
        }
        if (!record.IsStreamed())
            entry->busy.store(0);  // decoded: any number of readers may share it now
    }

    const int64_t copied = CopyFromEntry(*entry, offset, length, out);
    if (copied < 0)
    {
        // A stream that failed part way must not be continued by a later read.
        DropFailedEntry(*entry);
        return -1;
    }
    ReleaseCachedBlock(entry);
    return copied;
}

void ArchiveStorageReader::DropFailedEntry(CachedBlock& entry)
{
    Mutex::AutoLock lock(m_CacheMutex);
    ResetCachedBlock(entry, kNoBlock);
    entry.users.fetch_sub(1);
    entry.busy.store(0);
}

int64_t ArchiveStorageReader::CopyFromEntry(CachedBlock& entry, uint32_t offset, uint32_t length, uint8_t* out)
{
    const bool streamed = m_Layout.blockInfo.blocks[entry.block].IsStreamed();
    int64_t copied = 0;
    while (copied < length)
    {
        const uint64_t position = uint64_t(offset) + copied;
        if (entry.Holds(position))
        {
            const uint64_t available = uint64_t(entry.windowStart) + entry.output.size() - position;
            const uint32_t take = uint32_t(Min<uint64_t>(available, length - copied));
            std::memcpy(out + copied, entry.output.data() + (position - entry.windowStart), take);
            copied += take;
            continue;
        }
        // Only a streamed block moves its window forward; a whole block holds everything.
        if (!streamed || position < entry.windowStart)
            break;
        const int advanced = AdvanceWindow(entry);
        if (advanced < 0)
            return -1;
        if (advanced == kFillShort && !entry.Holds(position))
            break;
    }
    return copied;
}

// ---------------------------------------------------------------------------
// Block cache

int ArchiveStorageReader::NextStamp()
{
    return ++m_NextStamp;
}

void ArchiveStorageReader::WaitUntilIdle(CachedBlock& entry)
{
    // Decoding one block takes well under a millisecond; spin politely first,
    // then sleep between polls.
    for (int polls = 0; entry.busy.load() != 0; ++polls)
    {
        if (polls < 64)
            std::this_thread::yield();
        else
            ThreadSleep(0.001);
    }
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offset)
{
    // Under the cache mutex.
    const bool streamed = m_Layout.blockInfo.blocks[block].IsStreamed();
    for (CachedBlock* entry : m_Cache)
    {
        if (entry->block != block)
            continue;
        if (!streamed)
        {
            entry->users.fetch_add(1);
            return entry;  // the caller waits until it is decoded
        }
        int idle = 0;
        if (!entry->busy.compare_exchange_strong(idle, 1))
            continue;
        if (entry->windowStart <= offset && offset <= uint64_t(entry->windowStart) + entry->output.size())
        {
            entry->users.fetch_add(1);
            return entry;  // with its busy flag held
        }
        entry->busy.store(0);
    }
    return nullptr;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, uint32_t offset,
                                                                            bool& mustFill)
{
    const bool streamed = m_Layout.blockInfo.blocks[block].IsStreamed();
    for (;;)
    {
        m_CacheMutex.Lock();
        CachedBlock* entry = FindCachedBlock(block, offset);
        if (entry == nullptr)
        {
            // Looking and claiming under one lock: two readers of a block that
            // is not cached yet never decode it twice.
            entry = ClaimFreeEntry(block);
            m_CacheMutex.Unlock();
            mustFill = true;
            return entry;
        }
        if (streamed || entry->busy.load() == 0)
        {
            entry->stamp = NextStamp();
            m_CacheMutex.Unlock();
            mustFill = false;
            return entry;
        }
        // Another reader is decoding this block: wait for it and share.
        m_CacheMutex.Unlock();
        WaitUntilIdle(*entry);
        Mutex::AutoLock lock(m_CacheMutex);
        if (entry->block == block)
        {
            entry->stamp = NextStamp();
            mustFill = false;
            return entry;
        }
        // Its decode failed and it was reset meanwhile: look again.
        entry->users.fetch_sub(1);
    }
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::ClaimFreeEntry(uint32_t block)
{
    // Under the cache mutex: the least recently used idle entry, or a new one.
    CachedBlock* chosen = nullptr;
    for (CachedBlock* entry : m_Cache)
    {
        int idle = 0;
        if (!entry->busy.compare_exchange_strong(idle, 1))
            continue;
        if (entry->users.load() == 0 && (chosen == nullptr || entry->stamp < chosen->stamp))
        {
            if (chosen != nullptr)
                chosen->busy.store(0);
            chosen = entry;
        }
        else
            entry->busy.store(0);
    }
    if (chosen == nullptr)
    {
        chosen = OMBRA_NEW(CachedBlock, kMemFile)();
        m_Cache.push_back(chosen);
    }
    ResetCachedBlock(*chosen, block);
    chosen->users.store(1);
    return chosen;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    const bool streamed = m_Layout.blockInfo.blocks[entry->block].IsStreamed();
    entry->users.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
}

void ArchiveStorageReader::ResetCachedBlock(CachedBlock& entry, uint32_t block)
{
    const dynamic_array<ArchiveBlock>& blocks = m_Layout.blockInfo.blocks;
    const ArchiveBlock* next = block != kNoBlock ? &blocks[block] : nullptr;
    const bool nextStreamed = next != nullptr && next->IsStreamed() && next->GetCompressionType() != kCompressionNone;
    if (entry.streamContext != nullptr && nextStreamed && next->GetCompressionType() != entry.streamType)
        ReleaseStreamContext(entry);
    entry.block = block;
    entry.windowStart = 0;
    entry.output.resize_uninitialized(0);
    if (nextStreamed)
    {
        // The stream decodes to at most the block's size, and to no more than
        // the stored bytes actually in the file can expand to: its decoder
        // needs no larger dictionary.
        const uint64_t fileSize = m_FileSize.load(std::memory_order_relaxed);
        const uint64_t storedStart = m_DataStart + m_StoredStarts[block];
        const uint64_t present = storedStart < fileSize ? Min<uint64_t>(next->storedSize, fileSize - storedStart) : 0;
        const uint64_t outputLimit = Min<uint64_t>(next->uncompressedSize, present * 65536 + 65536);
        IDecompressor* decompressor = m_Decompressors.Get(next->GetCompressionType());
        if (decompressor == nullptr || !decompressor->CreateStreamContext(entry.streamContext, outputLimit))
            ReleaseStreamContext(entry);
        else
            entry.streamType = next->GetCompressionType();
    }
    entry.input.resize_uninitialized(0);
    entry.inputPosition = 0;
    entry.storedBytesRead = 0;
    entry.stamp = NextStamp();
}

void ArchiveStorageReader::ReleaseStreamContext(CachedBlock& entry)
{
    if (entry.streamContext != nullptr)
        if (IDecompressor* decompressor = m_Decompressors.Get(entry.streamType))
            decompressor->ReleaseStreamContext(entry.streamContext);
    entry.streamContext = nullptr;
}

void ArchiveStorageReader::DestroyCachedBlock(CachedBlock* entry)
{
    ReleaseStreamContext(*entry);
    OMBRA_DELETE(entry, kMemFile);
}

void ArchiveStorageReader::FreeCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_Cache)
        DestroyCachedBlock(entry);
    m_Cache.clear_dealloc();
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_Cache.size();
}

// ---------------------------------------------------------------------------
// Decoding

int ArchiveStorageReader::FillCachedBlock(CachedBlock& entry)
{
    if (m_Layout.blockInfo.blocks[entry.block].IsStreamed())
        return AdvanceWindow(entry);
    return DecodeWholeBlock(entry);
}

int ArchiveStorageReader::DecodeWholeBlock(CachedBlock& entry)
{
    const ArchiveBlock& block = m_Layout.blockInfo.blocks[entry.block];
    // A size claim that the block's type cannot reach is refused before
    // its buffer is sized.
    if (!CanDecodeWholeBlock(entry.block))
        return kFillDecodeFailed;
    entry.windowStart = 0;
    entry.output.resize_uninitialized(block.uncompressedSize, true);
    return DecodeWholeBlockInto(entry.block, entry.output.data(), entry.input);
}

bool ArchiveStorageReader::CanDecodeWholeBlock(uint32_t blockIndex)
{
    const ArchiveBlock& block = m_Layout.blockInfo.blocks[blockIndex];
    const uint32_t type = block.GetCompressionType();
    return m_Decompressors.Get(type) != nullptr &&
           block.uncompressedSize <= MaxArchiveDecodedSize(type, block.storedSize);
}

int ArchiveStorageReader::DecodeWholeBlockInto(uint32_t blockIndex, uint8_t* out, dynamic_array<uint8_t>& input)
{
    m_DecodeCount.fetch_add(1, std::memory_order_relaxed);
    const ArchiveBlock& block = m_Layout.blockInfo.blocks[blockIndex];
    const uint64_t storedStart = m_StoredStarts[blockIndex];
    // The stored bytes must be in the file before a buffer is sized for them.
    if (!StoredBytesPresent(storedStart, block.storedSize))
        return kFillShort;
    uint64_t got = 0;
    // No stored bytes decode to no bytes: nothing to read or to decode.
    if (block.storedSize == 0 && block.uncompressedSize != 0)
        return kFillDecodeFailed;
    if (block.uncompressedSize == block.storedSize)
    {
        // Stored as is despite its type.
        if (!RawRead(storedStart, block.storedSize, out, got))
            return kFillReadFailed;
        return got == block.storedSize ? kFillOk : kFillShort;
    }
    input.resize_uninitialized(block.storedSize, true);
    if (!RawRead(storedStart, block.storedSize, input.data(), got))
        return kFillReadFailed;
    if (got != block.storedSize)
        return kFillShort;
    size_t sourceSize = block.storedSize;
    size_t decodedSize = block.uncompressedSize;
    IDecompressor* decompressor = m_Decompressors.Get(block.GetCompressionType());
    if (!decompressor->Decompress(input.data(), sourceSize, out, decodedSize) || decodedSize != block.uncompressedSize)
        return kFillDecodeFailed;
    return kFillOk;
}

bool ArchiveStorageReader::RefillInput(CachedBlock& entry)
{
    // Stored bytes come in pieces of at most kStreamReadSize, the next piece
    // once the decoder has used up the last one.
    const ArchiveBlock& block = m_Layout.blockInfo.blocks[entry.block];
    if (entry.inputPosition != entry.input.size() || entry.storedBytesRead >= block.storedSize)
        return true;
    const uint32_t piece = Min<uint32_t>(kStreamReadSize, block.storedSize - entry.storedBytesRead);
    entry.input.resize_uninitialized(piece, true);
    uint64_t got = 0;
    if (!RawRead(m_StoredStarts[entry.block] + entry.storedBytesRead, piece, entry.input.data(), got) || got == 0)
    {
        entry.input.resize_uninitialized(0);
        entry.inputPosition = 0;
        return false;
    }
    entry.input.resize_uninitialized(size_t(got));
    entry.inputPosition = 0;
    entry.storedBytesRead += uint32_t(got);
    return true;
}

bool ArchiveStorageReader::IsBlockCached(uint32_t block)
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (const CachedBlock* entry : m_Cache)
        if (entry->block == block)
            return true;
    return false;
}

int64_t ArchiveStorageReader::DecodeBlockInto(uint32_t blockIndex, uint8_t* out)
{
    if (!CanDecodeWholeBlock(blockIndex))
        return -1;
    dynamic_array<uint8_t> input(kMemTempAlloc);
    if (DecodeWholeBlockInto(blockIndex, out, input) != kFillOk)
        return -1;
    return int64_t(m_Layout.blockInfo.blocks[blockIndex].uncompressedSize);
}

int ArchiveStorageReader::AdvanceWindow(CachedBlock& entry)
{
    const ArchiveBlock& block = m_Layout.blockInfo.blocks[entry.block];
    const uint64_t windowStart = uint64_t(entry.windowStart) + entry.output.size();
    const uint32_t windowLength = uint32_t(Min<uint64_t>(kStreamWindowSize, block.uncompressedSize - windowStart));
    entry.windowStart = uint32_t(windowStart);
    entry.output.resize_uninitialized(windowLength, true);
    if (windowLength == 0)
        return kFillOk;
    IDecompressor* decompressor = m_Decompressors.Get(block.GetCompressionType());
    if (decompressor == nullptr || entry.streamContext == nullptr)
        return kFillDecodeFailed;
    m_DecodeCount.fetch_add(1, std::memory_order_relaxed);

    const bool windowReachesEnd = windowStart + windowLength == block.uncompressedSize;
    uint32_t produced = 0;
    int result = kFillOk;
    while (produced < windowLength)
    {
        if (!RefillInput(entry))
        {
            result = kFillReadFailed;
            break;
        }
        const size_t unconsumed = entry.input.size() - entry.inputPosition;
        const bool finalInput = entry.storedBytesRead == block.storedSize && windowReachesEnd;
        if (unconsumed == 0 && !finalInput)
        {
            result = kFillShort;
            break;
        }
        size_t consumed = unconsumed;
        size_t decoded = windowLength - produced;
        const void* source = unconsumed != 0 ? entry.input.data() + entry.inputPosition : nullptr;
        if (!decompressor->DecompressStream(entry.streamContext, source, consumed, entry.output.data() + produced,
                                            decoded, finalInput))
        {
            result = kFillDecodeFailed;
            break;
        }
        if (consumed == 0 && decoded == 0)
        {
            result = kFillShort;
            break;
        }
        entry.inputPosition += uint32_t(consumed);
        produced += uint32_t(decoded);
    }
    // Whatever happened, the window holds exactly the bytes decoded.
    entry.output.resize_uninitialized(produced);
    return result;
}

// ---------------------------------------------------------------------------
// The web directory collector

bool ArchiveStorageReader::ParseDirectoryFrom(MemoryFile& file)
{
    FileEntryData entry;
    MakeFileEntryForFile(entry, kMemFile, &file);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileOpenRead) || !accessor.Seek(0, kFileSeekBegin))
        return false;
    AccessorByteSource source(accessor);
    // The directory lies at the start of block 0's uncompressed bytes; the
    // memory file may hold only a prefix of them (a read failure: not yet).
    const uint64_t streamSize = m_Layout.blockInfo.blocks.empty() ? 0 : m_Layout.blockInfo.blocks[0].uncompressedSize;
    ArchiveFieldReader reader(source, 0, streamSize, kArchiveParseInvalid);
    ArchiveNodeList nodes;
    if (ParseStreamDirectory(reader, m_Layout.header.signature, streamSize, nodes) != kArchiveParseOk)
        return false;
    m_Layout.nodes.swap(nodes);
    m_DirectoryLoaded.store(true, std::memory_order_release);
    return true;
}

void ArchiveStorageReader::CollectDirectory(uint64_t offset, const void* bytes, uint64_t size)
{
    Mutex::AutoLock lock(m_DirectoryMutex);
    if (IsDirectoryLoaded())
        return;
    if (offset == 0 && m_DirectoryCollector == nullptr)
    {
        // Often the first read holds the whole directory: parse it in place.
        SingleBlockMemoryFileData* view =
            OMBRA_NEW(SingleBlockMemoryFileData, kMemTempAlloc)(kMemTempAlloc, const_cast<void*>(bytes), size, false);
        MemoryFile file(kMemTempAlloc, view, kFileOpenRead);
        view->Release();
        if (ParseDirectoryFrom(file))
            return;
    }
    if (m_DirectoryCollector == nullptr)
    {
        MultiBlocksMemoryFileData* store = OMBRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
        m_DirectoryCollector = OMBRA_NEW(MemoryFile, kMemFile)(kMemFile, store, kFileOpenReadWrite);
        store->Release();
    }
    // Only bytes that extend the collected prefix without a gap are kept: a
    // gap would read as zeros and could parse as a (wrong) directory.
    const uint64_t collected = m_DirectoryCollector->Size();
    if (offset > collected || offset + size <= collected)
        return;
    const uint64_t skip = collected - offset;
    uint64_t written = 0;
    m_DirectoryCollector->WriteAt(collected, size - skip, static_cast<const uint8_t*>(bytes) + skip, written);
    if (ParseDirectoryFrom(*m_DirectoryCollector))
    {
        OMBRA_DELETE(m_DirectoryCollector, kMemFile);
        m_DirectoryCollector = nullptr;
    }
}

// ---------------------------------------------------------------------------

bool IsArchiveFile(FileAccessor& accessor)
{
    char signature[kMaxArchiveSignatureLength + 1];
    uint64_t got = 0;
    if (!accessor.Read(sizeof(signature), signature, got) || got == 0)
        return false;
    const void* nul = std::memchr(signature, 0, size_t(got));
    return nul != nullptr && IsArchiveSignature(signature);
}
