#pragma once
// ActionRecord: one entry of a game's action log, something that happened at
// an engine frame in a form the game controller can play back
// (GameController::ReplayAction): a station that appeared, a passenger who
// spawned, a press on the map, a frame's time step, a keyframe of every
// train's place, a note.
//
// Contract:
// - A record is a value: every field is set by its constructor or factory
//   and never changed after, so copies and shared references behave alike.
// - The factories, one per place in the game where an action happens, fill
//   the fields their kind uses (kActionKinds) and stamp the engine's
//   current frame count.
// - Text form (ToString, Parse), one line: the frame in decimal, one blank,
//   the kind's name and, for kinds with arguments, a colon and the
//   arguments separated by commas (no blanks). Numbers are written and read
//   invariantly (std::to_chars / std::from_chars), floats in the shortest
//   form that reads back to the same bits, so a keyframe compares exactly
//   after a write and a read whatever the running locale.
// - Parse raises FormatException for a frame or integer that is not a
//   decimal 32-bit number, OverflowException for a float outside the 32-bit
//   range, ArgumentException for an enumeration name that is no member and
//   for a train repeated in a keyframe, ArgumentOutOfRangeException for a
//   missing argument (and for a keyframe piece without its colon or slash).
//   A line without a blank is the empty record at the current frame; an
//   unknown name is kind 0.
// - CheckKeyframe visits every train of every line (the walk that gives
//   the keys), whatever it found
//   before; a keyframe without train positions raises
//   NullReferenceException unless the world has no lines.
// Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Game/Foundation/TimeStep.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Station;
class Train;
class WorldController;

enum class ActionKind : std::int32_t
{
    None = 0,
    StationAdded = 1,
    StationShapeChanged = 2,
    PassengerSpawned = 3,
    ResourceGranted = 4,
    ResourceUsed = 5,
    PressMap = 6,
    DragMap = 7,
    ReleaseMap = 8,
    CancelPress = 9,
    SwitchOn = 10,
    SwitchOff = 11,
    FrameStep = 12,
    Keyframe = 13,
    Note = 14,
};

// The kinds' names in the text form, by value (0: the name written for a
// record of no kind; it is never parsed back into a kind).
inline constexpr std::array<std::string_view, 15> kActionKindNames = {
    "None",    "StationAdded", "ShapeChanged", "PassengerSpawned", "ResourceGranted", "ResourceUsed", "Press", "Drag",
    "Release", "Cancel",       "SwitchOn",     "SwitchOff",        "FrameStep",       "Keyframe",     "Note",
};

// The travel directions' names (0 along a link, 1 against it).
inline constexpr std::array<std::string_view, 2> kTravelDirectionNames = {"Forward", "Backward"};

// Where a train stood: its key, the id of the link it runs on and its
// offset along that link. Text: "[key:link/offset]". The key is the train's
// place in the world's walk of its trains (lines in order, each line's
// trains in order): a train's own index is only unique on its line, and a
// leaving train may share it with its replacement.
struct TrainKeyframe
{
    std::int32_t trainIndex = 0;
    std::int32_t linkId = 0;
    float offset = 0.0f;

    TrainKeyframe() = default;
    TrainKeyframe(std::int32_t index, std::int32_t link, float along) : trainIndex(index), linkId(link), offset(along)
    {
    }
    // The values of a live train under `key` (a train off every link has
    // link 0).
    TrainKeyframe(std::int32_t key, const quarn::Ref<Train>& train);

    std::string ToString() const;
    static TrainKeyframe Parse(std::string_view piece);
    // Exact: the offsets compare bit for bit.
    friend bool operator==(const TrainKeyframe&, const TrainKeyframe&) = default;

    QUARN_STRUCT("Game", TrainKeyframe);
};

// A station's id, shape and the ids of its waiting passengers in queue
// order.
struct StationKeyframe
{
    std::int32_t stationId = 0;
    std::int32_t shape = 0;
    quarn::Ref<quarn::List<std::int32_t>> peepIds;

    StationKeyframe() = default;
    explicit StationKeyframe(const quarn::Ref<Station>& station);
    StationKeyframe(std::int32_t id, std::int32_t stationShape);
    friend bool operator==(const StationKeyframe& a, const StationKeyframe& b)
    {
        return a.stationId == b.stationId && a.shape == b.shape && a.peepIds.Get() == b.peepIds.Get();
    }

    QUARN_STRUCT("Game", StationKeyframe);
};

using TrainKeyframeList = quarn::List<TrainKeyframe>;

struct ActionRecord
{
    using Vector2 = OmbraEngine::Vector2;

    // The position of a vehicle record that names no point: the line's
    // default spot.
    static constexpr float kNoPosition = 3.40282347e+38f;
    // The capacity of the one buffer text output formats into; a longer
    // text is built whole.
    static constexpr std::size_t kTextBufferSize = 1024;

    std::int32_t frame = 0;
    float frameTime = 0.0f;
    quarn::Ref<TimeScale> gameTimeScale;
    std::int32_t kind = 0;
    std::int32_t shape = 0;
    std::int32_t index = -1;
    Vector2 position;
    std::int32_t resource = 0;
    std::int32_t travelDirection = 0;
    // The keyframe's trains in insertion order, each index once; null for
    // other kinds.
    quarn::Ref<TrainKeyframeList> trainPositions;
    quarn::Ref<quarn::String> text;

    ActionRecord() : ActionRecord(ActionKind::None) {}
    // Frame 0, the fields' defaults.
    explicit ActionRecord(ActionKind recordKind);
    // Stamped with the engine's current frame count.
    ActionRecord(ActionKind recordKind, std::int32_t recordShape, std::int32_t recordIndex, std::int32_t direction,
                 std::int32_t recordResource, quarn::Ref<TrainKeyframeList> trains, quarn::Ref<quarn::String> note,
                 Vector2 recordPosition);

    // The empty record (kind 0) at the current frame count.
    static ActionRecord Empty();

    // ---- Factories, one per place an action happens ----
    // The world added a station; `hour` is its appearance hour (written
    // after the position, so a replay places it for the same hour).
    static ActionRecord ForStationAdded(std::int32_t stationShape, Vector2 at, std::int32_t hour);
    static ActionRecord ForShapeChanged(std::int32_t stationId, std::int32_t newShape);
    static ActionRecord ForPassengerSpawned(std::int32_t destination, std::int32_t stationId);
    static ActionRecord ForResourceGranted(std::int32_t kind);
    // A station upgraded with a resource of `kind`.
    static ActionRecord ForUpgrade(std::int32_t kind, std::int32_t stationId);
    // A vehicle of stock `kind` added to line `lineIndex`, at the line's
    // track point nearest `at`, or at its default spot.
    static ActionRecord ForVehicleAdded(std::int32_t kind, std::int32_t lineIndex, std::int32_t direction, Vector2 at);
    static ActionRecord ForVehicleAdded(std::int32_t kind, std::int32_t lineIndex, std::int32_t direction);
    static ActionRecord ForPress(Vector2 at);
    static ActionRecord ForDrag(Vector2 at);
    static ActionRecord ForRelease(Vector2 at);
    static ActionRecord ForCancel();
    static ActionRecord ForSwitch(bool on);
    // A frame's game delta at its speed; a paused frame is recorded at
    // factor 0 (PausedScale).
    static ActionRecord ForFrameStep(float delta, quarn::Ref<TimeScale> scale);
    // Every train of every line of the world now.
    static ActionRecord ForKeyframe(const quarn::Ref<WorldController>& world);
    static ActionRecord ForNote(quarn::Ref<quarn::String> note);

    // The speed a paused frame step carries: factor 0, no preset.
    static quarn::Ref<TimeScale> PausedScale();

    std::int32_t GetFrame() const { return frame; }
    float GetFrameTime() const { return frameTime; }
    quarn::Ref<TimeScale> GetTimeScale() const { return gameTimeScale; }
    std::int32_t GetKind() const { return kind; }
    std::int32_t GetShape() const { return shape; }
    std::int32_t GetIndex() const { return index; }
    Vector2 GetPosition() const { return position; }
    std::int32_t GetResource() const { return resource; }
    std::int32_t GetTravelDirection() const { return travelDirection; }
    quarn::Ref<quarn::String> GetText() const { return text; }
    // The frame step's speed factor (0 for a paused step).
    float GetTimeFactor() const { return gameTimeScale ? gameTimeScale->GetFactor() : 0.0f; }

    std::string ToString() const;
    static ActionRecord Parse(std::string_view line);
    // Field by field; the references (speed, keyframe, note) by identity.
    friend bool operator==(const ActionRecord& a, const ActionRecord& b)
    {
        return a.frame == b.frame && a.frameTime == b.frameTime && a.gameTimeScale.Get() == b.gameTimeScale.Get() &&
               a.kind == b.kind && a.shape == b.shape && a.index == b.index && a.position.x == b.position.x &&
               a.position.y == b.position.y && a.resource == b.resource && a.travelDirection == b.travelDirection &&
               a.trainPositions.Get() == b.trainPositions.Get() && a.text.Get() == b.text.Get();
    }
    // Whether every live train stands where the keyframe says (exact offset).
    bool CheckKeyframe(const quarn::Ref<WorldController>& world) const;

    QUARN_STRUCT("Game", ActionRecord);
};

// Shortest invariant text of a float that reads back to the same bits.
std::string FormatInvariant(float value);

}  // namespace Game
