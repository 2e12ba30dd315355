#pragma once
// AppMain: the game's application controller, the script component of the
// first scene from which the game side hangs.
//
// Build switches: constant predicates that code elsewhere branches on; what
// each selects is said where it is read. This table is their only statement.
// IsMobileBuild is true in this build: every per-build value (PlatformValue)
// reads its mobile entry.
//
// Update (the engine's per-frame message): the sound director advances by the
// frame's delta time; last, the keyboard shortcuts handled in the frame are
// forgotten, so each key can activate one button again next frame.

#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class AppMain : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr bool BuildSwitchA() { return false; }
    static constexpr bool BuildSwitchB() { return false; }
    static constexpr bool BuildSwitchC() { return false; }
    static constexpr bool BuildSwitchD() { return false; }
    static constexpr bool BuildSwitchE() { return true; }
    static constexpr bool BuildSwitchF() { return true; }
    static constexpr bool BuildSwitchG() { return false; }
    static constexpr bool BuildSwitchH() { return false; }
    static constexpr bool IsMobileBuild() { return true; }

    void Update();

    QUARN_CLASS("Game", AppMain, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(BuildSwitchA);
        QUARN_METHOD(BuildSwitchB);
        QUARN_METHOD(BuildSwitchC);
        QUARN_METHOD(BuildSwitchD);
        QUARN_METHOD(BuildSwitchE);
        QUARN_METHOD(BuildSwitchF);
        QUARN_METHOD(BuildSwitchG);
        QUARN_METHOD(BuildSwitchH);
        QUARN_METHOD(IsMobileBuild);
        QUARN_METHOD(Update);
    }
};

}  // namespace Game
