/*
 * Derives five built-in vectors from a single time t and two clamped delta times, and writes them
 * straight into the device's values.
 */
#include "Runtime/ShadersMaterials/Time/ShaderTimeParameters.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kMinimumDeltaTime = 0.005f;
constexpr float kMaximumDeltaTime = 0.2f;
}  // namespace

void SetShaderTimeParameters(float timeOverride)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    float t = timeOverride;
    // Zero counts as a real override, so only a negative value falls back to the time manager.
    if (t < 0.0f)
        t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    // The lower bound keeps the reciprocals below finite, between 5 and 200. Without a time
    // manager the 0 is raised to 0.005.
    const float d = std::clamp(time != nullptr ? time->GetDeltaTime() : 0.0f, kMinimumDeltaTime, kMaximumDeltaTime);
    const float s =
        std::clamp(time != nullptr ? time->GetSmoothDeltaTime() : 0.0f, kMinimumDeltaTime, kMaximumDeltaTime);

    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    values.GetVector(kBuiltinVectorTime) = Vector4f(t * 0.05f, t, 2.0f * t, 3.0f * t);
    values.GetVector(kBuiltinVectorSinTime) =
        Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    values.GetVector(kBuiltinVectorCosTime) =
        Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple is reduced on its own: t = 2 gives about 2, 0.858, 2.858 and 1.717.
    values.GetVector(kBuiltinVectorPiTime) =
        Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi), std::fmod(4.0f * t, kPi));
    values.GetVector(kBuiltinVectorDeltaTime) = Vector4f(d, 1.0f / d, s, 1.0f / s);
}
