#pragma once
// ScriptStep: one parsed step of a scripted sequence (ScriptSequence.h): its
// kind (0-34, ScriptDataKeys::kKindNames) and the members its kind reads;
// the game controller gives each kind its effect (GameControllerScript.cpp).
//
// Parse (JSON object), by kind (the keys are ScriptDataKeys'):
//   0        label ("" when missing), value (-1), category and action
//            (both required)
//   1, 2, 14 point (required: a list of exactly two numbers)
//   3        amount (0 when missing)
//   4        amount (0 when missing), time (required)
//   5, 11, 12, 15, 17, 18, 19, 21   enabled
//   8, 9, 10 time (required)
//   13       weekFreeze
//   16, 26, 27, 28   switchValue
//   20       items (optional), itemValue (true when missing), enabled
//   24       items (required)
//   25       hudC (required item kind), hudA and hudB (both required)
//   30       stationId (0), shape (required shape name), point (required),
//            burst
//   31       stationId, shape (required), highlightPassenger
//   32       relative, time, minWeek, minScore, minLines, amount (0 when
//            missing), minLinkedStations, minKindTwo, requiredPanel: all
//            optional; minScore, minLines and minLinkedStations are read as
//            integers and kept as floats
//   33       nextMapId, nextScriptId
//   others   nothing
// Result: null for a null object, a missing kind, a kind number above 34
// and a required member that is missing or malformed; those are dropped
// quietly. A kind, shape, item kind or state that is not one of the names
// (a name the data spells wrong) also gives null, and `problem` says which:
// the sequence reports it.
// Main thread only.

#include <cstdint>
#include <string>

#include "Game/App/Json/JsonDict.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ScriptStep final : public quarn::Object
{
public:
    using ItemList = quarn::List<std::int32_t>;

    static constexpr std::int32_t kMaxKind = 34;
    static constexpr std::int32_t kWaitKind = 32;
    static constexpr std::int32_t kNoPanel = -1;

    std::int32_t kind = 0;
    OmbraEngine::Vector2 point;
    float amount = -1.0f;
    bool weekFreeze = false;
    std::int32_t stationId = 0;
    std::int32_t shape = 0;
    bool burst = false;
    bool highlightPassenger = false;
    bool enabled = false;
    bool switchValue = false;
    bool itemValue = false;
    bool relative = false;
    float time = -1.0f;
    std::int32_t minWeek = -1;
    float minScore = -1.0f;
    float minLines = -1.0f;
    float minLinkedStations = -1.0f;
    std::int32_t minKindTwo = -1;
    std::int32_t hudA = 0;
    std::int32_t hudB = 0;
    std::int32_t hudC = 0;
    quarn::Ref<ItemList> items;
    quarn::Ref<quarn::String> category;
    quarn::Ref<quarn::String> action;
    quarn::Ref<quarn::String> label;
    std::int32_t value = -1;
    quarn::Ref<quarn::String> nextMapId;
    quarn::Ref<quarn::String> nextScriptId;
    // The panel a wait asks to be active; -1: not asked.
    std::int32_t requiredPanel = kNoPanel;

    static quarn::Ref<ScriptStep> Parse(quarn::Ref<JsonDict> json, std::string& problem);

    // The field getters the game's interpreter reads.
    std::int32_t GetKind() { return kind; }
    bool IsWait() { return kind == kWaitKind; }

    QUARN_CLASS("Game", ScriptStep, quarn::Object);

private:
    bool ReadMembers(const quarn::Ref<JsonDict>& json, std::string& problem);
};

}  // namespace Game
