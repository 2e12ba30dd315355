// The internal calls of OmbraEngine.Time, over the engine's time manager.
// Without a time manager (no player running) every value reads as 0 and the
// capture rate is dropped, so scripts never reach a missing manager.

#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
float Time_get_time()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_get_realtimeSinceStartup()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}

int32_t Time_get_frameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void Time_set_captureFramerate(int32_t rate)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetCaptureFramerate(rate);
}

void RegisterTimeBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_time", &Time_get_time);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_deltaTime", &Time_get_deltaTime);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_frameCount", &Time_get_frameCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::set_captureFramerate", &Time_set_captureFramerate);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterTimeBindings);
