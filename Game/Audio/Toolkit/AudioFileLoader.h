#pragma once
// AudioFileLoader: reads sound files (WAV, Ogg Vorbis: AudioFileReader) into
// sample buffers on a background worker, one load operation at a time, and
// hands each loaded file back on the main thread; also the synchronous
// LoadReader. AudioLoadOperation is one operation: the files still to load
// and how their samples are stored (SampleAllocationMode: 1 pooled, 2 fixed,
// any other value a buffer over an array of its own).
//
// Contract:
// - Threads: every public call, every callback and every change of the
//   waiting queue and the current operation happen on the main thread. The
//   worker (a thread attached to the managed runtime) runs LoadNextFile and
//   posts what it has to say (progress, a loaded file, a pooled or fixed
//   allocation it needs, its end) to a queue; DispatchReports, called on the
//   main thread every frame (AudioToolkitManager::Update) or by a caller that
//   waits, delivers them in the order they were posted. The allocator is
//   main-thread only, so the worker waits while the main thread allocates for
//   it. LoadReader runs on the calling thread with a read buffer of its own.
// - Operations: StartOperation starts at once when idle (status 2), else
//   queues; the next queued one starts when the current one's completion
//   callback has run. An operation with no file left completes with status 5;
//   a file that cannot be opened or is refused (channels outside 1-8, a
//   read buffer shorter than one frame, a header claiming more data than the
//   file holds) ends it with error 1, status 4, and the files after it are
//   not loaded; a failed allocation with error 2 (pooled) or 3 (fixed),
//   status 4, what was allocated released. An exception escaping the work
//   gives status 4. CancelAll empties the queue and asks the worker to stop
//   at its next chunk; the current operation still completes.
// - AddFile refuses (false) paths of other extensions, paths naming no file
//   and any path once the operation has started.
// - Buffers handed to the file-loaded callback carry no reference: the
//   receiver retains what it keeps.

#include <atomic>
#include <cstdint>
#include <thread>

#include "Game/App/Audio/AudioFileReader.h"
#include "Game/App/Audio/LoadOperation.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioFileLoader;

// One background thread loading one operation at a time; the loader starts
// it again for every operation. The thread reaches the worker through the
// loader, which keeps it until the thread's last report is delivered.
class LoaderWorker final : public quarn::Object
{
public:
    ~LoaderWorker();

    bool get_CancellationPending() const { return cancel.load(std::memory_order_acquire); }
    void CancelAsync() { cancel.store(true, std::memory_order_release); }
    void Join();

    std::atomic<bool> cancel{false};
    std::thread thread;

    QUARN_CLASS("Game", LoaderWorker, quarn::Object) {}
};

namespace SampleAllocationMode
{
inline constexpr std::int32_t Managed = 0;
inline constexpr std::int32_t Pooled = 1;
inline constexpr std::int32_t Fixed = 2;
}  // namespace SampleAllocationMode

// A report of the worker: a fraction of a file, or a loaded file.
struct ProgressInfo
{
    float progress = 0.0f;
    quarn::Ref<quarn::Array<quarn::Ref<SampleBuffer>>> data;
    quarn::Ref<quarn::String> fileName;

    static ProgressInfo Progress(quarn::Ref<quarn::String> name, float fraction);
    static ProgressInfo Loaded(quarn::Ref<quarn::Array<quarn::Ref<SampleBuffer>>> buffers,
                               quarn::Ref<quarn::String> name);
    bool IsProgressOnly() const { return !data; }

    QUARN_STRUCT("Game", ProgressInfo)
    {
        QUARN_FIELD(progress);
        QUARN_FIELD(data);
        QUARN_FIELD(fileName);
    }
};

class AudioLoadOperation : public LoadOperation
{
public:
    using Buffers = quarn::Array<quarn::Ref<SampleBuffer>>;
    // Frames of a single-channel file read at a time.
    static constexpr std::int32_t kMonoChunk = 16384;

    AudioLoadOperation(std::int32_t pathCapacity, std::int32_t mode, quarn::Ref<FileLoadedCallback> callback,
                       bool mono);

    virtual bool AddFile(quarn::Ref<quarn::String> filePath, std::int32_t pathKind);
    void SetStatus(std::int32_t value) { set_Status(value); }
    void MarkRunning();
    // Worker side: the next file, or null when there is none, it failed or
    // the worker was asked to stop.
    quarn::Ref<Buffers> LoadNextFile(quarn::Ref<LoaderWorker> worker, quarn::Ref<quarn::Array<float>> buffer);
    static void ReleaseAll(quarn::Ref<Buffers> buffers);

    std::int32_t get_AllocationMode() const { return allocationMode; }
    bool get_ForceMono() const { return forceMono; }
    bool get_ReportProgress() const { return reportProgress; }
    std::int32_t get_PendingCount() const { return pendingPaths->Count(); }

    quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> pendingPaths;
    std::int32_t allocationMode = SampleAllocationMode::Managed;
    bool forceMono = false;
    bool reportProgress = false;

    QUARN_CLASS("Game", AudioLoadOperation, LoadOperation)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(pendingPaths, FieldFlags::Private);
        QUARN_FIELD(allocationMode, FieldFlags::Private);
        QUARN_FIELD(forceMono, FieldFlags::Private);
        QUARN_FIELD(reportProgress, FieldFlags::Private);
        QUARN_METHOD(AddFile, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetStatus);
        QUARN_METHOD(MarkRunning);
        QUARN_METHOD(LoadNextFile);
        QUARN_METHOD(ReleaseAll);
        QUARN_METHOD(get_AllocationMode);
        QUARN_METHOD(get_ForceMono);
        QUARN_METHOD(get_ReportProgress);
        QUARN_METHOD(get_PendingCount);
    }

private:
    quarn::Ref<Buffers> LoadFile(quarn::Ref<LoaderWorker> worker, quarn::Ref<AudioFileReader> reader,
                                 quarn::Ref<quarn::Array<float>> buffer);
    bool Fail(std::int32_t code);
};

class AudioFileLoader final : public quarn::Object
{
public:
    using Buffers = AudioLoadOperation::Buffers;
    using Paths = quarn::Array<quarn::Ref<quarn::String>>;

    AudioFileLoader();

    static quarn::Ref<AudioFileLoader> GetInstance();
    // Delivers the instance's reports (nothing before the first GetInstance).
    static void Update();
    static quarn::Ref<AudioLoadOperation> NewOperation(std::int32_t pathCapacity, std::int32_t mode,
                                                       quarn::Ref<FileLoadedCallback> callback, bool mono);

    void LoadFiles(quarn::Ref<Paths> paths, std::int32_t pathKind, quarn::Ref<SampleLibrary> handler, std::int32_t mode,
                   quarn::Ref<LoadCompletedCallback> completion, bool mono);
    void LoadFolder(quarn::Ref<quarn::String> folder, std::int32_t pathKind, quarn::Ref<SampleLibrary> handler,
                    std::int32_t mode, quarn::Ref<LoadCompletedCallback> completion, bool mono);
    void StartOperation(quarn::Ref<AudioLoadOperation> operation);
    void CancelAll();
    quarn::Ref<Buffers> LoadReader(quarn::Ref<AudioFileReader> reader, std::int32_t mode);

    // Main thread: delivers the worker's reports in order, true when any.
    bool DispatchReports();
    bool get_IsBusy() const { return static_cast<bool>(worker); }
    quarn::Ref<AudioLoadOperation> get_CurrentOperation() const { return currentOperation; }
    std::int32_t get_WaitingCount() const { return waitingOperations->Count(); }
    quarn::Ref<quarn::Array<float>> get_ReadBuffer() const { return readBuffer; }

    // Storage of `frames` samples in an allocation mode, made on the main
    // thread (the worker waits for it); raises what the allocator raises.
    static quarn::Ref<SampleBuffer> Allocate(std::int32_t mode, std::int32_t frames, quarn::Ref<quarn::String> name);

    quarn::Ref<LoaderWorker> worker;
    quarn::Ref<AudioLoadOperation> currentOperation;
    quarn::Ref<quarn::List<quarn::Ref<AudioLoadOperation>>> waitingOperations;
    quarn::Ref<quarn::Array<float>> readBuffer;
    quarn::Ref<quarn::Array<float>> syncReadBuffer;
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> reports;

    static inline quarn::Ref<AudioFileLoader> s_Instance;

    QUARN_CLASS("Game", AudioFileLoader, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(worker, FieldFlags::Private);
        QUARN_FIELD(currentOperation, FieldFlags::Private);
        QUARN_FIELD(waitingOperations, FieldFlags::Private);
        QUARN_FIELD(readBuffer, FieldFlags::Private);
        QUARN_FIELD(syncReadBuffer, FieldFlags::Private);
        QUARN_FIELD(reports, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Instance, FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(Update);
        QUARN_METHOD(NewOperation);
        QUARN_METHOD(LoadFiles);
        QUARN_METHOD(LoadFolder);
        QUARN_METHOD(StartOperation);
        QUARN_METHOD(CancelAll);
        QUARN_METHOD(LoadReader);
        QUARN_METHOD(DispatchReports);
        QUARN_METHOD(get_IsBusy);
        QUARN_METHOD(get_CurrentOperation);
        QUARN_METHOD(get_WaitingCount);
        QUARN_METHOD(get_ReadBuffer);
        QUARN_METHOD(Allocate);
    }

    // Worker side.
    void Post(quarn::Ref<quarn::Object> report);

private:
    void OnProgress(const ProgressInfo& info);
    void OnCompleted(bool failed, bool cancelled);
    // Starts the worker's thread on the current operation.
    void Run();
};

}  // namespace Game
