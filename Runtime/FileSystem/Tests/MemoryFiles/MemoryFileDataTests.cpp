/*
 * Exercises the three byte stores behind memory files directly, with no file or file system around
 * them: one contiguous block, a table of fixed-size blocks, and a ring of queued blocks that
 * streams from a writer to a reader. Tests make their stores with Make, write known bytes, read
 * them back and end with Release. The ring tests add threads, because there Write can wait for a
 * free block and Read for missing bytes; DiscardBefore, EndWrite and SetBlocking are the calls
 * that end those waits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

namespace memory_file_data_tests
{
using Bytes = std::vector<uint8_t>;

// The i * 7 term alone would repeat every 256 bytes. Adding i >> 8 shifts each run by one, so with
// seed 1 index 0 gives 1, index 256 gives 2 and index 8192 gives 33, and 8192-byte blocks stored
// in the wrong order show up. The sequence starts again after 65536 bytes.
Bytes Pattern(size_t size, uint8_t seed = 1)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

// The result is cut to the count that Read returns, so a short read shows as a shorter vector. The
// 0xEE filling keeps bytes that Read counted but did not write from passing as the zeros expected
// in gaps.
Bytes ReadBack(MemoryFileData& store, uint64_t position, uint64_t size)
{
    Bytes out(size, 0xEE);
    out.resize(store.Read(position, size, out.data()));
    return out;
}

// Stores are released, not deleted: the last reference frees them.
template <class Store, class... Args>
Store* Make(Args... args)
{
    // The label is used twice, for the allocation and as the constructor's first argument. Args
    // are deduced from the call, so the casts at the call sites decide the types passed on.
    return OMBRA_NEW(Store, kMemFile)(kMemFile, args...);
}

TEST(SingleBlockStore, BorrowedBytesAreWrittenInPlaceAndNeverGrown)
{
    uint8_t caller[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SingleBlockMemoryFileData* store = Make<SingleBlockMemoryFileData>(static_cast<void*>(caller), uint64_t(10), false);
    const uint8_t four[4] = {40, 41, 42, 43};
    // Only positions 8 and 9 are left in the ten borrowed bytes, so two of the four are taken. A
    // write starting at the end takes none.
    EXPECT_EQ(store->Write(8, 4, four), 2u);
    EXPECT_EQ(caller[8], 40);
    EXPECT_EQ(caller[9], 41);
    EXPECT_EQ(store->Write(10, 4, four), 0u);
    EXPECT_EQ(store->Size(), 10u);
    EXPECT_FALSE(store->OwnsBytes());

    // SetLength copies into owned memory first; the caller's bytes stay as they are.
    store->SetLength(20);
    EXPECT_TRUE(store->OwnsBytes());
    // Owned memory may grow, so the same kind of write now succeeds in full: 18 + 4 gives size 22.
    EXPECT_EQ(store->Write(18, 4, four), 4u);
    EXPECT_EQ(store->Size(), 22u);
    // Changing the caller's array shows that the store reads its own copy by now.
    caller[0] = 99;
    EXPECT_EQ(ReadBack(*store, 0, 3), (Bytes{0, 1, 2}));
    EXPECT_EQ(ReadBack(*store, 10, 8), Bytes(8, 0));  // SetLength's new bytes read as zeros
    store->Release();
}

TEST(SingleBlockStore, GrowsToTwiceItsCapacity)
{
    SingleBlockMemoryFileData* store =
        Make<SingleBlockMemoryFileData>(static_cast<void*>(nullptr), uint64_t(16), false);
    // A null pointer with a size reserves capacity only; the store still starts empty.
    EXPECT_EQ(store->Size(), 0u);
    EXPECT_EQ(store->GetCapacity(), 16u);
    const Bytes sixteen = Pattern(16);
    EXPECT_EQ(store->Write(0, 16, sixteen.data()), 16u);
    EXPECT_EQ(store->GetCapacity(), 16u);
    // The seventeenth byte no longer fits, and 16 doubles to 32.
    EXPECT_EQ(store->Write(16, 1, sixteen.data()), 1u);
    EXPECT_EQ(store->GetCapacity(), 32u);
    // A write beyond the end leaves a gap of zeros.
    EXPECT_EQ(store->Write(100, 1, sixteen.data()), 1u);
    EXPECT_EQ(ReadBack(*store, 17, 83), Bytes(83, 0));
    // The write at 100 needs 101 bytes. Doubling 32 gives only 64, so the capacity becomes exactly
    // what is needed.
    EXPECT_EQ(store->GetCapacity(), 101u);
    store->Release();
}

TEST(SingleBlockStore, OwnedBytesLockAndClone)
{
    // The store takes this memory over, so it comes from the memory manager under the store's own
    // label and is not freed here.
    uint8_t* owned = static_cast<uint8_t*>(OMBRA_MALLOC(kMemFile, 8));
    std::memcpy(owned, "abcdefgh", 8);
    SingleBlockMemoryFileData* store = Make<SingleBlockMemoryFileData>(static_cast<void*>(owned), uint64_t(8), true);
    EXPECT_TRUE(store->OwnsBytes());
    EXPECT_EQ(store->Write(6, 4, "WXYZ"), 4u);  // owned bytes grow
    void* pointer = nullptr;
    ASSERT_TRUE(store->Lock(pointer));
    EXPECT_EQ(std::memcmp(pointer, "abcdefWXYZ", 10), 0);
    store->Unlock(pointer);

    MemoryFileData* copy = store->Clone();
    ASSERT_NE(copy, nullptr);
    // A clone starts with one reference of its own and needs its own Release. Writing to it must
    // leave the source unchanged.
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->Write(0, 1, "!"), 1u);
    EXPECT_EQ(ReadBack(*store, 0, 1), Bytes{'a'});
    EXPECT_EQ(ReadBack(*copy, 0, 10), (Bytes{'!', 'b', 'c', 'd', 'e', 'f', 'W', 'X', 'Y', 'Z'}));
    copy->Release();
    store->Release();

    SingleBlockMemoryFileData* empty = Make<SingleBlockMemoryFileData>(static_cast<void*>(nullptr), uint64_t(0), false);
    // An empty store locks successfully with a null pointer, so success has to be read from the
    // return value and not from the pointer.
    ASSERT_TRUE(empty->Lock(pointer));
    EXPECT_EQ(pointer, nullptr);
    empty->Unlock(pointer);
    empty->Release();
}

TEST(MultiBlockStore, BlocksAreAllocatedOnFirstWriteOnly)
{
    MultiBlocksMemoryFileData* store = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    const uint8_t one = 7;
    // 20000 / 8192 is 2, so the byte falls in the third block: the table gets three entries, but
    // only that one has memory. The other two read as zeros.
    EXPECT_EQ(store->Write(20000, 1, &one), 1u);
    EXPECT_EQ(store->GetBlockTableSize(), 3u);
    EXPECT_EQ(store->GetAllocatedBlockCount(), 1u);
    EXPECT_EQ(store->Size(), 20001u);
    EXPECT_EQ(ReadBack(*store, 0, 8192), Bytes(8192, 0));
    EXPECT_EQ(ReadBack(*store, 20000, 10), Bytes{7});
    store->Release();
}

TEST(MultiBlockStore, WritesAndReadsAcrossBlocks)
{
    MultiBlocksMemoryFileData* store = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    const Bytes data = Pattern(50000);
    EXPECT_EQ(store->Write(3, data.size(), data.data()), data.size());
    EXPECT_EQ(ReadBack(*store, 3, data.size()), data);
    // The range 8000 to 8499 crosses the block border at 8192. The data was written at position 3,
    // so store position 8000 is data index 7997.
    EXPECT_EQ(ReadBack(*store, 8000, 500), Bytes(data.begin() + 7997, data.begin() + 8497));
    EXPECT_EQ(ReadBack(*store, 50000, 100).size(), 3u);  // up to the size
    EXPECT_TRUE(ReadBack(*store, 60000, 10).empty());
    store->Release();
}

TEST(MultiBlockStore, LockGivesBlockZeroOrAFreshCopy)
{
    MultiBlocksMemoryFileData* small = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    // 100 bytes fit in the first block, so Lock needs no copy and gives the same address both
    // times.
    small->Write(0, 100, Pattern(100).data());
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_TRUE(small->Lock(first));
    small->Unlock(first);
    ASSERT_TRUE(small->Lock(second));
    EXPECT_EQ(first, second);  // block 0 itself
    EXPECT_EQ(std::memcmp(second, Pattern(100).data(), 100), 0);
    small->Unlock(second);
    small->Release();

    // 9000 bytes span two blocks that are not contiguous, so Lock has to assemble a copy. That is
    // why each locked pointer must go back through Unlock.
    MultiBlocksMemoryFileData* large = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    const Bytes data = Pattern(9000);
    large->Write(0, data.size(), data.data());
    void* copy = nullptr;
    ASSERT_TRUE(large->Lock(copy));
    EXPECT_EQ(std::memcmp(copy, data.data(), data.size()), 0);
    large->Unlock(copy);  // freed here
    large->Release();

    // A store whose first block was never written still hands out real bytes.
    MultiBlocksMemoryFileData* gap = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    // The zero-byte write sets the size to 5000 without allocating a block, the one state in which
    // Lock has no block 0 to return.
    gap->Write(5000, 0, nullptr);
    void* zeros = nullptr;
    ASSERT_TRUE(gap->Lock(zeros));
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(zeros)[4999], 0);
    gap->Unlock(zeros);
    gap->Release();
}

TEST(MultiBlockStore, SetLengthKeepsOrFreesWholeBlocks)
{
    MultiBlocksMemoryFileData* store = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    const Bytes data = Pattern(16384);
    store->Write(0, data.size(), data.data());
    // 10000 bytes still reach into the second block, so both blocks stay and only the tail is cut.
    store->SetLength(10000);
    EXPECT_EQ(store->GetAllocatedBlockCount(), 2u);
    EXPECT_EQ(store->Size(), 10000u);
    // Bytes cut off read as zeros when the store grows again.
    store->SetLength(16384);
    // The window around the cut expects ten old bytes, 9990 to 9999, followed by ten zeros instead
    // of the old pattern.
    Bytes expected(data.begin() + 9990, data.begin() + 10000);
    expected.resize(20, 0);
    EXPECT_EQ(ReadBack(*store, 9990, 20), expected);
    store->SetLength(0);
    EXPECT_EQ(store->GetAllocatedBlockCount(), 0u);
    EXPECT_EQ(store->GetBlockTableSize(), 0u);
    store->Release();
}

TEST(MultiBlockStore, ZeroByteWriteExtendsTheSize)
{
    MultiBlocksMemoryFileData* store = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    EXPECT_EQ(store->Write(5000, 0, nullptr), 0u);
    EXPECT_EQ(store->Size(), 5000u);
    EXPECT_EQ(ReadBack(*store, 0, 5000), Bytes(5000, 0));
    EXPECT_EQ(store->GetAllocatedBlockCount(), 0u);
    store->Release();
}

TEST(MultiBlockStore, CloneCopiesWrittenBlocksOnly)
{
    MultiBlocksMemoryFileData* store = Make<MultiBlocksMemoryFileData>(uint64_t(8192));
    store->Write(20000, 5, "hello");
    MultiBlocksMemoryFileData* copy = static_cast<MultiBlocksMemoryFileData*>(store->Clone());
    // 20000 + 5 is the size, although just the third block has memory in either store.
    EXPECT_EQ(copy->Size(), 20005u);
    EXPECT_EQ(copy->GetAllocatedBlockCount(), 1u);
    copy->Write(20000, 1, "J");
    EXPECT_EQ(ReadBack(*store, 20000, 5), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(ReadBack(*copy, 20000, 5), (Bytes{'J', 'e', 'l', 'l', 'o'}));
    copy->Release();
    store->Release();
}

// Some ring tests use the literals 32768, 40000 and 7232, which rest on this block size; changing
// it means working them out again.
constexpr uint64_t kRingBlock = RingBufferMemoryFileData::kBlockSize;

TEST(RingBufferStore, BytesCountOnceTheirBlockIsQueued)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    const Bytes data = Pattern(40000);
    EXPECT_EQ(ring->Write(0, data.size(), data.data()), data.size());
    // Of the 40000 bytes one full block is queued. The other 7232 sit in a partial block that
    // EndWrite queues, and only then does the size reach 40000.
    EXPECT_EQ(ring->Size(), 32768u);
    ring->EndWrite();
    EXPECT_EQ(ring->Size(), 40000u);
    EXPECT_EQ(ring->Write(0, 10, data.data()), 0u);  // ended
    EXPECT_EQ(ReadBack(*ring, 0, 40000), data);
    // Nothing more will come: a read past the end returns what there is, without waiting.
    EXPECT_EQ(ReadBack(*ring, 39990, 100).size(), 10u);
    void* pointer = nullptr;
    // A ring can be neither locked nor cloned; callers must expect false and null here.
    EXPECT_FALSE(ring->Lock(pointer));
    EXPECT_EQ(ring->Clone(), nullptr);
    ring->Release();
}

TEST(RingBufferStore, DiscardMovesInWholeBlocks)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    const Bytes data = Pattern(2 * kRingBlock);
    ring->Write(0, data.size(), data.data());
    ring->DiscardBefore(40000);  // only the first block lies wholly below
    // The second block ends at 65536, above 40000, so it stays. The size still counts the
    // discarded bytes, which keeps stream positions valid, and reading a discarded range gives
    // nothing.
    EXPECT_EQ(ring->Size(), 2 * kRingBlock);
    EXPECT_TRUE(ReadBack(*ring, 1000, 10).empty());
    EXPECT_EQ(ReadBack(*ring, kRingBlock, 10), Bytes(data.begin() + kRingBlock, data.begin() + kRingBlock + 10));
    ring->SetBlocking(false);
    ring->Release();
}

TEST(RingBufferStore, PartialLastBlockIsNeverDiscarded)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    const Bytes data = Pattern(40000);
    ring->Write(0, data.size(), data.data());
    ring->EndWrite();
    // The position lies far beyond the data, yet the last 7232 bytes from 32768 on stay readable.
    ring->DiscardBefore(1u << 30);
    EXPECT_EQ(ring->Size(), 40000u);
    EXPECT_EQ(ReadBack(*ring, 32768, 7232), Bytes(data.begin() + 32768, data.end()));
    ring->Release();
}

// Writes five blocks into a ring bounded at four; returns what the write took.
struct BoundedWriter
{
    // The thread starts inside the initializer list and uses the other members at once. Members
    // are initialized in the order of declaration, so thread must stay declared last.
    explicit BoundedWriter(RingBufferMemoryFileData& ring)
        : data(Pattern(5 * kRingBlock)), thread([this, &ring] {
              taken = ring.Write(0, data.size(), data.data());
              // Set after taken, so a test that sees done as true also sees the final count.
              done = true;
          })
    {
    }
    // Destroying a joinable std::thread ends the program, hence the join. It waits for the write
    // to return, so a test must unblock the writer before the scope ends.
    ~BoundedWriter()
    {
        if (thread.joinable())
            thread.join();
    }

    Bytes data;
    std::atomic<uint64_t> taken{0};
    std::atomic<bool> done{false};
    std::thread thread;
};

// Spins until enough blocks are queued. The size asked for must be reachable: a ring bounded at
// four blocks never gets to five without a discard.
void WaitForSize(RingBufferMemoryFileData& ring, uint64_t size)
{
    while (ring.Size() < size)
        std::this_thread::yield();
}

TEST(RingBufferStore, BoundedWriterWaitsForADiscard)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    ring->SetUnbounded(false);
    {
        BoundedWriter writer(*ring);
        WaitForSize(*ring, 4 * kRingBlock);
        // The fifth block cannot be had until one is given back.
        EXPECT_FALSE(writer.done);
        // Block 0 ends exactly at this position, so it lies wholly below and its return lets the
        // fifth block through.
        ring->DiscardBefore(kRingBlock);
        writer.thread.join();
        EXPECT_EQ(writer.taken, 5 * kRingBlock);
        EXPECT_EQ(ReadBack(*ring, 4 * kRingBlock, kRingBlock),
                  Bytes(writer.data.begin() + 4 * kRingBlock, writer.data.end()));
    }
    ring->Release();
}

TEST(RingBufferStore, ClosingTheWaitsReleasesABlockedWriter)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    ring->SetUnbounded(false);
    {
        BoundedWriter writer(*ring);
        WaitForSize(*ring, 4 * kRingBlock);
        // Closing the waits makes the blocked Write return early with a short count instead of
        // failing.
        ring->SetBlocking(false);
        writer.thread.join();
        EXPECT_EQ(writer.taken, 4 * kRingBlock);  // the bytes taken so far
    }
    // Reopened, a raised limit lets the writer go on.
    ring->SetBlocking(true);
    // Four blocks are still queued from the first writer, so at the old limit this write would
    // wait with nobody to discard.
    ring->RaiseBlockLimit(5);
    const Bytes more = Pattern(100);
    EXPECT_EQ(ring->Write(0, more.size(), more.data()), more.size());
    ring->Release();
}

TEST(RingBufferStore, ReaderWaitsForMissingBytes)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    const Bytes data = Pattern(3 * kRingBlock);
    ring->Write(0, kRingBlock, data.data());
    // With the waits closed a reader gets the queued part at once.
    ring->SetBlocking(false);
    // 50000 bytes are asked for but just one block is queued. With the waits open this call would
    // not return.
    EXPECT_EQ(ReadBack(*ring, 0, 50000).size(), kRingBlock);
    ring->SetBlocking(true);

    std::atomic<uint64_t> got{0};
    std::thread reader([&] { got = ReadBack(*ring, 0, 3 * kRingBlock - 10).size(); });
    // Ring writes append; the position stays 0 while the bytes land behind those already written.
    ring->Write(0, kRingBlock, data.data() + kRingBlock);
    ring->Write(0, kRingBlock - 10, data.data() + 2 * kRingBlock);
    // The third block is 10 bytes short of full, so it is queued only here. Without this call the
    // reader would go on waiting.
    ring->EndWrite();
    reader.join();
    EXPECT_EQ(got, 3 * kRingBlock - 10);
    ring->Release();
}

TEST(RingBufferStore, StreamsBetweenTwoThreadsThroughFourBlocks)
{
    RingBufferMemoryFileData* ring = Make<RingBufferMemoryFileData>();
    ring->SetUnbounded(false);
    // 1 << 20 bytes fill 32 blocks while the ring holds four, so the stream gets through only if
    // reader and writer take turns.
    const Bytes data = Pattern(1 << 20, 3);
    std::thread writer([&] {
        uint64_t at = 0;
        for (uint32_t state = 1; at < data.size();)
        {
            // A fixed start value gives the same chunk sizes in each run, from 1 to 50000; the
            // first is 18749. Uneven sizes make writes start and end anywhere within a block.
            state = state * 1664525u + 1013904223u;
            const uint64_t chunk = std::min<uint64_t>(1 + state % 50000, data.size() - at);
            ASSERT_EQ(ring->Write(0, chunk, data.data() + at), chunk);
            at += chunk;
        }
        ring->EndWrite();
    });
    Bytes received;
    Bytes buffer(20000);
    for (;;)
    {
        const uint64_t got = ring->Read(received.size(), buffer.size(), buffer.data());
        received.insert(received.end(), buffer.begin(), buffer.begin() + got);
        // Discarding comes after the bytes are copied out, and it is what frees blocks for the
        // waiting writer. Whole blocks go: nothing at 20000, the first one at 40000.
        ring->DiscardBefore(received.size());
        // Read waits for the full amount until the writer has ended, so a short count marks the
        // end. Here 52 reads give 1040000 bytes and the last gives 8576.
        if (got < buffer.size())
            break;
    }
    writer.join();
    EXPECT_EQ(received, data);
    ring->Release();
}
}  // namespace memory_file_data_tests
