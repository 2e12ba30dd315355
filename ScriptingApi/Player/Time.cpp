/*
 * Forwards the clock getters and the one setter to the engine through internal calls, each bound
 * by its full managed signature. The C++ signature beside each string has to agree with it, since
 * values pass through here without any conversion.
 */
#include "ScriptingApi/Player/Time.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

float Time::get_time()
{
    OMBRA_INTERNAL_CALL(float(), "OmbraEngine.Time::get_time()");
    return call();
}

float Time::get_deltaTime()
{
    OMBRA_INTERNAL_CALL(float(), "OmbraEngine.Time::get_deltaTime()");
    return call();
}

float Time::get_realtimeSinceStartup()
{
    OMBRA_INTERNAL_CALL(float(), "OmbraEngine.Time::get_realtimeSinceStartup()");
    return call();
}

std::int32_t Time::get_frameCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Time::get_frameCount()");
    return call();
}

void Time::set_captureFramerate(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(std::int32_t), "OmbraEngine.Time::set_captureFramerate(System.Int32)");
    call(value);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Time);
