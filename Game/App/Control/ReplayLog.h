#pragma once
// ReplayLog: a game's action log on disk, either being written while the
// game is played (recording) or read back and played into a new game
// (GameController::ReplayAction, driven by Step).
//
// The file is text, one line each: the build's version text; the screen
// size as "<width>x<height>"; the start frame; the map id; the world's view
// point (its framing factors) as "<x>,<y>"; then one ActionRecord per line
// in its text form. A recording's first record is a note
// "seed=<n>" with the seed of the game's random source, so a replay can
// build the same world before it plays anything.
//
// Contract:
// - Logs live in "<persistent>/Replays/<name>.log". PathFor checks the name
//   (1-64 letters, digits, '-' or '_'): a name that could leave the folder,
//   or a missing persistent folder, gives null and nothing is opened.
// - Recording (Create): the folder is made, the file truncated, the header
//   written; each Append writes one line and flushes it, so a run that
//   dies keeps what it recorded. A file that cannot be opened is one error
//   report and a log that records nothing (IsRecording stays true: the
//   game plays on as if recording).
// - Reading (Open): a missing or unreadable file, or one without its five
//   header lines, is one error report and null. A record line that does
//   not parse is reported with its line number and skipped; loading goes
//   on. Records of kind 0 are dropped. Attach compares the version, the
//   screen size and the map id with the running game's (each difference a
//   warning) and gives the world the log's view point.
// - Step plays the records due in the next frame and passes over idle
//   frames (see Step). FastForward steps until a frame is reached.
// Main thread only.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Game/App/Control/ActionRecord.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;
class WorldController;

class ReplayLog final : public quarn::Object
{
public:
    using RecordList = quarn::List<ActionRecord>;

    static constexpr std::string_view kFolderName = "Replays";
    static constexpr std::string_view kExtension = ".log";
    static constexpr std::size_t kMaxNameLength = 64;
    static constexpr std::string_view kSeedNote = "seed=";
    // How many steps FastForward takes between two progress lines.
    static constexpr std::int32_t kProgressInterval = 1000;

    // The engine frame count when recording began, or the log's first frame.
    std::int32_t startFrame = 0;
    quarn::Ref<RecordList> records;
    bool recording = false;
    // The next record to play, and the replay's frame counter.
    std::int32_t playIndex = 0;
    std::int32_t frameCounter = 0;
    // The header a loaded log carries.
    quarn::Ref<quarn::String> versionText;
    quarn::Ref<quarn::String> screenText;
    quarn::Ref<quarn::String> mapId;
    OmbraEngine::Vector2 viewPoint;
    // The keyframes checked during play and how many failed.
    std::int32_t keyframesChecked = 0;
    std::int32_t keyframesFailed = 0;

    ReplayLog();
    ~ReplayLog();

    // The path of the log named `name`; null for a name that is not plain or
    // without a persistent folder.
    static quarn::Ref<quarn::String> PathFor(std::string_view name);
    // A recording log for the world's game, its header written to `path`.
    static quarn::Ref<ReplayLog> Create(const quarn::Ref<WorldController>& world, const std::string& path);
    // A loaded log from `path`; null (and one error report) when it cannot
    // be read.
    static quarn::Ref<ReplayLog> Open(const std::string& path);

    // The seed of the log's first note, when it has one.
    std::optional<std::int32_t> FindSeed();
    // Compares the header with the world's game and applies the view point.
    void Attach(const quarn::Ref<WorldController>& world);

    // Writes the record's line (asserting that records come in frame order).
    void Append(const ActionRecord& record);
    void WriteLine(std::string_view text);
    void Close();

    // One replay frame: the counter counts on, the records due play, and an
    // idle step (nothing played but paused frame steps) passes over the
    // empty and paused frames up to the next record that does something.
    // False for an idle step.
    bool Step(const quarn::Ref<GameController>& controller);
    // Steps until one plays something (or the records run out): one frame
    // of the recorded game, whatever idle frames lie before it.
    void PlayFrame(const quarn::Ref<GameController>& controller);
    void FastForward(const quarn::Ref<GameController>& controller, std::int32_t targetFrame);
    bool IsFinished() { return playIndex >= records->Count(); }

    std::int32_t GetFrameCounter() { return frameCounter; }
    bool IsRecording() { return recording; }

    // The screen size as the header writes it.
    static std::string ScreenText();

    QUARN_CLASS("Game", ReplayLog, quarn::Object)
    {
        QUARN_FIELD(startFrame);
        QUARN_FIELD(records);
        QUARN_FIELD(recording);
        QUARN_FIELD(playIndex);
        QUARN_FIELD(frameCounter);
        QUARN_FIELD(versionText);
        QUARN_FIELD(screenText);
        QUARN_FIELD(mapId);
        QUARN_METHOD(GetFrameCounter);
        QUARN_METHOD(IsRecording);
    }

private:
    // The file being written; null for a loaded log and after Close.
    std::FILE* writer = nullptr;
    // The frame of the last record appended (a recording keeps no records).
    std::int32_t lastFrame = 0;

    bool IsIdleRecord(const ActionRecord& record) const;
    void SkipIdleFrames();
};

}  // namespace Game
