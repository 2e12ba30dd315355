#include "Runtime/Scripting/NativePeers/HeldPeers.h"

#include <unordered_map>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"

namespace
{
struct HeldPeer
{
    uint32_t holder;  // weak: cleared once the holder is unreachable
    HeldPeerRelease release;
};

std::unordered_map<void*, HeldPeer>& Held()
{
    static std::unordered_map<void*, HeldPeer> held;
    return held;
}

void Forget(void* peer)
{
    auto found = Held().find(peer);
    if (found == Held().end())
        return;
    quarn::ScriptingGCHandleFree(found->second.holder);
    Held().erase(found);
}
}  // namespace

void HoldPeer(ScriptingManagedObject holder, void* peer, HeldPeerRelease release)
{
    ASSERT_MAIN_THREAD();
    ScriptingObjectSetNativeAddress(holder, peer);
    if (peer == nullptr)
        return;
    // A peer held again (a second holder of the same record) keeps one entry:
    // the newest holder is the one the stop looks at.
    Forget(peer);
    Held().emplace(peer, HeldPeer{quarn::ScriptingGCHandleNewWeak(holder, false), release});
}

void* TakeHeldPeer(ScriptingManagedObject holder)
{
    ASSERT_MAIN_THREAD();
    void* peer = holder != nullptr ? ScriptingObjectGetNativeAddress(holder) : nullptr;
    if (peer != nullptr)
        Forget(peer);
    return peer;
}

void ReleaseHeldPeers()
{
    ASSERT_MAIN_THREAD();
    // Holders that are garbage give their peers back through their finalisers.
    quarn::ScriptingGCCollect();
    std::unordered_map<void*, HeldPeer> left;
    left.swap(Held());
    for (auto& [peer, held] : left)
    {
        quarn::Object* holder = quarn::ScriptingGCHandleGetTarget(held.holder);
        quarn::ScriptingGCHandleFree(held.holder);
        // Without a live holder a finaliser that has not run yet still owns
        // the peer: it is left to it.
        if (holder == nullptr)
            continue;
        ScriptingObjectSetNativeAddress(holder, nullptr);
        held.release(peer);
    }
}

size_t GetHeldPeerCount()
{
    return Held().size();
}
