#pragma once
// DisplayBootstrap: the behaviour of a start-up scene that lets the display
// settle, applies the current resolution in full screen (DisplaySettings),
// records the size and mode obtained in the player's preferences and then
// loads the game's scene, kNextScene, in place of its own.
//
// Contract:
// - Start loads the preferences and waits 1 frame, or kSettleFrames when
//   the screen's full-screen state equals the stored windowed flag (the
//   two disagree: the window manager is still changing the mode).
// - Each Update after the wait advances the request one step; once it is
//   complete the preferences hold its width, height and windowed = not its
//   full-screen flag (written at once), and the next scene is loaded.
// Main thread only.

#include <cstdint>

#include "Game/Services/Presentation/DisplaySettings.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class DisplayBootstrap final : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr const char* kNextScene = "level1";
    static constexpr std::int32_t kSettleFrames = 60;

    quarn::Ref<DisplaySettings> Settings;
    std::int32_t FramesToWait = 1;
    // Whether the next scene was asked for (only once).
    bool sceneRequested = false;

    DisplayBootstrap() = default;

    void Start();
    void Update();
    static quarn::Ref<DisplaySettings> CreateSettings();

    QUARN_CLASS("Game", DisplayBootstrap, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(Settings);
        QUARN_FIELD(FramesToWait);
        QUARN_FIELD(sceneRequested, quarn::FieldFlags::Private);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(CreateSettings);
    }
};

}  // namespace Game
