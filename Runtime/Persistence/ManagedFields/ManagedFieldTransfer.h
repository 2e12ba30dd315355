#pragma once
// The managed fields of script objects through the engine's transfers:
// - the process-wide handler tables, one per transfer kind, built once when
//   the script manager awakes (BuildFieldHandlerTables) and read without
//   locks afterwards;
// - the command lists of a managed class, made on first use for the keys 1,
//   3, 6, 0x107 (references only) and 5 in one TransferCommandCache and
//   published with a compare-and-swap: a creator that loses frees its copy
//   and uses the winner's, so concurrent loads (main and loading thread) are
//   safe. Lists never change afterwards. Swapped reads build a list for the
//   call only;
// - TransferScriptFields, one overload per backend: runs the class's list
//   over a managed object.

#include <atomic>
#include <cstdint>

#include "Runtime/Persistence/ManagedFields/ManagedFieldCommands.h"

class BinaryReadTransfer;
class BinaryReadSwappedTransfer;
class BinaryWriteTransfer;
class CheckedReadTransfer;
class TypeTreeTransfer;
class PPtrRemapTransfer;

// Builds the tables of kinds 1, 2, 3, 6, 7 and 5 (in that order) with the
// resolver; a second call rebuilds them. Main thread, before any transfer.
void BuildFieldHandlerTables(ManagedClassResolver resolver);
// Frees the tables (shutdown). No transfer may run meanwhile.
void ReleaseFieldHandlerTables();
// The table of a kind (its low byte); null before the tables are built.
const FieldHandlerTable* GetFieldHandlerTable(uint16_t kind);

class TransferCommandCache;
using TransferCommandCacheSlot = std::atomic<TransferCommandCache*>;

// The class's cached list for `key` (1, 3, 5, 6 or 0x107), making the
// class's lists on first use; null when the tables are not built or the key
// has no cached list.
const SerializationCommandList* GetCachedCommandList(TransferCommandCacheSlot& slot, quarn::Class* klass, uint16_t key);
// Frees a class's lists (when the class's script cache goes away).
void DestroyTransferCommandCache(TransferCommandCacheSlot& slot);

// Runs the serialized fields of `object` (of `klass`) through the transfer.
// With a cache slot the list is cached there; without one (or for swapped
// reads) it is built for this call. Nothing happens before the tables are built.
void TransferScriptFields(BinaryReadTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache);
void TransferScriptFields(BinaryReadSwappedTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache);
void TransferScriptFields(BinaryWriteTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache);
void TransferScriptFields(CheckedReadTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache);
void TransferScriptFields(TypeTreeTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache);
void TransferScriptFields(PPtrRemapTransfer& transfer, quarn::Object* object, quarn::Class* klass,
                          TransferCommandCacheSlot* cache);
