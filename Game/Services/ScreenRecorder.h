#pragma once
// ScreenRecorder and StoreMonitor: the managed side of the native plug-in's
// recording entries (Game/NativePlugins/ReplayKit.h) and of its store watch
// (Game/NativePlugins/DeviceServices.h). Each operation calls its entry and
// turns the entry's integer into a bool (non-zero is true).
//
// Contract:
// - StoreMonitor::Start passes the callback to the plug-in's watch; the
//   plug-in calls it on the main thread after each change of the store's
//   reachability (true: reachable). A GC handle keeps the callback alive
//   while the plug-in may call it: until the next Start replaces it. A
//   managed exception thrown by the callback is logged and goes no further.
// - StoreMonitor::IsReachable is false until the first report.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ScreenRecorder final : public quarn::Object
{
public:
    static bool IsSupported();
    static bool IsAvailable();
    static bool IsRecording();
    static bool IsPreviewReady();
    // Whether a preview was shown.
    static bool ShowPreview();
    static bool StartRecording();
    static bool StopRecording(bool showPreview);
    static void Discard();

    QUARN_CLASS("Game", ScreenRecorder, quarn::Object)
    {
        QUARN_METHOD(IsSupported);
        QUARN_METHOD(IsAvailable);
        QUARN_METHOD(IsRecording);
        QUARN_METHOD(IsPreviewReady);
        QUARN_METHOD(ShowPreview);
        QUARN_METHOD(StartRecording);
        QUARN_METHOD(StopRecording);
        QUARN_METHOD(Discard);
    }
};

class StoreMonitor final : public quarn::Object
{
public:
    using ReachableCallback = quarn::Delegate<void(bool)>;

    static bool IsReachable();
    static void Start(quarn::Ref<ReachableCallback> callback);

    QUARN_CLASS("Game", StoreMonitor, quarn::Object)
    {
        QUARN_METHOD(IsReachable);
        QUARN_METHOD(Start);
    }
};

}  // namespace Game
