#pragma once
// Threads and the runtime.
//
// Only threads attached to the runtime may touch managed objects: the
// collector stops and scans exactly those. The thread that initialises the
// runtime (the first to allocate, or the one calling ScriptingRuntimeInit) is
// the main thread and is attached for good; finalisers run only there.
// Another thread attaches before its first managed access and detaches
// before it ends (a thread that ends attached is detached on its way out).
//
//   std::thread worker([] {
//     quarn::ThreadAttachment attached;   // attach for this scope
//     auto list = quarn::New<quarn::List<int>>();
//   });

#include "Platform/Quarn/Metadata/Metadata.h"

namespace quarn
{

// Initialises the collector (once) and attaches the calling thread as the
// main thread if nothing is initialised yet.
void EnsureRuntimeInitialized();

bool IsMainThread() noexcept;
// The calling thread's record, or null when it is not attached.
Thread* CurrentThread() noexcept;
// Attaches the calling thread (a no-op when already attached).
Thread* AttachCurrentThread();
// Detaches the calling thread; the main thread stays attached.
void DetachCurrentThread();

class ThreadAttachment
{
public:
    ThreadAttachment();
    ~ThreadAttachment();
    ThreadAttachment(const ThreadAttachment&) = delete;
    ThreadAttachment& operator=(const ThreadAttachment&) = delete;

private:
    bool attachedHere_;
};

}  // namespace quarn
