#pragma once
// AsyncUploadManager: uploads texture data kept in a stream of a data file
// without reading it on the loading thread. A texture queues a request
// (AsyncUploadOperation); the manager reads the data on the file reader's
// thread into a ring buffer (up to 32 reads in flight), fits it into a
// power-of-two copy when the request asks for it, and uploads it within a time
// slice per frame on the thread that runs the device (GfxDevice::
// AsyncResourceUpload reaches Process through the device's texture hooks). A
// texture needed at once finishes its own request (GfxDevice::
// SyncAsyncResourceUpload).
//
// Contract:
// - Acquire, Queue and Cancel from any thread; Process and Sync on the thread
//   that runs the device (one at a time). The queues are locked; counters are
//   atomic; the ring and the read slots belong to the processing thread.
// - Fitting runs as a job of the job system (inline when it has no workers);
//   a request is ready for upload only after its job finished, and the
//   manager never frees ring bytes a job still writes.
// - Every queued request finishes exactly once -- uploaded, failed ("async
//   texture load: failed to load %s from %s\n" on the console for a read that
//   failed, "AsyncResourceUpload failed." for a dimension the device lacks)
//   or cancelled -- and its sequence number then moves on, so the texture's
//   kept (request, sequence) pair tells it that its request is done. Records
//   are reused afterwards; a stale pair still reads as done.
// - A cancelled request (its texture released its device resources) uploads
//   nothing: no device call ever names the freed texture id for it.
// - The ring buffer exists only while requests are in flight; a request larger
//   than the ring waits until every started request has finished and the
//   ring has grown to the next power of two that holds it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Upload/AsyncUploadRing.h"

class GfxDevice;

// Ring size for uploads a texture forces outside the frame's step.
inline constexpr int kAsyncUploadBufferSizeMB = 4;

// Bits of the packed settings word of a request.
enum AsyncUploadSettingsBits : uint32_t
{
    kAsyncUploadMipCountMask = 0xFFu,  // bits 0-7
    kAsyncUploadAnisoShift = 8,        // bits 8-13
    kAsyncUploadDimensionShift = 14,   // bits 14-17
    kAsyncUploadUsageShift = 18,       // bits 18-21
    kAsyncUploadFilterShift = 22,      // bits 22-24
    kAsyncUploadWrapShift = 25,        // bits 25-26
    kAsyncUploadColorSpaceShift = 27,  // bits 27-28
    kAsyncUploadFit = 1u << 29,        // fitted into a scaled copy on the way
    kAsyncUploadUnscaled = 1u << 30,   // an unscaled copy goes to the unscaled id
    kAsyncUploadHasMips = 1u << 31,
};

// One queued texture upload.
class AsyncUploadOperation
{
public:
    struct FittedCopy
    {
        int32_t format = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint64_t size = 0;
        uint8_t* data = nullptr;  // inside the request's ring block
    };

    TextureID textureID = 0;
    TextureID unscaledTextureID = 0;
    core::string name;
    core::string path;
    uint64_t offset = 0;
    uint64_t imageSize = 0;  // bytes of one image with its levels
    int32_t imageCount = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t format = 0;
    float mipBias = 0.0f;
    uint32_t settings = 0;
    FittedCopy scaled;
    FittedCopy unscaled;

    // Manager state.
    uint8_t* data = nullptr;  // the read data inside the ring
    uint64_t ringBytes = 0;
    ReadCommand read;
    JobFence fitFence;  // the fitting job (empty: none started)
    bool fitStarted = false;
    std::atomic<uint32_t> sequence{0};
    std::atomic<bool> cancelled{false};

    int GetMipCount() const { return int(settings & kAsyncUploadMipCountMask); }
    int GetDimension() const { return int((settings >> kAsyncUploadDimensionShift) & 0xF); }
    // Bytes the request takes from the ring: data, padding, fitted copies.
    uint64_t ComputeRingBytes() const;
};

class AsyncUploadManager
{
public:
    static constexpr int kReadSlotCount = 32;

    AsyncUploadManager() = default;
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // A cleared record to fill (reused or new).
    AsyncUploadOperation* AcquireRequest();
    // Queues a filled record; answers the sequence the texture keeps.
    uint32_t Queue(AsyncUploadOperation* request);
    static bool IsDone(const AsyncUploadOperation* request, uint64_t sequence)
    {
        return request == nullptr || request->sequence.load(std::memory_order_acquire) != uint32_t(sequence);
    }
    // The texture behind the request is gone: nothing will be uploaded for it.
    // Does nothing when the request already finished (its record may serve
    // another texture by now).
    void Cancel(AsyncUploadOperation* request, uint32_t sequence);

    // One processing step (see the source for the order of its parts). When
    // `finish` is given, stops after that request was uploaded.
    void Process(GfxDevice& device, int timeSliceMs, int bufferSizeMB, const AsyncUploadOperation* finish = nullptr);
    // Processes until the request's sequence moved on from `sequence`.
    void Sync(GfxDevice& device, AsyncUploadOperation* request, uint64_t sequence, int bufferSizeMB);

    uint64_t GetRingSize() const { return m_Ring.GetSize(); }
    bool HasRing() const { return m_Ring.HasBuffer(); }
    int GetQueuedCount() const { return m_Queued.load(); }
    int GetFinishedCount() const { return m_Finished.load(); }
    uint64_t GetNeededSize() const { return m_NeededSize; }
    uint64_t GetLargestRingSize() const { return m_LargestRingSize; }

private:
    enum SlotState : int32_t
    {
        kSlotRead = 0,
        kSlotReading = 1,
        kSlotFailed = 2,
        kSlotFree = 3,
    };
    struct ReadSlot
    {
        AsyncUploadOperation* request = nullptr;
        bool busy = false;
    };

    void ServiceReadSlots();
    bool UploadOne(GfxDevice& device, AsyncUploadOperation& request);
    void SizeRing(int bufferSizeMB);
    void StartReads();
    void Finish(AsyncUploadOperation* request);
    AsyncUploadOperation* PopNew();
    AsyncUploadOperation* PopReady();

    Mutex m_Mutex;
    std::deque<AsyncUploadOperation*> m_New;    // guarded by m_Mutex
    std::deque<AsyncUploadOperation*> m_Ready;  // guarded by m_Mutex
    std::vector<AsyncUploadOperation*> m_Free;  // guarded by m_Mutex
    std::vector<AsyncUploadOperation*> m_All;   // guarded by m_Mutex

    std::atomic<int> m_Started{0};
    std::atomic<int> m_Finished{0};
    std::atomic<int> m_Queued{0};

    // The processing thread's alone.
    AsyncUploadRing m_Ring;
    uint64_t m_NeededSize = 0;
    uint64_t m_LargestRingSize = 0;
    ReadSlot m_Slots[kReadSlotCount];
    AsyncUploadOperation* m_HeldOver = nullptr;
    int m_NextSlotToFill = 0;
    int m_NextSlotToService = 0;
};

// The process-wide manager: an entry of order 0 of the start-up registry
// (StaticInitCleanupRegistry) creates it when the engine's runtime starts and
// destroys it at the runtime's clean-up; null outside that (a program or test
// that does not run the registry creates it itself). Create does nothing
// while one exists; Destroy does nothing while none does. Their argument is
// the registry's user data, unused.
AsyncUploadManager* GetAsyncUploadManager();
void CreateAsyncResourceUploadManager(void* = nullptr);
void DestroyAsyncResourceUploadManager(void* = nullptr);
