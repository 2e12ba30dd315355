/*
 * Records the screen as numbered images, with one folder per take. Update first moves the image
 * asked for earlier, then handles the toggle key, then may ask for the next image. pendingCapture
 * carries the file name between frames, because the image is not yet written when the request
 * returns.
 */
#include "Game/App/Util/FrameRecorder.h"

#include <cstdio>
#include <filesystem>

#include "Game/Services/GameFiles.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

namespace frame_recorder
{
std::filesystem::path Documents()
{
    quarn::Ref<quarn::String> folder = OmbraEngine::Application::get_persistentDataPath();
    return folder ? std::filesystem::path(folder->ToUtf8()) : std::filesystem::path();
}
}  // namespace frame_recorder

void FrameRecorder::Start()
{
    OmbraEngine::Time::set_captureFramerate(captureFrameRate);
}

quarn::Ref<quarn::String> FrameRecorder::CaptureName(std::int32_t frame)
{
    char number[16];
    // Frame 42 gives "-000042.png". The largest frame count has ten digits, which with the dash,
    // the extension and the end mark fills the 16 bytes exactly.
    std::snprintf(number, sizeof number, "-%06d.png", frame);
    return quarn::Str(folder->ToUtf8() + number);
}

void FrameRecorder::StartTake()
{
    const std::filesystem::path documents = frame_recorder::Documents();
    const std::string prefix = folderPrefix->ToUtf8();
    std::string name = prefix;
    // With "Frames" and "Frames1" present, the new take gets "Frames2".
    for (std::int32_t number = 1; std::filesystem::exists(documents / name); ++number)
        name = prefix + std::to_string(number);
    GameFiles::CreateFolder(quarn::Str((documents / name).string()));
    folder = quarn::Str(name);
    frameCounter = 0;
}

void FrameRecorder::MovePendingCapture()
{
    if (!pendingCapture)
        return;
    const std::filesystem::path documents = frame_recorder::Documents();
    const std::string name = pendingCapture->ToUtf8();
    pendingCapture = nullptr;
    // With an error code a failed move does not throw; the name is already cleared, so it is not
    // tried again.
    std::error_code error;
    // A capture the engine could not write is not there (it said why).
    if (std::filesystem::is_regular_file(documents / name, error))
        std::filesystem::rename(documents / name, documents / folder->ToUtf8() / name, error);
}

void FrameRecorder::Update()
{
    // Comes before the return below, so the last image is moved even on the frame that stops the
    // recording.
    MovePendingCapture();
    if (OmbraEngine::Input::GetKeyDown(kToggleKey))
    {
        recording = !recording;
        if (recording)
            StartTake();
    }
    if (!recording)
        return;
    if (frameCounter == 0)
    {
        pendingCapture = CaptureName(OmbraEngine::Time::get_frameCount());
        OmbraEngine::Application::CaptureScreenshot(pendingCapture);
    }
    // With frameSkip 4 the counter runs 0, 1, 2, 3, 4 and back to 0; with 0 it stays at 0 and each
    // frame is captured.
    frameCounter = frameCounter >= frameSkip ? 0 : frameCounter + 1;
}

}  // namespace Game

QUARN_DEFINE(Game::FrameRecorder);
