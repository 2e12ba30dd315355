/*
 * Takes, resolves and frees runtime handles through a table of functions held in one slot, which
 * starts with defaults that use the object's address as its handle. Acquiring releases what was
 * held before, and only a strong handle caches the object's pointer, so resolving it needs no call
 * into the runtime.
 */
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
// Without a managed runtime nothing is ever collected: the object's address
// serves as its handle, strong or weak.
uint64_t AddressAsHandle(ScriptingObjectPtr object)
{
    return reinterpret_cast<uintptr_t>(object);
}

ScriptingObjectPtr HandleAsAddress(uint64_t handle)
{
    return reinterpret_cast<ScriptingObjectPtr>(uintptr_t(handle));
}

void FreeNothing(uint64_t) {}

constexpr ScriptingGCHandleFunctions kAddressHandles = {&AddressAsHandle, &AddressAsHandle, &HandleAsAddress,
                                                        &FreeNothing};

InstalledSlot<const ScriptingGCHandleFunctions> s_Functions{&kAddressHandles};
}  // namespace

void SetScriptingGCHandleFunctions(const ScriptingGCHandleFunctions* functions)
{
    s_Functions.Set(functions);
}

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, ScriptingGCHandleKind kind)
{
    ReleaseAndClear();
    m_Kind = kind;
    if (object == nullptr)
        return;
    if (kind == kGCHandleWeak)
    {
        m_Handle = s_Functions->newWeak(object);
        return;
    }
    m_Handle = s_Functions->newStrong(object);
    m_Object = object;
}

void ScriptingGCHandle::ReleaseAndClear()
{
    // The handle goes back through the table installed now, which therefore has to be the one that
    // made it.
    if (m_Handle != kNoHandle)
        s_Functions->free(m_Handle);
    m_Handle = kNoHandle;
    m_Kind = kGCHandleNone;
    m_Object = nullptr;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (m_Kind == kGCHandleStrong)
        return m_Object;
    // A weak target is asked for again on each call, since it may have been collected since the
    // last one.
    return m_Handle == kNoHandle ? nullptr : ResolveTarget(m_Handle);
}

ScriptingObjectPtr ScriptingGCHandle::ResolveTarget(uint64_t handle)
{
    return handle == kNoHandle ? nullptr : s_Functions->getTarget(handle);
}
