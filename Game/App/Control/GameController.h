#pragma once
// GameController: the game in progress, one per played game; it owns the
// game's world and the tally of the player's items, and every other object
// of a game reaches the others through it.
//
// Built ahead of the controller: the world and the kind tally with their
// accessors, the game mode, the game's seeded source, the end time of the
// zoom schedule and the spawning switch (what the world's station spawner
// reads), and the installation of GameControllerHooks, through which the
// model, the widget kit and the HUD (floors below) reach it; the
// constructors in full, the frame update and the rest of the game come with
// the controller.
// Main thread only.

#include "Game/App/Control/KindTally.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Network/Editor/LineEditController.h"
#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController final : public quarn::Object
{
public:
    quarn::Ref<WorldController> world;
    // 0, 1 or 2.
    std::int32_t gameMode = 0;
    // Every draw of the game (the spawner's waves and placements).
    quarn::Ref<SeededRandom> random;
    quarn::Ref<LineEditController> lineEditor;
    quarn::Ref<KindTally> kindTally;
    // The clock time at which the zoom schedule ends; -1 until one is set.
    float zoomEndTime = -1.0f;
    // The world's station spawner runs.
    bool spawningEnabled = true;

    // A game in `mode` on the world, with an empty tally, drawing from
    // `source` (a new source with a fresh seed when null).
    explicit GameController(quarn::Ref<WorldController> gameWorld, quarn::Ref<SeededRandom> source = nullptr,
                            std::int32_t mode = 0);

    quarn::Ref<WorldController> GetWorld() { return world; }
    quarn::Ref<KindTally> GetKindTally() { return kindTally; }
    quarn::Ref<LineEditController> GetLineEditor() { return lineEditor; }
    quarn::Ref<SeededRandom> GetRandom() { return random; }
    std::int32_t GetGameMode() { return gameMode; }
    bool IsModeOne() { return gameMode == 1; }
    bool IsNotModeTwo() { return gameMode != 2; }
    float GetZoomEndTime() { return zoomEndTime; }
    bool IsSpawningEnabled() { return spawningEnabled; }
    void SetSpawningEnabled(bool on) { spawningEnabled = on; }
    // The same switch, as the world's update reads it.
    bool IsSpawningOn() { return spawningEnabled; }

    QUARN_CLASS("Game", GameController, quarn::Object)
    {
        QUARN_FIELD(world);
        QUARN_FIELD(gameMode);
        QUARN_FIELD(random);
        QUARN_FIELD(lineEditor);
        QUARN_FIELD(kindTally);
        QUARN_FIELD(zoomEndTime);
        QUARN_FIELD(spawningEnabled);
        QUARN_METHOD(GetWorld);
        QUARN_METHOD(GetKindTally);
        QUARN_METHOD(GetLineEditor);
        QUARN_METHOD(GetRandom);
        QUARN_METHOD(GetGameMode);
        QUARN_METHOD(IsModeOne);
        QUARN_METHOD(IsNotModeTwo);
        QUARN_METHOD(GetZoomEndTime);
        QUARN_METHOD(IsSpawningEnabled);
        QUARN_METHOD(SetSpawningEnabled);
        QUARN_METHOD(IsSpawningOn);
    }
};

}  // namespace Game
