/*
 * Writes a list of values to the engine log as one line, building a composite format string unless
 * there is exactly one value.
 */
#include "Game/Foundation/EngineLog.h"

#include <string>

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

void EngineLog::Log(Values values)
{
    if (values->Length() == 1)
        OmbraEngine::Debug::Log((*values)[0]);
    else
        OmbraEngine::Debug::Log(Join(values));
}

quarn::Ref<quarn::String> EngineLog::Join(Values values)
{
    // "{0},{1},...": each value as the engine formats it, null as "".
    std::string format;
    // Three values build "{0},{1},{2}"; an empty array leaves the format empty.
    for (std::int32_t i = 0; i < values->Length(); ++i)
    {
        if (i > 0)
            format += ',';
        format += '{' + std::to_string(i) + '}';
    }
    return OmbraEngine::EngineString::Format(quarn::Str(format), values);
}

}  // namespace Game

QUARN_DEFINE(Game::EngineLog);
