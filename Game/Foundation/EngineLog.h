#pragma once
// EngineLog: one line in the engine's log (OmbraEngine.Debug::Log) for a list
// of values, for the messages the player should print (DebugLog.h's game log
// prints nothing in this build).
//
// Log writes the single value as the engine log writes any message (a null
// one as the engine's "Null"), and two or more, or none, joined with ","
// (no spaces, nothing after the last), each as EngineString::Format writes
// it (a boxed number as its value, a null value as an empty text). A null
// array raises NullReferenceException.
//
//   EngineLog::Log(values);   // {"a", 3, null} -> "a,3,"

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class EngineLog final : public quarn::Object
{
public:
    using Values = quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>>;

    static void Log(Values values);
    // The text Log writes for two or more values (or none).
    static quarn::Ref<quarn::String> Join(Values values);

    QUARN_CLASS("Game", EngineLog, quarn::Object)
    {
        QUARN_METHOD(Log);
        QUARN_METHOD(Join);
    }
};

}  // namespace Game
