#pragma once
// Scripted sequences: a named list of ScriptSteps (ScriptSequence), the
// catalogue of every sequence the game ships (ScriptCatalog, loaded once at
// start-up from ScriptDataKeys::kResourceName) and the walk of one sequence
// for one game (ScriptRunner).
//
// Contract:
// - ScriptSequence::Parse needs a name; its steps member is optional (no
//   member: no steps). Steps that do not parse are left out; one whose
//   data names an unknown kind, shape, item kind or panel is reported once
//   (an error line naming the sequence, the step's index and the name).
// - ScriptCatalog::LoadAll reads the resource's sequences in order: a
//   sequence that does not parse is skipped, a second sequence of a name
//   already loaded is reported once and skipped; the others load. A
//   missing resource or one that is no object loads nothing. Loading again
//   adds to what was loaded.
// - ScriptRunner::Advance (game): the step time becomes the clock's time the
//   first time; then the steps run in order through the installed
//   g_ScriptStepHooks.Execute (step, step time) until one reports it is not
//   finished (a wait), which is asked again at the next Advance. After each
//   finished step the step time becomes the clock's time, so a relative
//   wait counts from the completion of the step before it and every step
//   that finishes in one frame sees that frame's time. Without installed
//   hooks Advance raises InvalidOperationException.
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonDict.h"
#include "Game/Services/Gameplay/ScriptStep.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ScriptSequence final : public quarn::Object
{
public:
    using StepList = quarn::List<quarn::Ref<ScriptStep>>;

    quarn::Ref<quarn::String> name;
    quarn::Ref<StepList> steps = quarn::New<StepList>();

    static quarn::Ref<ScriptSequence> Parse(quarn::Ref<JsonDict> json);

    quarn::Ref<quarn::String> GetName() { return name; }
    std::int32_t GetStepCount() { return steps->Count(); }
    quarn::Ref<ScriptStep> GetStep(std::int32_t index) { return (*steps)[index]; }

    QUARN_CLASS("Game", ScriptSequence, quarn::Object)
    {
        QUARN_FIELD(name);
        QUARN_FIELD(steps);
        QUARN_METHOD(Parse);
        QUARN_METHOD(GetName);
        QUARN_METHOD(GetStepCount);
        QUARN_METHOD(GetStep);
    }
};

class ScriptCatalog final : public quarn::Object
{
public:
    using SequenceTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<ScriptSequence>>;

    quarn::Ref<SequenceTable> sequences = quarn::New<SequenceTable>();

    static quarn::Ref<ScriptCatalog> GetInstance();
    static void ResetInstance() { s_Instance = nullptr; }

    void LoadAll();
    // The sequences of one parsed document (what LoadAll does with the
    // resource's).
    void LoadDocument(quarn::Ref<quarn::Object> document);
    // Null for a null or unknown name.
    quarn::Ref<ScriptSequence> Find(quarn::Ref<quarn::String> name);
    std::int32_t GetCount() { return sequences->Count(); }

    QUARN_CLASS("Game", ScriptCatalog, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
        QUARN_FIELD(sequences);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(LoadAll);
        QUARN_METHOD(LoadDocument);
        QUARN_METHOD(Find);
        QUARN_METHOD(GetCount);
    }

private:
    static inline quarn::Ref<ScriptCatalog> s_Instance;
};

// How a runner reaches its game: installed by the game controller.
struct ScriptStepHooks
{
    // Runs one step for the game; whether it finished.
    bool (*Execute)(quarn::Ref<quarn::Object> game, quarn::Ref<ScriptStep> step, float stepTime) = nullptr;
    // The game clock's time.
    float (*GetClockTime)(quarn::Ref<quarn::Object> game) = nullptr;
};
inline ScriptStepHooks g_ScriptStepHooks;

class ScriptRunner final : public quarn::Object
{
public:
    quarn::Ref<ScriptSequence> sequence;
    std::int32_t index = 0;
    float stepTime = -1.0f;

    explicit ScriptRunner(quarn::Ref<ScriptSequence> script) : sequence(script) {}

    quarn::Ref<ScriptSequence> GetSequence() { return sequence; }
    void Reset()
    {
        index = 0;
        stepTime = -1.0f;
    }
    bool IsRunning() { return sequence && index < sequence->GetStepCount(); }
    void Advance(quarn::Ref<quarn::Object> game);
    std::int32_t GetIndex() { return index; }
    float GetStepTime() { return stepTime; }

    QUARN_CLASS("Game", ScriptRunner, quarn::Object)
    {
        QUARN_FIELD(sequence);
        QUARN_FIELD(index);
        QUARN_FIELD(stepTime);
        QUARN_METHOD(GetSequence);
        QUARN_METHOD(Reset);
        QUARN_METHOD(IsRunning);
        QUARN_METHOD(Advance);
        QUARN_METHOD(GetIndex);
        QUARN_METHOD(GetStepTime);
    }
};

}  // namespace Game
