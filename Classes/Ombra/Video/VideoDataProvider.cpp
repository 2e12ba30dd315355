/*
 * Reads a movie out of a byte range of a file and answers the media kit's loading requests with
 * it, in blocks lent from a shared pool. AnswerVideoDataRequest takes a block, fills it through
 * the provider's ReadAt and passes it to the kit, whose release callback returns it to the pool.
 * Returned blocks wait in a list guarded by the pool's mutex, and a timer thread ages them there
 * until they are reused or freed. Locks are taken in one order, the pool's before the timer's, and
 * new code has to keep to it.
 */
#include "Classes/Ombra/Video/VideoDataProvider.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/FileSystem/FileUtilities.h"

// --- the provider ------------------------------------------------------------------------------

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    m_File->~File();
    OMBRA_FREE(kMemVideo, m_File);
    m_File = nullptr;
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    // Closing first and zeroing the size make a repeated Init start afresh: if it fails, the
    // provider has no file and size 0, so reads give 0.
    CloseFile();
    m_Size = 0;
    if (path == nullptr)
        return false;
    void* memory = OMBRA_MALLOC_ALIGNED(kMemVideo, sizeof(File), alignof(File));
    if (memory == nullptr)
        return false;
    m_File = new (memory) File();
    const core::string absolute = GetAbsolutePath(core::string(path));
    if (!m_File->Open(absolute, kFileOpenRead))
    {
        CloseFile();
        return false;
    }
    // A length of 1000 and an offset of 200 give 800; an offset of 1200 gives 0. A size given by
    // the caller is not compared with the file's length.
    if (size == 0)
    {
        // A start past the end leaves an empty range rather than a huge one.
        const uint64_t length = m_File->GetFileLength();
        size = length > offset ? length - offset : 0;
    }
    m_Size = size;
    m_Offset = offset;
    m_Path = core::string(path, kMemVideo);
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Bounded(uint64_t position, uint64_t count) const
{
    if (position >= m_Size)
        return 0;
    // Subtracting after the check above cannot wrap, whereas position + count could. Size 100,
    // position 90 and count 20 give 10.
    return std::min(count, m_Size - position);
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    return m_File->Read(buffer, Bounded(GetPosition(), count));
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    if (m_File == nullptr)
        return 0;
    const uint64_t bounded = Bounded(position, count);
    if (bounded == 0)
        return 0;
    return m_File->Read(m_Offset + position, buffer, bounded);
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    // The zero-byte read at an absolute position serves to move the file position, from which Read
    // goes on. The range's end is not checked here, since Bounded answers 0 beyond it.
    char none = 0;
    m_File->Read(m_Offset + position, &none, 0);
    return true;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    if (m_File == nullptr)
        return 0;
    const uint64_t position = m_File->GetPosition();
    return position > m_Offset ? position - m_Offset : 0;
}

// --- the block pool ------------------------------------------------------------------------------

namespace
{
struct FreeBlock
{
    void* block;
    int32_t age;
};

void* AllocateVideoBlock()
{
    return OMBRA_MALLOC_ALIGNED(kMemVideo, kVideoBlockSize, kVideoBlockAlignment);
}

// The real ageing timer: a thread at the lowest priority that ticks at once
// when started and then once a second until cancelled. Made on first use
// and kept for the process (a cancelled timer only waits).
class ThreadVideoBlockTimer final : public VideoBlockTimer
{
public:
    void Start() override
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        // Counting the starts lets Run notice a cancel followed by a start during one wait, when
        // m_Running alone would look unchanged.
        ++m_Starts;
        m_Running = true;
        m_Wake.notify_all();
    }
    void Cancel() override
    {
        std::lock_guard lock(m_Mutex);
        m_Running = false;
        m_Wake.notify_all();
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "OmbraVideoBlockAge");
        setpriority(PRIO_PROCESS, 0, 19);
        std::unique_lock lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Running; });
            uint64_t starts = m_Starts;
            // The mutex must be free during the tick: AgeVideoBlocks takes the pool's lock and may
            // then call Cancel, which locks this mutex. ReturnVideoBlock likewise calls Start with
            // the pool's lock held.
            lock.unlock();
            AgeVideoBlocks();
            lock.lock();
            // The next tick a second later, unless the pool stopped (and
            // maybe started) the timer meanwhile: a start ticks at once.
            m_Wake.wait_for(lock, std::chrono::seconds(1), [&] { return !m_Running || m_Starts != starts; });
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::thread m_Thread;
    bool m_Running = false;
    uint64_t m_Starts = 0;
};

class VideoBlockPool
{
public:
    ~VideoBlockPool()
    {
        for (const FreeBlock& entry : m_Free)
            OMBRA_FREE(kMemVideo, entry.block);
    }

    std::mutex mutex;
    std::deque<FreeBlock> m_Free;
    bool m_TimerRunning = false;
};

std::mutex s_PoolCreation;
VideoBlockPool* s_Pool = nullptr;
VideoBlockTimer* s_TestTimer = nullptr;

VideoBlockTimer& Timer()
{
    // Never deleted: its thread has no end, and destroying a joinable std::thread terminates the
    // process.
    static ThreadVideoBlockTimer* timer = new ThreadVideoBlockTimer();
    return s_TestTimer != nullptr ? *s_TestTimer : *timer;
}

VideoBlockPool& Pool()
{
    // Guards the making and freeing of the pool; the list inside has the pool's own mutex.
    std::lock_guard lock(s_PoolCreation);
    if (s_Pool == nullptr)
    {
        void* memory = OMBRA_MALLOC_ALIGNED(kMemVideo, sizeof(VideoBlockPool), kVideoBlockAlignment);
        s_Pool = new (memory) VideoBlockPool();
    }
    return *s_Pool;
}

void CleanupVideoBlockPool(void*)
{
    DestroyVideoBlockPool();
}

const StaticInitCleanupRegistration s_VideoBlockPoolRegistration(nullptr, &CleanupVideoBlockPool, 0);
}  // namespace

void* TakeVideoBlock()
{
    VideoBlockPool& pool = Pool();
    {
        std::lock_guard lock(pool.mutex);
        if (!pool.m_Free.empty())
        {
            // Taking from the back reuses the newest block, so the older ones at the front go on
            // ageing and a surplus gets freed. The timer is left running even if this empties the
            // pool; the next tick stops it.
            void* block = pool.m_Free.back().block;
            pool.m_Free.pop_back();
            return block;
        }
    }
    return AllocateVideoBlock();
}

void ReturnVideoBlock(void* block)
{
    if (block == nullptr)
        return;
    VideoBlockPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    pool.m_Free.push_back({block, 0});
    // The timer may still run from before if TakeVideoBlock emptied the pool since the last tick;
    // it is not started twice then.
    if (pool.m_Free.size() == 1 && !pool.m_TimerRunning)
    {
        pool.m_TimerRunning = true;
        Timer().Start();
    }
}

void AgeVideoBlocks()
{
    VideoBlockPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    const int32_t count = int32_t(std::min<size_t>(pool.m_Free.size(), 1 << 30));
    // The more blocks lie free, the sooner they go. A single block has limit 9 and is freed at its
    // tenth tick; with 3 blocks the limit is 7; with 12 it is -2, so this tick frees them all.
    const int32_t limit = count == 10 ? 1 : 10 - count;
    std::deque<FreeBlock> kept;
    for (const FreeBlock& entry : pool.m_Free)
    {
        if (entry.age < limit)
            kept.push_back({entry.block, entry.age + 1});
        else
            OMBRA_FREE(kMemVideo, entry.block);
    }
    pool.m_Free.swap(kept);
    if (pool.m_Free.empty() && pool.m_TimerRunning)
    {
        pool.m_TimerRunning = false;
        Timer().Cancel();
    }
}

size_t GetFreeVideoBlockCount()
{
    VideoBlockPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    return pool.m_Free.size();
}

int GetFreeVideoBlockAge(size_t index)
{
    VideoBlockPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    return index < pool.m_Free.size() ? pool.m_Free[index].age : -1;
}

bool IsVideoBlockTimerRunning()
{
    VideoBlockPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    return pool.m_TimerRunning;
}

void SetVideoBlockTimer(VideoBlockTimer* timer)
{
    s_TestTimer = timer;
}

void DestroyVideoBlockPool()
{
    std::lock_guard lock(s_PoolCreation);
    if (s_Pool == nullptr)
        return;
    if (s_Pool->m_TimerRunning)
        Timer().Cancel();
    s_Pool->~VideoBlockPool();
    OMBRA_FREE(kMemVideo, s_Pool);
    // Null again, so that a later use makes a new pool.
    s_Pool = nullptr;
}

// --- serving the custom scheme -------------------------------------------------------------------

bool AnswerVideoDataRequest(VideoDataProvider& provider, media::ResourceLoadingRequest& request, bool tracksReady)
{
    // The scheme exactly as written: any other is the kit's to load.
    const std::string& text = request.GetURL();
    // The whole scheme has to match, case included: "ombravideos:" is declined.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || text.compare(0, colon, kVideoDataScheme) != 0)
        return false;
    if (media::ContentInformationRequest* info = request.GetContentInformationRequest())
    {
        info->contentType = kVideoDataContentType;
        info->contentLength = int64_t(provider.GetSize());
        info->byteRangeAccessSupported = true;
    }
    const int64_t requested = request.GetRequestedLength();
    if (requested <= 0)
    {
        request.FinishLoading();
        return true;
    }
    int64_t left = requested;
    int64_t offset = std::max<int64_t>(0, request.GetRequestedOffset());
    bool succeeded = true;
    for (;;)
    {
        // A request for 300000 bytes before the tracks are known takes three blocks: 131072,
        // 131072 and 37856 bytes.
        const int64_t chunk = std::min<int64_t>(left, int64_t(kVideoBlockSize));
        void* block = TakeVideoBlock();
        const uint64_t read = block != nullptr ? provider.ReadAt(uint64_t(offset), uint64_t(chunk), block) : 0;
        const bool pastRange = uint64_t(offset) >= provider.GetSize();
        // Reading nothing is a failure only inside the range; there, a block that could not be
        // allocated counts as one too.
        succeeded = chunk == 0 || read != 0 || pastRange;
        if (read != 0)
        {
            // The kit gets the block itself, so it must not return to the pool before this
            // callback: it could be lent out again and overwritten while the kit still reads it.
            request.RespondWithData(block, size_t(read), [block] { ReturnVideoBlock(block); });
            left -= int64_t(read);
            offset += int64_t(read);
        }
        else
            ReturnVideoBlock(block);
        // Past the range's end there is nothing more to answer with.
        const bool atEnd = uint64_t(offset) >= provider.GetSize();
        // The burst bound of 8388608 bytes is reached after 64 full blocks.
        if (tracksReady || !succeeded || left == 0 || atEnd || request.IsCancelled() ||
            requested - left >= kVideoDataBurstBytes)
            break;
    }
    if (!succeeded)
        return false;
    request.FinishLoading();
    return true;
}
