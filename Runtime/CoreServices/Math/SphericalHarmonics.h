#pragma once
// `SphericalHarmonicsL2`: ambient and probe lighting as second-order (nine
// coefficient) real spherical harmonics per colour channel, accumulated from
// ambient colours and directional lights and packed into seven shader
// vectors for per-object lighting. A plain value type.
//
// Layout: 27 floats, channel-major: coefficients 0-8 of red, then green, then
// blue, each channel in the basis order Y(0,0); Y(1,-1), Y(1,0), Y(1,1);
// Y(2,-2), Y(2,-1), Y(2,0), Y(2,1), Y(2,2).
//
// Packed form, seven vectors in order A-red, A-green, A-blue, B-red, B-green,
// B-blue, C: per channel A = (s3, s1, s2, s0 - s6), B = (s4, s5, 3 s6, s7);
// C = (red s8, green s8, blue s8, 1).

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kChannelCount = 3;
    static constexpr int kFloatCount = kCoefficientCount * kChannelCount;
    static constexpr int kShaderConstantCount = 7;

    float sh[kFloatCount] = {};

    float& Get(int channel, int coefficient) { return sh[channel * kCoefficientCount + coefficient]; }
    float Get(int channel, int coefficient) const { return sh[channel * kCoefficientCount + coefficient]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds red, green and blue to coefficient 0 of their channels.
    void AddAmbient(const ColorRGBAf& color);
    // A directional light arriving along `direction` (not normalised here).
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    void GetShaderConstants(Vector4f out[kShaderConstantCount]) const;

    bool operator==(const SphericalHarmonicsL2&) const = default;
};

static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float));
