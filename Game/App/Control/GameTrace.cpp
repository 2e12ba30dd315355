/*
 * Writes a game's events to a text file through one FILE handle that Open obtains and the
 * destructor closes. Each event method only formats its line; WriteLine alone touches the file,
 * and drops the line when there is none.
 */
#include "Game/App/Control/GameTrace.h"

#include "Game/App/Control/ActionRecord.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

GameTrace::~GameTrace()
{
    // The handle is null after a failed Open, and fclose must not be given null.
    if (file)
        std::fclose(file);
}

Ref<GameTrace> GameTrace::Open(const std::string& path)
{
    auto trace = quarn::New<GameTrace>();
    // Binary mode keeps each line end a single byte on platforms whose text mode would expand it.
    trace->file = std::fopen(path.c_str(), "wb");
    if (!trace->file)
        OmbraEngine::Debug::LogError(
            quarn::Str("-game-trace: the file " + path + " cannot be written; the game runs without a trace."));
    // The trace is returned even without a file, so callers can report events without asking
    // whether it opened.
    return trace;
}

void GameTrace::StationAppeared(const Ref<WorldController>& world, const Ref<Station>& station)
{
    const OmbraEngine::Vector2 at = station->GetPosition();
    const OmbraEngine::Vector2 screen = world->GetView()->MapToScreen(at.x, at.y);
    WriteLine("station " + std::to_string(station->GetId()) + " " + std::to_string(station->GetShape()) + " " +
              FormatInvariant(world->GetClock()->GetTime()) + " " + FormatInvariant(screen.x) + "," +
              FormatInvariant(screen.y));
}

void GameTrace::Delivery(float time, std::int32_t score)
{
    WriteLine("delivery " + FormatInvariant(time) + " " + std::to_string(score));
}

void GameTrace::OverflowStarted(const Ref<Station>& station, float time)
{
    WriteLine("overflow " + std::to_string(station->GetId()) + " " + FormatInvariant(time));
}

void GameTrace::GameOver(const Ref<Station>& station, float time, std::int32_t panel)
{
    // A game over without a station is written with the id -1.
    WriteLine("gameover " + std::to_string(station ? station->GetId() : -1) + " " + FormatInvariant(time) + " panel " +
              std::to_string(panel));
}

void GameTrace::Saved(float time)
{
    WriteLine("save " + FormatInvariant(time));
}

void GameTrace::Resumed(float time)
{
    WriteLine("resume " + FormatInvariant(time));
}

void GameTrace::WriteLine(const std::string& text)
{
    if (!file)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    // Lines already flushed stay in the file if the process ends abruptly.
    std::fflush(file);
}

}  // namespace Game

QUARN_DEFINE(Game::GameTrace);
