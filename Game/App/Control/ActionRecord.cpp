/*
 * Converts game actions to one-line text records and back, as a frame number, a blank, a kind name
 * and, for most kinds, a colon with arguments. The For... factories start from Empty, which stamps
 * the current engine frame, and fill the fields their kind uses. ToString and Parse are inverses
 * through AppendArguments and ReadArguments, whose switches must agree on the order of arguments.
 * Keyframes store each train's link and offset, and CheckKeyframe compares them with the live
 * world by exact equality, so floats are written in a form that reads back unchanged.
 */
#include "Game/App/Control/ActionRecord.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

namespace action_record
{
using Arguments = std::vector<std::string_view>;

// ---- Invariant numbers ----

std::int32_t ReadInt(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end)
        quarn::Throw<quarn::FormatException>("'" + std::string(text) + "' is not a decimal 32-bit integer");
    return value;
}

float ReadFloat(std::string_view text)
{
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // Tested first, so that 1e60 is reported as an overflow and not as bad syntax. The finite
    // check below is needed because from_chars also accepts "inf" and "nan".
    if (error == std::errc::result_out_of_range)
        quarn::Throw<quarn::OverflowException>("'" + std::string(text) + "' is outside the 32-bit float range");
    if (text.empty() || error != std::errc() || rest != end || !std::isfinite(value))
        quarn::Throw<quarn::FormatException>("'" + std::string(text) + "' is not a decimal number");
    return value;
}

void AppendInt(std::string& out, std::int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and the error is not tested.
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// ---- Enumeration names ----

// A single shape's name; a value that is none (a group, or no shape) is
// written in decimal.
void AppendShape(std::string& out, std::int32_t shape)
{
    for (const MapDataKeys::ShapeName& entry : MapDataKeys::kShapeNames)
        if (entry.value == shape)
        {
            out += entry.name;
            return;
        }
    AppendInt(out, shape);
}

// Names are indexed by value. A value outside the table is written in decimal, which ReadMember
// takes back as a number.
template <typename Names>
void AppendMember(std::string& out, const Names& names, std::int32_t value)
{
    if (value >= 0 && static_cast<std::size_t>(value) < names.size())
        out += names[static_cast<std::size_t>(value)];
    else
        AppendInt(out, value);
}

// Tells a decimal fallback from a name by the first character alone, so no name in the tables may
// begin with a digit or a minus sign. ReadInt then checks the rest.
bool StartsAsNumber(std::string_view text)
{
    return !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
}

std::int32_t ReadShape(std::string_view text)
{
    // A number is accepted without a look at the table, so values that AppendShape wrote in
    // decimal survive the round trip.
    if (StartsAsNumber(text))
        return ReadInt(text);
    for (const MapDataKeys::ShapeName& entry : MapDataKeys::kShapeNames)
        if (entry.name == text)
            return entry.value;
    quarn::Throw<quarn::ArgumentException>("'" + std::string(text) + "' is no station shape");
}

// The parameter what serves the error message. As in ReadShape, a number is taken as it is, even
// beyond the table.
template <typename Names>
std::int32_t ReadMember(std::string_view text, const Names& names, const char* what)
{
    if (StartsAsNumber(text))
        return ReadInt(text);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return static_cast<std::int32_t>(i);
    quarn::Throw<quarn::ArgumentException>("'" + std::string(text) + "' is no " + what);
}

std::string_view Argument(const Arguments& arguments, std::size_t i)
{
    // The index counts from 0 but the message from 1: a missing arguments[0] is reported as
    // argument 1.
    if (i >= arguments.size())
        quarn::Throw<quarn::ArgumentOutOfRangeException>("the record lacks argument " + std::to_string(i + 1));
    return arguments[i];
}

// Yields at least one piece: an empty text gives one empty piece, and "1,,2" gives "1", "" and
// "2". The pieces are views, so the text must outlive them.
Arguments SplitAtCommas(std::string_view text)
{
    Arguments pieces;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

ActionKind KindNamed(std::string_view name)
{
    // Entry 0 is skipped because it stands for None, which is also the answer for an unknown name.
    for (std::size_t i = 1; i < kActionKindNames.size(); ++i)
        if (kActionKindNames[i] == name)
            return static_cast<ActionKind>(i);
    return ActionKind::None;
}

std::int32_t EngineFrame()
{
    return OmbraEngine::Time::get_frameCount();
}

// Fields the caller does not set keep the values of Empty, such as index -1 and the normal time
// scale.
ActionRecord WithKind(ActionKind kind)
{
    ActionRecord record = ActionRecord::Empty();
    record.kind = static_cast<std::int32_t>(kind);
    return record;
}

ActionRecord AtPosition(ActionKind kind, OmbraEngine::Vector2 at)
{
    ActionRecord record = WithKind(kind);
    record.position = at;
    return record;
}

void AppendPosition(std::string& out, OmbraEngine::Vector2 at)
{
    out += FormatInvariant(at.x);
    out += ',';
    out += FormatInvariant(at.y);
}

OmbraEngine::Vector2 ReadPosition(const Arguments& arguments, std::size_t first)
{
    // Read in its own statement, since the order in which call arguments are evaluated is not
    // fixed. A line lacking both numbers thus reports x as the missing one.
    const float x = ReadFloat(Argument(arguments, first));
    return OmbraEngine::Vector2(x, ReadFloat(Argument(arguments, first + 1)));
}

// The arguments of each kind after its colon (keyframes and notes apart).
void AppendArguments(std::string& out, const ActionRecord& record)
{
    switch (static_cast<ActionKind>(record.kind))
    {
    case ActionKind::StationAdded:
        AppendShape(out, record.shape);
        out += ',';
        AppendPosition(out, record.position);
        // For this kind the index holds the hour. A negative one is left out, giving three
        // arguments instead of four, and ReadArguments accepts both forms.
        if (record.index >= 0)
        {
            out += ',';
            AppendInt(out, record.index);
        }
        break;
    case ActionKind::StationShapeChanged:
        AppendInt(out, record.index);
        out += ',';
        AppendShape(out, record.shape);
        break;
    case ActionKind::PassengerSpawned:
        AppendShape(out, record.shape);
        out += ',';
        AppendInt(out, record.index);
        break;
    case ActionKind::ResourceGranted: AppendMember(out, MapDataKeys::kTallyKindNames, record.resource); break;
    case ActionKind::ResourceUsed:
        AppendMember(out, MapDataKeys::kTallyKindNames, record.resource);
        out += ',';
        AppendInt(out, record.index);
        out += ',';
        AppendMember(out, kTravelDirectionNames, record.travelDirection);
        out += ',';
        AppendPosition(out, record.position);
        break;
    case ActionKind::PressMap:
    case ActionKind::DragMap:
    case ActionKind::ReleaseMap: AppendPosition(out, record.position); break;
    case ActionKind::FrameStep:
        out += FormatInvariant(record.frameTime);
        out += ',';
        // The scale is stored as its factor; reading turns a factor of 0 or less into the paused
        // scale.
        out += FormatInvariant(record.GetTimeFactor());
        break;
    case ActionKind::Keyframe:
        // A null list and an empty one both write nothing after the colon.
        if (record.trainPositions)
        {
            bool first = true;
            for (const TrainKeyframe& train : *record.trainPositions)
            {
                // A comma may separate the pieces because a train's own text uses a colon and a
                // slash inside its brackets.
                if (!first)
                    out += ',';
                first = false;
                out += train.ToString();
            }
        }
        break;
    case ActionKind::Note:
        if (record.text)
            out += record.text->ToUtf8();
        break;
    default: break;
    }
}

// The kinds in the gap, 9 to 11, are written as a bare name without a colon. The bounds are enum
// values, so a new or renumbered kind needs a change here, in ToString and in both argument
// switches.
bool HasArguments(std::int32_t kind)
{
    return kind >= 1 && kind <= 14 && kind != 9 && kind != 10 && kind != 11;
}

// Reads in the order AppendArguments writes. Too few arguments throw through Argument, and fields
// that a kind does not use keep what Parse gave them.
void ReadArguments(ActionRecord& record, ActionKind kind, std::string_view rest, const Arguments& arguments)
{
    switch (kind)
    {
    case ActionKind::StationAdded:
        record.shape = ReadShape(Argument(arguments, 0));
        record.position = ReadPosition(arguments, 1);
        if (arguments.size() > 3)
            record.index = ReadInt(arguments[3]);
        break;
    case ActionKind::StationShapeChanged:
        record.index = ReadInt(Argument(arguments, 0));
        record.shape = ReadShape(Argument(arguments, 1));
        break;
    case ActionKind::PassengerSpawned:
        record.shape = ReadShape(Argument(arguments, 0));
        record.index = ReadInt(Argument(arguments, 1));
        break;
    case ActionKind::ResourceGranted:
        record.resource = ReadMember(Argument(arguments, 0), MapDataKeys::kTallyKindNames, "resource kind");
        break;
    case ActionKind::ResourceUsed:
        record.resource = ReadMember(Argument(arguments, 0), MapDataKeys::kTallyKindNames, "resource kind");
        record.index = ReadInt(Argument(arguments, 1));
        record.travelDirection = ReadMember(Argument(arguments, 2), kTravelDirectionNames, "travel direction");
        record.position = ReadPosition(arguments, 3);
        break;
    case ActionKind::PressMap:
    case ActionKind::DragMap:
    case ActionKind::ReleaseMap: record.position = ReadPosition(arguments, 0); break;
    case ActionKind::FrameStep: {
        record.frameTime = ReadFloat(Argument(arguments, 0));
        const float factor = ReadFloat(Argument(arguments, 1));
        // A factor of 0 takes the shared paused scale, so FromFactor is called with positive
        // factors only.
        record.gameTimeScale = factor > 0.0f ? TimeScale::FromFactor(factor) : ActionRecord::PausedScale();
        break;
    }
    case ActionKind::Keyframe:
        record.trainPositions = quarn::New<TrainKeyframeList>();
        for (std::string_view piece : arguments)
        {
            const TrainKeyframe train = TrainKeyframe::Parse(piece);
            // A repeated index would make the record ambiguous, as CheckKeyframe looks trains up
            // by index. The scan covers the trains added so far, before this one joins them.
            for (const TrainKeyframe& known : *record.trainPositions)
                if (known.trainIndex == train.trainIndex)
                    quarn::Throw<quarn::ArgumentException>("train " + std::to_string(train.trainIndex) +
                                                           " is in the keyframe twice");
            record.trainPositions->Add(train);
        }
        break;
    // Takes the unsplit text, so commas within a note are kept.
    case ActionKind::Note: record.text = quarn::Str(std::string(rest)); break;
    default: break;
    }
}
}  // namespace action_record

using namespace action_record;

// to_chars ignores the locale and writes the shortest text that reads back as the same float, so
// 0.1f becomes "0.1". The decimal point is thus never a comma, which would break the argument
// split, and CheckKeyframe can compare offsets exactly after a round trip.
std::string FormatInvariant(float value)
{
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end);
}

// ---- TrainKeyframe ----

TrainKeyframe::TrainKeyframe(std::int32_t key, const Ref<Train>& train) : trainIndex(key), offset(train->GetOffset())
{
    // linkId is assigned only when the train is on a link.
    if (Ref<Link> link = train->GetDirectedLink().link)
        linkId = link->GetId();
}

// Train 3 on link 17 at offset 0.25 gives [3:17/0.25], the form Parse takes apart.
std::string TrainKeyframe::ToString() const
{
    std::string out = "[";
    AppendInt(out, trainIndex);
    out += ':';
    AppendInt(out, linkId);
    out += '/';
    out += FormatInvariant(offset);
    out += ']';
    return out;
}

TrainKeyframe TrainKeyframe::Parse(std::string_view piece)
{
    // Brackets are removed by position. For [3:17/0.25] the body is 3:17/0.25], the colon splits
    // off 3, and the rest loses its last character to become 17/0.25.
    const std::string_view body = piece.empty() ? piece : piece.substr(1);
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("the keyframe piece '" + std::string(piece) +
                                                         "' has no colon");
    std::string_view rest = body.substr(colon + 1);
    // A colon at the very end leaves an empty rest, on which remove_suffix would be undefined
    // behaviour; the missing slash is then reported below.
    if (!rest.empty())
        rest.remove_suffix(1);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("the keyframe piece '" + std::string(piece) +
                                                         "' has no slash");
    return TrainKeyframe(ReadInt(body.substr(0, colon)), ReadInt(rest.substr(0, slash)),
                         ReadFloat(rest.substr(slash + 1)));
}

// ---- StationKeyframe ----

StationKeyframe::StationKeyframe(const Ref<Station>& station)
    : stationId(station->GetId()), shape(station->GetShape()), peepIds(quarn::New<quarn::List<std::int32_t>>())
{
    // Ids follow the waiting order. Null entries are skipped, so the list can be shorter than the
    // waiting count.
    for (std::int32_t i = 0; i < station->GetWaitingCount(); ++i)
        if (Ref<Peep> passenger = station->GetPeepAt(i))
            peepIds->Add(passenger->GetId());
}

// Starts with an empty list, not a null one, so ids can be added straight away.
StationKeyframe::StationKeyframe(std::int32_t id, std::int32_t stationShape)
    : stationId(id), shape(stationShape), peepIds(quarn::New<quarn::List<std::int32_t>>())
{
}

// ---- ActionRecord ----

ActionRecord::ActionRecord(ActionKind recordKind)
    : gameTimeScale(TimeScale::get_Normal()), kind(static_cast<std::int32_t>(recordKind))
{
}

// Stamps the current engine frame, unlike the constructor that takes just a kind, which Parse uses
// before setting the frame from its line.
ActionRecord::ActionRecord(ActionKind recordKind, std::int32_t recordShape, std::int32_t recordIndex,
                           std::int32_t direction, std::int32_t recordResource, Ref<TrainKeyframeList> trains,
                           Ref<quarn::String> note, Vector2 recordPosition)
    : frame(EngineFrame()), gameTimeScale(TimeScale::get_Normal()), kind(static_cast<std::int32_t>(recordKind)),
      shape(recordShape), index(recordIndex), position(recordPosition), resource(recordResource),
      travelDirection(direction), trainPositions(trains), text(note)
{
}

// Index -1 stands for none, as 0 would be a valid value. Two calls in different frames give
// different records.
ActionRecord ActionRecord::Empty()
{
    return ActionRecord(ActionKind::None, 0, -1, 0, 0, nullptr, nullptr, Vector2(0.0f, 0.0f));
}

// One instance serves all paused records, so a change made to it would show in each of them.
Ref<TimeScale> ActionRecord::PausedScale()
{
    // Held in static memory, which the collector scans.
    static Ref<TimeScale> s_Paused = quarn::New<TimeScale>(0.0f);
    return s_Paused;
}

// The hour travels in index; a negative hour is left out of the text.
ActionRecord ActionRecord::ForStationAdded(std::int32_t stationShape, Vector2 at, std::int32_t hour)
{
    ActionRecord record = AtPosition(ActionKind::StationAdded, at);
    record.shape = stationShape;
    record.index = hour;
    return record;
}

ActionRecord ActionRecord::ForShapeChanged(std::int32_t stationId, std::int32_t newShape)
{
    ActionRecord record = WithKind(ActionKind::StationShapeChanged);
    record.index = stationId;
    record.shape = newShape;
    return record;
}

// The shape field holds the passenger's destination and index the station where it appeared.
ActionRecord ActionRecord::ForPassengerSpawned(std::int32_t destination, std::int32_t stationId)
{
    ActionRecord record = WithKind(ActionKind::PassengerSpawned);
    record.shape = destination;
    record.index = stationId;
    return record;
}

ActionRecord ActionRecord::ForResourceGranted(std::int32_t kind)
{
    ActionRecord record = WithKind(ActionKind::ResourceGranted);
    record.resource = kind;
    return record;
}

// Shares the ResourceUsed kind with vehicles, so index holds a station id here and a line index
// there; the resource kind is what tells them apart. Direction is 0 and the position is the
// kNoPosition pair.
ActionRecord ActionRecord::ForUpgrade(std::int32_t kind, std::int32_t stationId)
{
    ActionRecord record = ForVehicleAdded(kind, stationId, 0);
    return record;
}

ActionRecord ActionRecord::ForVehicleAdded(std::int32_t kind, std::int32_t lineIndex, std::int32_t direction,
                                           Vector2 at)
{
    ActionRecord record = AtPosition(ActionKind::ResourceUsed, at);
    record.resource = kind;
    record.index = lineIndex;
    record.travelDirection = direction;
    return record;
}

ActionRecord ActionRecord::ForVehicleAdded(std::int32_t kind, std::int32_t lineIndex, std::int32_t direction)
{
    // ResourceUsed writes a position in each case, so this pair stands in the text where none was
    // given.
    return ForVehicleAdded(kind, lineIndex, direction, Vector2(kNoPosition, kNoPosition));
}

ActionRecord ActionRecord::ForPress(Vector2 at)
{
    return AtPosition(ActionKind::PressMap, at);
}

ActionRecord ActionRecord::ForDrag(Vector2 at)
{
    return AtPosition(ActionKind::DragMap, at);
}

ActionRecord ActionRecord::ForRelease(Vector2 at)
{
    return AtPosition(ActionKind::ReleaseMap, at);
}

ActionRecord ActionRecord::ForCancel()
{
    return WithKind(ActionKind::CancelPress);
}

// The state is carried by the kind itself, so neither record needs an argument.
ActionRecord ActionRecord::ForSwitch(bool on)
{
    return WithKind(on ? ActionKind::SwitchOn : ActionKind::SwitchOff);
}

ActionRecord ActionRecord::ForFrameStep(float delta, Ref<TimeScale> scale)
{
    ActionRecord record = WithKind(ActionKind::FrameStep);
    record.frameTime = delta;
    // A null scale means paused, and the record itself holds a non-null one.
    record.gameTimeScale = scale ? scale : PausedScale();
    return record;
}

ActionRecord ActionRecord::ForKeyframe(const Ref<WorldController>& world)
{
    ActionRecord record = WithKind(ActionKind::Keyframe);
    record.trainPositions = quarn::New<TrainKeyframeList>();
    // The key runs on across lines: with two trains on the first line, the second line's first
    // train gets key 2. CheckKeyframe must walk lines and trains in the same order, or the keys
    // would name different trains.
    std::int32_t key = 0;
    for (std::int32_t l = 0; l < world->GetLineCount(); ++l)
    {
        Ref<TransitLine> line = world->GetLine(l);
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
            record.trainPositions->Add(TrainKeyframe(key++, line->GetTrain(t)));
    }
    return record;
}

ActionRecord ActionRecord::ForNote(Ref<quarn::String> note)
{
    ActionRecord record = WithKind(ActionKind::Note);
    record.text = note;
    return record;
}

std::string ActionRecord::ToString() const
{
    std::string out;
    out.reserve(kTextBufferSize);
    AppendInt(out, frame);
    out += ' ';
    // A kind outside 1 to 14 is written with name 0 and no arguments, which also keeps the index
    // within the name table.
    const bool known = kind >= 1 && kind <= 14;
    out += kActionKindNames[known ? static_cast<std::size_t>(kind) : 0];
    if (known && HasArguments(kind))
    {
        out += ':';
        AppendArguments(out, *this);
    }
    return out;
}

ActionRecord ActionRecord::Parse(std::string_view line)
{
    // A line without a blank gives an empty record stamped with the current frame, not an error.
    // Beyond this test, a malformed frame or argument throws.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return Empty();
    ActionRecord record(ActionKind::None);
    record.frame = ReadInt(line.substr(0, blank));
    // Stays at -1 unless the line turns out to be a FrameStep.
    record.frameTime = -1.0f;
    // The first colon ends the name; later ones belong to the arguments, as in keyframe pieces.
    // ReadInt has already refused a colon before the blank, so the length below cannot wrap. With
    // the blank at 3 and the colon at 8, the name is the 4 characters from position 4.
    const std::size_t colon = line.find(':');
    const std::string_view name =
        colon == std::string_view::npos ? line.substr(blank + 1) : line.substr(blank + 1, colon - blank - 1);
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    const Arguments arguments = colon == std::string_view::npos ? Arguments() : SplitAtCommas(rest);
    const ActionKind kind = KindNamed(name);
    // An unknown name keeps the line's frame but yields kind None, and its arguments are not read.
    if (kind == ActionKind::None)
        return record;
    // A keyframe without trains splits into one empty piece, which TrainKeyframe::Parse would
    // reject for its missing colon. It becomes a None record instead, without the line's frame.
    if (kind == ActionKind::Keyframe && arguments.size() == 1 && arguments[0].empty())
        return ActionRecord(ActionKind::None);
    record.kind = static_cast<std::int32_t>(kind);
    ReadArguments(record, kind, rest, arguments);
    return record;
}

bool ActionRecord::CheckKeyframe(const Ref<WorldController>& world) const
{
    // Comes before the null test, so a world without lines matches even a record that holds no
    // list.
    if (world->GetLineCount() == 0)
        return true;
    if (!trainPositions)
        quarn::Throw<quarn::NullReferenceException>("the keyframe holds no train positions");
    bool matches = true;
    std::int32_t key = 0;
    for (std::int32_t l = 0; l < world->GetLineCount(); ++l)
    {
        Ref<TransitLine> line = world->GetLine(l);
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            // Rebuilds the key ForKeyframe would give this train now. If a train on an earlier
            // line has gone, later keys shift and those trains are compared with other entries.
            const TrainKeyframe live(key++, line->GetTrain(t));
            // Points into the record's list, which must not change while the pointer is in use.
            const TrainKeyframe* stored = nullptr;
            for (const TrainKeyframe& candidate : *trainPositions)
                if (candidate.trainIndex == live.trainIndex)
                    stored = &candidate;
            if (!stored)
            {
                DebugLog::Log(quarn::Str("Keyframe: train " + std::to_string(live.trainIndex) + " is not in it"));
                matches = false;
            }
            else if (stored->linkId != live.linkId || stored->offset != live.offset)
            {
                // Offsets are compared without a tolerance, so the smallest drift counts. The loop
                // goes on after a mismatch, and one call logs each differing train.
                DebugLog::Log(quarn::Str("Keyframe: live " + live.ToString() + ", recorded " + stored->ToString()));
                matches = false;
            }
        }
    }
    return matches;
}

// ---- Registration ----

void TrainKeyframe::QuarnDescribe(quarn::ClassBuilder<TrainKeyframe>& quarnBuilder)
{
    QUARN_FIELD(trainIndex);
    QUARN_FIELD(linkId);
    QUARN_FIELD(offset);
}

void StationKeyframe::QuarnDescribe(quarn::ClassBuilder<StationKeyframe>& quarnBuilder)
{
    QUARN_FIELD(stationId);
    QUARN_FIELD(shape);
    QUARN_FIELD(peepIds);
}

// Registers the fields and three methods; the factories, ToString and Parse are not among them.
void ActionRecord::QuarnDescribe(quarn::ClassBuilder<ActionRecord>& quarnBuilder)
{
    QUARN_FIELD(frame);
    QUARN_FIELD(frameTime);
    QUARN_FIELD(gameTimeScale);
    QUARN_FIELD(kind);
    QUARN_FIELD(shape);
    QUARN_FIELD(index);
    QUARN_FIELD(position);
    QUARN_FIELD(resource);
    QUARN_FIELD(travelDirection);
    QUARN_FIELD(trainPositions);
    QUARN_FIELD(text);
    QUARN_METHOD(Empty);
    QUARN_METHOD(GetFrame);
    QUARN_METHOD(GetKind);
}

}  // namespace Game

// These stand outside the namespace, hence the qualified names.
QUARN_DEFINE(Game::TrainKeyframe);
QUARN_DEFINE(Game::StationKeyframe);
QUARN_DEFINE(Game::ActionRecord);
