#pragma once
// GameTrace: a game's events as plain text, one line each, for runs that
// compare what happened (the acceptance runs, a bug report). Every number is
// invariant text (shortest float form), so two runs of the same game give
// the same file byte for byte:
//
//   station <id> <shape> <game time> <screen x>,<screen y>   a station appeared
//   delivery <game time> <score>                            a passenger arrived
//   overflow <station id> <game time>                       a countdown started
//   gameover <station id> <game time> panel <n>             the game ended
//   save <game time>                                        the game was saved
//   resume <game time>                                      a saved game resumed
//
// Contract: Open truncates the file and reports (one error line) a file
// that cannot be written; such a trace writes nothing. Each line is flushed
// as it is written. Main thread only.

#include <cstdint>
#include <cstdio>
#include <string>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;
class WorldController;

class GameTrace final : public quarn::Object
{
public:
    ~GameTrace();

    // A trace writing to `path`.
    static quarn::Ref<GameTrace> Open(const std::string& path);

    void StationAppeared(const quarn::Ref<WorldController>& world, const quarn::Ref<Station>& station);
    void Delivery(float time, std::int32_t score);
    void OverflowStarted(const quarn::Ref<Station>& station, float time);
    void GameOver(const quarn::Ref<Station>& station, float time, std::int32_t panel);
    void Saved(float time);
    void Resumed(float time);
    void WriteLine(const std::string& text);

    QUARN_CLASS("Game", GameTrace, quarn::Object) {}

private:
    std::FILE* file = nullptr;
};

}  // namespace Game
