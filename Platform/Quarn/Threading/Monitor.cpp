// Object locks: one record per object whose lock is held or waited for.
//
// Objects never move, so an object's address names its lock while anybody
// holds or waits for it (they hold a reference, so the object stays alive).
// A record counts its users (one per Enter not yet matched by an Exit) and
// is dropped when the last one leaves, so no record outlives its object.

#include "Platform/Quarn/Threading/Monitor.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "Platform/Quarn/Exceptions.h"

namespace quarn
{
namespace
{

struct LockRecord
{
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    std::int32_t depth = 0;  // entries of the owner
    std::int32_t users = 0;  // entries not yet exited (owner and waiters) and looks in progress; table-guarded
};

struct LockTable
{
    std::mutex mutex;
    std::unordered_map<const Object*, std::unique_ptr<LockRecord>> records;
};

LockTable& Locks()
{
    static LockTable* table = new LockTable;  // never destroyed: threads may still exit locks at process end
    return *table;
}

LockRecord& Use(const Object* object)
{
    LockTable& table = Locks();
    std::lock_guard lock(table.mutex);
    std::unique_ptr<LockRecord>& record = table.records[object];
    if (!record)
        record = std::make_unique<LockRecord>();
    ++record->users;
    return *record;
}

void Leave(const Object* object)
{
    LockTable& table = Locks();
    std::lock_guard lock(table.mutex);
    auto found = table.records.find(object);
    if (found != table.records.end() && --found->second->users == 0)
        table.records.erase(found);
}

// Releases one entry of the calling thread; false when it does not own the
// lock. The record is used while it is looked at, so that no other thread's
// exit drops it meanwhile.
bool Release(const Object* object)
{
    LockRecord& record = Use(object);
    bool owned;
    {
        std::lock_guard lock(record.mutex);
        owned = record.depth > 0 && record.owner == std::this_thread::get_id();
        if (owned && --record.depth == 0)
        {
            record.owner = std::thread::id();
            record.released.notify_one();
        }
    }
    if (owned)
        Leave(object);  // the entry's use
    Leave(object);      // this look's use
    return owned;
}

}  // namespace

void Monitor::Enter(Ref<Object> object)
{
    if (!object)
        Throw<ArgumentNullException>("obj");
    LockRecord& record = Use(object.Get());
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(record.mutex);
    record.released.wait(lock, [&] { return record.depth == 0 || record.owner == self; });
    record.owner = self;
    ++record.depth;
}

void Monitor::Exit(Ref<Object> object)
{
    if (!object)
        Throw<ArgumentNullException>("obj");
    if (!Release(object.Get()))
        Throw<SynchronizationLockException>();
}

bool Monitor::IsEntered(Ref<Object> object)
{
    if (!object)
        Throw<ArgumentNullException>("obj");
    LockRecord& record = Use(object.Get());
    bool entered;
    {
        std::lock_guard lock(record.mutex);
        entered = record.depth > 0 && record.owner == std::this_thread::get_id();
    }
    Leave(object.Get());
    return entered;
}

MonitorLock::~MonitorLock()
{
    Release(object_.Get());
}

}  // namespace quarn

QUARN_DEFINE(quarn::Monitor);
