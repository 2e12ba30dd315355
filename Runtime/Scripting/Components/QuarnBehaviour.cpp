/*
 * Binds a native component to a managed script object, its twin, and carries engine events into
 * the script's methods. SetScript and SetClass lead through RebuildInstance to CreateInstance,
 * which fills m_Cache, the table from which method slots are looked up. Managed fields read before
 * a twin exists wait in m_PendingFields until AwakeFromLoad has bound the script, and are read
 * before Awake runs. AddToManager and RemoveFromManager join and leave the per-frame lists and
 * send the enable and disable calls. Script code may unlink or destroy the component, so the steps
 * after such a call test the link or the registry again.
 */
#include "Runtime/Scripting/Components/QuarnBehaviour.h"

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/ScriptCalls.h"
#include "Runtime/Scripting/Components/ScriptImageFilterHooks.h"
#include "Runtime/Scripting/Components/ScriptMessageDelivery.h"
#include "Runtime/Scripting/Components/ScriptRenderObjectHooks.h"
#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

// The managed-field data of a read for the persistent manager, kept until
// the component awakes. A checked read keeps the object's bytes from its
// start with the stored tree; a binary read the bytes after "m_Name".
// `leading` bytes of padding put the data at the same position modulo 4 as
// in its file, so that alignment is stepped over as it was stored.
struct KeptScriptFields
{
    // Includes the padding, so the data itself is `bytes.size() - leading` long.
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemSerialization);
    uint64_t leading = 0;
    // The flags of the original read without the threaded bit. The endianness bit in them later
    // selects the reader.
    uint32_t flags = 0;
    // Converts its references as the read did (null: as every read does).
    std::unique_ptr<PersistentReferenceResolver> resolver;
    // Set only by a checked read; null tells ReadPendingScriptFields that the bytes are plain
    // binary data.
    std::unique_ptr<TypeTree> storedTree;
};

// Both slots may be empty, so users take the hook with Get() and test it before calling.
InstalledSlot<ScriptImageFilterHooks> g_ScriptImageFilterHooks;
InstalledFunctionSlot<AddRenderObjectBehaviourFunction> g_AddRenderObjectBehaviour;

OMBRA_BIND_OBJECT_CLASS(QuarnBehaviour, &QuarnBehaviour::InitializeClass, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(QuarnBehaviour);

namespace
{
// Delayed-call mode of the scheduled start: the fixed-step clock, the frame
// clock and the start-of-frame pass.
constexpr int32_t kStartCallMode = 7;
constexpr float kStartCallDelay = -10.0f;
// Awake-mode bit: animation was applied to the object.
constexpr int kAwakeAnimationApplied = 0x10;

// Whether the behaviour at `self`, of instance id `id`, still exists after a
// script call: a script may destroy it (its game object with it) at once,
// and its memory then goes on the deletion thread. Only the registry is
// asked; `self` is compared, never read.
bool StillExists(const QuarnBehaviour* self, int32_t id)
{
    // `id` has to be read before the script call, since reading it from a destroyed object would
    // touch freed memory. Id 0 counts as gone.
    return id != 0 && InstanceIDToObjectThreadSafe(id, kLookupLoadedOnly) == self;
}

// Runs the scheduled start. If a per-frame call came first, StartIfNeeded has already set its flag
// and this does nothing.
int StartCall(Object* object, void*)
{
    if (object != nullptr && object->Is<QuarnBehaviour>())
        static_cast<QuarnBehaviour*>(object)->StartIfNeeded();
    return 1;
}

// The component's "OnRenderImage" with the managed wrappers of the two
// textures, the script started first.
void RenderImage(Object& component, Object* source, Object* destination)
{
    auto& behaviour = static_cast<QuarnBehaviour&>(component);
    ScriptingMethodPtr method = behaviour.GetMethod(kSlotOnRenderImage);
    if (behaviour.GetInstance() == nullptr || method == nullptr)
        return;
    behaviour.StartIfNeeded();
    // The start methods are script code and may have cut the link between twin and component.
    if (!behaviour.IsInstanceLinked())
        return;
    ManagedInvocation invocation(behaviour.GetInstance(), method);
    invocation.SetInstanceID(behaviour.GetInstanceID());
    invocation.AddObject(GetScriptingWrapper(source));
    invocation.AddObject(GetScriptingWrapper(destination));
    invocation.Invoke();
}

// A null attribute class, as when the class is not available, simply means that the method does
// not carry it.
bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return attribute != nullptr &&
           quarn::ScriptingCustomAttrsHasAttr(quarn::ScriptingCustomAttrsFromMethod(method), attribute);
}

bool IsScriptTypeUsable(int32_t type)
{
    return type == kScriptTypeBehaviour || type == kScriptTypeScriptableObject;
}

// Copies `size` bytes from `position` of the reader into `kept`, behind
// padding that keeps the position modulo 4.
void CopyKeptBytes(BlockCacheReader& reader, uint64_t position, uint64_t size, KeptScriptFields& kept)
{
    // For position 4102 the remainder is 2, so 10 bytes of data are stored as 12: two zero bytes,
    // then the data from index 2. An alignment step then skips as many bytes as it would have in
    // the file.
    kept.leading = position & 3u;
    kept.bytes.resize_initialized(size_t(kept.leading + size), 0);
    if (size != 0)
        reader.ReadAt(position, kept.bytes.data() + kept.leading, size);
}

// The conversion of the kept data's references as the read in progress
// does them; none outside the persistent manager's reads.
std::unique_ptr<PersistentReferenceResolver> CaptureReadResolver()
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->CaptureReadReferenceResolver() : nullptr;
}

// Takes what lies between the reader's current position and the end of the object, so it must run
// after the native fields have been read and before any managed field.
template <class Transfer>
void KeepBinaryFields(Transfer& transfer, KeptScriptFields& kept)
{
    BlockCacheReader& reader = transfer.GetCacheReader();
    const uint64_t position = reader.GetPosition();
    const uint64_t left = reader.GetBytesLeftFrom(position);
    CopyKeptBytes(reader, position, left, kept);  // leaves the reader at the object's end
    // The bytes are read back during the awake and no longer on the loading thread, so the
    // threaded bit must not come along.
    kept.flags = transfer.GetFlags() & ~uint32_t(kThreadedSerialization);
    // Has to be captured now, while the persistent manager is still in this read; at the awake
    // that state is over.
    kept.resolver = CaptureReadResolver();
}

// Returns the number of data bytes the class consumed. With 2 bytes of padding and an end position
// of 12, that is 10.
template <class Transfer>
uint64_t ReadKeptBinaryFields(const KeptScriptFields& kept, MemoryLabel label, ScriptingManagedObject instance,
                              QuarnScriptCache& cache)
{
    MemoryCacheReader cacher(kept.bytes);
    Transfer transfer(kept.flags, label);
    // The transfer gets a bare pointer to the resolver, so `kept` must live until the reading is
    // done.
    transfer.SetReferenceResolver(kept.resolver.get());
    transfer.SetCacheReader(cacher, kept.leading, kept.bytes.size() - kept.leading);
    TransferScriptFields(transfer, instance, cache.klass, &cache.transferCommands);
    return transfer.GetCacheReader().End() - kept.leading;
}
}  // namespace

QuarnBehaviour::QuarnBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Name(label), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_RenderObjectNode(this)
{
}

// Defined here because destroying m_PendingFields needs the complete KeptScriptFields type.
QuarnBehaviour::~QuarnBehaviour() = default;

void QuarnBehaviour::InitializeClass()
{
    RegisterScriptMessageForwarder();
}

uint32_t QuarnBehaviour::GetSupportedMessages()
{
    return GetSupportedMessageMask(*this);
}

// --- names ----------------------------------------------------------------------------------

const char* QuarnBehaviour::GetName() const
{
    // The game object's name wins; m_Name serves only components without one, such as scriptable
    // objects.
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void QuarnBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Prefers the script asset's name and otherwise builds it from the class: namespace "Game" and
// class "Door" give "Game.Door", and without a namespace just "Door". Empty when there is neither.
core::string QuarnBehaviour::GetScriptFullName() const
{
    if (QuarnScript* script = GetScript())
        return script->GetScriptFullClassName();
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return core::string();
    core::string name(quarn::ScriptingClassGetNamespace(klass));
    if (!name.empty())
        name += ".";
    name += quarn::ScriptingClassGetName(klass);
    return name;
}

// --- the twin ---------------------------------------------------------------------------------

ScriptingManagedObject QuarnBehaviour::GetInstance() const
{
    return static_cast<ScriptingManagedObject>(GetCachedScriptingObject());
}

// Stronger than a non-null GetInstance(): the twin must also point back to this component. Code
// that goes on after a script call tests this.
bool QuarnBehaviour::IsInstanceLinked() const
{
    ScriptingManagedObject twin = GetInstance();
    return twin != nullptr && ScriptingObjectGetNativeAddress(twin) == this;
}

// Null without a twin even when the class has the method, so a non-null result also means that
// there is an object to call it on.
ScriptingMethodPtr QuarnBehaviour::GetMethod(int slot) const
{
    return m_Cache != nullptr && GetInstance() != nullptr ? m_Cache->GetMethod(slot) : nullptr;
}

bool QuarnBehaviour::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// --- binding ------------------------------------------------------------------------------

bool QuarnBehaviour::IsScriptAcceptable(int32_t scriptInstanceID) const
{
    // Decides whether the script's type fits the kind of component. On a game object only
    // scriptable object scripts are refused; without one the answer depends on what the component
    // already is.
    QuarnScript* script = PPtr<QuarnScript>(scriptInstanceID).Resolve();
    // An id that resolves to nothing is accepted, so SetScript keeps the reference instead of
    // clearing it.
    if (script == nullptr)
        return true;
    QuarnScriptCache* cache = script->GetScriptCache();
    const int32_t type = cache != nullptr ? cache->scriptType : kScriptTypeNotInitialized;
    if (GetGameObjectPtr() == nullptr)
    {
        // A fresh component with neither script nor scriptable object type takes its first script
        // whatever its type.
        if (m_Script.IsNull() && GetScriptType() != kScriptTypeScriptableObject)
            return true;
        // A scriptable object read from a stored file has no type until the
        // script its data names is bound, on its awake.
        if (GetScriptType() == kScriptTypeNotInitialized && m_Script.GetInstanceID() == scriptInstanceID &&
            type == kScriptTypeScriptableObject)
            return true;
        // A scriptable object refuses behaviour scripts only. Scripts of an unusable or still
        // unknown type pass here and are dealt with in CreateInstance.
        if (GetScriptType() == kScriptTypeScriptableObject)
            return type != kScriptTypeBehaviour;
    }
    return type != kScriptTypeScriptableObject;
}

// Binds by script asset. Setting the current id again while a twin exists changes nothing, so the
// twin and its field values survive.
void QuarnBehaviour::SetScript(int32_t scriptInstanceID)
{
    ASSERT_MAIN_THREAD();
    if (scriptInstanceID == m_Script.GetInstanceID() && GetInstance() != nullptr)
    {
        WarnMissingScript();
        return;
    }
    if (IsScriptAcceptable(scriptInstanceID))
    {
        m_Script.SetInstanceID(scriptInstanceID);
    }
    else
    {
        // With the id cleared GetScript() returns null, so the rebuild below drops the old twin
        // and creates no new one.
        m_Script.SetInstanceID(0);
        // The rejected asset's own cache goes; it is rebuilt when it awakes again.
        if (QuarnScript* rejected = PPtr<QuarnScript>(scriptInstanceID).Resolve())
            rejected->ReleaseScriptCache();
    }
    QuarnScript* script = GetScript();
    QuarnScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
    RebuildInstance(cache != nullptr ? cache->klass : nullptr, nullptr);
}

// Binds by class. If a script asset has that class, the work goes to SetScript so that m_Script
// refers to the asset too.
void QuarnBehaviour::SetClass(ScriptingClassPtr klass, ScriptingManagedObject existingTwin)
{
    ASSERT_MAIN_THREAD();
    if (klass == nullptr)
    {
        WarnMissingScript();
        return;
    }
    if (QuarnManager* manager = GetQuarnManagerPtr())
    {
        for (const PPtr<QuarnScript>& candidate : manager->GetScripts())
        {
            QuarnScript* script = candidate.Resolve();
            QuarnScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
            if (cache == nullptr || cache->klass != klass)
                continue;
            // SetScript always constructs a new twin, so a caller that brings its own twin must
            // take the direct path below.
            if (IsScriptTypeUsable(cache->scriptType) && existingTwin == nullptr)
            {
                SetScript(script->GetInstanceID());
                return;
            }
            if (!IsScriptTypeUsable(cache->scriptType))
                ErrorStringObjectFormat(GetInstanceID(),
                                        "Instance of %s couldn't be created. The the script class needs to derive "
                                        "from ScriptableObject.",
                                        quarn::ScriptingClassGetName(klass));
            // The first script with the class decides; later ones are not looked at.
            break;
        }
    }
    RebuildInstance(klass, existingTwin);
}

void QuarnBehaviour::CopyScriptFrom(const QuarnBehaviour& other)
{
    if (other.GetScript() != nullptr)
        SetScript(other.GetScriptInstanceID());
    else
        SetClass(other.GetClass());
}

// The component leaves its managers while the old class is still bound, because RemoveFromManager
// finds the old script's OnDisable and image filter through m_Cache. Joining again afterwards
// picks the lists by the new class's methods.
void QuarnBehaviour::RebuildInstance(ScriptingClassPtr klass, ScriptingManagedObject existingTwin)
{
    const bool wasAdded = IsAddedToManager();
    if (wasAdded)
        RemoveFromManager();
    CreateInstance(klass, existingTwin);
    if (wasAdded)
        AddToManager();
}

// Ends the binding in use. The filter goes first, as it was made for the old script's audio
// method, and m_Cache is cleared before the release so that the member never refers to a released
// cache.
void QuarnBehaviour::ReleaseInstanceAndCache()
{
    DestroyAudioFilter();
    SetCachedScriptingObject(nullptr);
    QuarnScriptCache* cache = m_Cache;
    m_Cache = nullptr;
    ReleaseScriptCache(cache);
}

void QuarnBehaviour::CreateInstance(ScriptingClassPtr klass, ScriptingManagedObject existingTwin)
{
    ReleaseInstanceAndCache();
    // Stops only when class and script are both missing. A script asset without a class goes on to
    // get a cache, whose type then selects the warning below.
    if (klass == nullptr && GetScript() == nullptr)
    {
        WarnMissingScript();
        return;
    }

    QuarnScript* script = GetScript();
    m_Cache = GetOrCreateScriptCache(klass, this, script != nullptr ? script->GetExecutionOrder() : 0);
    // This reference is given back in ReleaseInstanceAndCache or CleanupBeforeDestroy, whichever
    // comes first; both clear m_Cache, so it is released once.
    AcquireScriptCache(m_Cache);

    const int32_t type = m_Cache->scriptType;
    if (IsWorldPlaying() && !IsScriptTypeUsable(type))
        WarningStringObject(ScriptTypeMessage(type, GetScriptFullName()).c_str(), GetInstanceID());
    // The cache stays, but no twin is made for an unusable type or for a scriptable object script
    // on a game object. The calls into the script then do nothing, since GetMethod returns null
    // without a twin.
    if (!IsScriptTypeUsable(type) || (type == kScriptTypeScriptableObject && GetGameObjectPtr() != nullptr))
        return;

    // The caller's twin is only linked; no constructor is run on it here.
    if (existingTwin != nullptr)
    {
        LinkScriptingObject(existingTwin, this);
        return;
    }
    ScriptingManagedObject exception = nullptr;
    ScriptingManagedObject twin = ScriptingObjectNewLinkedConstructed(klass, this, &exception);
    // A throwing constructor is logged but does not end the function; whether there is a twin is
    // tested separately.
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID());
    if (twin == nullptr && IsWorldPlaying())
        WarningStringObject(
            Format("The script behaviour '%s' could not be instantiated!", GetScriptFullName().c_str()).c_str(),
            GetInstanceID());
}

// Silent while the world is not playing, and whenever a class is bound after all.
void QuarnBehaviour::WarnMissingScript() const
{
    if (GetClass() != nullptr || !IsWorldPlaying())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    WarningStringObject(Format("The referenced script on this Behaviour (Game Object '%s') is missing!",
                               gameObject != nullptr ? gameObject->GetName() : "<null>")
                            .c_str(),
                        GetInstanceID());
}

// --- calls into the script --------------------------------------------------------------------

bool QuarnBehaviour::CallMethod(ScriptingMethodPtr method)
{
    // Returns false only when the script threw. A null method or a missing twin counts as success,
    // so callers can pass the result of GetMethod without testing it.
    ScriptingManagedObject twin = GetInstance();
    if (method == nullptr || twin == nullptr)
        return true;
    ManagedInvocation invocation(twin, method);
    invocation.SetInstanceID(GetInstanceID());
    invocation.TrimArgumentsToParameterCount();
    ScriptingManagedObject exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

void QuarnBehaviour::StartIfNeeded()
{
    if (m_DidStart)
        return;
    // Set before the calls, so that script code which leads back here does not start the script
    // twice.
    m_DidStart = true;
    // Main runs before Start. Each slot is looked up when its turn comes, so if the first call
    // removes the twin the second finds no method.
    for (int slot : {int(kSlotCoroutineMain), int(kSlotCoroutineStart)})
    {
        if (ScriptingMethodPtr method = GetMethod(slot))
            CallMethodOrCoroutine(*this, method, nullptr);
    }
}

// A false result means that the component no longer exists: the caller must return without
// touching a member. True says nothing about the link or the enabled state, which callers test
// themselves.
bool QuarnBehaviour::RunAwake()
{
    const int32_t id = GetInstanceID();
    // Set before script code runs, so a nested AddToManager or AwakeFromLoad does not awake the
    // component again.
    m_DidAwake = true;
    if (ScriptingMethodPtr internalAwake = GetMethod(kSlotInternalAwake))
    {
        CallMethod(internalAwake);
        if (!StillExists(this, id))
            return false;
    }
    ScriptingMethodPtr awake = GetMethod(kSlotAwake);
    if (awake == nullptr)
        return true;
    const bool linkedBefore = IsInstanceLinked();
    const bool succeeded = CallMethod(awake);
    if (!StillExists(this, id))
        return false;
    // A throwing Awake disables the component. If Awake has cut the link, the enabled state is
    // left alone.
    if (!succeeded && linkedBefore && IsInstanceLinked())
        SetEnabled(false);
    return true;
}

// Shared by the three update callbacks. Starting here as well guarantees that Start precedes the
// first update, even if the scheduled call has not come yet.
void QuarnBehaviour::CallPerFrame(int slot)
{
    if (GetInstance() == nullptr)
        return;
    StartIfNeeded();
    // Looked up after the start, because the start methods may have rebound the script and with it
    // the method table.
    ScriptingMethodPtr method = GetMethod(slot);
    if (method == nullptr || !IsInstanceLinked() || !IsGameObjectActive())
        return;
    ManagedInvocation invocation(GetInstance(), method);
    invocation.SetInstanceID(GetInstanceID());
    invocation.Invoke();
}

void QuarnBehaviour::CallOnRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    StartIfNeeded();
    ScriptingMethodPtr method = GetMethod(kSlotOnRenderObject);
    if (method != nullptr && IsInstanceLinked() && IsGameObjectActive())
        CallMethod(method);
}

void QuarnBehaviour::Update()
{
    CallPerFrame(kSlotUpdate);
}

void QuarnBehaviour::FixedUpdate()
{
    CallPerFrame(kSlotFixedUpdate);
}

void QuarnBehaviour::LateUpdate()
{
    CallPerFrame(kSlotLateUpdate);
}

void QuarnBehaviour::ResetAndAwake(bool awake)
{
    Reset();
    SmartReset();
    if (awake)
        AwakeFromLoad(kAwakeCreatedFromCode);
}

// The script's own "Reset" runs only while the world is not playing; during play only the native
// state is reset.
void QuarnBehaviour::SmartReset()
{
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodByName(*this, "Reset");
}

// Tells whether the component is still usable afterwards; one without a script or a twin has
// nothing to call and gives true. Only scriptable objects are sent their disable calls here, as
// other behaviours get theirs from RemoveFromManager.
bool QuarnBehaviour::CallDisableBeforeUnload()
{
    if (GetScript() == nullptr && GetClass() == nullptr)
        return true;
    if (GetInstance() == nullptr)
        return true;
    if (IsScriptableObjectComponent())
    {
        CallMethod(GetMethod(kSlotOnDisable));
        // OnDisable may have destroyed the object, so the internal call needs the link tested
        // again.
        if (IsInstanceLinked())
            CallMethod(GetMethod(kSlotOnDisableInternal));
    }
    return IsInstanceLinked();
}

// --- managers ----------------------------------------------------------------------------------

void QuarnBehaviour::AddToManager()
{
    // Without a twin nothing is registered, so RebuildInstance calls this again once a script is
    // bound.
    if (GetInstance() == nullptr)
        return;
    // Needed only by scripts with a Start or Main method. The call names the component by instance
    // id, which is also how RemoveFromManager cancels it.
    if (GetMethod(kSlotCoroutineStart) != nullptr || GetMethod(kSlotCoroutineMain) != nullptr)
        CallDelayed(&StartCall, GetInstanceID(), nullptr, nullptr, kStartCallMode, kStartCallDelay);

    const int order = GetExecutionOrder();
    // A list is joined only if the script has the matching method, so the managers do not visit
    // components with nothing to run.
    if (GetMethod(kSlotUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kSlotFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kSlotLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kSlotOnRenderObject) != nullptr)
        if (AddRenderObjectBehaviourFunction addRenderObject = g_AddRenderObjectBehaviour.Get())
            addRenderObject(m_RenderObjectNode);
    if (GetMethod(kSlotOnGUI) != nullptr)
        PrintConsole("%s", kOnGUIStrippedLine);

    // The lists are joined by now, so if Awake or OnEnable gets the component disabled,
    // RemoveFromManager finds the entries to take out.
    if (!m_DidAwake)
    {
        // The order of the tests matters: after RunAwake returns false the object is gone, and the
        // other two would read it.
        if (!RunAwake() || !IsInstanceLinked() || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
    {
        const int32_t id = GetInstanceID();
        if (IsGameObjectActive())
            CallMethod(onEnable);
        // The registry is asked first for the same reason. A component that OnEnable has disabled
        // gets no image filter and its audio stays bypassed.
        if (!StillExists(this, id) || !IsInstanceLinked() || !GetEnabled())
            return;
    }
    ScriptingMethodPtr onRenderImage = GetMethod(kSlotOnRenderImage);
    ScriptImageFilterHooks* filters = g_ScriptImageFilterHooks.Get();
    if (onRenderImage != nullptr && filters != nullptr)
    {
        const CoreScriptingClasses& classes = GetCoreScriptingClasses();
        // The two attributes on the script's method are read once, at registration, and passed on
        // with the callback.
        filters->AddImageFilter(*this, &RenderImage,
                                MethodHasAttribute(onRenderImage, classes.imageEffectTransformsToLDR),
                                MethodHasAttribute(onRenderImage, classes.imageEffectOpaque));
    }
    // Does nothing unless an audio unit already exists; GetOrCreateAudioFilterDSP handles one made
    // later.
    SetAudioFilterBypass(false);
}

// Does not ask which lists were joined, so it can also be called for a component that is in none,
// as CleanupBeforeDestroy may do.
void QuarnBehaviour::LeaveManagerLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// The lists are left before OnDisable runs, so the script gets no further updates through them
// while or after it is disabled.
void QuarnBehaviour::RemoveFromManager()
{
    LeaveManagerLists();
    ScriptImageFilterHooks* filters = g_ScriptImageFilterHooks.Get();
    if (filters != nullptr && GetInstance() != nullptr && GetMethod(kSlotOnRenderImage) != nullptr)
        filters->RemoveImageFilter(*this, &RenderImage);
    if (!IsInstanceLinked())
        return;
    // A script that never awoke has not been enabled either, so it gets no disable calls.
    if (m_DidAwake)
    {
        CallMethod(GetMethod(kSlotOnDisable));
        if (IsInstanceLinked())
            CallMethod(GetMethod(kSlotOnDisableInternal));
    }
    // Drops a start that is still pending, with the same function and instance id that
    // AddToManager used. The manager may already be gone, hence the test for it.
    if (IsInstanceLinked() && (GetMethod(kSlotCoroutineStart) != nullptr || GetMethod(kSlotCoroutineMain) != nullptr) &&
        HasGameManager(ManagerIndex::DelayedCallManager))
        GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &StartCall, nullptr, nullptr);
    if (IsInstanceLinked())
        SetAudioFilterBypass(true);
}

// --- audio filter ----------------------------------------------------------------------------------

AudioKit::DSP* QuarnBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudio* audio = GetAudioModule();
    if (audio == nullptr)
        return nullptr;
    // Remembered before anything is created, so that only a newly made unit has its bypass lifted;
    // an existing one keeps its state.
    const bool hadDSP = GetAudioFilterDSP() != nullptr;
    if (m_AudioCustomFilter == nullptr)
    {
        // A filter is first made only for a script with OnAudioFilterRead on an active game
        // object. Once it exists these conditions are not asked again.
        if (GetMethod(kSlotOnAudioFilterRead) == nullptr || !IsGameObjectActive())
            return nullptr;
        m_AudioCustomFilter = audio->CreateScriptFilter(this);
    }
    AudioKit::DSP* dsp = audio->GetOrCreateFilterDSP(m_AudioCustomFilter);
    // A unit is made bypassed; one made for a component already in its
    // managers would otherwise stay silent until the component is toggled.
    if (!hadDSP && dsp != nullptr && IsAddedToManager())
        audio->SetDSPBypass(dsp, false);
    return dsp;
}

// Never creates anything, so it can be used to change the bypass of components that have no
// filter.
AudioKit::DSP* QuarnBehaviour::GetAudioFilterDSP() const
{
    IAudio* audio = GetAudioModule();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetFilterDSP(m_AudioCustomFilter) : nullptr;
}

void QuarnBehaviour::SetAudioFilterBypass(bool bypass)
{
    if (AudioKit::DSP* dsp = GetAudioFilterDSP())
        GetAudioModule()->SetDSPBypass(dsp, bypass);
}

void QuarnBehaviour::DestroyAudioFilter()
{
    if (m_AudioCustomFilter == nullptr)
        return;
    AudioCustomFilter* filter = m_AudioCustomFilter;
    // Cleared before the filter is destroyed, so that nothing called meanwhile finds the old
    // pointer through this component.
    m_AudioCustomFilter = nullptr;
    if (IAudio* audio = GetAudioModule())
        audio->DestroyScriptFilter(filter);
}

// --- object events -------------------------------------------------------------------------------

void QuarnBehaviour::KeepPendingScriptFields(BinaryReadTransfer& transfer)
{
    m_PendingFields = std::make_unique<KeptScriptFields>();
    KeepBinaryFields(transfer, *m_PendingFields);
}

void QuarnBehaviour::KeepPendingScriptFields(BinaryReadSwappedTransfer& transfer)
{
    m_PendingFields = std::make_unique<KeptScriptFields>();
    KeepBinaryFields(transfer, *m_PendingFields);
}

void QuarnBehaviour::KeepPendingScriptFields(CheckedReadTransfer& transfer)
{
    // The checked reader finds fields by name from the object's root, so the
    // whole object and its stored tree are kept; the file's tree may go away
    // with the file before the awake.
    m_PendingFields = std::make_unique<KeptScriptFields>();
    KeptScriptFields& kept = *m_PendingFields;
    // Starts at the object's base position, not at the reader's current one, so fields already
    // read are included.
    CopyKeptBytes(transfer.GetCacheReader(), transfer.GetBasePosition(), transfer.GetBaseByteSize(), kept);
    kept.storedTree = std::make_unique<TypeTree>(transfer.GetStoredTree());
    kept.flags = transfer.GetFlags() & ~uint32_t(kThreadedSerialization);
    kept.resolver = CaptureReadResolver();
}

void QuarnBehaviour::DropPendingScriptFields()
{
    m_PendingFields.reset();
}

void QuarnBehaviour::ReadPendingScriptFields()
{
    if (m_PendingFields == nullptr)
        return;
    // Taken out of the member first, so the data is used at most once and is freed on every way
    // out, including when there is no twin.
    const std::unique_ptr<KeptScriptFields> kept = std::move(m_PendingFields);
    // Without a twin (no or unusable script) there is nothing to read into.
    if (GetInstance() == nullptr || m_Cache == nullptr || m_Cache->klass == nullptr)
        return;
    if (kept->storedTree != nullptr)
    {
        MemoryCacheReader cacher(kept->bytes);
        CheckedReadTransfer transfer(*kept->storedTree, kept->flags, GetMemoryLabel());
        transfer.SetReferenceResolver(kept->resolver.get());
        transfer.SetCacheReader(cacher, kept->leading, kept->bytes.size() - kept->leading);
        const TypeTreeIterator root = kept->storedTree->Root();
        // Opens the object's root node, under which the managed fields are then looked up by name;
        // EndTransfer closes it.
        transfer.BeginTransfer(root.Name(), root.Type(), nullptr, 0);
        TransferScriptFields(transfer, GetInstance(), m_Cache->klass, &m_Cache->transferCommands);
        transfer.EndTransfer();
        if (transfer.GetCacheReader().HasFailed())
            ReportFormat(kModeError, GetInstanceID(),
                         "The stored fields of script '%s' could not be read: the data is damaged",
                         GetScriptFullName().c_str());
        transfer.GetCacheReader().End();
        return;
    }
    // A binary read has no names to check, so the byte count is the only test that class and data
    // agree. If 20 bytes were kept and the class reads 12, the difference is reported, but the
    // values read stay in the twin.
    const uint64_t size = kept->bytes.size() - kept->leading;
    const uint64_t used =
        (kept->flags & kSwapEndianess) != 0
            ? ReadKeptBinaryFields<BinaryReadSwappedTransfer>(*kept, GetMemoryLabel(), GetInstance(), *m_Cache)
            : ReadKeptBinaryFields<BinaryReadTransfer>(*kept, GetMemoryLabel(), GetInstance(), *m_Cache);
    if (used != size)
        ReportFormat(
            kModeError, GetInstanceID(),
            "The stored fields of script '%s' use %u bytes, but %u were read: the class no longer matches the data",
            GetScriptFullName().c_str(), unsigned(size), unsigned(used));
}

// The order is fixed: bind the script, read its kept fields into the twin, then run script code.
// Awake thus sees the stored values.
void QuarnBehaviour::AwakeFromLoad(int awakeMode)
{
    // A component read on the loading thread is bound here.
    if (GetInstance() == nullptr && !m_Script.IsNull())
        SetScript(m_Script.GetInstanceID());
    ReadPendingScriptFields();
    // The messages the object supports depend on the script's methods, which are known only now
    // that it is bound.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateSupportedMessages();
    if (GetInstance() == nullptr)
    {
        Super::AwakeFromLoad(awakeMode);
        return;
    }
    if ((awakeMode & kAwakeAnimationApplied) != 0 && IsGameObjectActive())
        CallMethod(GetMethod(kSlotOnDidApplyAnimationProperties));
    // No awake here: AddToManager runs it together with OnEnable when the component is registered.
    if (GetEnabled() && IsGameObjectActive())
    {
        Super::AwakeFromLoad(awakeMode);
        return;
    }
    // A disabled component on an active game object still gets Awake, but not OnEnable. On an
    // inactive object it waits, while a scriptable object awakes at once.
    if (!m_DidAwake && (IsScriptableObjectComponent() || IsGameObjectActive()))
    {
        if (!RunAwake() || !IsInstanceLinked())
            return;
        // A scriptable object gets its OnEnable directly after Awake, here rather than in
        // AddToManager.
        if (IsScriptableObjectComponent())
        {
            // Read before the call, since OnEnable may destroy the object.
            const int32_t id = GetInstanceID();
            CallMethod(GetMethod(kSlotOnEnable));
            if (!StillExists(this, id) || !IsInstanceLinked())
                return;
        }
    }
    Super::AwakeFromLoad(awakeMode);
}

void QuarnBehaviour::WillDestroyComponent()
{
    // Reached a second time when the script destroys the object again from its own OnDisable or
    // OnDestroy. The calls are not repeated.
    if (m_Destroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "QuarnBehaviour",
                          GetInstanceID());
        return;
    }
    m_Destroying = true;
    // A script that never awoke gets no OnDestroy.
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    // Scriptable objects get their disable calls here, ahead of OnDestroy; each call may cut the
    // link, so it is tested before the next one.
    if (IsScriptableObjectComponent())
    {
        CallMethod(GetMethod(kSlotOnDisable));
        if (IsInstanceLinked())
            CallMethod(GetMethod(kSlotOnDisableInternal));
    }
    if (IsInstanceLinked())
        CallMethod(GetMethod(kSlotOnDestroy));
}

void QuarnBehaviour::Deactivate(DeactivateOperation operation)
{
    // Comes before the base class deactivates the component, so no coroutine is left to resume on
    // it.
    StopAllCoroutines(*this);
    Super::Deactivate(operation);
}

void QuarnBehaviour::CleanupBeforeDestroy()
{
    StopAllCoroutines(*this);
    // The list nodes are members of this object, so a list that still held one would point into
    // freed memory. No script method is called from here on.
    LeaveManagerLists();
    DestroyAudioFilter();
    QuarnScriptCache* cache = m_Cache;
    m_Cache = nullptr;
    ReleaseScriptCache(cache);
    Super::CleanupBeforeDestroy();
}

// --- execution order --------------------------------------------------------------------------

int32_t GetExecutionOrder(int32_t instanceID)
{
    // Looks only among loaded objects, so asking for an order never loads anything. An unknown id
    // or another kind of object has order 0, as does a behaviour whose script sets none.
    Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    if (object == nullptr || !object->Is<QuarnBehaviour>())
        return 0;
    return static_cast<QuarnBehaviour*>(object)->GetExecutionOrder();
}

// Fits as a sorting predicate: orders -5 and 0 give true, while equal orders give false both ways
// and so leave the two unranked.
bool CompareExecutionOrder(int32_t a, int32_t b)
{
    return GetExecutionOrder(a) < GetExecutionOrder(b);
}
