#include "Runtime/Scripting/Coroutines/ScriptCoroutines.h"
#include "Runtime/Scripting/NativePeers/HeldPeers.h"

#include <cmath>
#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"
#include "Runtime/Player/Preload/AsyncOperation.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Components/ScriptCalls.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"

namespace
{
// Delayed-call modes of the yields (bits: 1 fixed step, 2 frame, 8 not
// before the next frame, 32 end of frame).
constexpr int32_t kModeNextFrame = 2 | 8;
constexpr int32_t kModeFixedStep = 1;
constexpr int32_t kModeEndOfFrame = 32;

int32_t s_LiveCoroutines = 0;

quarn::Object* Enumerator(const ScriptCoroutine* coroutine)
{
    return quarn::ScriptingGCHandleGetTarget(coroutine->enumeratorHandle);
}

void* FirstField(ScriptingManagedObject object)
{
    return *reinterpret_cast<void**>(static_cast<char*>(static_cast<void*>(object)) + kScriptingObjectHeaderSize);
}

void AddRef(ScriptCoroutine* coroutine)
{
    ++coroutine->referenceCount;
}

void Unlink(ScriptCoroutine* coroutine)
{
    if (!coroutine->inList || coroutine->owner == nullptr)
        return;
    ScriptCoroutine*& head = coroutine->owner->GetCoroutineList();
    if (coroutine->previous != nullptr)
        coroutine->previous->next = coroutine->next;
    else
        head = coroutine->next;
    if (coroutine->next != nullptr)
        coroutine->next->previous = coroutine->previous;
    coroutine->previous = coroutine->next = nullptr;
    coroutine->inList = false;
}

void Append(QuarnBehaviour& owner, ScriptCoroutine* coroutine)
{
    ScriptCoroutine*& head = owner.GetCoroutineList();
    if (head == nullptr)
    {
        head = coroutine;
    }
    else
    {
        ScriptCoroutine* tail = head;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = coroutine;
        coroutine->previous = tail;
    }
    coroutine->inList = true;
}

void FreeRecord(ScriptCoroutine* coroutine)
{
    --s_LiveCoroutines;
    OMBRA_DELETE(coroutine, kMemScriptingNativeRuntime);
}

void DetachOperation(ScriptCoroutine* coroutine)
{
    if (AsyncOperation* operation = coroutine->awaitedOperation)
    {
        coroutine->awaitedOperation = nullptr;
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
}

void Release(ScriptCoroutine* coroutine)
{
    if (--coroutine->referenceCount > 0)
        return;
    coroutine->finished = true;
    if (ScriptCoroutine* waiter = coroutine->waiter)
    {
        // A waiter of a coroutine that ends without finishing is released
        // without being resumed.
        coroutine->waiter = nullptr;
        waiter->awaited = nullptr;
        waiter->linked = coroutine->linked = false;
        Release(waiter);
    }
    if (ScriptCoroutine* awaited = coroutine->awaited)
    {
        awaited->waiter = nullptr;
        coroutine->awaited = nullptr;
    }
    Unlink(coroutine);
    DetachOperation(coroutine);
    if (coroutine->enumeratorHandle != 0)
        quarn::ScriptingGCHandleFree(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
    if (!coroutine->referencedByManaged)
        FreeRecord(coroutine);
}

void ReleaseCleanup(void* userData)
{
    Release(static_cast<ScriptCoroutine*>(userData));
}

void Step(ScriptCoroutine* coroutine);

int Continue(Object* object, void* userData)
{
    auto* coroutine = static_cast<ScriptCoroutine*>(userData);
    if (object != nullptr && object == coroutine->owner)
        Step(coroutine);
    else
        ErrorString("Coroutine continue failure");
    return 1;
}

void ContinueFromOperation(Object* object, void* userData)
{
    Continue(object, userData);
}

bool StillHasOwner(void* userData)
{
    return static_cast<ScriptCoroutine*>(userData)->owner != nullptr;
}

void EndDownloadWait(void* userData)
{
    auto* coroutine = static_cast<ScriptCoroutine*>(userData);
    if (--coroutine->downloadWaits == 0)
        coroutine->awaitedDownload = nullptr;
    Release(coroutine);
}

void Schedule(ScriptCoroutine* coroutine, int32_t mode, float delay)
{
    AddRef(coroutine);
    CallDelayed(&Continue, coroutine->ownerID, coroutine, &ReleaseCleanup, mode, delay);
}

struct StartResult
{
    ScriptCoroutine* waiting = nullptr;  // still running after its first step
    bool started = false;
    bool raised = false;
};

StartResult CreateAndRun(QuarnBehaviour& owner, ScriptingManagedObject enumerator, ScriptingMethodPtr method);

void HandleYield(ScriptCoroutine* coroutine, ScriptingManagedObject yielded)
{
    if (yielded == nullptr)
    {
        Schedule(coroutine, kModeNextFrame, 0.0f);
        return;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr klass = quarn::ScriptingObjectGetClass(yielded);
    auto is = [klass](ScriptingClassPtr base) {
        return base != nullptr && quarn::ScriptingClassIsSubclassOf(klass, base);
    };
    if (is(core.waitForSeconds))
    {
        float seconds = 0.0f;
        std::memcpy(&seconds, static_cast<char*>(static_cast<void*>(yielded)) + kScriptingObjectHeaderSize,
                    sizeof seconds);
        if (std::isnan(seconds))
        {
            // A wait that never ends: nothing is scheduled, so the coroutine
            // is never resumed.
            ErrorStringObject("float.NaN has been passed into WaitForSeconds which will result in an infinite wait "
                              "time.",
                              coroutine->ownerID);
            return;
        }
        Schedule(coroutine, kModeNextFrame, seconds);
        return;
    }
    if (is(core.waitForFixedUpdate))
    {
        Schedule(coroutine, kModeFixedStep, 0.0f);
        return;
    }
    if (is(core.waitForEndOfFrame))
    {
        Schedule(coroutine, kModeEndOfFrame, -1.0f);
        return;
    }
    if (is(core.coroutine))
    {
        auto* awaited = static_cast<ScriptCoroutine*>(FirstField(yielded));
        if (awaited == nullptr || awaited->finished)
        {
            Step(coroutine);
            return;
        }
        if (awaited->waiter != nullptr)
        {
            ReportString(kModeLog, coroutine->ownerID,
                         "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                         "can wait for another coroutine!");
            return;
        }
        awaited->waiter = coroutine;
        coroutine->awaited = awaited;
        AddRef(coroutine);
        return;
    }
    if (is(core.asyncOperation))
    {
        auto* operation = static_cast<AsyncOperation*>(FirstField(yielded));
        if (operation == nullptr || operation->IsDone() || operation->HasCoroutineCallback())
        {
            if (operation != nullptr && operation->HasCoroutineCallback())
                ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                                  "asynchronous operation can only be yielded once.",
                                  coroutine->ownerID);
            Schedule(coroutine, kModeNextFrame, 0.0f);
            return;
        }
        DetachOperation(coroutine);
        AddRef(coroutine);
        operation->SetCoroutineCallback(&ContinueFromOperation, coroutine->owner, coroutine, &ReleaseCleanup);
        operation->AddRef();
        coroutine->awaitedOperation = operation;
        return;
    }
    if (is(core.wWW))
    {
        // A disposed download has nothing to wait for: not resumed.
        auto* request = static_cast<WWW*>(FirstField(yielded));
        if (request == nullptr || coroutine->owner == nullptr)
            return;
        AddRef(coroutine);
        ++coroutine->downloadWaits;
        coroutine->awaitedDownload = request;
        WaitForWWW(request, &ContinueFromOperation, coroutine->owner, coroutine, &EndDownloadWait, &StillHasOwner);
        return;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (is(common.iEnumerator) && coroutine->owner != nullptr)
    {
        StartResult child = CreateAndRun(*coroutine->owner, yielded, nullptr);
        if (!child.started || child.raised)
            return;  // not resumed
        if (child.waiting != nullptr)
        {
            child.waiting->waiter = coroutine;
            child.waiting->linked = coroutine->linked = true;
            coroutine->awaited = child.waiting;
            AddRef(coroutine);
            return;
        }
        Schedule(coroutine, kModeNextFrame, 0.0f);
        return;
    }
    Schedule(coroutine, kModeNextFrame, 0.0f);
}

void Step(ScriptCoroutine* coroutine)
{
    AddRef(coroutine);
    uint8_t more = 0;
    ScriptingManagedObject exception = nullptr;
    {
        ManagedInvocation invocation(GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext);
        invocation.SetInstanceID(coroutine->ownerID);
        invocation.AddObject(Enumerator(coroutine));
        invocation.AddIntPtr(&more);
        invocation.Invoke(&exception);
    }
    const bool lastReference = coroutine->referenceCount == 1;
    Release(coroutine);
    if (lastReference)
        return;
    if (exception != nullptr)
    {
        coroutine->raised = true;
        return;
    }
    if (more == 0)
    {
        if (ScriptCoroutine* waiter = coroutine->waiter)
        {
            coroutine->waiter = nullptr;
            waiter->awaited = nullptr;
            waiter->linked = coroutine->linked = false;
            if (waiter->owner != nullptr)
            {
                coroutine->finished = true;
                Step(waiter);
            }
            Release(waiter);
        }
        return;
    }
    if (coroutine->owner == nullptr)
        return;
    ManagedInvocation current(Enumerator(coroutine), coroutine->current);
    current.SetInstanceID(coroutine->ownerID);
    ScriptingManagedObject yielded = current.Invoke(&exception);
    if (exception != nullptr)
    {
        coroutine->raised = true;
        return;
    }
    HandleYield(coroutine, yielded);
}

StartResult CreateAndRun(QuarnBehaviour& owner, ScriptingManagedObject enumerator, ScriptingMethodPtr method)
{
    StartResult result;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingMethodPtr moveNext = enumerator != nullptr && common.iEnumerator_MoveNext != nullptr
                                      ? quarn::ScriptingObjectGetVirtualMethod(enumerator, common.iEnumerator_MoveNext)
                                      : nullptr;
    ScriptingMethodPtr current =
        enumerator != nullptr && common.iEnumerator_get_Current != nullptr
            ? quarn::ScriptingObjectGetVirtualMethod(enumerator, common.iEnumerator_get_Current)
            : nullptr;
    if (moveNext == nullptr || current == nullptr || GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext == nullptr)
    {
        if (method != nullptr)
            ReportMessageFormat("", __LINE__, kModeLog, owner.GetInstanceID(), "Coroutine '%s' couldn't be started!",
                                quarn::ScriptingMethodGetName(method));
        else
            ReportString(kModeLog, owner.GetInstanceID(), "Coroutine couldn't be started!");
        return result;
    }
    ScriptCoroutine* coroutine = OMBRA_NEW(ScriptCoroutine, kMemScriptingNativeRuntime)();
    ++s_LiveCoroutines;
    coroutine->referenceCount = 1;
    coroutine->enumeratorHandle = quarn::ScriptingGCHandleNew(enumerator, false);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->owner = &owner;
    coroutine->ownerID = owner.GetInstanceID();
    Append(owner, coroutine);

    // Held across the first step so the result can be read.
    AddRef(coroutine);
    Step(coroutine);
    result.started = true;
    result.raised = coroutine->raised;
    const bool waiting = coroutine->referenceCount > 2;
    Release(coroutine);
    Release(coroutine);
    result.waiting = waiting ? coroutine : nullptr;
    return result;
}

bool IsGameObjectActive(const QuarnBehaviour& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void StopOne(ScriptCoroutine* coroutine)
{
    Unlink(coroutine);
    coroutine->owner = nullptr;
    if (ScriptCoroutine* awaited = coroutine->awaited)
    {
        awaited->waiter = nullptr;
        coroutine->awaited = nullptr;
        Release(coroutine);
        return;
    }
    if (coroutine->awaitedOperation != nullptr)
    {
        DetachOperation(coroutine);
        Release(coroutine);
    }
}

bool HasDelayedCallManager()
{
    return HasGameManager(ManagerIndex::DelayedCallManager);
}

struct EnumeratorMatch
{
    quarn::Object* enumerator;
};

bool MatchesEnumerator(void* userData, void* matchData)
{
    auto* coroutine = static_cast<ScriptCoroutine*>(userData);
    quarn::Object* wanted = static_cast<EnumeratorMatch*>(matchData)->enumerator;
    if (Enumerator(coroutine) == wanted)
        return true;
    return coroutine->linked && coroutine->waiter != nullptr && Enumerator(coroutine->waiter) == wanted;
}

bool MatchesRecord(void* userData, void* matchData)
{
    auto* coroutine = static_cast<ScriptCoroutine*>(userData);
    auto* wanted = static_cast<ScriptCoroutine*>(matchData);
    return coroutine == wanted || (coroutine->linked && coroutine->waiter == wanted);
}

bool MatchesName(void* userData, void* matchData)
{
    auto* coroutine = static_cast<ScriptCoroutine*>(userData);
    return coroutine->method != nullptr &&
           std::strcmp(quarn::ScriptingMethodGetName(coroutine->method), static_cast<const char*>(matchData)) == 0;
}
}  // namespace

ScriptCoroutine* CreateAndRunCoroutine(QuarnBehaviour& component, ScriptingManagedObject enumerator,
                                       ScriptingMethodPtr method)
{
    return CreateAndRun(component, enumerator, method).waiting;
}

ScriptCoroutine* StartCoroutineIfEnumerator(QuarnBehaviour& component, ScriptingMethodPtr method,
                                            ScriptingManagedObject result)
{
    if (result == nullptr || method == nullptr || !ReturnsEnumerator(method))
        return nullptr;
    return CreateAndRunCoroutine(component, result, method);
}

ScriptingManagedObject WrapCoroutine(ScriptCoroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingManagedObject wrapper = quarn::ScriptingObjectNew(GetCoreScriptingClasses().coroutine);
    if (wrapper == nullptr)
        return nullptr;
    coroutine->referencedByManaged = true;
    HoldPeer(wrapper, coroutine,
             [](void* record) { ReleaseCoroutineFromManaged(static_cast<ScriptCoroutine*>(record)); });
    return wrapper;
}

ScriptingManagedObject StartCoroutineFromEnumerator(QuarnBehaviour& component, ScriptingManagedObject enumerator)
{
    ASSERT_MAIN_THREAD();
    if (!IsGameObjectActive(component))
    {
        ErrorStringObjectFormat(component.GetInstanceID(),
                                "Coroutine couldn't be started because the the game object '%s' is inactive!",
                                component.GetName());
        return nullptr;
    }
    return WrapCoroutine(CreateAndRunCoroutine(component, enumerator, nullptr));
}

ScriptingManagedObject StartCoroutineByName(QuarnBehaviour& component, const char* name,
                                            ScriptingManagedObject argument, bool hasArgument)
{
    ASSERT_MAIN_THREAD();
    if (!IsGameObjectActive(component))
    {
        ErrorStringObjectFormat(component.GetInstanceID(),
                                "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                name, component.GetName());
        return nullptr;
    }
    ScriptingMethodPtr method = component.GetInstance() != nullptr
                                    ? FindMethodInHierarchy(component.GetClass(), name, kMethodFilterInstanceOnly)
                                    : nullptr;
    if (method == nullptr)
    {
        ErrorStringObjectFormat(component.GetInstanceID(), "Coroutine '%s' couldn't be started!", name);
        return nullptr;
    }
    return WrapCoroutine(CallMethodOrCoroutine(component, method, argument, hasArgument));
}

void StopCoroutineByName(QuarnBehaviour& component, const char* name)
{
    if (HasDelayedCallManager())
        GetDelayedCallManager().CancelCallDelayed(component.GetInstanceID(), &Continue, &MatchesName,
                                                  const_cast<char*>(name));
    for (ScriptCoroutine* coroutine = component.GetCoroutineList(); coroutine != nullptr; coroutine = coroutine->next)
    {
        if (coroutine->method != nullptr && std::strcmp(quarn::ScriptingMethodGetName(coroutine->method), name) == 0)
        {
            StopOne(coroutine);
            return;
        }
    }
}

void StopCoroutineByEnumerator(QuarnBehaviour& component, ScriptingManagedObject enumerator)
{
    if (enumerator == nullptr)
        return;
    EnumeratorMatch match{enumerator};
    if (HasDelayedCallManager())
        GetDelayedCallManager().CancelCallDelayed(component.GetInstanceID(), &Continue, &MatchesEnumerator, &match);
    for (ScriptCoroutine* coroutine = component.GetCoroutineList(); coroutine != nullptr; coroutine = coroutine->next)
    {
        if (Enumerator(coroutine) == enumerator)
        {
            StopOne(coroutine);
            return;
        }
    }
}

void StopCoroutineByObject(QuarnBehaviour& component, ScriptCoroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (HasDelayedCallManager())
        GetDelayedCallManager().CancelCallDelayed(component.GetInstanceID(), &Continue, &MatchesRecord, coroutine);
    StopOne(coroutine);
}

void StopAllCoroutines(QuarnBehaviour& component)
{
    if (component.GetCoroutineList() == nullptr)
        return;
    // Nobody will read what the downloads bring: they stop now. Their waits
    // still hold them until the cancellation below.
    for (ScriptCoroutine* coroutine = component.GetCoroutineList(); coroutine != nullptr; coroutine = coroutine->next)
    {
        if (coroutine->awaitedDownload != nullptr)
            coroutine->awaitedDownload->Cancel();
    }
    if (HasDelayedCallManager())
        GetDelayedCallManager().CancelCallDelayed2(component.GetInstanceID(), &Continue, &WWWWaitStep);
    while (ScriptCoroutine* first = component.GetCoroutineList())
        StopOne(first);
}

void ReleaseCoroutineFromManaged(ScriptCoroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->referencedByManaged)
        return;
    if (coroutine->referenceCount == 0)
    {
        if (coroutine->inList)
            ErrorString("coroutine->IsInList()");
        FreeRecord(coroutine);
        return;
    }
    coroutine->referencedByManaged = false;
}

int32_t GetLiveCoroutineCount()
{
    return s_LiveCoroutines;
}
