/*
 * Supplies the blocks that the streaming reader and writer walk over, from byte arrays, lists of
 * memory blocks and files. The memory readers hand out pointers straight into the caller's data,
 * while the file reader fills two buffers of its own and reads ahead. The memory writer grows its
 * array to whole blocks and trims it at the end. Use a lock's pointers only until its unlock, as a
 * later lock may refill the buffer or move the array.
 */
#include "Runtime/Persistence/Cachers/CacheReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileSystem.h"

const void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void ReadThroughCache(CacheReaderBase& cacher, void* destination, uint64_t position, uint64_t size)
{
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint64_t blockSize = cacher.GetBlockSize();
    // The end is inclusive so that a range stopping on a boundary does not lock the next block.
    // With 256-byte blocks, position 250 and size 10 give 259, so block 0 supplies 6 bytes and
    // block 1 supplies 4.
    const uint64_t last = position + size - 1 < position ? ~uint64_t(0) : position + size - 1;
    for (uint64_t block = position / blockSize; block <= last / blockSize; ++block)
    {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        cacher.LockBlock(block, begin, end);
        const uint64_t blockStart = block * blockSize;
        const uint64_t from = std::max(position, blockStart);
        const uint64_t to = std::min(last + 1, blockStart + blockSize);
        const uint64_t available = begin != nullptr ? uint64_t(end - begin) : 0;
        for (uint64_t p = from; p < to; ++p)
        {
            const uint64_t inBlock = p - blockStart;
            out[p - position] = inBlock < available ? begin[inBlock] : 0;
        }
        cacher.UnlockBlock(block);
    }
}

// --- memory ----------------------------------------------------------------------

void MemoryCacheReader::ReadUncached(void* destination, uint64_t position, uint64_t size)
{
    const uint64_t length = m_Data.size();
    // A position past the end counts as nothing available, which keeps the subtraction from
    // wrapping. Length 100, position 90 and size 20 give 10 copied bytes and 10 zeros.
    const uint64_t available = position < length ? std::min(size, length - position) : 0;
    if (available != 0)
        std::memcpy(destination, m_Data.data() + position, available);
    if (available < size)
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
}

void MemoryCacheReader::LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end)
{
    ++m_LockCount;
    const uint64_t start = block * kBlockSize;
    // The product above can wrap, as block 2^56 would give 0, so the block index is limited as
    // well.
    if (block >= (uint64_t(1) << 54) || start >= m_Data.size())
    {
        begin = end = nullptr;
        return;
    }
    begin = m_Data.data() + start;
    end = begin + std::min<uint64_t>(kBlockSize, m_Data.size() - start);
}

void MemoryCacheReader::UnlockBlock(uint64_t)
{
    --m_LockCount;
}

void MemoryCacherReadBlocks::LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end)
{
    const uint64_t start = block * uint64_t(m_BlockSize);
    // Below 2^32 blocks, the product with a 32-bit block size fits in 64 bits.
    if (m_Blocks == nullptr || m_BlockSize == 0 || block >= (uint64_t(1) << 32) || start >= m_Length)
    {
        begin = end = nullptr;
        return;
    }
    begin = m_Blocks[block];
    end = begin + std::min<uint64_t>(m_BlockSize, m_Length - start);
}

bool MemoryCacheWriter::FinishWriting(uint64_t size)
{
    // Locks grow the array to whole blocks: 300 bytes written into an empty array leave it at 512,
    // cut here to 300.
    m_Data.resize_uninitialized(size, true);
    if (m_Data.owns_data())
        m_Data.shrink_to_fit();
    return true;
}

void MemoryCacheWriter::LockBlock(uint64_t block, uint8_t*& begin, uint8_t*& end)
{
    ++m_LockCount;
    const uint64_t needed = (block + 1) * kBlockSize;
    if (m_Data.size() < needed)
    {
        // At least doubling the capacity keeps reallocations few over many sequential locks.
        if (m_Data.capacity() < needed)
            m_Data.reserve(std::max<uint64_t>(needed, 2 * m_Data.capacity()));
        m_Data.resize_uninitialized(needed);
    }
    begin = m_Data.data() + block * kBlockSize;
    end = begin + kBlockSize;
}

void MemoryCacheWriter::UnlockBlock(uint64_t)
{
    --m_LockCount;
}

// --- files -----------------------------------------------------------------------

FileCacherRead::FileCacherRead(const char* path, uint32_t blockSize) : m_BlockSize(blockSize)
{
    FileSystem* fileSystem = GetFileSystem();
    m_Path = fileSystem != nullptr ? fileSystem->ToAbsolutePath(path) : core::string(path);
    m_IsOpen = m_File.Open(m_Path.c_str(), 0);
    // Read once; later range checks and block fills use this value. A file that failed to open has
    // length 0, so its blocks lock as empty.
    m_FileSize = m_IsOpen ? m_File.Size() : 0;
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(OMBRA_MALLOC_ALIGNED(kMemFile, blockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
        OMBRA_FREE(kMemFile, slot.buffer);
    m_File.Close();
}

uint64_t FileCacherRead::ReadFile(void* destination, uint64_t position, uint64_t size)
{
    uint64_t bytesRead = 0;
    if (!m_IsOpen || !m_File.ReadAt(position, size, destination, bytesRead))
        bytesRead = 0;
    bytesRead = std::min(bytesRead, size);
    if (bytesRead < size)
        std::memset(static_cast<uint8_t*>(destination) + bytesRead, 0, size - bytesRead);
    return bytesRead;
}

void FileCacherRead::ReadUncached(void* destination, uint64_t position, uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        ReportString(kModeSevereError, 0, "m_FileSize - position < size");
    ReadFile(destination, position, size);
}

int FileCacherRead::FindSlot(uint64_t block) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (m_Slots[i].block == block)
            return i;
    return -1;
}

// Reads complete before LockBlock returns, so no slot is ever in flight: the
// second slot is taken unless it is locked, and the first receives the
// read-ahead.
int FileCacherRead::ChooseSlotFor(uint64_t) const
{
    // Relies on one lock at a time: slot 0 is then free whenever slot 1 is locked.
    return m_Slots[1].locked ? 0 : 1;
}

void FileCacherRead::FillSlot(Slot& slot, uint64_t block)
{
    // Recorded even when nothing can be read, so FindSlot finds a block past the end without
    // another fill.
    slot.block = block;
    slot.length = 0;
    // Tested before multiplying so that the start cannot wrap.
    if (block > m_FileSize / m_BlockSize)
        return;
    const uint64_t start = block * m_BlockSize;
    if (start >= m_FileSize)
        return;
    const uint64_t length = std::min<uint64_t>(m_BlockSize, m_FileSize - start);
    ReadFile(slot.buffer, start, length);
    slot.length = length;
}

void FileCacherRead::LockBlock(uint64_t block, const uint8_t*& begin, const uint8_t*& end)
{
    int index = FindSlot(block);
    if (index < 0)
    {
        index = ChooseSlotFor(block);
        FillSlot(m_Slots[index], block);
    }
    Slot& other = m_Slots[1 - index];
    // A locked slot is left alone because its pointers are still in use. From fresh slots, locking
    // block 0 puts it in slot 1 and block 1 in slot 0; after the unlock, locking block 1 finds
    // slot 0 and puts block 2 in slot 1.
    if (!other.locked && other.block != block + 1)
        FillSlot(other, block + 1);

    Slot& slot = m_Slots[index];
    slot.locked = true;
    if (slot.length == 0)
    {
        begin = end = nullptr;
        return;
    }
    begin = slot.buffer;
    end = slot.buffer + slot.length;
}

void FileCacherRead::UnlockBlock(uint64_t block)
{
    int index = FindSlot(block);
    // The slot keeps its block number and bytes, so locking the block again needs no read until
    // the slot is refilled.
    if (index >= 0 && m_Slots[index].locked)
        m_Slots[index].locked = false;
}
