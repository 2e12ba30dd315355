#pragma once
// The screen recording bridge of the game's native plug-in: one context,
// ReplayKitContext, over the system's screen recorder, and eight plain
// entries the game polls from its recording controls.
//
// States, as ReplayKitIsPreviewReady sees them:
//   idle                 start-up, ReplayKitDiscard, closing the preview,
//                        ReplayKitStartRecording (any held preview dropped)  false
//   recording            the recorder's own state (ReplayKitIsRecording)      false
//   waiting for preview  ReplayKitStopRecording                               true
//   preview held         the stop handler or the recorder's delegate call
//                        stores a preview                                     true
//   preview shown        ReplayKitShowPreview with a preview held, until the
//                        player closes it                                     true
// The waiting flag stays set after the stop handler, also when no preview
// came back, until the recording is discarded: the game sees a pending
// preview until then. ReplayKitShowPreview answers 0 while no preview is held.
//
// Contract:
// - The recorder is a ScreenRecorderBackend. This machine has no screen
//   recorder: the installed backend answers as a device without recording
//   support (no recorder, not available, not recording; start and stop ask
//   nothing and their handlers never run). Tests install their own.
// - Recorder errors are only reported (through PluginReport) with the three
//   texts below; the entries still answer 1.
// - The game calls the entries on the main thread, and a backend calls its
//   handlers and the delegate there too (the host's views are main-thread
//   only): a handler that stores a preview may present it at once.
// - Closing the preview (the preview's delegate calls) dismisses it on the
//   main run loop's next drain and then discards the recording.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/ViewController.h"

namespace NativePlugins
{

class PreviewViewController;

// Told when the player closes a recording's preview, with or without
// sharing the clip.
class PreviewControllerDelegate
{
public:
    virtual ~PreviewControllerDelegate() = default;
    virtual void PreviewControllerDidFinish(PreviewViewController& preview) = 0;
    virtual void PreviewControllerDidFinishWithActivityTypes(PreviewViewController& preview,
                                                             const std::vector<std::string>& activityTypes) = 0;
};

// The recorder's preview of one recording: the player watches, shares or
// drops the clip there, and the preview tells its delegate when closed.
class PreviewViewController : public host::ViewController
{
public:
    // Not owned; null for none.
    void SetPreviewControllerDelegate(PreviewControllerDelegate* delegate) { m_Delegate = delegate; }
    PreviewControllerDelegate* GetPreviewControllerDelegate() const { return m_Delegate; }

    // The player closed the preview: the delegate hears it (with the
    // activities chosen when there were any).
    void Finish(const std::vector<std::string>& activityTypes = {});

private:
    PreviewControllerDelegate* m_Delegate = nullptr;
};

// The recorder's calls to its delegate.
class ScreenRecorderDelegate
{
public:
    virtual ~ScreenRecorderDelegate() = default;
    // The recorder stopped a recording by itself; error null for none.
    virtual void ScreenRecorderDidStopRecording(const std::string* error,
                                                std::shared_ptr<PreviewViewController> preview) = 0;
    virtual void ScreenRecorderDidChangeAvailability() = 0;
};

class ScreenRecorderBackend
{
public:
    // The error's localized description, or null for none.
    using StartHandler = std::function<void(const std::string* error)>;
    using StopHandler = std::function<void(std::shared_ptr<PreviewViewController> preview, const std::string* error)>;

    virtual ~ScreenRecorderBackend() = default;
    // Whether the system has a shared recorder at all.
    virtual bool Exists() const = 0;
    virtual bool IsAvailable() const = 0;
    virtual bool IsRecording() const = 0;
    // Not owned; null for none.
    virtual void SetDelegate(ScreenRecorderDelegate* delegate) = 0;
    virtual void StartRecording(bool microphoneEnabled, StartHandler handler) = 0;
    virtual void StopRecording(StopHandler handler) = 0;
};

// Installs the backend the entries use and returns the previous one; null
// puts the machine's own back. Not owned: it must outlive its use.
ScreenRecorderBackend* SetScreenRecorderBackend(ScreenRecorderBackend* backend);

class ReplayKitContext final : public ScreenRecorderDelegate, public PreviewControllerDelegate
{
public:
    static constexpr const char* kStoppedText = "RPScreenRecorder stopped recording, error: %s";
    static constexpr const char* kStartFailedText = "RPScreenRecorder failed to start recording, error: %s";
    static constexpr const char* kStopFailedText = "RPScreenRecorder failed to stop recording, error: %s";

    // False without a held preview; otherwise presents it full screen over
    // the root view controller, with this context as its delegate.
    bool ShowPreview();
    void DiscardRecording();
    // Algorithms of the entries.
    void StartRecording();
    void StopRecording(bool showPreview);

    bool IsWaitingForPreview() const { return m_IsWaitingForPreview; }
    PreviewViewController* GetPreviewViewController() const { return m_PreviewViewController.get(); }

    void PreviewControllerDidFinish(PreviewViewController& preview) override;
    void PreviewControllerDidFinishWithActivityTypes(PreviewViewController& preview,
                                                     const std::vector<std::string>& activityTypes) override;
    void ScreenRecorderDidStopRecording(const std::string* error,
                                        std::shared_ptr<PreviewViewController> preview) override;
    void ScreenRecorderDidChangeAvailability() override {}

private:
    void ClosePreview(PreviewViewController& preview);

    bool m_IsWaitingForPreview = false;
    std::shared_ptr<PreviewViewController> m_PreviewViewController;
};

// The one context, made when the plug-in loads.
ReplayKitContext& SharedReplayKitContext();

}  // namespace NativePlugins

extern "C"
{
    std::int32_t ReplayKitIsSupported();
    std::int32_t ReplayKitIsAvailable();
    std::int32_t ReplayKitIsRecording();
    std::int32_t ReplayKitIsPreviewReady();
    std::int32_t ReplayKitShowPreview();
    void ReplayKitDiscard();
    // Always 1.
    std::int32_t ReplayKitStartRecording();
    std::int32_t ReplayKitStopRecording(bool showPreview);

}  // extern "C"
