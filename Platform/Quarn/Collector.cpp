// Managed allocation, finalisers and stress mode.

#include "Platform/Quarn/Collector.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "Platform/Quarn/CollectorInternal.h"
#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/GcAllocator.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Threads.h"

#if defined(__SANITIZE_ADDRESS__)
// The collector finds live objects by scanning thread stacks. The address
// sanitizer's fake stacks (for use-after-return checks) live elsewhere and
// would hide references held in local variables.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=0"; }
#endif

namespace quarn {
namespace {

// What a block is, passed to the collector with its finaliser: a raw block
// (GcAllocator storage), a plain object, or else the object's destroy function.
constexpr std::uintptr_t kRawBlock = 1;
constexpr std::uintptr_t kPlainObject = 2;

std::atomic<std::uint32_t> g_stressEvery{0};
std::atomic<std::uint64_t> g_allocations{0};
thread_local bool t_collecting = false;

struct PendingFinalizer {
  Object* object;
  void (*destroy)(Object*);
};

struct FinalizerQueue {
  std::mutex mutex;
  std::deque<PendingFinalizer, detail::RootAllocator<PendingFinalizer>> pending;
};
FinalizerQueue& Finalizers() {
  static FinalizerQueue* queue = new FinalizerQueue;
  return *queue;
}

// Reclaimed objects stay here, poisoned, so that their memory is not handed
// out again while a stale pointer might still read it.
struct Quarantine {
  static constexpr std::size_t kSize = 8192;
  std::mutex mutex;
  void** slots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(kSize * sizeof(void*)));
  std::size_t next = 0;
};
Quarantine& TheQuarantine() {
  static Quarantine* quarantine = new Quarantine;
  return *quarantine;
}

void Poison(void* block, bool isObject) {
  std::size_t size = GC_size(block);
  const Class* original = isObject ? static_cast<Object*>(block)->GetClass() : nullptr;
  std::memset(block, 0xdb, size);
  if (isObject) {
    std::uintptr_t marker = detail::kCollectedClass;
    std::memcpy(static_cast<char*>(block) + sizeof(void*), &marker, sizeof marker);
    if (size >= sizeof(Object) + sizeof(void*)) std::memcpy(static_cast<char*>(block) + sizeof(Object), &original, sizeof original);
  }
  Quarantine& q = TheQuarantine();
  std::lock_guard lock(q.mutex);
  q.slots[q.next] = block;
  q.next = (q.next + 1) % Quarantine::kSize;
}

// Called by the collector's finaliser pass, on whichever attached thread
// runs it: poisons what needs no finaliser, queues the rest for the main thread.
void OnUnreachable(void* block, void* data) {
  auto tag = reinterpret_cast<std::uintptr_t>(data);
  if (tag == kRawBlock || tag == kPlainObject) {
    Poison(block, tag == kPlainObject);
    return;
  }
  FinalizerQueue& q = Finalizers();
  std::lock_guard lock(q.mutex);
  q.pending.push_back({static_cast<Object*>(block), reinterpret_cast<void (*)(Object*)>(data)});
}

void RequireAttached() {
  if (!detail::IsCurrentThreadAttached())
    Fatal("managed memory touched on a thread not attached to the runtime: attach it first (quarn::ThreadAttachment)");
}

void StressCollect() {
  t_collecting = true;
  GC_gcollect();
  GC_invoke_finalizers();
  t_collecting = false;
}

void* AllocateBlock(std::size_t size, bool pointerFree, std::uintptr_t tag) {
  EnsureRuntimeInitialized();
  RequireAttached();
  std::uint32_t every = g_stressEvery.load(std::memory_order_relaxed);
  if (every != 0 && !t_collecting && g_allocations.fetch_add(1, std::memory_order_relaxed) % every == every - 1) StressCollect();
  void* block = pointerFree ? GC_MALLOC_ATOMIC(size) : GC_MALLOC(size);
  if (block == nullptr) Fatal("out of managed memory (%zu bytes requested)", size);
  if (pointerFree) std::memset(block, 0, size);
  if (every != 0) GC_register_finalizer_no_order(block, &OnUnreachable, reinterpret_cast<void*>(tag), nullptr, nullptr);
  return block;
}

bool PopFinalizer(PendingFinalizer& next) {
  FinalizerQueue& q = Finalizers();
  std::lock_guard lock(q.mutex);
  if (q.pending.empty()) return false;
  next = q.pending.front();
  q.pending.front() = PendingFinalizer{};  // a stale copy in the queue's storage would keep the memory alive
  q.pending.pop_front();
  return true;
}

void RunFinalizer(const PendingFinalizer& finalizer) {
  try {
    finalizer.destroy(finalizer.object);
  } catch (const ManagedException& e) {
    detail::ReportUnhandledException(e.GetException().Get());
  } catch (const std::exception& e) {
    Report(LogSeverity::Error, "Exception in the finaliser of a managed object: %s", e.what());
  } catch (...) {
    Report(LogSeverity::Error, "Unknown exception in the finaliser of a managed object");
  }
}

}  // namespace

namespace detail {

void* AllocateManaged(std::size_t size, bool pointerFree) { return AllocateBlock(size, pointerFree, kPlainObject); }

void* AllocateGcBlock(std::size_t bytes, bool pointerFree) { return AllocateBlock(bytes, pointerFree, kRawBlock); }

void RegisterFinalizer(Object* object, void (*destroy)(Object*)) {
  GC_register_finalizer_no_order(object, &OnUnreachable, reinterpret_cast<void*>(destroy), nullptr, nullptr);
}

void InitializeStressFromEnvironment() {
  if (const char* value = std::getenv("QUARN_GC_STRESS")) {
    long every = std::strtol(value, nullptr, 10);
    if (every > 0) SetGCStress(static_cast<std::uint32_t>(every));
  }
}

}  // namespace detail

void Collect() {
  EnsureRuntimeInitialized();
  RequireAttached();
  GC_gcollect();
  if (IsMainThread()) RunPendingFinalizers();
  else GC_invoke_finalizers();
}

void RunPendingFinalizers() {
  static thread_local bool running = false;
  if (!IsMainThread() || running) return;
  running = true;
  GC_invoke_finalizers();
  bool poison = GCStress() != 0;
  PendingFinalizer next{};
  while (PopFinalizer(next)) {
    RunFinalizer(next);
    if (poison) Poison(next.object, true);
  }
  running = false;
}

std::size_t PendingFinalizerCount() {
  FinalizerQueue& q = Finalizers();
  std::lock_guard lock(q.mutex);
  return q.pending.size();
}

void SetGCStress(std::uint32_t collectEveryNAllocations) {
  g_stressEvery.store(collectEveryNAllocations, std::memory_order_relaxed);
}

std::uint32_t GCStress() noexcept { return g_stressEvery.load(std::memory_order_relaxed); }

HeapStatistics GetHeapStatistics() {
  EnsureRuntimeInitialized();
  return HeapStatistics{GC_get_heap_size(), GC_get_free_bytes(), static_cast<std::size_t>(GC_get_gc_no())};
}

}  // namespace quarn
