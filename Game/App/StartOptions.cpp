/*
 * Turns the command line into the options for starting a chosen map or replaying a log. Read
 * collects the option texts, checks them one after another and fills the result only when all have
 * passed. The first problem ends it through Refuse, which logs the reason and hands back empty
 * options, so a caller gets either a complete request or a usual start. For a replay the log
 * supplies the seed, and also the map unless one is named.
 */
#include "Game/App/StartOptions.h"

#include <charconv>
#include <string>

#include "Game/Network/Maps/MapCatalog.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace start_options
{
// A whole decimal number in [low, high], all of the text.
std::optional<std::int32_t> ReadNumber(const std::string& text, std::int64_t low, std::int64_t high)
{
    // Read into 64 bits so that a number just past the 32-bit range, such as 2147483648, is still
    // parsed and then refused by the range check, not cut short.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that is no digit, so "12a" leaves rest before its end
    // and is refused. Leading spaces or a plus sign fail as well.
    if (text.empty() || error != std::errc() || rest != end || value < low || value > high)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A map asset name: letters, digits, '-' and '_' only.
bool IsPlainName(const std::string& text)
{
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return !text.empty();
}

// Gives new, default options, so whatever was read before the problem, the trace and the checks
// included, is dropped. The option is passed without its dash, which is added here.
quarn::Ref<StartOptions> Refuse(const std::string& option, const std::string& problem)
{
    OmbraEngine::Debug::LogError(quarn::Str("-" + option + ": " + problem + "; the game starts as usual."));
    return quarn::New<StartOptions>();
}
}  // namespace start_options

quarn::Ref<StartOptions> StartOptions::Read(const quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>& arguments)
{
    using start_options::Refuse;
    auto options = quarn::New<StartOptions>();
    std::optional<std::string> mapId = quarn::FindCommandLineOption(arguments, kMapOption);
    const std::optional<std::string> modeText = quarn::FindCommandLineOption(arguments, kModeOption);
    const std::optional<std::string> scriptId = quarn::FindCommandLineOption(arguments, kScriptOption);
    const std::optional<std::string> seedText = quarn::FindCommandLineOption(arguments, kSeedOption);
    const std::optional<std::string> checks = quarn::FindCommandLineOption(arguments, kChecksOption);
    const std::optional<std::string> recordName = quarn::FindCommandLineOption(arguments, kRecordOption);
    const std::optional<std::string> replayName = quarn::FindCommandLineOption(arguments, kReplayOption);
    const std::optional<std::string> tracePath = quarn::FindCommandLineOption(arguments, kTraceOption);
    // Checked before the branch below because the trace is accepted with or without a map.
    if (tracePath && tracePath->empty())
        return Refuse(kTraceOption, "no file was given");
    if (!mapId && !replayName)
    {
        // These four mean something only for a map start. The first one given, in this order, is
        // the one reported.
        for (const auto& [given, name] : {std::pair{modeText, kModeOption},
                                          {scriptId, kScriptOption},
                                          {seedText, kSeedOption},
                                          {recordName, kRecordOption}})
            if (given)
                return Refuse(name, "it needs -game-map=<id>");
        // The trace and the checks also follow a game resumed at start.
        if (tracePath)
            options->tracePath = quarn::Str(*tracePath);
        options->checks = checks.has_value();
        return options;
    }
    if (mapId && mapId->empty())
        return Refuse(kMapOption, "no map id was given");
    // Both at once is a contradiction and is refused before either log name is looked at.
    if (replayName && recordName)
        return Refuse(kRecordOption, "a replayed game is not recorded again");
    std::optional<std::int32_t> seed;
    Ref<ReplayLog> replay;
    if (replayName)
    {
        // A null path means the name broke the naming rule; the file itself is only tried in the
        // next step.
        const Ref<quarn::String> path = ReplayLog::PathFor(*replayName);
        if (!path)
            return Refuse(kReplayOption, "'" + *replayName + "' is no log name (1-64 letters, digits, '-' or '_')");
        replay = ReplayLog::Open(path->ToUtf8());
        if (!replay)
            return Refuse(kReplayOption, "the log '" + *replayName + "' cannot be read");
        // The seed must come from the log, since a replay without one is refused.
        seed = replay->FindSeed();
        if (!seed)
            return Refuse(kReplayOption, "the log '" + *replayName + "' notes no seed");
        // A map given on the command line wins over the one the log names. A log without a map
        // yields an empty text, which the next check refuses.
        if (!mapId)
            mapId = replay->mapId ? replay->mapId->ToUtf8() : std::string();
        if (mapId->empty())
            return Refuse(kReplayOption, "the log '" + *replayName + "' names no map");
    }
    Ref<quarn::String> recordPath;
    if (recordName)
    {
        recordPath = ReplayLog::PathFor(*recordName);
        if (!recordPath)
            return Refuse(kRecordOption, "'" + *recordName + "' is no log name (1-64 letters, digits, '-' or '_')");
    }
    // Mode 0 holds when the option is absent.
    std::int32_t mode = 0;
    if (modeText)
    {
        const std::optional<std::int32_t> value = start_options::ReadNumber(*modeText, 0, kModeCount - 1);
        if (!value)
            return Refuse(kModeOption, "'" + *modeText + "' is not a game mode (0, 1 or 2)");
        mode = *value;
    }
    // With a replay the seed option is passed over without being checked, as the log's seed is
    // already set.
    if (seedText && !replay)
    {
        seed = start_options::ReadNumber(*seedText, INT32_MIN, INT32_MAX);
        if (!seed)
            return Refuse(kSeedOption, "'" + *seedText + "' is not a 32-bit whole number");
    }
    quarn::Ref<ScriptSequence> script;
    // Likewise passed over for a replay.
    if (scriptId && !replay)
    {
        script = ScriptCatalog::GetInstance()->Find(quarn::Str(*scriptId));
        if (!script)
            return Refuse(kScriptOption, "no scripted sequence is named '" + *scriptId + "'");
    }
    // mapId has a value here: either it was given or the replay branch filled it. The catalogue is
    // asked first, and only an id it does not know is tried as an asset name.
    quarn::Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(quarn::Str(*mapId));
    if (!map && start_options::IsPlainName(*mapId))
    {
        try
        {
            map = MapCatalog::LoadMap(quarn::Str(*mapId));
        }
        catch (const quarn::ManagedException& error)
        {
            // A map that fails to load becomes an ordinary refusal, so the error does not stop the
            // game's start.
            return Refuse(kMapOption, "the map '" + *mapId + "' cannot be read (" + error.what() + ")");
        }
    }
    if (!map)
        return Refuse(kMapOption, "no map has the id '" + *mapId + "'");
    // Nothing but these lines fills the options for a map start, so no refusal above can leave
    // them half set.
    options->map = map;
    options->mode = mode;
    // Tells a given seed of 0 from no seed at all, since seed is 0 in both cases.
    options->hasSeed = seed.has_value();
    options->seed = seed.value_or(0);
    options->checks = checks.has_value();
    options->script = script;
    options->recordPath = recordPath;
    options->replay = replay;
    if (tracePath)
        options->tracePath = quarn::Str(*tracePath);
    return options;
}

}  // namespace Game

QUARN_DEFINE(Game::StartOptions);
