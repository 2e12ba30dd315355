#pragma once
// SoundGraph: one graph of the generative soundtrack, read from JSON. This
// part holds what its parameter values are read through (the graph's named
// variables and the parent graph whose definitions it extends) and the step
// slots that map game events to places on the step grid.
//
// Contract:
// - FindVariable looks a name up in the graph, then in its parent, up the
//   chain; null when no graph of the chain defines it (or the graph is
//   null). A child's variable hides a parent's of the same name.
// - EventStepSlot::Matches: the kinds must share a bit; a non-zero subMask
//   must share a bit with the sub value; a slot that requires the flag
//   wants it set.
// - EventStepSlot::Step walks firstStep, firstStep + 1, ... for cycle steps
//   and wraps while the key stays the same; a new key restarts the walk. A
//   cycle below 1 always gives firstStep. The position is step / stepCount.
// Main thread only.

#include <cstdint>

#include "Game/Audio/ParamValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// A place on the step grid: the step as a fraction of the cycle, and the
// cycle's step count.
struct StepPosition
{
    float position = 0.0f;
    float stepCount = 0.0f;

    bool operator==(const StepPosition&) const = default;

    QUARN_STRUCT("Game", StepPosition)
    {
        QUARN_FIELD(position);
        QUARN_FIELD(stepCount);
    }
};

class EventStepSlot final : public quarn::Object
{
public:
    // The sub mask of a slot whose pattern names no marker or station.
    static constexpr std::int32_t kAnySub = 1023;

    std::uint64_t kinds = 0;
    std::int32_t subMask = 0;
    bool requireFlag = false;
    std::int32_t firstStep = 0;
    std::int32_t stepCount = 0;
    std::int32_t counter = 0;
    std::int32_t cycle = 0;
    std::int32_t lastKey = -1;

    EventStepSlot(std::uint64_t kinds, std::int32_t subMask, bool requireFlag, std::int32_t firstStep,
                  std::int32_t stepCount, std::int32_t cycle)
        : kinds(kinds), subMask(subMask), requireFlag(requireFlag), firstStep(firstStep), stepCount(stepCount),
          cycle(cycle)
    {
    }

    void Reset()
    {
        counter = 0;
        lastKey = -1;
    }
    bool Matches(std::uint64_t eventKinds, std::int32_t sub, bool flag);
    StepPosition Step(std::int32_t key);

    QUARN_CLASS("Game", EventStepSlot, quarn::Object)
    {
        QUARN_FIELD(kinds, quarn::FieldFlags::Private);
        QUARN_FIELD(subMask, quarn::FieldFlags::Private);
        QUARN_FIELD(requireFlag, quarn::FieldFlags::Private);
        QUARN_FIELD(firstStep, quarn::FieldFlags::Private);
        QUARN_FIELD(stepCount, quarn::FieldFlags::Private);
        QUARN_FIELD(counter, quarn::FieldFlags::Private);
        QUARN_FIELD(cycle, quarn::FieldFlags::Private);
        QUARN_FIELD(lastKey, quarn::FieldFlags::Private);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Matches);
        QUARN_METHOD(Step);
    }
};

class SoundGraph final : public quarn::Object
{
public:
    using VariableTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<ParamValue>>;

    quarn::Ref<quarn::String> name;
    quarn::Ref<SoundGraph> parent;
    quarn::Ref<VariableTable> variables;

    SoundGraph() : variables(quarn::New<VariableTable>()) {}

    static quarn::Ref<ParamValue> FindVariable(quarn::Ref<SoundGraph> graph, quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", SoundGraph, quarn::Object)
    {
        QUARN_FIELD(name, quarn::FieldFlags::Private);
        QUARN_FIELD(parent, quarn::FieldFlags::Private);
        QUARN_FIELD(variables, quarn::FieldFlags::Private);
        QUARN_METHOD(FindVariable);
    }
};

}  // namespace Game
