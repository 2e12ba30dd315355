// The handler tables by kind, the per-class cache of command lists and the
// per-backend entry points.

#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
// Indexed by the kind's low byte; empty slots are null.
constexpr int kTableSlots = 8;
// Indexes 0 and 4 stay null because no kind has that low byte. The table pointers are plain, with
// no lock or atomic, so they must be in place before other threads start transfers.
FieldHandlerTable* s_Tables[kTableSlots] = {};

// The keys whose lists are cached, in the order they are built.
constexpr uint16_t kCachedKeys[] = {kTransferKindRead, kTransferKindWrite, kTransferKindTypeTree,
                                    kTransferKindRemapReferencesOnly, kTransferKindCheckedRead};
constexpr int kCachedKeyCount = int(sizeof(kCachedKeys) / sizeof(kCachedKeys[0]));

// The table is chosen by the key's low byte but the variant by the whole key: 0x107 uses the table
// of kind 7 and turns on referencesOnly. Without a table the list stays as it was passed in.
void BuildList(uint16_t key, quarn::Class* klass, SerializationCommandList& list)
{
    const FieldHandlerTable* table = GetFieldHandlerTable(key);
    if (table != nullptr)
        BuildCommandList(*table, klass, list, key == kTransferKindRemapReferencesOnly);
}
}  // namespace

// Holds the lists of one class for the cached keys. They are all filled before the cache is
// published and not changed afterwards, which lets threads read them without a lock.
class TransferCommandCache
{
public:
    struct Entry
    {
        uint16_t key = 0;
        SerializationCommandList list{kMemSerialization};
    };
    Entry entries[kCachedKeyCount];
};

// A repeated call refills the existing tables in place, so pointers to them stay valid, but
// command lists already cached are not rebuilt.
void BuildFieldHandlerTables(ManagedClassResolver resolver)
{
    ASSERT_MAIN_THREAD();
    constexpr TransferKind kOrder[] = {kTransferKindRead,     kTransferKindReadSwapped, kTransferKindWrite,
                                       kTransferKindTypeTree, kTransferKindRemap,       kTransferKindCheckedRead};
    for (TransferKind kind : kOrder)
    {
        FieldHandlerTable*& table = s_Tables[kind & 0xff];
        if (table == nullptr)
            table = OMBRA_NEW(FieldHandlerTable, kMemSerialization)();
        BuildFieldHandlerTable(*table, kind, resolver);
    }
}

// Frees the tables only; command caches belong to their slots and go through
// DestroyTransferCommandCache. With the slots nulled, GetCachedCommandList returns null even where
// a cache exists.
void ReleaseFieldHandlerTables()
{
    for (FieldHandlerTable*& table : s_Tables)
    {
        OMBRA_DELETE(table, kMemSerialization);
        table = nullptr;
    }
}

const FieldHandlerTable* GetFieldHandlerTable(uint16_t kind)
{
    // Masking drops the variant: 0x107 gives slot 7, while 8 falls outside the table and yields
    // null.
    const int slot = kind & 0xff;
    return slot < kTableSlots ? s_Tables[slot] : nullptr;
}

// The first call on a slot builds the lists for every cached key, whichever was asked for. Later
// calls ignore klass, so a slot must stay with one class. The cache owns the returned list.
const SerializationCommandList* GetCachedCommandList(TransferCommandCacheSlot& slot, quarn::Class* klass, uint16_t key)
{
    // Checked before building, so that a call made without this table does not publish a cache
    // with an empty list for the key.
    if (GetFieldHandlerTable(key) == nullptr)
        return nullptr;
    TransferCommandCache* cache = slot.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        TransferCommandCache* made = OMBRA_NEW(TransferCommandCache, kMemSerialization)();
        for (int i = 0; i < kCachedKeyCount; ++i)
        {
            made->entries[i].key = kCachedKeys[i];
            BuildList(kCachedKeys[i], klass, made->entries[i].list);
        }
        TransferCommandCache* expected = nullptr;
        // The release half publishes the finished lists to the acquire load above. The strong form
        // matters: a spurious failure would leave expected null, and the loop below would
        // dereference it.
        if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel, std::memory_order_acquire))
            cache = made;
        else
        {
            // Another thread published first: use its lists.
            OMBRA_DELETE(made, kMemSerialization);
            cache = expected;
        }
    }
    for (const TransferCommandCache::Entry& entry : cache->entries)
    {
        if (entry.key == key)
            return &entry.list;
    }
    // Reached for a key that has a table but no cached list, such as kind 2 or 7; RunFields then
    // builds a list for that one call.
    return nullptr;
}

// The exchange hands the pointer to one caller only, so a second call finds null. Lists obtained
// from this slot dangle afterwards, so no transfer may still be running them.
void DestroyTransferCommandCache(TransferCommandCacheSlot& slot)
{
    TransferCommandCache* cache = slot.exchange(nullptr, std::memory_order_acq_rel);
    OMBRA_DELETE(cache, kMemSerialization);
}

namespace
{
// The key must match Backend, because the transfer is passed on as an untyped pointer to handlers
// picked by the key.
template <class Backend>
void RunFields(Backend& transfer, uint16_t key, quarn::Object* object, quarn::Class* klass,
               TransferCommandCacheSlot* cache)
{
    // A type tree run goes ahead with a null object; the other kinds have nothing to read or write
    // then.
    if (object == nullptr && key != kTransferKindTypeTree)
        return;
    const SerializationCommandList* list = cache != nullptr ? GetCachedCommandList(*cache, klass, key) : nullptr;
    if (list != nullptr)
    {
        RunSerializationCommands(*list, object, klass, &transfer);
        return;
    }
    SerializationCommandList once(kMemTempAlloc);
    BuildList(key, klass, once);
    RunSerializationCommands(once, object, klass, &transfer);
}
}  // namespace

void TransferScriptFields(BinaryReadTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache)
{
    RunFields(transfer, kTransferKindRead, object, klass, cache);
}
// The cache argument is ignored because this kind is not among the cached keys: its list is
// rebuilt on each call.
void TransferScriptFields(BinaryReadSwappedTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot*)
{
    RunFields(transfer, kTransferKindReadSwapped, object, klass, nullptr);
}
void TransferScriptFields(BinaryWriteTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache)
{
    RunFields(transfer, kTransferKindWrite, object, klass, cache);
}
void TransferScriptFields(CheckedReadTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache)
{
    RunFields(transfer, kTransferKindCheckedRead, object, klass, cache);
}
void TransferScriptFields(TypeTreeTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache)
{
    RunFields(transfer, kTransferKindTypeTree, object, klass, cache);
}
// Uses the references-only key, so fields that cannot reach an engine object are left out of the
// list.
void TransferScriptFields(PPtrRemapTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache)
{
    RunFields(transfer, kTransferKindRemapReferencesOnly, object, klass, cache);
}
