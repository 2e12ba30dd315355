#pragma once
// StartOptions: the development options that open a game at start-up in
// place of the menu (AppMain's first screen), read from the run's command
// line (Environment::GetCommandLineArgs; "-name=value" or "-name value"):
//
//   -game-map=<id>      the map: the catalogue's map of that id, else the
//                       map asset of that name (the test maps)
//   -game-mode=<n>      its game mode, 0, 1 or 2 (default 0)
//   -game-script=<id>   the scripted sequence that drives the game (the
//                       script catalogue's sequence of that name)
//   -game-seed=<n>      the seed of the game's random source (a 32-bit
//                       integer; default a fresh seed)
//   -game-checks        the game's rules checked after every frame
//                       (GameInvariants: each broken rule an error line);
//                       also for a game resumed at start
//   -game-record=<name> the game's actions recorded into the action log
//                       "<persistent>/Replays/<name>.log" (ReplayLog.h); a
//                       game recorded without a seed gets a fresh one, which
//                       the log's first record notes
//   -game-replay=<name> that log played back: the world built on the log's
//                       map (a -game-map is not needed) with the seed it
//                       notes; no script runs, its effects come back as
//                       records
//   -game-trace=<file>  the game's events written to the file as text
//                       (GameTrace.h); also for a game resumed at start
//
// Contract:
// - Read reports the first bad option as one error line in the engine's log
//   (Debug.LogError: the option, what is wrong, and that the game starts as
//   usual) and then asks for no game: an unknown map id, a mode or a seed
//   that is not a whole number in range, a map option without an id, a map
//   asset that cannot be read, a script the catalogue does not hold, or
//   the other options without a map. A log name that is not plain (1-64
//   letters, digits, '-', '_'), a log that cannot be read or names no map
//   or seed, a replay that is also recorded, and an empty trace file are
//   refused the same way. Nothing raises.
// - Without "-game-map" or "-game-replay" nothing but the trace and the
//   checks is read.
// Main thread only (the map catalogue is loaded by then).

#include <cstdint>
#include <optional>

#include "Game/App/Control/ReplayLog.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StartOptions final : public quarn::Object
{
public:
    static constexpr const char* kMapOption = "game-map";
    static constexpr const char* kModeOption = "game-mode";
    static constexpr const char* kScriptOption = "game-script";
    static constexpr const char* kSeedOption = "game-seed";
    static constexpr const char* kChecksOption = "game-checks";
    static constexpr const char* kRecordOption = "game-record";
    static constexpr const char* kReplayOption = "game-replay";
    static constexpr const char* kTraceOption = "game-trace";
    static constexpr std::int32_t kModeCount = 3;

    // The map of the game asked for; null: no game (none asked for, or an
    // option was bad).
    quarn::Ref<MapDefinition> map;
    std::int32_t mode = 0;
    bool hasSeed = false;
    std::int32_t seed = 0;
    bool checks = false;
    // The sequence "-game-script" names; null: a free game.
    quarn::Ref<ScriptSequence> script;
    // The log path a recording writes; null: not recorded.
    quarn::Ref<quarn::String> recordPath;
    // The loaded log a replay plays; null: no replay.
    quarn::Ref<ReplayLog> replay;
    // The trace file; null: no trace.
    quarn::Ref<quarn::String> tracePath;

    static quarn::Ref<StartOptions> Read(const quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>& arguments);

    bool IsGameRequested() { return static_cast<bool>(map); }

    QUARN_CLASS("Game", StartOptions, quarn::Object)
    {
        QUARN_FIELD(map);
        QUARN_FIELD(mode);
        QUARN_FIELD(hasSeed);
        QUARN_FIELD(seed);
        QUARN_FIELD(checks);
        QUARN_FIELD(script);
        QUARN_FIELD(recordPath);
        QUARN_FIELD(replay);
        QUARN_FIELD(tracePath);
        QUARN_METHOD(Read);
        QUARN_METHOD(IsGameRequested);
    }
};

}  // namespace Game
