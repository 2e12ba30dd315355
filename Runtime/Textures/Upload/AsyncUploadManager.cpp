/*
 * Streams texture data from disk to the device in stages: a caller acquires a request record,
 * fills it and queues it, and Process reads its bytes into a ring buffer, optionally fits them to
 * other sizes in a job, uploads them and recycles the record. Each Process call handles ended
 * reads first, then uploads, then ring sizing, then new reads, so that space released by uploads
 * can serve the next reads. Requests that are read pass through the slots and the ready queue in
 * the order their ring blocks were taken. m_Mutex guards the queues and the free list, and a
 * sequence number tells one use of a record from the next.
 */
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/TextureSettings.h"

namespace
{
// Adds 3 and clears the two low bits: 5 becomes 8, while 8 stays 8.
uint64_t RoundUp4(uint64_t value)
{
    return (value + 3) & ~uint64_t(3);
}

// Slack of one texel after each uncompressed block, none after compressed ones. ComputeRingBytes
// and StartReads must both count it, or the pointers laid out in the block would run past its end.
uint64_t Padding(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : uint64_t(GetBytesFromTextureFormat(format));
}

bool HasBit(const AsyncUploadOperation& request, uint32_t bit)
{
    return (request.settings & bit) != 0;
}

// Fills the request's two fitted copies from the read data, level by level:
// the scaled copy by bilinear scaling (not for usage mode 6), the unscaled
// one by copying the data unscaled (compressed levels block by block).
void FitRequest(AsyncUploadOperation& request)
{
    const int mips = std::max(request.GetMipCount(), 1);
    const int usage = int((request.settings >> kAsyncUploadUsageShift) & 0xF);
    // The read bytes go into a SharedTextureData of the source layout, because FillImageFrom works
    // on such objects, addressed by image and level.
    SharedTextureData source(kMemTexture, request.width, request.height, request.format, request.imageSize,
                             request.imageCount, mips, kSharedTextureAllocate);
    std::memcpy(source.GetData(), request.data, size_t(request.imageSize * uint64_t(request.imageCount)));
    auto fill = [&](AsyncUploadOperation::FittedCopy& copy, bool scale) {
        // A copy without ring space or with size 0 was not asked for and is skipped.
        if (copy.data == nullptr || copy.size == 0)
            return;
        // The level count comes from the copy's own size, not from the source, since the two may
        // differ.
        const int copyMips =
            HasBit(request, kAsyncUploadHasMips) ? CalculateMipMapCount3D(copy.width, copy.height, 1) : 1;
        SharedTextureData target(kMemTexture, copy.width, copy.height, copy.format,
                                 CalculateImageMipMapSize(copy.width, copy.height, copy.format, copyMips),
                                 request.imageCount, copyMips, kSharedTextureAllocate | kSharedTextureFillWithCD);
        for (int image = 0; image < request.imageCount; ++image)
            for (int level = 0; level < copyMips; ++level)
                SharedTextureData::FillImageFrom(source, target, image, level, !scale, scale);
        // copy.size is the space reserved in the ring and the target's size is what its layout
        // needs. Taking the smaller keeps the copy inside both: with 1000 bytes reserved and 1200
        // produced, 1000 are copied.
        std::memcpy(copy.data, target.GetData(), size_t(std::min<uint64_t>(copy.size, target.GetDataSize())));
    };
    if (usage != 6)
        fill(request.scaled, true);
    fill(request.unscaled, false);
}

void FitRequestJob(void* userData)
{
    FitRequest(*static_cast<AsyncUploadOperation*>(userData));
}

// Starts the request's fitting job once (inline without job workers);
// answers whether the fitting is done.
bool AdvanceFitting(AsyncUploadOperation& request)
{
    // ServiceReadSlots calls this again on later passes until the job ends; the flag makes those
    // calls poll instead of scheduling a second job. The job holds a bare pointer to the request,
    // so the record must outlive it.
    if (!request.fitStarted)
    {
        request.fitStarted = true;
        if (GetJobQueueWorkerCount() > 0)
            ScheduleJob(request.fitFence, &FitRequestJob, &request, kJobScheduleImmediate);
        else
            FitRequest(request);
    }
    // Polls without blocking, so Process can return and look again on its next call.
    if (!IsFenceDone(request.fitFence))
        return false;
    request.fitFence.Clear();
    return true;
}

// The file reader publishes a read's end under its lock and may still be
// inside that step when the status already reads as finished. Waiting through
// the reader once more (it takes the same lock) makes sure it has let go of
// the command before the record is reused or freed.
void WaitUntilReaderLetGo(ReadCommand& read)
{
    AsyncReadWaitForCompletion(read);
    AsyncReadWaitForCompletion(read);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// The size of the one ring block that holds the read data and, when fitting, both copies. One
// image of 300 bytes at 3 bytes per texel needs 300 + 3 = 303, rounded up to 304. StartReads lays
// out its pointers in this same order.
uint64_t AsyncUploadOperation::ComputeRingBytes() const
{
    uint64_t bytes = imageSize * uint64_t(std::max(imageCount, 0)) + Padding(format);
    if ((settings & kAsyncUploadFit) != 0)
        bytes += scaled.size + Padding(scaled.format) + unscaled.size + Padding(unscaled.format);
    return RoundUp4(bytes);
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads and fitting jobs in flight write into the ring: let them end
    // first. Without a job queue any job has run or was dropped with it.
    for (ReadSlot& slot : m_Slots)
        if (slot.busy && slot.request != nullptr)
        {
            WaitUntilReaderLetGo(slot.request->read);
            if (!slot.request->fitFence.IsEmpty() && GetJobQueue() != nullptr)
                SyncFence(slot.request->fitFence);
        }
    // m_All lists each record ever created, whether free, queued or in a slot, so each is deleted
    // once. This must follow the waits above, because the read command and the fence live inside
    // the record.
    for (AsyncUploadOperation* request : m_All)
        delete request;
}

// Reuses the record freed last, or creates one that m_All keeps until the manager is destroyed.
// The caller fills it in; nothing happens to it until Queue.
AsyncUploadOperation* AsyncUploadManager::AcquireRequest()
{
    Mutex::AutoLock lock(m_Mutex);
    AsyncUploadOperation* request = nullptr;
    if (!m_Free.empty())
    {
        request = m_Free.back();
        m_Free.pop_back();
    }
    else
    {
        request = new AsyncUploadOperation();
        m_All.push_back(request);
    }
    // The sequence number survives the reset. If it started over, a number kept from an earlier
    // use could match the new one, and a late Cancel would hit the wrong request.
    const uint32_t sequence = request->sequence.load();
    request->textureID = request->unscaledTextureID = 0;
    request->name.clear();
    request->path.clear();
    request->offset = request->imageSize = 0;
    request->imageCount = 1;
    request->width = request->height = 0;
    request->depth = 1;
    request->format = 0;
    request->mipBias = 0.0f;
    request->settings = 0;
    request->scaled = request->unscaled = AsyncUploadOperation::FittedCopy();
    request->data = nullptr;
    request->ringBytes = 0;
    request->fitFence.Clear();
    request->fitStarted = false;
    request->cancelled.store(false);
    request->sequence.store(sequence);
    return request;
}

uint32_t AsyncUploadManager::Queue(AsyncUploadOperation* request)
{
    // Read before the push: once the record is in m_New it may be finished at any time, which
    // raises the number. The value returned names this one use of the record for Cancel and Sync.
    const uint32_t sequence = request->sequence.load(std::memory_order_acquire);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_New.push_back(request);
    }
    // SizeRing compares this count with m_Started to learn whether requests are still waiting.
    m_Queued.fetch_add(1);
    return sequence;
}

// Only sets a mark, which StartReads, ServiceReadSlots and Process check as the request reaches
// them. A number from an earlier use has no effect: if Queue returned 7 and Finish has since made
// it 8, Cancel with 7 does nothing. A null request is ignored.
void AsyncUploadManager::Cancel(AsyncUploadOperation* request, uint32_t sequence)
{
    if (request == nullptr)
        return;
    Mutex::AutoLock lock(m_Mutex);
    // Compared and marked under the lock that Finish holds while raising the number, so the record
    // cannot change to another use between the two steps.
    if (request->sequence.load(std::memory_order_acquire) == sequence)
        request->cancelled.store(true, std::memory_order_release);
}

// Takes the oldest queued request, or returns null when none waits. The lock covers just the pop,
// so callers can queue more while reads are being set up.
AsyncUploadOperation* AsyncUploadManager::PopNew()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_New.empty())
        return nullptr;
    AsyncUploadOperation* request = m_New.front();
    m_New.pop_front();
    return request;
}

// ServiceReadSlots fills this queue in slot order; taking from the front keeps that order for the
// ring releases in Process.
AsyncUploadOperation* AsyncUploadManager::PopReady()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Ready.empty())
        return nullptr;
    AsyncUploadOperation* request = m_Ready.front();
    m_Ready.pop_front();
    return request;
}

// Last step for a request, whether uploaded, failed or cancelled. Ring bytes must be released
// beforehand, because ringBytes is zeroed here.
void AsyncUploadManager::Finish(AsyncUploadOperation* request)
{
    m_Finished.fetch_add(1);
    request->data = nullptr;
    request->ringBytes = 0;
    Mutex::AutoLock lock(m_Mutex);
    // Raised before the record joins the free list, so its next user starts with a number that no
    // earlier holder has.
    request->sequence.fetch_add(1, std::memory_order_acq_rel);
    m_Free.push_back(request);
}

// Moves requests whose read has ended from the slots to the ready queue, strictly from the oldest
// slot on. If slot 3 finishes before slot 2, it waits until slot 2 has moved, because ring blocks
// have to be given back in the order they were taken.
void AsyncUploadManager::ServiceReadSlots()
{
    for (int serviced = 0; serviced < kReadSlotCount; ++serviced)
    {
        ReadSlot& slot = m_Slots[m_NextSlotToService];
        // Slots are filled and emptied in the same circular order, so an idle oldest slot means
        // that all are idle.
        if (!slot.busy)
            return;
        AsyncUploadOperation& request = *slot.request;
        const int32_t status = request.read.status.load(std::memory_order_acquire);
        if (status == kReadCommandQueued)
            return;
        // Needed just until fitting starts: a request whose job is already running went through
        // this wait on an earlier pass.
        if (!request.fitStarted)
            WaitUntilReaderLetGo(request.read);
        if (status == kReadCommandFailed)
        {
            PrintConsole("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str());
            // Marked failed: it finishes in its place in the ready queue, so
            // that ring bytes are still returned in the order they were taken.
            request.cancelled.store(true, std::memory_order_release);
        }
        else if (HasBit(request, kAsyncUploadFit) && !request.cancelled.load(std::memory_order_acquire) &&
                 !AdvanceFitting(request))
            return;  // ready in order: later slots wait for this job
        {
            Mutex::AutoLock lock(m_Mutex);
            m_Ready.push_back(&request);
        }
        // The slot is free for another read now, but the request keeps its ring block until
        // Process has dealt with it.
        slot.busy = false;
        slot.request = nullptr;
        m_NextSlotToService = (m_NextSlotToService + 1) % kReadSlotCount;
    }
}

// Creates the device texture or textures from the request's ring data and applies the sampler
// settings. Returns false when the device lacks the dimension or the dimension is not handled;
// Process then logs an error but still releases and recycles the request.
bool AsyncUploadManager::UploadOne(GfxDevice& device, AsyncUploadOperation& request)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int mips = std::max(request.GetMipCount(), 1);
    const bool hasMips = HasBit(request, kAsyncUploadHasMips) || mips > 1;
    const int colorSpace = int((request.settings >> kAsyncUploadColorSpaceShift) & 0x3);
    const int usage = int((request.settings >> kAsyncUploadUsageShift) & 0xF);
    const int dimension = request.GetDimension();
    TextureSettings settings;
    // The request packs its sampling state into bit fields of settings. The anisotropic field is 6
    // bits wide and can hold up to 63; ComputeSamplerParams brings it into the user limits when
    // apply runs.
    settings.m_FilterMode = int((request.settings >> kAsyncUploadFilterShift) & 0x7);
    settings.m_Aniso = int((request.settings >> kAsyncUploadAnisoShift) & 0x3F);
    settings.m_WrapMode = int((request.settings >> kAsyncUploadWrapShift) & 0x3);
    settings.m_MipBias = request.mipBias;
    settings.ClampForTextureFormat(caps, request.format);
    auto apply = [&](TextureID id, int dim, int width, int height, bool withMips) {
        // A power of two shares no bits with itself minus one: 256 & 255 is 0, while 300 & 299 is
        // 296, so a side of 300 marks the texture as NPOT.
        const bool npot = (width & (width - 1)) != 0 || (height & (height - 1)) != 0;
        settings.Apply(device, caps, id, dim, withMips, colorSpace, 2, npot);
    };
    const uint64_t bytes = request.imageSize * uint64_t(request.imageCount);
    switch (dimension)
    {
    case kTexDim2D: {
        auto upload = [&](TextureID id, const uint8_t* data, uint64_t size, int width, int height, int format,
                          int levels) {
            device.DeleteTexture(id);
            device.UploadTexture2D(id, kTexDim2D, data, int(size), width, height, format, levels, 1, usage, colorSpace);
            apply(id, kTexDim2D, width, height, levels > 1);
        };
        // Without fitting, the optional second texture is uploaded from the same bytes and at the
        // same size as the first.
        if (!HasBit(request, kAsyncUploadFit))
        {
            upload(request.textureID, request.data, bytes, request.width, request.height, request.format, mips);
            if (HasBit(request, kAsyncUploadUnscaled))
                upload(request.unscaledTextureID, request.data, bytes, request.width, request.height, request.format,
                       mips);
            return true;
        }
        const AsyncUploadOperation::FittedCopy& unscaled = request.unscaled;
        const AsyncUploadOperation::FittedCopy& scaled = request.scaled;
        const int unscaledMips = hasMips ? CalculateMipMapCount3D(unscaled.width, unscaled.height, 1) : 1;
        const int scaledMips = hasMips ? CalculateMipMapCount3D(scaled.width, scaled.height, 1) : 1;
        // FitRequest makes no scaled copy for usage 6, so the main texture takes the unscaled one;
        // scaled.data would hold nothing useful here.
        if (usage == 6)
        {
            upload(request.textureID, unscaled.data, unscaled.size, unscaled.width, unscaled.height, unscaled.format,
                   unscaledMips);
            return true;
        }
        upload(request.textureID, scaled.data, scaled.size, scaled.width, scaled.height, scaled.format, scaledMips);
        if (HasBit(request, kAsyncUploadUnscaled))
            upload(request.unscaledTextureID, unscaled.data, unscaled.size, unscaled.width, unscaled.height,
                   unscaled.format, unscaledMips);
        return true;
    }
    case kTexDim3D:
        if (!caps.has3DTextures)
            return false;
        device.UploadTexture3D(request.textureID, request.data, int(bytes), request.width, request.height,
                               request.depth, request.format, mips, 0);
        break;
    case kTexDimCUBE:
        device.DeleteTexture(request.textureID);
        device.UploadTextureCube(request.textureID, request.data, int(bytes), int(request.imageSize), request.width,
                                 request.format, mips, 1, colorSpace);
        break;
    case kTexDim2DArray:
        if (!caps.has2DArrayTextures)
            return false;
        device.UploadTexture2DArray(request.textureID, request.data, request.imageSize, request.width, request.height,
                                    request.imageCount, request.format, mips, 0, colorSpace);
        break;
    case kTexDimCubeArray:
        if (!caps.hasCubemapArrays)
            return false;
        // The device takes a number of cubes, while the request counts faces: 12 images make 2
        // cubes.
        device.UploadTextureCubeArray(request.textureID, request.data, request.imageSize, request.width,
                                      request.imageCount / 6, request.format, mips, 0, colorSpace);
        break;
    default: return false;
    }
    // Shared by the dimensions that break out of the switch. The 2-D case returns earlier, because
    // its upload helper has applied the settings to each texture it made.
    apply(request.textureID, dimension, request.width, request.height, hasMips);
    return true;
}

void AsyncUploadManager::SizeRing(int bufferSizeMB)
{
    // Started equal to finished means that no request holds a pointer into the ring; only then may
    // the buffer be freed or replaced.
    const int started = m_Started.load();
    if (started != m_Finished.load())
        return;
    int expected = started;
    // If the queued count matches too, nothing is waiting: with 5 queued, started and finished,
    // the counters return to 0 and the ring's memory is freed. With 6 queued the exchange fails
    // and the ring is sized for the waiting request. The atomic exchange keeps a Queue on another
    // thread from losing its increment.
    if (m_Queued.compare_exchange_strong(expected, 0))
    {
        m_Started.store(0);
        m_Finished.store(0);
        m_Ring.Free();
        return;
    }
    // At least 1 MB: a buffer size of 0 would leave queued requests unread.
    const uint64_t wanted = std::max(uint64_t(std::max(bufferSizeMB, 1)) << 20, m_NeededSize);
    // Remembered, so later calls keep at least this size. With a 4 MB buffer setting and a waiting
    // request of 10 MB, wanted is 10 MB.
    m_NeededSize = wanted;
    if (m_Ring.GetSize() < wanted)
    {
        // Freed before the new allocation, so the two buffers never exist side by side; nothing in
        // the old one is still needed.
        m_Ring.Free();
        if (m_Ring.Resize(wanted))
        {
            m_LargestRingSize = std::max(m_LargestRingSize, m_Ring.GetSize());
            return;
        }
        // No memory for a ring that holds the waiting request (its stored sizes
        // may claim gigabytes): it fails instead of waiting for a ring that never
        // comes, and the ring goes back to the buffer size for the others.
        if (m_HeldOver != nullptr)
        {
            AsyncUploadOperation* request = m_HeldOver;
            m_HeldOver = nullptr;
            ErrorStringFormat("async texture load: no memory to read %s (%llu bytes)", request->name.c_str(),
                              static_cast<unsigned long long>(request->ComputeRingBytes()));
            // Finish raises m_Finished, so the request has to be counted as started as well, or
            // the two counters would never meet again and the ring could not be resized.
            m_Started.fetch_add(1);
            Finish(request);
        }
        m_NeededSize = uint64_t(std::max(bufferSizeMB, 1)) << 20;
        if (m_Ring.Resize(m_NeededSize))
            m_LargestRingSize = std::max(m_LargestRingSize, m_Ring.GetSize());
    }
}

// Starts reads until requests, slots or ring space run out. Does nothing without a ring buffer,
// which SizeRing provides just before in Process.
void AsyncUploadManager::StartReads()
{
    while (m_Ring.HasBuffer())
    {
        // The request that did not fit last time goes first, so newer and smaller ones cannot
        // overtake it for ever.
        AsyncUploadOperation* request = m_HeldOver != nullptr ? m_HeldOver : PopNew();
        m_HeldOver = nullptr;
        if (request == nullptr)
            return;
        // Cancelled before its read: nothing to read or upload.
        if (request->cancelled.load(std::memory_order_acquire) || request->path.empty() || request->imageSize == 0)
        {
            // Counted although no read starts, to balance the m_Finished increment in Finish. No
            // ring bytes were taken, so none are released.
            m_Started.fetch_add(1);
            Finish(request);
            continue;
        }
        ReadSlot& slot = m_Slots[m_NextSlotToFill];
        const uint64_t size = request->ComputeRingBytes();
        // A request larger than the ring raises the size wanted. It then waits in m_HeldOver until
        // all requests in flight have finished and SizeRing can grow the ring.
        if (size >= m_Ring.GetSize())
            m_NeededSize = std::max(m_NeededSize, size);
        // With the slot still busy no ring space is taken, since the block would have no slot to
        // track its read.
        uint8_t* block = slot.busy ? nullptr : m_Ring.Allocate(size);
        if (block == nullptr)
        {
            m_HeldOver = request;
            return;
        }
        request->data = block;
        request->ringBytes = size;
        const uint64_t readBytes = request->imageSize * uint64_t(request->imageCount);
        // The block holds the read data, then the scaled copy, then the unscaled one, each
        // followed by its padding. At 3 bytes per texel, 300 bytes read put the scaled copy at
        // offset 303; if that is 75 bytes long, the unscaled one begins at 381.
        uint8_t* next = block + readBytes + Padding(request->format);
        if (HasBit(*request, kAsyncUploadFit))
        {
            request->scaled.data = next;
            next += request->scaled.size + Padding(request->scaled.format);
            request->unscaled.data = next;
        }
        // The command is part of the request record and points into the ring block, so both must
        // stay in place until the reader is done with it.
        request->read.path = request->path;
        request->read.offset = request->offset;
        request->read.size = readBytes;
        request->read.buffer = block;
        request->read.kind = kReadCommandRead;
        AsyncReadRequest(request->read);
        slot.request = request;
        slot.busy = true;
        m_Started.fetch_add(1);
        m_NextSlotToFill = (m_NextSlotToFill + 1) % kReadSlotCount;
    }
}

// Advances every stage once and never waits for a read that is still queued. When finish is given,
// uploading stops after that request, so a caller waiting for it is not held up by those behind
// it.
void AsyncUploadManager::Process(GfxDevice& device, int timeSliceMs, int bufferSizeMB,
                                 const AsyncUploadOperation* finish)
{
    ServiceReadSlots();
    const auto start = std::chrono::steady_clock::now();
    const double slice = double(std::max(timeSliceMs, 0)) / 1000.0;
    // Time is checked before each upload, not during it, so a single large upload can exceed the
    // slice. A slice of 0 or less uploads nothing, though reads still advance.
    while (SecondsSince(start) < slice)
    {
        AsyncUploadOperation* request = PopReady();
        if (request == nullptr)
            break;
        // Cancelled and failed requests skip the device but still take their turn here, which
        // keeps the ring releases in order.
        const bool skip = request->cancelled.load(std::memory_order_acquire);
        if (!skip)
        {
            if (!UploadOne(device, *request))
                ErrorString("AsyncResourceUpload failed.");
            if (!request->name.empty())
                device.SetTextureName(request->textureID, request->name.c_str());
        }
        // Must come before Finish, which clears ringBytes and offers the record for reuse.
        m_Ring.Release(request->ringBytes);
        Finish(request);
        // Compares the pointers only; after Finish the record may already belong to another user
        // and must not be read.
        if (request == finish)
            break;
    }
    SizeRing(bufferSizeMB);
    StartReads();
}

// Blocks until the given use of the request is finished, by running Process in slices of 2 ms.
// Requests ahead of it in the queue are uploaded on the way, since order is kept.
void AsyncUploadManager::Sync(GfxDevice& device, AsyncUploadOperation* request, uint64_t sequence, int bufferSizeMB)
{
    while (!IsDone(request, sequence))
    {
        Process(device, 2, bufferSizeMB, request);
        if (IsDone(request, sequence))
            return;
        // Wait for the oldest read, or its fitting job, instead of spinning.
        const ReadSlot& slot = m_Slots[m_NextSlotToService];
        if (slot.busy && slot.request != nullptr)
        {
            AsyncReadWaitForCompletion(slot.request->read);
            if (!slot.request->fitFence.IsEmpty())
                WaitForFence(slot.request->fitFence);
        }
    }
}

// --- the process-wide manager ----------------------------------------------------------------

namespace
{
AsyncUploadManager* s_AsyncUploadManager = nullptr;

// Ties the manager's lifetime to the static init and cleanup registry, which is given the create
// and destroy functions below.
StaticInitCleanupRegistration s_AsyncUploadManagerRegistration(&CreateAsyncResourceUploadManager,
                                                               &DestroyAsyncResourceUploadManager, 0);
}  // namespace

AsyncUploadManager* GetAsyncUploadManager()
{
    return s_AsyncUploadManager;
}

void CreateAsyncResourceUploadManager(void*)
{
    // A repeated call keeps the existing manager and the requests it holds.
    if (s_AsyncUploadManager == nullptr)
        s_AsyncUploadManager = OMBRA_NEW(AsyncUploadManager, kMemDefault)();
}

void DestroyAsyncResourceUploadManager(void*)
{
    OMBRA_DELETE(s_AsyncUploadManager, kMemDefault);
    // Cleared so that GetAsyncUploadManager returns null from here on, which its callers can test,
    // and so that a later create makes a new manager.
    s_AsyncUploadManager = nullptr;
}
