#pragma once
// EventRecord: one event on its way from its producer (the analytics client)
// through a service handler's queue into an archived session and a post.
//
// Contract:
// - Reference counted with an atomic count that starts at 1 (the creator's).
//   Every holder releases its own reference; the last release frees the
//   record with label CloudService. Records cross threads (queued on the
//   main thread, appended on the scheduler's), so nothing in a record changes
//   after it was queued.
// - flags: bit 0 flushes the event's group at once, bit 1 saves the group at
//   once; the value is archived with the event and read back.
// - kind: 0 and 1 plain, 2 grouped apart ("2"), 3 sent alone to the address
//   in groupText (key "3|<address>").

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

namespace OmbraEngine::CloudWebService
{
enum EventRecordFlags : uint32_t
{
    kEventFlushGroup = 1u << 0,
    kEventSaveGroup = 1u << 1,
};

enum EventRecordKind : int32_t
{
    kEventKindPlain = 0,
    kEventKindPlainAlternative = 1,
    kEventKindVersioned = 2,
    kEventKindAlone = 3,
};

struct EventRecord
{
    // A new record with one reference, allocated with label CloudService.
    static EventRecord* Create(const core::string& text, uint32_t flags = 0, int32_t kind = kEventKindPlain,
                               const core::string& groupText = core::string());

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    core::string text{kMemCloudService};       // the event's JSON object
    core::string groupText{kMemCloudService};  // the address of a kind-3 event
    uint32_t flags = 0;
    void* owner = nullptr;  // the producer that queued it
    int32_t kind = kEventKindPlain;
    std::atomic<int32_t> refCount{1};
};
}  // namespace OmbraEngine::CloudWebService
