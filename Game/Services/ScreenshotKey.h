#pragma once
// ScreenshotKey: a developer's component that saves a screenshot when the
// space key goes down, for pictures of the game in every language. Put it
// on an object of the scene; compiled only into development builds
// (BuildSwitches.h).
//
// Contract:
// - Start: folder = the user's desktop folder, or the persistent data
//   folder when there is no desktop.
// - Each Update: when the space key (32) went down this frame, the engine
//   captures the frame at superSize as CaptureName (frame count, the
//   current locale's name). The engine writes captures under a plain file
//   name into the persistent data folder only; the capture is moved into
//   the folder on the next Update (a capture the engine did not write is
//   not there to move).
// - CaptureName: "Screenshot-<frame>-<locale>.png", the locale's name
//   keeping letters, digits, "-" and "_" only (no path can come of it).
// Main thread only.

#include <cstdint>

#include "Game/Foundation/BuildSwitches.h"

#if OMBRA_DEVELOPMENT_BUILD

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class ScreenshotKey : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr std::int32_t kKey = 32;  // space

    std::int32_t superSize = 1;
    quarn::Ref<quarn::String> folder;
    // The capture asked for in the last frame, to move into the folder.
    quarn::Ref<quarn::String> pendingCapture;

    void Start();
    void Update();

    static quarn::Ref<quarn::String> CaptureName(std::int32_t frame, quarn::Ref<quarn::String> locale);

    QUARN_CLASS("Game", ScreenshotKey, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(superSize);
        QUARN_FIELD(folder, quarn::FieldFlags::Private);
        QUARN_FIELD(pendingCapture, quarn::FieldFlags::Private);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(CaptureName);
    }

private:
    void MovePendingCapture();
};

}  // namespace Game

#endif  // OMBRA_DEVELOPMENT_BUILD
