/*
 * Writes a game's actions to a text file as they happen, or loads such a file and feeds its
 * records back to a game controller. Create opens the file and writes five header lines, after
 * which Append adds one line per record. For a replay, Open reads the header and the records,
 * FindSeed gives the seed, Attach sets the world's view, and Step, PlayFrame or FastForward then
 * play. Playing rests on two shared values, playIndex and frameCounter, and on the records
 * standing in frame order.
 */
#include "Game/App/Control/ReplayLog.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/UI/Screens/ToolkitRecords.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

namespace replay_log
{

constexpr std::size_t kHeaderLines = 5;

bool IsPlainLogName(std::string_view name)
{
    if (name.empty() || name.size() > ReplayLog::kMaxNameLength)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// from_chars stops at the first character it cannot use, so the end is compared too: 42 gives 42,
// while 42x, an empty text or a number too large for 32 bits gives nothing.
std::optional<std::int32_t> ReadWhole(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end)
        return std::nullopt;
    return value;
}

// Splits at the first comma and wants both halves used up: 0.5,1.25 gives (0.5, 1.25), but 1,2,3
// fails because the second half, 2,3, stops at its comma.
std::optional<OmbraEngine::Vector2> ReadPoint(std::string_view text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    float x = 0.0f;
    float y = 0.0f;
    const std::string_view first = text.substr(0, comma);
    const std::string_view second = text.substr(comma + 1);
    const auto a = std::from_chars(first.data(), first.data() + first.size(), x);
    const auto b = std::from_chars(second.data(), second.data() + second.size(), y);
    if (a.ec != std::errc() || a.ptr != first.data() + first.size() || b.ec != std::errc() ||
        b.ptr != second.data() + second.size())
        return std::nullopt;
    return OmbraEngine::Vector2(x, y);
}

std::string MapIdOf(const Ref<WorldController>& world)
{
    Ref<quarn::String> id = world->GetMap()->GetId();
    return id ? id->ToUtf8() : std::string();
}

void Report(const std::string& text)
{
    OmbraEngine::Debug::LogError(quarn::Str(text));
}

void Warn(const std::string& text)
{
    OmbraEngine::Debug::LogWarning(quarn::Str(text));
}
}  // namespace replay_log

ReplayLog::ReplayLog() : records(quarn::New<RecordList>()) {}

ReplayLog::~ReplayLog()
{
    if (writer)
        std::fclose(writer);
}

Ref<quarn::String> ReplayLog::PathFor(std::string_view name)
{
    if (!replay_log::IsPlainLogName(name))
        return nullptr;
    Ref<quarn::String> folder = OmbraEngine::Application::get_persistentDataPath();
    if (quarn::String::IsNullOrEmpty(folder))
        return nullptr;
    return quarn::Str(folder->ToUtf8() + "/" + std::string(kFolderName) + "/" + std::string(name) +
                      std::string(kExtension));
}

std::string ReplayLog::ScreenText()
{
    return std::to_string(OmbraEngine::Screen::get_width()) + "x" + std::to_string(OmbraEngine::Screen::get_height());
}

Ref<ReplayLog> ReplayLog::Create(const Ref<WorldController>& world, const std::string& path)
{
    auto log = quarn::New<ReplayLog>();
    log->recording = true;
    log->startFrame = OmbraEngine::Time::get_frameCount();
    log->frameCounter = log->startFrame;
    std::error_code ignored;
    // This overload does not throw for a folder that cannot be made; the failure shows when fopen
    // returns null.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    log->writer = std::fopen(path.c_str(), "wb");
    if (!log->writer)
    {
        replay_log::Report("The action log " + path + " cannot be written; the game is not recorded.");
        return log;
    }
    // Open picks the header lines by position (index 2 is the start frame, 3 the map, 4 the view),
    // so this order and kHeaderLines have to change together with it.
    log->WriteLine(BuildInfo::kVersionText);
    log->WriteLine(ScreenText());
    log->WriteLine(std::to_string(log->startFrame));
    log->WriteLine(replay_log::MapIdOf(world));
    const OmbraEngine::Vector2 view = world->GetFocus();
    log->WriteLine(FormatInvariant(view.x) + "," + FormatInvariant(view.y));
    return log;
}

Ref<ReplayLog> ReplayLog::Open(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        replay_log::Report("The action log " + path + " cannot be read.");
        return nullptr;
    }
    std::vector<std::string> header;
    std::string line;
    // The size is tested before getline: the other way round, the sixth line, already a record,
    // would be read and lost.
    while (header.size() < replay_log::kHeaderLines && std::getline(file, line))
        header.push_back(line);
    const std::optional<std::int32_t> start =
        header.size() == replay_log::kHeaderLines ? replay_log::ReadWhole(header[2]) : std::nullopt;
    const std::optional<OmbraEngine::Vector2> view =
        header.size() == replay_log::kHeaderLines ? replay_log::ReadPoint(header[4]) : std::nullopt;
    if (!start || !view)
    {
        replay_log::Report("The action log " + path +
                           " has no valid header (version, screen, start frame, map, view).");
        return nullptr;
    }
    auto log = quarn::New<ReplayLog>();
    log->versionText = quarn::Str(header[0]);
    log->screenText = quarn::Str(header[1]);
    log->startFrame = log->frameCounter = *start;
    log->mapId = quarn::Str(header[3]);
    log->viewPoint = *view;
    std::size_t number = replay_log::kHeaderLines;
    while (std::getline(file, line))
    {
        ++number;
        try
        {
            const ActionRecord record = ActionRecord::Parse(line);
            if (record.kind != 0)
                log->records->Add(record);
        }
        catch (const quarn::ManagedException& error)
        {
            replay_log::Report("The action log " + path + ", line " + std::to_string(number) +
                               ", is skipped: " + error.what());
        }
    }
    return log;
}

// The first note that has a text decides: seed=42 gives 42, seed=4x or a note of another form
// gives nothing, and later notes are not looked at.
std::optional<std::int32_t> ReplayLog::FindSeed()
{
    for (const ActionRecord& record : *records)
    {
        if (record.kind != static_cast<std::int32_t>(ActionKind::Note) || !record.text)
            continue;
        const std::string text = record.text->ToUtf8();
        if (text.rfind(kSeedNote, 0) == 0)
            return replay_log::ReadWhole(std::string_view(text).substr(kSeedNote.size()));
        return std::nullopt;
    }
    return std::nullopt;
}

void ReplayLog::Attach(const Ref<WorldController>& world)
{
    const auto differs = [](const char* what, const Ref<quarn::String>& logged, const std::string& running) {
        const std::string text = logged ? logged->ToUtf8() : std::string();
        if (text != running)
            replay_log::Warn(std::string("The action log's ") + what + " '" + text + "' differs from this game's '" +
                             running + "'; it plays on.");
    };
    differs("version", versionText, std::string(BuildInfo::kVersionText));
    differs("screen size", screenText, ScreenText());
    differs("map", mapId, replay_log::MapIdOf(world));
    world->focus = viewPoint;
}

void ReplayLog::Append(const ActionRecord& record)
{
    DebugLog::Assert(record.frame >= startFrame, "a record older than the log's start was appended");
    DebugLog::Assert(record.frame >= lastFrame, "a record older than the log's last one was appended");
    lastFrame = record.frame;
    WriteLine(record.ToString());
}

void ReplayLog::WriteLine(std::string_view text)
{
    if (!writer)
        return;
    std::fwrite(text.data(), 1, text.size(), writer);
    std::fputc('\n', writer);
    std::fflush(writer);
}

void ReplayLog::Close()
{
    if (writer)
        std::fclose(writer);
    // Cleared so that the destructor does not close the file again and WriteLine drops later
    // lines.
    writer = nullptr;
}

// Only a frame step in which no time passes is idle; a record of another kind counts as an action
// even while the game is paused.
bool ReplayLog::IsIdleRecord(const ActionRecord& record) const
{
    return record.kind == static_cast<std::int32_t>(ActionKind::FrameStep) && record.GetTimeFactor() <= 0.0f;
}

bool ReplayLog::Step(const Ref<GameController>& controller)
{
    // Counts first, then plays what lies below the counter: going from 100 to 101 plays the
    // records of frame 100, with older ones still waiting, and leaves those of 101 for the next
    // step.
    ++frameCounter;
    bool idle = true;
    while (playIndex < records->Count() && (*records)[playIndex].frame < frameCounter)
    {
        const ActionRecord record = (*records)[playIndex];
        ++playIndex;
        idle = idle && IsIdleRecord(record);
        controller->ReplayAction(record);
    }
    if (idle)
        SkipIdleFrames();
    return !idle;
}

void ReplayLog::PlayFrame(const Ref<GameController>& controller)
{
    // Step stands first in the test, so a call makes at least one step even when the records have
    // run out.
    while (!Step(controller) && !IsFinished())
    {
    }
}

// Looks frame by frame for a record that does something and leaves the counter on its frame. With
// the counter at 11, a paused step at 11 and an action at 15, the paused step is dropped and the
// counter stops at 15; the next Step raises it to 16 and plays the action.
void ReplayLog::SkipIdleFrames()
{
    while (playIndex < records->Count())
    {
        std::int32_t scan = playIndex;
        while (scan < records->Count() && (*records)[scan].frame <= frameCounter)
        {
            // playIndex has not moved yet, so paused steps that share this frame with an action
            // are still played, in order.
            if (!IsIdleRecord((*records)[scan]))
                return;
            ++scan;
        }
        // Only paused frame steps up to here: they are dropped unplayed.
        playIndex = scan;
        ++frameCounter;
    }
}

// Passing over idle frames can carry the counter beyond the target: from 10, with the next action
// in frame 15 and a target of 12, one step ends at 15. Progress is counted in steps, not frames.
void ReplayLog::FastForward(const Ref<GameController>& controller, std::int32_t targetFrame)
{
    std::int32_t steps = 0;
    while (frameCounter < targetFrame)
    {
        Step(controller);
        if (++steps % kProgressInterval == 0)
            DebugLog::Log(quarn::Str("Replay fast-forward: frame " + std::to_string(frameCounter) + " of " +
                                     std::to_string(targetFrame)));
    }
}

}  // namespace Game

QUARN_DEFINE(Game::ReplayLog);
