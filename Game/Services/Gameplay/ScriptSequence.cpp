#include "Game/Services/Gameplay/ScriptSequence.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/ScriptDataKeys.h"
#include "Game/Foundation/DebugLog.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
namespace Keys = ScriptDataKeys;

namespace script_sequence
{
Ref<quarn::String> SequenceKey(std::string_view key)
{
    return quarn::Str(std::string(key));
}
}  // namespace script_sequence

using script_sequence::SequenceKey;

// ---- ScriptSequence ----

Ref<ScriptSequence> ScriptSequence::Parse(Ref<JsonDict> json)
{
    if (!json)
        return nullptr;
    Ref<quarn::String> name = json->GetString(SequenceKey(Keys::kName));
    if (!name)
        return nullptr;
    auto sequence = quarn::New<ScriptSequence>();
    sequence->name = name;
    Ref<JsonList> steps = json->GetList(SequenceKey(Keys::kSteps));
    for (std::int32_t i = 0; steps && i < steps->Count(); ++i)
    {
        std::string problem;
        Ref<ScriptStep> step = ScriptStep::Parse(steps->GetDict(i), problem);
        if (step)
            sequence->steps->Add(step);
        else if (!problem.empty())
            OmbraEngine::Debug::LogError(quarn::Str("Script \"" + name->ToUtf8() + "\": step " + std::to_string(i) +
                                                    " is left out: " + problem));
    }
    return sequence;
}

// ---- ScriptCatalog ----

Ref<ScriptCatalog> ScriptCatalog::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<ScriptCatalog>();
    return s_Instance;
}

void ScriptCatalog::LoadAll()
{
    LoadDocument(JsonAccess::LoadResource(SequenceKey(Keys::kResourceName)));
}

void ScriptCatalog::LoadDocument(Ref<quarn::Object> document)
{
    Ref<JsonDict> root = JsonAccess::AsDict(document);
    if (!root)
    {
        DebugLog::Log(quarn::Str("No scripted sequences"));
        return;
    }
    Ref<JsonList> list = root->GetList(SequenceKey(Keys::kSequences));
    for (std::int32_t i = 0; list && i < list->Count(); ++i)
    {
        Ref<ScriptSequence> sequence = ScriptSequence::Parse(list->GetDict(i));
        if (!sequence)
        {
            DebugLog::Log(quarn::Str("A scripted sequence without a name is left out"));
            continue;
        }
        // One misspelt copy must not stop the sequences after it.
        if (sequences->ContainsKey(sequence->name))
        {
            OmbraEngine::Debug::LogError(
                quarn::Str("Script \"" + sequence->name->ToUtf8() + "\" is defined twice: the second is left out"));
            continue;
        }
        sequences->Add(sequence->name, sequence);
    }
}

Ref<ScriptSequence> ScriptCatalog::Find(Ref<quarn::String> name)
{
    Ref<ScriptSequence> found;
    if (name && sequences->TryGetValue(name, found))
        return found;
    return nullptr;
}

// ---- ScriptRunner ----

void ScriptRunner::Advance(Ref<quarn::Object> game)
{
    if (!g_ScriptStepHooks.Execute || !g_ScriptStepHooks.GetClockTime)
        quarn::Throw<quarn::InvalidOperationException>("No game runs script steps");
    if (stepTime == -1.0f)
        stepTime = g_ScriptStepHooks.GetClockTime(game);
    while (IsRunning())
    {
        if (!g_ScriptStepHooks.Execute(game, sequence->GetStep(index), stepTime))
            return;
        ++index;
        stepTime = g_ScriptStepHooks.GetClockTime(game);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::ScriptSequence);
QUARN_DEFINE(Game::ScriptCatalog);
QUARN_DEFINE(Game::ScriptRunner);
