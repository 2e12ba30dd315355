#pragma once
// DebugLog: the game's own assertions and debug log. In this build the log
// discards what it is given, so assertions have no visible effect: a failed
// assertion hands the stack trace of its caller to Log and play goes on. Code keeps its checks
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

    // A failed assertion captures the managed stack trace of the calling
    // thread and hands it to Log; the message and its arguments are not
    // formatted, since the log would discard the text.
    static void Assert(bool condition)
    {
        if (!condition)
            Fail();
    }
    static void Assert(bool condition, quarn::Ref<quarn::String> message, Arguments arguments = nullptr)
    {
        if (!condition)
            Fail();
    }
    static void Assert(bool condition, const char* message)
    {
        if (!condition)
            Fail();
    }

    QUARN_CLASS("Game", DebugLog, quarn::Object)
    {
        QUARN_METHOD(Log);
        QUARN_METHOD(LogFormat);
        QUARN_METHOD_AS("Assert", static_cast<void (*)(bool)>(&DebugLog::Assert));
        QUARN_METHOD_AS("Assert", static_cast<void (*)(bool, quarn::Ref<quarn::String>, Arguments)>(&DebugLog::Assert));
    }

private:
    static void Fail() { Log(quarn::StackTrace::Capture(0)); }
};

}  // namespace Game
