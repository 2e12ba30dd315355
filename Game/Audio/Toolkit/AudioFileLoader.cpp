// The background file loader. Sections: the worker and its reports; storage
// by allocation mode; the load operation (adding files, loading one file);
// the loader (starting, the main-thread handlers, folders, the synchronous
// load).
#include "Game/Audio/Toolkit/AudioFileLoader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Platform/Quarn/IO/File.h"

namespace Game
{

using quarn::Ref;
using Buffers = AudioLoadOperation::Buffers;

// ---- The worker and its reports ----------------------------------------------------

LoaderWorker::~LoaderWorker()
{
    // Destroying a std::thread that is still joinable ends the process, so the thread is joined
    // first.
    Join();
}

// Does nothing when no thread was started or it was joined already, so repeated calls are
// harmless. The main thread may only call this when the worker no longer needs it: a worker
// waiting in Allocate is freed by DispatchReports alone, and joining it then would block both.
void LoaderWorker::Join()
{
    if (thread.joinable())
        thread.join();
}

namespace
{

// What the worker posts, delivered in order by DispatchReports.
class ProgressReport final : public quarn::Object
{
public:
    explicit ProgressReport(const ProgressInfo& value) : info(value) {}
    ProgressInfo info;
    QUARN_CLASS("Game", ProgressReport, quarn::Object) { QUARN_FIELD(info); }
};

// The last report of each thread. `failed` means an exception escaped the work; a file that could
// not be loaded leaves it false and is recorded in the operation's status by Fail instead.
class CompletionReport final : public quarn::Object
{
public:
    CompletionReport(bool workFailed, bool workCancelled) : failed(workFailed), cancelled(workCancelled) {}
    bool failed;
    bool cancelled;
    QUARN_CLASS("Game", CompletionReport, quarn::Object) {}
};

// Storage the worker waits for; served on the main thread.
class AllocationRequest final : public quarn::Object
{
public:
    AllocationRequest(std::int32_t allocationMode, std::int32_t count, Ref<quarn::String> allocationName)
        : mode(allocationMode), frames(count), name(allocationName)
    {
    }
    std::int32_t mode;
    std::int32_t frames;
    // Used by the fixed mode only; AllocateHere ignores it for pooled storage.
    Ref<quarn::String> name;
    // Written by the main thread before `done` is set and read by the worker after it has seen
    // `done`, both under s_ReportLock.
    Ref<SampleBuffer> result;
    bool failed = false;
    bool done = false;
    QUARN_CLASS("Game", AllocationRequest, quarn::Object)
    {
        QUARN_FIELD(name);
        QUARN_FIELD(result);
    }
};

// Guards the report list and the allocation requests' done flags.
std::mutex s_ReportLock;
// Shared by all requests, so a waiter checks the done flag of its own request after waking.
std::condition_variable s_AllocationServed;

}  // namespace

// Leaves `data` null, which is how IsProgressOnly tells a fraction from a loaded file.
ProgressInfo ProgressInfo::Progress(Ref<quarn::String> name, float fraction)
{
    ProgressInfo info;
    info.progress = fraction;
    info.fileName = name;
    return info;
}

// `buffers` must not be null, or OnProgress would deliver the report as plain progress.
ProgressInfo ProgressInfo::Loaded(Ref<Buffers> buffers, Ref<quarn::String> name)
{
    ProgressInfo info;
    info.progress = 1.0f;
    info.data = buffers;
    info.fileName = name;
    return info;
}

// Holds the lock for the append only. It is not recursive, so no caller may hold s_ReportLock
// here.
void AudioFileLoader::Post(Ref<quarn::Object> report)
{
    std::lock_guard hold(s_ReportLock);
    reports->Add(report);
}

// ---- Storage by allocation mode -------------------------------------------------------

namespace
{

// Allocates on the calling thread, so modes 1 and 2 may come here on the main thread only. Any
// other mode wraps a new array and can run on the worker.
Ref<SampleBuffer> AllocateHere(std::int32_t mode, std::int32_t frames, const Ref<quarn::String>& name)
{
    if (mode == SampleAllocationMode::Pooled)
        return AudioToolkitManager::AllocateWindow(frames);
    if (mode == SampleAllocationMode::Fixed)
        return AudioToolkitManager::AllocateFixedWindow(frames, name);
    return quarn::New<SampleBuffer>(quarn::Array<float>::New(frames));
}

}  // namespace

Ref<SampleBuffer> AudioFileLoader::Allocate(std::int32_t mode, std::int32_t frames, Ref<quarn::String> name)
{
    // Storage over an array of its own needs no allocator, so the worker makes it without a round
    // trip to the main thread.
    bool onAllocator = mode == SampleAllocationMode::Pooled || mode == SampleAllocationMode::Fixed;
    if (!onAllocator || quarn::IsMainThread())
        return AllocateHere(mode, frames, name);
    // The allocator is main-thread only: ask the main thread and wait.
    auto request = quarn::New<AllocationRequest>(mode, frames, name);
    GetInstance()->Post(request);
    {
        std::unique_lock hold(s_ReportLock);
        // The predicate covers a request served before the wait begins as well as spurious
        // wake-ups. The wait lasts until the main thread runs DispatchReports, so a caller that
        // blocks the main thread for a load has to keep dispatching.
        s_AllocationServed.wait(hold, [&] { return request->done; });
    }
    // An exception raised by the allocator stays on the main thread; the worker learns of it
    // through the flag and raises one of its own, which LoadFile turns into an error code.
    if (request->failed)
        quarn::Throw<ToolkitException>(ToolkitTexts::kLoaderAllocationFailed);
    return request->result;
}

// ---- The load operation --------------------------------------------------------------

AudioLoadOperation::AudioLoadOperation(std::int32_t pathCapacity, std::int32_t mode, Ref<FileLoadedCallback> callback,
                                       bool mono)
    : pendingPaths(quarn::New<quarn::List<Ref<quarn::String>>>(std::max(pathCapacity, 0))), allocationMode(mode),
      forceMono(mono)
{
    fileLoadedCallback = callback;
}

// Checks the path and stores its resolved form, so the worker only has to open it. A queued
// operation is still New and accepts files until its turn comes.
bool AudioLoadOperation::AddFile(Ref<quarn::String> filePath, std::int32_t pathKind)
{
    // The worker takes paths off this list without a lock, so the list must not change on the main
    // thread once the operation runs.
    if (get_Status() != AudioLoadStatus::New || !filePath)
        return false;
    std::string text = filePath->ToUtf8();
    std::size_t dot = text.rfind('.');
    std::size_t slash = text.find_last_of("/\\");
    // The last dot must belong to the file name, not to a folder: in "a.b/c" the dot at 1 lies
    // before the slash at 3, so the path has no extension and is refused.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    if (!AudioFileReader::IsSupportedExtension(quarn::Str(text.substr(dot))))
        return false;
    // A path from a list stays inside its base folder.
    if (pathKind >= 0 && pathKind <= 2 && !AudioFilePaths::IsSafeName(filePath))
        return false;
    Ref<quarn::String> resolved = AudioToolkitUtils::ResolvePath(filePath, pathKind, false);
    if (!quarn::File::Exists(resolved))
        return false;
    pendingPaths->Add(resolved);
    return true;
}

void AudioLoadOperation::MarkRunning()
{
    set_Status(AudioLoadStatus::Loading);
    // Taken once, before the thread starts, so a progress callback set later brings no progress
    // reports for this operation.
    reportProgress = static_cast<bool>(progressCallback);
}

// Skips null entries, since an array whose allocation failed half-way is only partly filled.
void AudioLoadOperation::ReleaseAll(Ref<Buffers> buffers)
{
    if (!buffers)
        return;
    for (const Ref<SampleBuffer>& buffer : *buffers)
        if (buffer)
            buffer->Release();
}

// Records the error and the status and returns false; LoadNextFile and LoadFile ignore that value
// and return null to end the worker's loop.
bool AudioLoadOperation::Fail(std::int32_t code)
{
    set_Error(code);
    set_Status(AudioLoadStatus::Failed);
    return false;
}

// Takes the first pending path, opens it and has LoadFile fill its buffers. Null ends the loop in
// Run, and the status tells the cases apart: Done when the list was empty, Failed after Fail.
Ref<Buffers> AudioLoadOperation::LoadNextFile(Ref<LoaderWorker> worker, Ref<quarn::Array<float>> buffer)
{
    if (pendingPaths->Count() == 0)
    {
        set_Status(AudioLoadStatus::Done);
        return nullptr;
    }
    Ref<quarn::String> next = (*pendingPaths)[0];
    // Removed before it is opened, so a file that fails is not tried again.
    pendingPaths->RemoveAt(0);
    Ref<AudioFileReader> reader;
    try
    {
        reader = AudioFileReader::Open(next);
    }
    catch (const quarn::ManagedException&)
    {
        Fail(AudioLoadError::FileFailed);
        return nullptr;
    }
    // The reader is disposed on both ways out, whether LoadFile returns or throws.
    try
    {
        Ref<Buffers> result = LoadFile(worker, reader, buffer);
        reader->Dispose();
        return result;
    }
    catch (...)
    {
        reader->Dispose();
        throw;
    }
}

// Allocates one buffer per output channel for the whole file, then fills them chunk by chunk.
// Files of two or more channels go through the shared read buffer to be separated; a single
// channel is read straight into its storage.
Ref<Buffers> AudioLoadOperation::LoadFile(Ref<LoaderWorker> worker, Ref<AudioFileReader> reader,
                                          Ref<quarn::Array<float>> buffer)
{
    const std::int32_t channels = reader->get_Channels();
    // Set before any samples are read, because the progress reports below and the loaded report in
    // Run take the file's name from here.
    set_CurrentName(reader->get_Name());
    // Zero channels or a buffer without room for one frame would read
    // nothing, for ever.
    if (channels < 1 || channels > AudioFileReader::MaxChannels || (channels >= 2 && buffer->Length() / channels < 1))
    {
        Fail(AudioLoadError::FileFailed);
        return nullptr;
    }
    const std::int32_t frames = reader->get_FrameCount();
    // One buffer for a single channel or forced mono, else one per channel: a stereo file gives 2,
    // or 1 with forceMono.
    const std::int32_t entries = channels < 2 || forceMono ? 1 : channels;
    Ref<Buffers> result = Buffers::New(entries);
    for (std::int32_t i = 0; i < entries; ++i)
    {
        try
        {
            (*result)[i] = AudioFileLoader::Allocate(allocationMode, frames, reader->get_Name());
        }
        catch (const quarn::ManagedException&)
        {
            // The buffers of the earlier channels are given back, as the caller receives null and
            // could not release them.
            ReleaseAll(result);
            Fail(allocationMode == SampleAllocationMode::Fixed ? AudioLoadError::FixedAllocation
                                                               : AudioLoadError::PooledAllocation);
            return nullptr;
        }
    }
    auto progress = [&](std::int32_t written) {
        if (reportProgress)
            AudioFileLoader::GetInstance()->Post(quarn::New<ProgressReport>(ProgressInfo::Progress(
                get_CurrentName(), frames > 0 ? static_cast<float>(written) / static_cast<float>(frames) : 1.0f)));
    };
    std::int32_t written = 0;
    if (channels >= 2)
    {
        // Whole frames that fit the read buffer. With 16384 floats, two channels give 8192 frames;
        // six give 2730 and leave the last 4 floats unused.
        const std::int32_t chunk = buffer->Length() / channels;
        float* values = buffer->Data();
        for (;;)
        {
            // Checked once per chunk, so a cancel takes effect after at most one more read. The
            // half-filled buffers have not been handed to anyone and are released here.
            if (worker && worker->get_CancellationPending())
            {
                ReleaseAll(result);
                return nullptr;
            }
            std::int32_t n = reader->ReadSamples(buffer, 0, chunk);
            if (forceMono)
            {
                // Adds the second channel to the first in place; the copy below then picks up
                // channel 0 alone. In a stereo buffer, frame 3 becomes values[6] + values[7].
                for (std::int32_t f = 0; f < n; ++f)
                    values[f * channels] += values[f * channels + 1];
                (*result)[0]->CopyFromInterleavedAt(buffer, n, written, 0, channels);
            }
            else
            {
                for (std::int32_t j = 0; j < channels; ++j)
                    (*result)[j]->CopyFromInterleavedAt(buffer, n, written, j, channels);
            }
            written += n;
            progress(written);
            // A short read marks the end of the file. When the length is an exact multiple of the
            // chunk, one more read is needed: 16384 frames in chunks of 8192 take three, the last
            // returning 0.
            if (n < chunk)
                break;
        }
        return result;
    }
    Ref<SampleBuffer> only = (*result)[0];
    // A file of no frames skips the loop and returns its empty buffer without a progress report.
    while (written < frames)
    {
        if (worker && worker->get_CancellationPending())
        {
            ReleaseAll(result);
            return nullptr;
        }
        // Reads at the buffer's own offset, because a window may start inside a larger array. The
        // minimum keeps the last read within it: 40000 frames are read as 16384, 16384 and 7232.
        std::int32_t n = reader->ReadSamples(only->get_Samples(), only->get_Offset() + written,
                                             std::min(frames - written, kMonoChunk));
        written += n;
        progress(written);
        // Ends the loop when the reader delivers nothing although frames are still expected;
        // without it the loop would never finish.
        if (n <= 0)
            break;
    }
    return result;
}

// ---- The loader ---------------------------------------------------------------------

AudioFileLoader::AudioFileLoader()
    : waitingOperations(quarn::New<quarn::List<Ref<AudioLoadOperation>>>()),
      readBuffer(quarn::Array<float>::New(std::max(AudioOutputInfo::get_StreamCacheBlocks(), 0) *
                                          AudioLoadOperation::kMonoChunk)),
      syncReadBuffer(quarn::Array<float>::New(std::max(AudioOutputInfo::get_StreamCacheBlocks(), 0) *
                                              AudioLoadOperation::kMonoChunk)),
      reports(quarn::New<quarn::List<Ref<quarn::Object>>>())
{
}

Ref<AudioFileLoader> AudioFileLoader::GetInstance()
{
    // The worker thread only reaches an instance that already exists (its
    // operation was started through it).
    if (!s_Instance)
        s_Instance = quarn::New<AudioFileLoader>();
    return s_Instance;
}

void AudioFileLoader::Update()
{
    if (s_Instance)
        s_Instance->DispatchReports();
}

Ref<AudioLoadOperation> AudioFileLoader::NewOperation(std::int32_t pathCapacity, std::int32_t mode,
                                                      Ref<FileLoadedCallback> callback, bool mono)
{
    return quarn::New<AudioLoadOperation>(pathCapacity, mode, callback, mono);
}

// Paths that AddFile refuses are skipped without notice. If none is accepted, the operation still
// starts, ends as Done and calls its completion callback.
void AudioFileLoader::LoadFiles(Ref<Paths> paths, std::int32_t pathKind, Ref<SampleLibrary> handler, std::int32_t mode,
                                Ref<LoadCompletedCallback> completion, bool mono)
{
    Ref<FileLoadedCallback> received;
    if (handler)
        received = FileLoadedCallback::FromCallable(
            [handler](Ref<Buffers> buffers, Ref<quarn::String> name) { handler->AddBuffers(buffers, name); });
    Ref<AudioLoadOperation> operation = NewOperation(paths->Length(), mode, received, mono);
    for (const Ref<quarn::String>& path : *paths)
        operation->AddFile(path, pathKind);
    operation->set_CompletionCallback(completion);
    StartOperation(operation);
}

// Loads the regular files directly inside the folder, not those in subfolders. An unsafe name or a
// missing folder raises a ToolkitException before anything is started.
void AudioFileLoader::LoadFolder(Ref<quarn::String> folder, std::int32_t pathKind, Ref<SampleLibrary> handler,
                                 std::int32_t mode, Ref<LoadCompletedCallback> completion, bool mono)
{
    if (pathKind >= 0 && pathKind <= 2 && !AudioFilePaths::IsSafeName(folder))
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kUnsafeSoundFileName) + folder->ToUtf8());
    std::string resolved = AudioToolkitUtils::ResolvePath(folder, pathKind, false)->ToUtf8();
    std::error_code error;
    if (!std::filesystem::is_directory(resolved, error))
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kLoaderFolderMissing) + resolved);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(resolved, error))
        if (entry.is_regular_file(error))
            files.push_back(std::filesystem::absolute(entry.path()).string());
    // With no files at all no operation is started, so the completion callback is not called. A
    // folder holding only unsupported files does start one, since AddFile filters extensions
    // later.
    if (files.empty())
        return;
    // Directory order is the file system's; sorted, a folder loads the same
    // way everywhere.
    std::sort(files.begin(), files.end());
    Ref<Paths> paths = Paths::New(static_cast<std::int32_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i)
        (*paths)[static_cast<std::int32_t>(i)] = quarn::Str(files[i]);
    // The paths are absolute by now, so they go in as kind 3, outside the kinds 0 to 2 whose names
    // AddFile checks.
    LoadFiles(paths, 3, handler, mode, completion, mono);
}

void AudioFileLoader::StartOperation(Ref<AudioLoadOperation> operation)
{
    // A worker exists exactly while an operation is current, so it serves as the busy flag. It
    // stays set during a completion callback, and an operation started from there is queued.
    if (worker)
    {
        waitingOperations->Add(operation);
        return;
    }
    worker = quarn::New<LoaderWorker>();
    currentOperation = operation;
    operation->MarkRunning();
    Run();
}

void AudioFileLoader::Run()
{
    // Assigning to a std::thread that is still joinable would end the process.
    worker->Join();
    // The thread captures nothing managed (its closure lives in memory the
    // collector does not scan): once attached it takes the loader, the worker,
    // the operation and the buffer from the instance, which keeps all four
    // until the thread's completion report has been delivered.
    worker->thread = std::thread([]() {
        // Declared first so that it is destroyed last, after the managed references below have
        // gone.
        quarn::ThreadAttachment attached;
        Ref<AudioFileLoader> loader = s_Instance;
        Ref<LoaderWorker> running = loader->worker;
        Ref<AudioLoadOperation> current = loader->currentOperation;
        Ref<quarn::Array<float>> buffer = loader->readBuffer;
        bool failed = false;
        bool cancelled = false;
        try
        {
            // CancelAll may have been called before the thread got this far; then no file is
            // opened.
            if (running->get_CancellationPending())
                cancelled = true;
            else
            {
                while (Ref<Buffers> data = current->LoadNextFile(running, buffer))
                    loader->Post(quarn::New<ProgressReport>(ProgressInfo::Loaded(data, current->get_CurrentName())));
                cancelled = current->get_Status() == AudioLoadStatus::Cancelled;
            }
        }
        catch (...)
        {
            // An exception leaving a thread's function would end the process, so it is turned into
            // a flag for the main thread.
            failed = true;
        }
        // Must stay the last step: the main thread joins this thread on receiving the report, so
        // nothing after it may wait for the main thread.
        loader->Post(quarn::New<CompletionReport>(failed, cancelled));
    });
}

// Runs until the queue is empty, so reports posted while it is delivering are handled in the same
// call.
bool AudioFileLoader::DispatchReports()
{
    bool any = false;
    for (;;)
    {
        Ref<quarn::Object> report;
        {
            // The lock covers only the removal. Handlers run without it, because a callback may
            // take long or lead to another Post, and the worker must be able to post meanwhile.
            std::lock_guard hold(s_ReportLock);
            if (reports->Count() == 0)
                return any;
            report = (*reports)[0];
            reports->RemoveAt(0);
        }
        any = true;
        if (Ref<AllocationRequest> request = quarn::As<AllocationRequest>(report))
        {
            Ref<SampleBuffer> made;
            bool failed = false;
            try
            {
                made = AllocateHere(request->mode, request->frames, request->name);
            }
            catch (const quarn::ManagedException&)
            {
                failed = true;
            }
            {
                // The result and the failure flag are set under the same lock as `done`, so the
                // woken worker sees all three together.
                std::lock_guard hold(s_ReportLock);
                request->result = made;
                request->failed = failed;
                request->done = true;
            }
            s_AllocationServed.notify_all();
        }
        else if (Ref<ProgressReport> progress = quarn::As<ProgressReport>(report))
            OnProgress(progress->info);
        else if (Ref<CompletionReport> end = quarn::As<CompletionReport>(report))
            OnCompleted(end->failed, end->cancelled);
    }
}

void AudioFileLoader::OnProgress(const ProgressInfo& info)
{
    Ref<AudioLoadOperation> operation = currentOperation;
    if (!operation)
        return;
    if (!info.IsProgressOnly())
    {
        if (Ref<FileLoadedCallback> callback = operation->get_FileLoadedCallback())
            callback->Invoke(info.data, info.fileName);
    }
    else if (Ref<LoadProgressCallback> callback = operation->get_ProgressCallback())
        callback->Invoke(info.fileName, info.progress);
}

void AudioFileLoader::OnCompleted(bool failed, bool cancelled)
{
    // The thread has nothing left to do after posting its completion report, so this wait is
    // short.
    worker->Join();
    Ref<AudioLoadOperation> operation = currentOperation;
    // With neither flag set, the status that LoadNextFile left, Done or Failed, is kept for the
    // callback to read.
    if (failed)
        operation->set_Status(AudioLoadStatus::Failed);
    else if (cancelled)
    {
        operation->set_Status(AudioLoadStatus::Cancelled);
        waitingOperations->Clear();
    }
    // Runs while this operation is still current and before the queue is looked at, so an
    // operation the callback starts is picked up below.
    if (Ref<LoadCompletedCallback> completion = operation->get_CompletionCallback())
        completion->Invoke(operation);
    if (waitingOperations->Count() == 0)
    {
        worker = nullptr;
        currentOperation = nullptr;
        return;
    }
    Ref<AudioLoadOperation> next = (*waitingOperations)[0];
    waitingOperations->RemoveAt(0);
    currentOperation = next;
    next->MarkRunning();
    // The worker object is reused, and a cancel meant for the previous operation would otherwise
    // stop this one before its first file.
    worker->cancel.store(false, std::memory_order_release);
    Run();
}

// Returns without waiting for the thread. Operations dropped from the queue never start, and their
// completion callbacks are not called.
void AudioFileLoader::CancelAll()
{
    if (!worker)
        return;
    waitingOperations->Clear();
    worker->CancelAsync();
}

// Reads the whole file before returning, null when it is refused or storage fails. The reader is
// not disposed here; that remains with the caller.
Ref<Buffers> AudioFileLoader::LoadReader(Ref<AudioFileReader> reader, std::int32_t mode)
{
    const std::int32_t channels = reader->get_Channels();
    // No channels, or no room for one frame, would read nothing for ever.
    if (channels < 1 || channels > AudioFileReader::MaxChannels ||
        (channels >= 2 && syncReadBuffer->Length() / channels < 1))
        return nullptr;
    const std::int32_t frames = reader->get_FrameCount();
    Ref<Buffers> result = Buffers::New(channels);
    bool anyFailed = false;
    for (std::int32_t i = 0; i < channels; ++i)
    {
        try
        {
            (*result)[i] = Allocate(mode, frames, reader->get_Name());
        }
        catch (const quarn::ManagedException&)
        {
            anyFailed = true;
        }
    }
    // The loop above goes on after a failure, so the array may have gaps among its buffers;
    // ReleaseAll skips them.
    if (anyFailed)
    {
        AudioLoadOperation::ReleaseAll(result);
        return nullptr;
    }
    if (channels == 1)
    {
        Ref<SampleBuffer> only = (*result)[0];
        // A single channel is read in one call straight into its storage, without the shared
        // buffer.
        reader->ReadSamples(only->get_Samples(), only->get_Offset(), frames);
        return result;
    }
    const std::int32_t chunk = syncReadBuffer->Length() / channels;
    std::int32_t written = 0;
    for (;;)
    {
        std::int32_t n = reader->ReadSamples(syncReadBuffer, 0, chunk);
        for (std::int32_t i = 0; i < channels; ++i)
            (*result)[i]->CopyFromInterleavedAt(syncReadBuffer, n, written, i, channels);
        written += n;
        // As in LoadFile, fewer frames than asked for mean the end of the file.
        if (n < chunk)
            break;
    }
    return result;
}

}  // namespace Game

QUARN_DEFINE(Game::ProgressInfo);
QUARN_DEFINE(Game::AudioLoadOperation);
QUARN_DEFINE(Game::AudioFileLoader);
QUARN_DEFINE(Game::LoaderWorker);
QUARN_DEFINE(Game::ProgressReport);
QUARN_DEFINE(Game::CompletionReport);
QUARN_DEFINE(Game::AllocationRequest);
