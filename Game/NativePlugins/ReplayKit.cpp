/*
 * Lets the C entries query the installed recorder backend directly for its state and drives
 * recordings and previews through one shared context. A stop request raises the waiting flag, its
 * handler stores the preview and may present it, and closing the preview comes back through the
 * delegate calls to a queued dismissal and a discard. The context and the backend pointer are
 * shared without locks, so all calls and handlers have to stay on one thread.
 */
#include "Game/NativePlugins/ReplayKit.h"

#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/PluginViews.h"
#include "Platform/Host/Foundation/RunLoop.h"

namespace NativePlugins
{

namespace
{

// The machine's own recorder: there is none.
class NoScreenRecorder final : public ScreenRecorderBackend
{
public:
    bool Exists() const override { return false; }
    bool IsAvailable() const override { return false; }
    bool IsRecording() const override { return false; }
    void SetDelegate(ScreenRecorderDelegate*) override {}
    void StartRecording(bool, StartHandler) override {}
    void StopRecording(StopHandler) override {}
};

NoScreenRecorder s_NoScreenRecorder;
// Never null, because installing null puts the built-in recorder back; the entries call through it
// unchecked.
ScreenRecorderBackend* s_Backend = &s_NoScreenRecorder;

// A null pointer must not reach a %s conversion, so a stop without an error is reported as
// "(null)".
const char* ErrorText(const std::string* error)
{
    return error != nullptr ? error->c_str() : "(null)";
}

}  // namespace

// The built-in recorder is reported as null, so passing the result back in later restores exactly
// what was installed before.
ScreenRecorderBackend* SetScreenRecorderBackend(ScreenRecorderBackend* backend)
{
    ScreenRecorderBackend* previous = s_Backend;
    s_Backend = backend != nullptr ? backend : &s_NoScreenRecorder;
    return previous == &s_NoScreenRecorder ? nullptr : previous;
}

void PreviewViewController::Finish(const std::vector<std::string>& activityTypes)
{
    if (m_Delegate == nullptr)
        return;
    if (activityTypes.empty())
        m_Delegate->PreviewControllerDidFinish(*this);
    else
        m_Delegate->PreviewControllerDidFinishWithActivityTypes(*this, activityTypes);
}

// True means that a preview was held. Without a root view controller nothing is presented, yet the
// answer is still true.
bool ReplayKitContext::ShowPreview()
{
    if (m_PreviewViewController == nullptr)
        return false;
    m_PreviewViewController->SetPreviewControllerDelegate(this);
    m_PreviewViewController->SetModalPresentationStyle(0);
    if (host::ViewController* root = GetRootViewController())
        root->PresentViewController(m_PreviewViewController, true);
    return true;
}

void ReplayKitContext::DiscardRecording()
{
    m_IsWaitingForPreview = false;
    m_PreviewViewController = nullptr;
}

void ReplayKitContext::StartRecording()
{
    // Drops the preceding recording's preview and waiting flag first, so ReplayKitIsPreviewReady
    // answers 0 once a new recording is asked for.
    DiscardRecording();
    s_Backend->SetDelegate(this);
    s_Backend->StartRecording(true, [](const std::string* error) {
        if (error != nullptr)
            PluginReport(kStartFailedText, error->c_str());
    });
}

void ReplayKitContext::StopRecording(bool showPreview)
{
    // Raised before the request, since a backend may run the handler inside the call. The handler
    // never lowers it; only DiscardRecording does.
    m_IsWaitingForPreview = true;
    s_Backend->StopRecording(
        [this, showPreview](std::shared_ptr<PreviewViewController> preview, const std::string* error) {
            // Error and preview are looked at separately: an error is reported, but a preview that
            // comes with it is still stored.
            if (error != nullptr)
                PluginReport(kStopFailedText, error->c_str());
            if (preview == nullptr)
                return;
            m_PreviewViewController = std::move(preview);
            if (showPreview)
                ShowPreview();
        });
}

void ReplayKitContext::ClosePreview(PreviewViewController& preview)
{
    // Keeps the preview alive until its dismissal has run.
    std::shared_ptr<host::ViewController> kept = preview.shared_from_this();
    // Queued because this runs inside the preview's own Finish call. When the block runs, the
    // dismissal comes first and the discard then drops the context's reference, while the captured
    // pointer still holds the preview.
    host::RunLoop::Main().DispatchAsync([this, kept] {
        kept->DismissViewController(true);
        DiscardRecording();
    });
}

void ReplayKitContext::PreviewControllerDidFinish(PreviewViewController& preview)
{
    ClosePreview(preview);
}

void ReplayKitContext::PreviewControllerDidFinishWithActivityTypes(PreviewViewController& preview,
                                                                   const std::vector<std::string>&)
{
    ClosePreview(preview);
}

void ReplayKitContext::ScreenRecorderDidStopRecording(const std::string* error,
                                                      std::shared_ptr<PreviewViewController> preview)
{
    // Reported for every such stop, also one without an error. The preview replaces any held one,
    // even when it is null, and is not presented until ReplayKitShowPreview asks for it.
    PluginReport(kStoppedText, ErrorText(error));
    m_PreviewViewController = std::move(preview);
}

ReplayKitContext& SharedReplayKitContext()
{
    // Allocated and never deleted, so the delegate pointer given to a backend stays valid even
    // while static objects are destroyed at exit.
    static ReplayKitContext& s_Context = *new ReplayKitContext;
    return s_Context;
}

namespace
{
// Made when the plug-in loads, as the game expects it before it starts.
[[maybe_unused]] ReplayKitContext& s_LoadedContext = SharedReplayKitContext();
}  // namespace

}  // namespace NativePlugins

using NativePlugins::s_Backend;
using NativePlugins::SharedReplayKitContext;

extern "C" std::int32_t ReplayKitIsSupported()
{
    return s_Backend->Exists() ? 1 : 0;
}

extern "C" std::int32_t ReplayKitIsAvailable()
{
    return s_Backend->IsAvailable() ? 1 : 0;
}

extern "C" std::int32_t ReplayKitIsRecording()
{
    return s_Backend->IsRecording() ? 1 : 0;
}

extern "C" std::int32_t ReplayKitIsPreviewReady()
{
    const NativePlugins::ReplayKitContext& context = SharedReplayKitContext();
    // The conditional operator binds last, so either the waiting flag or a held preview is enough
    // for 1.
    return context.IsWaitingForPreview() || context.GetPreviewViewController() != nullptr ? 1 : 0;
}

extern "C" std::int32_t ReplayKitShowPreview()
{
    return SharedReplayKitContext().ShowPreview() ? 1 : 0;
}

extern "C" void ReplayKitDiscard()
{
    SharedReplayKitContext().DiscardRecording();
}

extern "C" std::int32_t ReplayKitStartRecording()
{
    SharedReplayKitContext().StartRecording();
    return 1;
}

extern "C" std::int32_t ReplayKitStopRecording(bool showPreview)
{
    SharedReplayKitContext().StopRecording(showPreview);
    return 1;
}
