/*
 * Converts light data into the records shaders read, and computes distance falloff on the CPU.
 * Records and curves share the form 1 / (1 + 25 * d² / r²), with 25 / r² stored in the record as
 * the attenuation factor.
 */
#include "Runtime/Cameras/LightShaderParameters.h"

#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"

// --- Records and curves -----------------------------------------------------

float LightAttenuationFactor(float range)
{
    // A light of range 0 reaches nothing: no infinite factor.
    return range != 0.0f ? 25.0f / (range * range) : 0.0f;
}

void BuildLightShaderRecord(const SharedLightData& light, LightShaderRecord& record)
{
    const Vector3f position = light.GetPosition();
    const Vector3f forward = light.GetForward();
    // The w of positionOrDirection tells the two apart: 1 for a position, 0 for a direction. A
    // spot angle of -1 marks lights without a cone.
    switch (light.type)
    {
    case kLightSpot:
        record.positionOrDirection = Vector4f(position, 1.0f);
        record.spotDirection = Vector4f(forward, 0.0f);
        record.attenuationFactor = LightAttenuationFactor(light.range);
        record.spotAngle = light.spotAngle;
        break;
    case kLightDirectional:
        record.positionOrDirection = Vector4f(forward, 0.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.attenuationFactor = 0.0f;
        record.spotAngle = -1.0f;
        break;
    case kLightPoint:
        record.positionOrDirection = Vector4f(position, 1.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.attenuationFactor = LightAttenuationFactor(light.range);
        record.spotAngle = -1.0f;
        break;
    // Area lights leave position, spot direction, attenuation and angle as the caller had them;
    // only the fields after the switch are written.
    case kLightArea: break;
    default: ErrorStringObject("Unsupported light type", light.ownerInstanceID); break;
    }
    // The final colour is linear, so it is converted back when the active colour space is gamma.
    record.color = GetActiveColorSpace() == kGammaColorSpace ? LinearToGammaSpace(light.finalColor) : light.finalColor;
    record.range = light.type == kLightArea ? light.areaRange : light.range;
    record.type = light.type;
}

// Here x is squared distance over squared range, so the knee at 0.64 lies at 80% of the range.
// Half the range is x = 0.25 and gives about 0.138. From the knee on, a linear ramp takes the
// curve to 0 at x = 1; at x = 0.82 it halves the value.
float LightAttenuationCurve(float x)
{
    constexpr float kKnee = 0.64000005f;
    constexpr float kFalloffWidth = 0.35999995f;
    if (x > 1.0f)
        return 0.0f;
    const float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x < kKnee)
        return attenuation;
    return attenuation * (1.0f - (x - kKnee) / kFalloffWidth);
}

Vector4f LightAttenuation4(const Vector4f& distanceSquared, const Vector4f& rangeSquared)
{
    Vector4f result;
    for (int i = 0; i < 4; ++i)
    {
        // Squared distance 4 with squared range 100 gives a factor of 0.25 and a result of 0.5.
        // There is no ramp to 0 here: at the full range the result is still 1/26.
        const float factor = rangeSquared[i] != 0.0f ? 25.0f / rangeSquared[i] : 0.0f;
        result[i] = rangeSquared[i] != 0.0f ? 1.0f / (1.0f + factor * distanceSquared[i]) : 0.0f;
    }
    return result;
}
