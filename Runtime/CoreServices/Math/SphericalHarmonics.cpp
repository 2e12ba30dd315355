/*
 * Accumulates light into nine coefficients for each of three colour channels and packs the sums
 * for a shader. Contributions add up in `sh`, so their order matters only for rounding, and Clear
 * starts a new accumulation. GetShaderConstants reads the totals without changing them.
 */
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"

void SphericalHarmonicsL2::Clear()
{
    for (float& value : sh)
        value = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    Get(0, 0) += color.r;
    Get(1, 0) += color.g;
    Get(2, 0) += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    // Each term is the basis function at the direction times the convolution
    // with a clamped cosine lobe, the light's colour scaled to match the
    // renderer's light intensity.
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        // The loop covers red, green and blue; alpha adds nothing. A white light along (0, 0, 1)
        // adds about 0.2353 to s[0], 0.4706 to s[2] and 0.1471 to s[6] in each channel.
        const float c = color[channel] * 2.956793f;
        float* s = sh + channel * kCoefficientCount;
        s[0] += c * 0.2820948f * 0.28209478f;
        // The two minus signs cancel here, as they do in s[3], s[5] and s[7].
        s[1] += c * (-y * 0.48860252f) * (-0.32573497f);
        s[2] += c * (z * 0.48860252f) * 0.32573497f;
        s[3] += c * (-x * 0.48860252f) * (-0.32573497f);
        s[4] += c * (x * y * 1.0925485f) * 0.2731371f;
        s[5] += c * (-y * z * 1.0925485f) * (-0.2731371f);
        s[6] += c * ((z * z - 0.33333334f) * 0.9461747f) * 0.07884789f;
        s[7] += c * (-x * z * 1.0925485f) * (-0.2731371f);
        s[8] += c * (x * x - y * y) * 0.54627424f * 0.13656855f;
    }
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderConstantCount]) const
{
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        const float* s = sh + channel * kCoefficientCount;
        // s[6] belongs to a term proportional to 3z² - 1: its -1 part folds into the constant
        // here, and the 3z² part goes into the next vector.
        out[channel] = Vector4f(s[3], s[1], s[2], s[0] - s[6]);
        out[3 + channel] = Vector4f(s[4], s[5], 3.0f * s[6], s[7]);
    }
    out[6] = Vector4f(Get(0, 8), Get(1, 8), Get(2, 8), 1.0f);
}
