#pragma once
// FrameRecorder: a developer's component that records the screen as a
// numbered image sequence. Put it on an object of the scene; R toggles it.
//
// Contract:
// - Start sets the engine's capture frame rate to captureFrameRate (60), so
//   that game time advances by exactly 1/60 s per rendered frame whatever
//   the real time a frame takes.
// - Each Update: when R (key code 114) went down this frame, recording
//   toggles. Turning it on picks the take's folder in the persistent data
//   folder: folderPrefix, or folderPrefix followed by 1, 2, 3 ... (the first
//   name that does not exist yet), and makes it.
// - While recording, a frame whose counter is 0 is captured as
//   "<folder>-<frame count, six digits>.png" (the engine writes captures into
//   the persistent data folder under a plain file name only); the counter
//   then advances and wraps after frameSkip, so every fifth frame is taken.
//   The capture written at the end of that frame is moved into the take's
//   folder on the next frame (or when recording stops).
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class FrameRecorder : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr std::int32_t kToggleKey = 114;  // R

    quarn::Ref<quarn::String> folderPrefix = quarn::Str("Frames");
    std::int32_t captureFrameRate = 60;
    std::int32_t frameSkip = 4;
    // The take's folder name (in the persistent data folder); null before
    // the first take.
    quarn::Ref<quarn::String> folder;
    bool recording = false;
    std::int32_t frameCounter = 0;
    // The capture asked for in the last frame, to move into the folder.
    quarn::Ref<quarn::String> pendingCapture;

    void Start();
    void Update();

    bool IsRecording() { return recording; }
    quarn::Ref<quarn::String> GetFolder() { return folder; }
    // The name of the capture of `frame` in the current take.
    quarn::Ref<quarn::String> CaptureName(std::int32_t frame);

    QUARN_CLASS("Game", FrameRecorder, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(folderPrefix);
        QUARN_FIELD(captureFrameRate);
        QUARN_FIELD(frameSkip);
        QUARN_FIELD(folder, quarn::FieldFlags::Private);
        QUARN_FIELD(recording, quarn::FieldFlags::Private);
        QUARN_FIELD(frameCounter, quarn::FieldFlags::Private);
        QUARN_FIELD(pendingCapture, quarn::FieldFlags::Private);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(IsRecording);
        QUARN_METHOD(GetFolder);
        QUARN_METHOD(CaptureName);
    }

private:
    void StartTake();
    void MovePendingCapture();
};

}  // namespace Game
