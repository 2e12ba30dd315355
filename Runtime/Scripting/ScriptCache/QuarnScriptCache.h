#pragma once
// QuarnScriptCache: what the engine knows of one managed script class --
// whether it is a script component or a scriptable object, and, in a fixed
// order, the methods the engine calls on its instances (per-frame methods,
// life-cycle messages, engine messages). Shared by every script asset and
// component bound to the class; looked up once per class.
//
// Contract:
// - Caches are reference counted (atomically). The script manager's registry
//   holds one reference of each registered cache; when a release leaves only
//   that one, the entry is removed and the cache freed. Without a script
//   manager there is no registry and the holders' references are all.
// - Building reports every rejected method once per build as a script error
//   (mode 0x804, file "Runtime/Scripting/QuarnScriptCache", the owner's
//   instance id, the script manager's instance id as identifier); a rejected
//   or missing method leaves its slot null, so the engine never calls it.
// - The method array holds the 29 fixed slots, then one entry per registered
//   engine message (in message-id order).
// - FindMethodCached remembers misses too; the cache of names is emptied at
//   the end of every unload pass.
// - Main thread.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class TransferCommandCache;

enum ScriptType : int32_t
{
    kScriptTypeBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNotDerived = -2,
    kScriptTypeClassMissing = -3,
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
    kScriptTypeNoClass = -7,
};

// The fixed method slots.
enum ScriptMethodSlot : int
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    kSlotStart = 5,
    kSlotMain = 6,
    kSlotOnRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    kSlotCoroutineStart = 11,
    kSlotCoroutineMain = 12,
    kSlotOnRenderImage = 13,
    kSlotOnDrawGizmos = 14,
    kSlotOnGUI = 15,
    kSlotOnValidate = 16,
    kSlotOnSerializeNetworkView = 17,
    kSlotOnNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21,
    kFixedMethodSlotCount = 29,
};

inline constexpr const char* kScriptCacheReportFile = "Runtime/Scripting/QuarnScriptCache";

class QuarnScriptCache
{
public:
    std::atomic<int32_t> referenceCount{1};
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptType = kScriptTypeNotInitialized;
    uint64_t key = 0;
    int32_t executionOrder = 0;
    // The command lists of the class's managed fields, made on first use (ManagedFieldTransfer.h).
    std::atomic<TransferCommandCache*> transferCommands{nullptr};

    ScriptingMethodPtr GetMethod(int slot) const
    {
        return size_t(slot) < methods.size() ? methods[size_t(slot)] : nullptr;
    }
    // The entry of an engine message (29 + message id).
    ScriptingMethodPtr GetMessageMethod(int messageID) const { return GetMethod(kFixedMethodSlotCount + messageID); }
};

// The registry key of a class.
inline uint64_t ScriptCacheKey(ScriptingClassPtr klass)
{
    return ~uint64_t(reinterpret_cast<uintptr_t>(klass));
}

// The text reported for a script type ("%s" the script's full name, or
// "Unknown" when it is empty); empty for the usable types 0 and 1.
core::string ScriptTypeMessage(int32_t scriptType, const core::string& fullName);

// The registered cache of the class, or a new one (reported once per build).
// A nonzero execution order overwrites the order of an existing cache. The
// caller takes its own reference with AcquireScriptCache.
QuarnScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* owner, int32_t executionOrder);
QuarnScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* owner, int32_t executionOrder);
void AcquireScriptCache(QuarnScriptCache* cache);
void ReleaseScriptCache(QuarnScriptCache* cache);

// Whether the method's declared result is an enumerator (a coroutine).
bool ReturnsEnumerator(ScriptingMethodPtr method);

// (class, name) to an instance method of the class or its bases, misses
// remembered; emptied after every unload pass.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
void ClearMethodNameCache();
size_t GetMethodNameCacheBucketCount();
size_t GetMethodNameCacheEntryCount();
// Registers and unregisters the clearing with the end of unload passes.
void InstallMethodNameCache();
void RemoveMethodNameCache();
