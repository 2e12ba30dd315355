/*
 * Turns a managed class into a table of callable methods, shares that table through the script
 * manager's registry, and separately remembers single lookups by class and name.
 * GetOrCreateScriptCache returns the registered cache or builds one: the class is classified, its
 * instance methods are gathered by name, and those names are matched first to the fixed slots and
 * then to the declared engine messages. Signatures that fail their check are reported against the
 * owner and not stored. Holders pair AcquireScriptCache with ReleaseScriptCache, which decide when
 * the registry entry and the memory go. The name cache shares no data with these tables and is
 * emptied through a global callback.
 */
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"

#include <xxhash.h>

#include <cstring>
#include <map>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/ObjectMessage.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedAttributeManager.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
constexpr uint32_t kNameHashSeed = 0x8f37154b;

// What ResolveFixedSlots does when a parameterless method returns an enumerator: report it, skip
// the slot silently, or store it. kCoroutineNoRule marks rows with a validator, which are settled
// before the return type is looked at.
enum CoroutineRule : uint8_t
{
    kCoroutineIsError,
    kCoroutineLeavesSlotEmpty,
    kCoroutineAllowed,
    kCoroutineNoRule,
};

enum Validator : uint8_t
{
    kNoValidator,
    kValidateRenderImage,
    kValidateSerializeNetworkView,
    kValidateNetworkInstantiate,
    kValidateAudioFilterRead,
};

struct SlotRow
{
    const char* name;
    Validator validator;
    CoroutineRule coroutine;
};

// The row index is the slot number, so the order must match ScriptMethodSlot. Rows without an
// initializer are zeroed, which gives them the null name that ResolveFixedSlots skips. "Start" and
// "Main" each have two rows: a void Start() fills slots 5 and 11, while one returning IEnumerator
// leaves 5 null without an error and fills only 11.
const SlotRow kSlots[kFixedMethodSlotCount] = {
    {"Update", kNoValidator, kCoroutineIsError},
    {"LateUpdate", kNoValidator, kCoroutineIsError},
    {"FixedUpdate", kNoValidator, kCoroutineIsError},
    {"Awake", kNoValidator, kCoroutineIsError},
    {"__internalAwake", kNoValidator, kCoroutineIsError},
    {"Start", kNoValidator, kCoroutineLeavesSlotEmpty},
    {"Main", kNoValidator, kCoroutineLeavesSlotEmpty},
    {"OnRenderObject", kNoValidator, kCoroutineIsError},
    {"OnEnable", kNoValidator, kCoroutineIsError},
    {"OnDisable", kNoValidator, kCoroutineIsError},
    {"OnDisableINTERNAL", kNoValidator, kCoroutineIsError},
    {"Start", kNoValidator, kCoroutineAllowed},
    {"Main", kNoValidator, kCoroutineAllowed},
    {"OnRenderImage", kValidateRenderImage, kCoroutineNoRule},
    {"OnDrawGizmos", kNoValidator, kCoroutineIsError},
    {"OnGUI", kNoValidator, kCoroutineIsError},
    {"OnValidate", kNoValidator, kCoroutineIsError},
    {"OnSerializeNetworkView", kValidateSerializeNetworkView, kCoroutineNoRule},
    {"OnNetworkInstantiate", kValidateNetworkInstantiate, kCoroutineNoRule},
    {"OnDestroy", kNoValidator, kCoroutineIsError},
    {"OnAudioFilterRead", kValidateAudioFilterRead, kCoroutineNoRule},
    {"OnDidApplyAnimationProperties", kNoValidator, kCoroutineIsError},
    // Slots 22-28 stay empty.
};

int32_t OwnerID(Object* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

int32_t ManagerID()
{
    QuarnManager* manager = GetQuarnManagerPtr();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

// The line is passed in because __LINE__ written here would give the same number for every error;
// callers pass their own so that reports can be told apart.
void ReportScriptError(const core::string& message, Object* owner, int line)
{
    ReportMessage(message.c_str(), 0, kScriptCacheReportFile, line, kModeScriptError, OwnerID(owner), ManagerID());
}

const char* ClassNameOf(ScriptingClassPtr klass)
{
    return klass != nullptr ? quarn::ScriptingClassGetName(klass) : "";
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, uint32_t index)
{
    return quarn::ScriptingClassFromType(quarn::ScriptingMethodGetParam(method, index));
}

// The parameter accepts the expected class: it is System.Object, or the
// expected class derives from it.
bool ParameterAccepts(ScriptingClassPtr parameter, ScriptingClassPtr expected)
{
    // Null is refused first, since otherwise it would compare equal to a class table entry that is
    // itself null.
    if (parameter == nullptr)
        return false;
    if (parameter == GetCommonScriptingClasses().object ||
        parameter == quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), "System", "Object"))
        return true;
    // The test runs from the expected class to the parameter, because the engine passes an object
    // of the expected class and a base class can receive it. If the expected class was not found,
    // only an Object parameter is accepted.
    return expected != nullptr && quarn::ScriptingClassIsSubclassOf(expected, parameter);
}

// Both arrays must hold at least count entries. At most one error is reported per method: either
// the wrong count, or the first parameter that does not fit, with the full list of expected types,
// such as "Single[] and Int32".
bool ValidateMessageMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                     const ScriptingClassPtr* expected, const char* const* expectedNames, int count,
                                     Object* owner)
{
    const char* className = ClassNameOf(klass);
    const char* methodName = quarn::ScriptingMethodGetName(method);
    // The count is checked before any type, so the loop below never asks for a parameter index the
    // method does not have.
    if (int(quarn::ScriptingMethodGetParamCount(method)) != count)
    {
        const core::string head = Format("Script error (%s): %s.\n", className, methodName);
        ReportScriptError(Format("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                                 "The function will be ignored."),
                          owner, __LINE__);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        if (ParameterAccepts(ParameterClass(method, uint32_t(i)), expected[i]))
            continue;
        core::string message = Format("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        for (int j = 0; j < count; ++j)
        {
            if (j != 0)
                message += " and ";
            message += expectedNames[j];
        }
        message += ".\nThe function will be ignored.";
        ReportScriptError(message, owner, __LINE__);
        return false;
    }
    return true;
}

ScriptingClassPtr EngineClass(const char* name)
{
    return FindClassInAssembly(kEngineAssemblyName, "OmbraEngine", name);
}

// Returns whether the method may go into its slot; a failed check has already been reported by the
// time this returns false. The type and name arrays in each case are parallel and must be kept in
// the same order.
bool RunValidator(Validator validator, ScriptingMethodPtr method, ScriptingClassPtr klass, Object* owner)
{
    switch (validator)
    {
    case kValidateRenderImage: {
        ScriptingClassPtr renderTexture = EngineClass("RenderTexture");
        const ScriptingClassPtr types[] = {renderTexture, renderTexture};
        const char* const names[] = {"RenderTexture", "RenderTexture"};
        return ValidateMessageMethodParameters(method, klass, types, names, 2, owner);
    }
    case kValidateSerializeNetworkView: {
        const ScriptingClassPtr types[] = {EngineClass("BitStream"), EngineClass("NetworkMessageInfo")};
        const char* const names[] = {"BitStream", "NetworkMessageInfo"};
        // The second parameter is optional. A method with two parameters is checked against both
        // types; any other number is checked against one, so a method with three parameters is
        // told that it must have exactly 1.
        const int count = quarn::ScriptingMethodGetParamCount(method) == 2 ? 2 : 1;
        return ValidateMessageMethodParameters(method, klass, types, names, count, owner);
    }
    case kValidateNetworkInstantiate: {
        const ScriptingClassPtr types[] = {EngineClass("NetworkMessageInfo")};
        const char* const names[] = {"NetworkMessageInfo"};
        return ValidateMessageMethodParameters(method, klass, types, names, 1, owner);
    }
    case kValidateAudioFilterRead: {
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        const ScriptingClassPtr types[] = {common.floatSingleArray, common.int_32};
        const char* const names[] = {"Single[]", "Int32"};
        return ValidateMessageMethodParameters(method, klass, types, names, 2, owner);
    }
    case kNoValidator: break;
    }
    return true;
}

// The order decides which reason is given when several apply: a class that is both abstract and
// generic is reported as abstract. The base classes are tested for null first, so a core class
// that is not there matches nothing.
int32_t Classify(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptTypeNoClass;
    if (quarn::ScriptingClassIsAbstract(klass))
        return kScriptTypeAbstract;
    if (quarn::ScriptingClassIsGeneric(klass) || quarn::ScriptingClassIsInflated(klass))
        return kScriptTypeGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.quarnBehaviour != nullptr && quarn::ScriptingClassHasParent(klass, core.quarnBehaviour))
        return kScriptTypeBehaviour;
    if (core.scriptableObject != nullptr && quarn::ScriptingClassHasParent(klass, core.scriptableObject))
        return kScriptTypeScriptableObject;
    return kScriptTypeNotDerived;
}

// Instance methods of the class and its bases up to the engine's Object, by
// name; a more derived declaration replaces a base's.
std::map<std::string, ScriptingMethodPtr> CollectInstanceMethods(ScriptingClassPtr klass)
{
    dynamic_array<ScriptingMethodPtr> candidates(kMemTempAlloc);
    const ScriptingClassPtr stop = GetCoreScriptingClasses().object;
    // The walk goes from the class towards its bases, and the stop class is tested after its
    // methods are collected, so its own methods are included. If the stop class is null, the walk
    // runs to the root of the hierarchy.
    for (ScriptingClassPtr current = klass; current != nullptr; current = quarn::ScriptingClassGetParent(current))
    {
        GetClassMethods(current, candidates);
        if (current == stop)
            break;
    }
    std::map<std::string, ScriptingMethodPtr> byName;
    // Going backwards handles base methods before derived ones, so the last assignment to a name
    // is the most derived: with Update in both a base and its subclass, the subclass's stays. The
    // map has one entry per name, so of several overloads in one class the one listed first is
    // kept. Testing before the decrement lets the unsigned index end cleanly, also for an empty
    // list.
    for (size_t i = candidates.size(); i-- > 0;)
    {
        if (quarn::ScriptingMethodIsInstance(candidates[i]))
            byName[quarn::ScriptingMethodGetName(candidates[i])] = candidates[i];
    }
    return byName;
}

// Tries the ways a parameter can fit from the plainest to the most general: Object, the script
// type named by the message, the manager's class for the native type, and last the native type
// hierarchy. A message with no native type can only be matched by the first two.
bool MessageParameterAccepted(const ObjectMessage& message, ScriptingClassPtr parameter)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (parameter == nullptr)
        return false;
    if (parameter == common.object)
        return true;
    if (message.scriptParameterTypeName != nullptr &&
        parameter == FindClassInAssembly(kEngineAssemblyName, "OmbraEngine", message.scriptParameterTypeName))
        return true;
    const TypeRecord* dataType = message.parameterType;
    if (dataType == nullptr)
        return false;
    if (std::strcmp(dataType->className, "QuarnObject") == 0)
        return true;
    QuarnManager* manager = GetQuarnManagerPtr();
    if (manager != nullptr && manager->FindNativeTypeForClass(parameter) == dataType)
        return true;
    const TypeRecord* native = NativeTypeForScriptingClass(parameter);
    // The message's type comes first and the parameter's second, so a script may declare a base of
    // what the message carries. Both records must be numbered before their ancestry is compared.
    return native != nullptr && dataType->IsNumbered() && native->IsNumbered() && IsDerivedFrom(*dataType, *native);
}

// Writes into cache.methods without a bounds check, so the array must already hold at least the
// fixed slots. A slot that is skipped keeps the null it was filled with.
void ResolveFixedSlots(QuarnScriptCache& cache, const std::map<std::string, ScriptingMethodPtr>& methods, Object* owner)
{
    const char* className = ClassNameOf(cache.klass);
    for (int slot = 0; slot < kFixedMethodSlotCount; ++slot)
    {
        const SlotRow& row = kSlots[slot];
        if (row.name == nullptr)
            continue;
        auto found = methods.find(row.name);
        if (found == methods.end())
            continue;
        ScriptingMethodPtr method = found->second;
        // Rows with a validator end here whatever the result, because the methods they name do
        // take parameters and would fail the parameterless check below.
        if (row.validator != kNoValidator)
        {
            if (RunValidator(row.validator, method, cache.klass, owner))
                cache.methods[size_t(slot)] = method;
            continue;
        }
        if (quarn::ScriptingMethodGetParamCount(method) != 0)
        {
            ReportScriptError(Format("Script error (%s): %s() can not take parameters.", className, row.name), owner,
                              __LINE__);
            continue;
        }
        if (ReturnsEnumerator(method))
        {
            if (row.coroutine == kCoroutineLeavesSlotEmpty)
                continue;
            if (row.coroutine == kCoroutineIsError)
            {
                ReportScriptError(Format("Script error (%s): %s() can not be a coroutine.", className, row.name), owner,
                                  __LINE__);
                continue;
            }
        }
        cache.methods[size_t(slot)] = method;
    }
}

void ResolveMessages(QuarnScriptCache& cache, const std::map<std::string, ScriptingMethodPtr>& methods, Object* owner)
{
    const MessageList& messages = GetDeclaredMessages();
    for (const ObjectMessage* message : messages)
    {
        // Messages without a valid id have no entry in the array, and those not forwarded to
        // scripts are never called on them, so a script method that happens to share such a name
        // is neither checked nor reported.
        if (message == nullptr || message->messageId < 0 || !message->HasOption(kMessageForwardToScripts))
            continue;
        auto found = methods.find(message->name);
        if (found == methods.end())
            continue;
        ScriptingMethodPtr method = found->second;
        // This is only a warning: the method still goes through the parameter checks below and is
        // stored if it passes.
        if (std::strcmp(message->name, "OnLevelWasLoaded") == 0)
        {
            ReportMessage(Format("%s was found on %s\n%s", message->name, ClassNameOf(cache.klass),
                                 "This message has been deprecated and will be removed in a later version of "
                                 "Ombra.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications "
                                 "after scene loading has completed")
                              .c_str(),
                          0, "", __LINE__, kModeWarning, OwnerID(owner));
        }
        const uint32_t parameters = quarn::ScriptingMethodGetParamCount(method);
        bool accepted = true;
        if (parameters >= 2)
        {
            ReportScriptError(Format("Script error: %s\nThe message must have 0 or 1 parameters.\nThe message will be "
                                     "ignored.",
                                     message->name),
                              owner, __LINE__);
            accepted = false;
        }
        else if (parameters == 1 && message->parameterType == nullptr)
        {
            ReportScriptError(Format("Script error: %s\nThe message may not have any parameters.\nThe message will "
                                     "be ignored.",
                                     message->name),
                              owner, __LINE__);
            accepted = false;
        }
        else if (parameters == 1 && !MessageParameterAccepted(*message, ParameterClass(method, 0)))
        {
            ReportScriptError(Format("Script error: %s\nThis message parameter has to be of type: %s\nThe message "
                                     "will be ignored.",
                                     message->name, message->parameterType->className),
                              owner, __LINE__);
            accepted = false;
        }
        // Message entries follow the fixed slots, so message id 4 lands at index 29 + 4 = 33. The
        // size test drops an id beyond what the array was sized for.
        const size_t entry = size_t(kFixedMethodSlotCount + message->messageId);
        if (accepted && entry < cache.methods.size())
            cache.methods[entry] = method;
    }
}

// Gives the highest id plus one, not the number of messages, since ids are used as indexes. Ids 0,
// 2 and 5 give 6, and the entries for 1, 3 and 4 stay null.
size_t MessageEntryCount()
{
    size_t count = 0;
    for (const ObjectMessage* message : GetDeclaredMessages())
    {
        if (message != nullptr && message->messageId >= 0 && size_t(message->messageId) + 1 > count)
            count = size_t(message->messageId) + 1;
    }
    return count;
}

// The transfer commands go first because the pointer to them is stored in the cache. The class and
// method pointers refer to the runtime's own data and are not freed here.
void FreeCache(QuarnScriptCache* cache)
{
    DestroyTransferCommandCache(cache->transferCommands);
    OMBRA_DELETE(cache, kMemScriptManager);
}
}  // namespace

core::string ScriptTypeMessage(int32_t scriptType, const core::string& fullName)
{
    const char* name = fullName.empty() ? "Unknown" : fullName.c_str();
    switch (scriptType)
    {
    case kScriptTypeNotInitialized: return Format("The class named '%s' is not yet initialized!", name);
    case kScriptTypeNotDerived:
        return Format("The class named '%s' is not derived from QuarnBehaviour or ScriptableObject!", name);
    case kScriptTypeClassMissing: return Format("The class named '%s' does not exist!", name);
    case kScriptTypeAbstract:
        return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeInterface:
        return Format("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeGeneric:
        return Format("The class named '%s' is generic. Generic QuarnBehaviours are not supported!", name);
    case kScriptTypeNoClass: return core::string("The referenced script on this Behaviour is missing!");
    default: return core::string();
    }
}

// Goes by the declared return type alone: a method declared to return object does not count as a
// coroutine, even if the value it returns is an enumerator.
bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingClassPtr result = quarn::ScriptingClassFromType(quarn::ScriptingMethodGetReturnType(method));
    ScriptingClassPtr enumerator = GetCommonScriptingClasses().iEnumerator;
    if (enumerator == nullptr)
        enumerator = quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), "System.Collections", "IEnumerator");
    // Iterator methods declare the interface or return the runtime's
    // enumerator class, which implements it.
    return result != nullptr && enumerator != nullptr && quarn::ScriptingClassIsSubclassOf(result, enumerator);
}

// The new cache starts with a reference count of 1 and is not yet registered;
// GetOrCreateScriptCache either hands that reference to the registry or resets it to 0.
QuarnScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* owner, int32_t executionOrder)
{
    QuarnScriptCache* cache = OMBRA_NEW(QuarnScriptCache, kMemScriptManager)();
    cache->klass = klass;
    cache->key = ScriptCacheKey(klass);
    cache->executionOrder = executionOrder;
    cache->scriptType = Classify(klass);
    // A class of no usable type keeps an empty method array, so GetMethod returns null for every
    // slot. It also skips the execution order lookup and the callback.
    if (cache->scriptType != kScriptTypeBehaviour && cache->scriptType != kScriptTypeScriptableObject)
        return cache;

    // Sized before either resolve step, as both index into it. With six message entries the array
    // has 29 + 6 = 35, all null until a method is accepted.
    cache->methods.resize_initialized(kFixedMethodSlotCount + MessageEntryCount(), nullptr);
    const std::map<std::string, ScriptingMethodPtr> methods = CollectInstanceMethods(klass);
    ResolveFixedSlots(*cache, methods, owner);
    ResolveMessages(*cache, methods, owner);
    // Zero means that no order was given, so the class's default order is used instead; a nonzero
    // order from the caller takes precedence.
    if (cache->executionOrder == 0)
        cache->executionOrder = ManagedAttributeManager::GetDefaultExecutionOrderFor(klass);
    // Runs last so that listeners receive a cache with its methods and execution order already
    // filled in.
    GetGlobalCallbacks().scriptCacheBuilt.Invoke(cache);
    return cache;
}

// The owner is used only for reports while building, so a cache that is found reports nothing
// again. Unusable classes are registered too, which means they are classified only once. A null
// class has a key as well, with all bits set, and is cached like any other.
QuarnScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* owner, int32_t executionOrder)
{
    QuarnManager* manager = GetQuarnManagerPtr();
    const uint64_t key = ScriptCacheKey(klass);
    if (manager != nullptr)
    {
        if (QuarnScriptCache* existing = manager->FindScriptCache(key))
        {
            if (executionOrder != 0)
                existing->executionOrder = executionOrder;
            return existing;
        }
    }
    QuarnScriptCache* cache = BuildScriptCache(klass, owner, executionOrder);
    if (manager != nullptr)
        manager->RegisterScriptCache(key, cache);
    else
        cache->referenceCount.store(0);  // no registry: only the holders count
    return cache;
}

// A cache that the manager does not know yet, for example one made before the manager existed, is
// registered here. It then gets a second reference, for the registry, on top of the caller's.
void AcquireScriptCache(QuarnScriptCache* cache)
{
    if (cache == nullptr)
        return;
    cache->referenceCount.fetch_add(1);
    QuarnManager* manager = GetQuarnManagerPtr();
    if (manager != nullptr && manager->FindScriptCache(cache->key) == nullptr)
    {
        cache->referenceCount.fetch_add(1);
        manager->RegisterScriptCache(cache->key, cache);
    }
}

// With a manager, a new cache has count 1 for the registry and 2 after one acquire. Releasing it
// leaves 1, so the entry is removed and the nested call takes the count to 0 and frees it. Without
// a manager the count goes 0, 1, 0 and the cache is freed directly. The pointer must not be used
// after the caller's last release.
void ReleaseScriptCache(QuarnScriptCache* cache)
{
    if (cache == nullptr)
        return;
    const int32_t remaining = cache->referenceCount.fetch_sub(1) - 1;
    if (remaining == 0)
    {
        FreeCache(cache);
        return;
    }
    QuarnManager* manager = GetQuarnManagerPtr();
    // Comparing with this cache, and not just looking for the key, makes sure that the remaining
    // reference is the registry's and that another cache's entry is not removed.
    if (remaining == 1 && manager != nullptr && manager->FindScriptCache(cache->key) == cache)
    {
        // The entry has to go before the last reference does: the key is read from the cache, and
        // a lookup must not find a freed pointer.
        manager->UnregisterScriptCache(cache->key);
        ReleaseScriptCache(cache);
    }
}

// --- method-name cache -------------------------------------------------------------------

namespace
{
struct NameCacheEntry
{
    ScriptingClassPtr klass;
    uint32_t nameHash;
    bool used;
    ScriptingMethodPtr method;
};

// An open-addressed hash table with linear probing. The bucket count is zero or a power of two, so
// a mask replaces the modulo, and single entries are never removed, so an unused bucket ends a
// search.
class MethodNameCache
{
public:
    static constexpr size_t kMinimumBuckets = 32;

    // Returns true for a remembered miss as well, with method set to null; false means that the
    // pair was never looked up. The loop has no other bound than an unused bucket, which exists
    // because Insert keeps the table at most half full.
    bool Find(ScriptingClassPtr klass, uint32_t nameHash, ScriptingMethodPtr& method) const
    {
        if (m_Buckets.empty())
            return false;
        const size_t mask = m_Buckets.size() - 1;
        for (size_t i = HashKey(klass, nameHash) & mask;; i = (i + 1) & mask)
        {
            const NameCacheEntry& entry = m_Buckets[i];
            if (!entry.used)
                return false;
            if (entry.klass == klass && entry.nameHash == nameHash)
            {
                method = entry.method;
                return true;
            }
        }
    }

    // Does not look for an existing entry, so the caller must have had a failed Find for the same
    // pair first.
    void Insert(ScriptingClassPtr klass, uint32_t nameHash, ScriptingMethodPtr method)
    {
        // Grows before the table would be more than half full. The first insert makes 32 buckets;
        // the 17th, with (16 + 1) * 2 = 34 > 32, doubles them to 64.
        if ((m_Count + 1) * 2 > m_Buckets.size())
            Rehash(m_Buckets.empty() ? kMinimumBuckets : m_Buckets.size() * 2);
        InsertNoGrow(NameCacheEntry{klass, nameHash, true, method});
        ++m_Count;
    }

    void Clear()
    {
        m_Count = 0;
        // An emptied table shrinks back when it was mostly unused.
        if (m_Buckets.size() > kMinimumBuckets)
            m_Buckets.clear_dealloc();
        else
            for (NameCacheEntry& entry : m_Buckets)
                entry = NameCacheEntry{};
    }

    size_t BucketCount() const { return m_Buckets.size(); }
    size_t Count() const { return m_Count; }

private:
    static size_t HashKey(ScriptingClassPtr klass, uint32_t nameHash)
    {
        // The address and hash fill 12 of the 16 bytes. All 16 are hashed, so the rest must be
        // zeroed or equal keys could hash differently.
        unsigned char bytes[16] = {};
        const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(klass));
        std::memcpy(bytes, &address, sizeof address);
        std::memcpy(bytes + 8, &nameHash, sizeof nameHash);
        return XXH32(bytes, sizeof bytes, kNameHashSeed);
    }

    void InsertNoGrow(const NameCacheEntry& entry)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t i = HashKey(entry.klass, entry.nameHash) & mask;
        while (m_Buckets[i].used)
            i = (i + 1) & mask;
        m_Buckets[i] = entry;
    }

    void Rehash(size_t buckets)
    {
        // Each entry's bucket depends on the mask, so entries are placed anew instead of copied
        // across. The count does not change, which is why this uses InsertNoGrow and not Insert.
        dynamic_array<NameCacheEntry> old(kMemScriptManager);
        old.swap(m_Buckets);
        m_Buckets.resize_initialized(buckets, NameCacheEntry{});
        for (const NameCacheEntry& entry : old)
            if (entry.used)
                InsertNoGrow(entry);
    }

    dynamic_array<NameCacheEntry> m_Buckets{kMemScriptManager};
    size_t m_Count = 0;
};

MethodNameCache& GetMethodNameCache()
{
    static MethodNameCache cache;
    return cache;
}
}  // namespace

// The name must not be null, as its length is taken at once. A failed search is stored as a null
// method, so asking again does not walk the hierarchy until the cache is cleared.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    const uint32_t nameHash = XXH32(name, std::strlen(name), kNameHashSeed);
    MethodNameCache& cache = GetMethodNameCache();
    ScriptingMethodPtr method = nullptr;
    if (cache.Find(klass, nameHash, method))
        return method;
    method = FindMethodInHierarchy(klass, name, kMethodFilterInstanceOnly);
    cache.Insert(klass, nameHash, method);
    return method;
}

void ClearMethodNameCache()
{
    GetMethodNameCache().Clear();
}

size_t GetMethodNameCacheBucketCount()
{
    return GetMethodNameCache().BucketCount();
}

size_t GetMethodNameCacheEntryCount()
{
    return GetMethodNameCache().Count();
}

void InstallMethodNameCache()
{
    // The check keeps a repeated install from registering the callback twice.
    if (!GetGlobalCallbacks().afterUnloadPass.IsRegistered(&ClearMethodNameCache))
        GetGlobalCallbacks().afterUnloadPass.Register(&ClearMethodNameCache);
}

// Clears as well as unregistering, because the table is a static that outlives this call and would
// otherwise keep class and method pointers that no unload pass drops any more.
void RemoveMethodNameCache()
{
    GetGlobalCallbacks().afterUnloadPass.Unregister(&ClearMethodNameCache);
    ClearMethodNameCache();
}
