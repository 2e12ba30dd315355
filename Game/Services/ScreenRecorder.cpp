/*
 * Forwards the game's recording calls to the native plug-in's C entries and turns their integer
 * answers into bools. The store watch also runs the other way: the plug-in calls a plain function
 * here, which finds the managed delegate through one static handle. StoreMonitor::Start therefore
 * fills the handle before it registers that function.
 */
#include "Game/Services/ScreenRecorder.h"

#include "Game/NativePlugins/DeviceServices.h"
#include "Game/NativePlugins/ReplayKit.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

namespace
{

// The callback the plug-in may call, held by a GC handle. Never destroyed:
// the plug-in's watch lives until the program ends.
quarn::Handle<StoreMonitor::ReachableCallback>& StoreCallback()
{
    static auto& s_Callback = *new quarn::Handle<StoreMonitor::ReachableCallback>();
    return s_Callback;
}

void OnStoreReachableChanged(std::int32_t reachable)
{
    // Read once into a local: a callback that itself calls Start replaces the handle without
    // changing the delegate being invoked here.
    quarn::Ref<StoreMonitor::ReachableCallback> callback = StoreCallback().Get();
    // Start accepts a null callback; reports then end here.
    if (!callback)
        return;
    // The caller is the plug-in's native code, so a managed exception has to stop at this
    // function.
    try
    {
        callback->Invoke(reachable != 0);
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogError(quarn::Str(std::string("The store watch's callback failed: ") + failure.what()));
    }
}

}  // namespace

bool ScreenRecorder::IsSupported()
{
    return ::ReplayKitIsSupported() != 0;
}

bool ScreenRecorder::IsAvailable()
{
    return ::ReplayKitIsAvailable() != 0;
}

bool ScreenRecorder::IsRecording()
{
    return ::ReplayKitIsRecording() != 0;
}

bool ScreenRecorder::IsPreviewReady()
{
    return ::ReplayKitIsPreviewReady() != 0;
}

bool ScreenRecorder::ShowPreview()
{
    return ::ReplayKitShowPreview() != 0;
}

bool ScreenRecorder::StartRecording()
{
    return ::ReplayKitStartRecording() != 0;
}

bool ScreenRecorder::StopRecording(bool showPreview)
{
    return ::ReplayKitStopRecording(showPreview) != 0;
}

void ScreenRecorder::Discard()
{
    ::ReplayKitDiscard();
}

bool StoreMonitor::IsReachable()
{
    return ::IsStoreReachable() != 0;
}

void StoreMonitor::Start(quarn::Ref<ReachableCallback> callback)
{
    // Stored first, so that a report made as soon as the watch starts already finds the new
    // callback.
    StoreCallback() = quarn::Handle<ReachableCallback>(callback);
    ::StartStoreWatch(&OnStoreReachableChanged);
}

}  // namespace Game

QUARN_DEFINE(Game::ScreenRecorder);
QUARN_DEFINE(Game::StoreMonitor);
