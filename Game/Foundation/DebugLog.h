#pragma once
// DebugLog: the game's own assertions and debug log. In this build the log
// discards what it is given, so assertions have no visible effect: a failed
// assertion hands its message to Log and play goes on. Code keeps its checks
// here (rather than in the engine's Debug, which the player prints) so that
// they cost nothing while they hold.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DebugLog final : public quarn::Object
{
public:
    using Arguments = quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>>;

    static void Log(quarn::Ref<quarn::Object> value) {}
    static void LogFormat(quarn::Ref<quarn::String> format, Arguments values) {}

    static void Assert(bool condition)
    {
        if (!condition)
            Log(nullptr);
    }
    static void Assert(bool condition, quarn::Ref<quarn::String> message, Arguments arguments = nullptr)
    {
        if (!condition)
            LogFormat(message, arguments);
    }
    // The message is made into a string only when the assertion fails.
    static void Assert(bool condition, const char* message)
    {
        if (!condition)
            Log(quarn::Str(message));
    }

    QUARN_CLASS("Game", DebugLog, quarn::Object)
    {
        QUARN_METHOD(Log);
        QUARN_METHOD(LogFormat);
        QUARN_METHOD_AS("Assert", static_cast<void (*)(bool)>(&DebugLog::Assert));
        QUARN_METHOD_AS("Assert", static_cast<void (*)(bool, quarn::Ref<quarn::String>, Arguments)>(&DebugLog::Assert));
    }
};

}  // namespace Game
