#pragma once
// GameController: the game in progress, one per played game; it owns the
// game's world and the tally of the player's items, and every other object
// of a game reaches the others through it.
//
// Built ahead of the controller: the world and the kind tally with their
// accessors, and the installation of GameControllerHooks, through which the
// widget kit and the HUD (floors below) reach it; the constructors in full,
// the frame update and the rest of the game come with the controller.
// Main thread only.

#include "Game/App/Control/KindTally.h"
#include "Game/Network/Editor/LineEditController.h"
#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController final : public quarn::Object
{
public:
    quarn::Ref<WorldController> world;
    quarn::Ref<KindTally> kindTally;
    quarn::Ref<LineEditController> lineEditor;
    // The game mode: 0, 1 or 2.
    std::int32_t gameMode = 0;

    // A game on the world, with an empty tally.
    explicit GameController(quarn::Ref<WorldController> gameWorld);

    quarn::Ref<WorldController> GetWorld() { return world; }
    quarn::Ref<KindTally> GetKindTally() { return kindTally; }
    quarn::Ref<LineEditController> GetLineEditor() { return lineEditor; }
    std::int32_t GetGameMode() { return gameMode; }
    bool IsNotModeTwo() { return gameMode != 2; }

    QUARN_CLASS("Game", GameController, quarn::Object)
    {
        QUARN_FIELD(world);
        QUARN_FIELD(kindTally);
        QUARN_FIELD(lineEditor);
        QUARN_FIELD(gameMode);
        QUARN_METHOD(GetWorld);
        QUARN_METHOD(GetKindTally);
        QUARN_METHOD(GetLineEditor);
        QUARN_METHOD(GetGameMode);
        QUARN_METHOD(IsNotModeTwo);
    }
};

}  // namespace Game
