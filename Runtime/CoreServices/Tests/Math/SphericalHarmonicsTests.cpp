/*
 * Checks how lights and ambient colour accumulate in nine coefficients for each of three channels,
 * and how those 27 floats are packed into seven shader vectors. Coefficient i of a channel sits at
 * sh[channel * 9 + i], which the tests use to fill and read the array directly. Exact comparison
 * is used where the arithmetic is pinned or exactly representable, and EXPECT_FLOAT_EQ where the
 * rounding may differ.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Math/SphericalHarmonics.h"

namespace spherical_harmonics_tests
{
TEST(SphericalHarmonics, LightFromZTouchesOnlyZonalCoefficients)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    const float c = 2.956793f;
    for (int channel = 0; channel < 3; ++channel)
    {
        SCOPED_TRACE(channel);
        for (int i = 0; i < 9; ++i)
        {
            // With x and y both 0, the terms that have them as factors vanish, which leaves these
            // three.
            if (i == 0 || i == 2 || i == 6)
                EXPECT_NE(sh.Get(channel, i), 0.0f) << i;
            else
                EXPECT_EQ(sh.Get(channel, i), 0.0f) << i;
            EXPECT_EQ(sh.Get(channel, i), sh.Get(0, i)) << "every channel gets the same";
        }
        // The expected values keep this grouping of factors because EXPECT_EQ allows no rounding
        // difference.
        EXPECT_EQ(sh.Get(channel, 0), c * 0.2820948f * 0.28209478f);
        EXPECT_EQ(sh.Get(channel, 2), c * (1.0f * 0.48860252f) * 0.32573497f);
        EXPECT_EQ(sh.Get(channel, 6), c * ((1.0f - 0.33333334f) * 0.9461747f) * 0.07884789f);
    }
}

TEST(SphericalHarmonics, ChannelsScaleWithTheColour)
{
    SphericalHarmonicsL2 sh;
    const Vector3f direction = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    sh.AddDirectionalLight(direction, ColorRGBAf(1, 0.5f, 0, 1));
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FLOAT_EQ(sh.Get(1, i), sh.Get(0, i) * 0.5f);
        EXPECT_EQ(sh.Get(2, i), 0.0f);
    }
    // Without this, a result of all zeros would satisfy both checks above.
    EXPECT_NE(sh.Get(0, 8), 0.0f);
}

TEST(SphericalHarmonics, PackingLayout)
{
    SphericalHarmonicsL2 sh;
    // Distinct values make a wrong index visible. Channel 0 packs to (4, 2, 3, 1 - 7) and (5, 6,
    // 21, 8), and its ninth value, 9, goes to packed[6].x.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = float(i + 1);
    Vector4f packed[7];
    sh.GetShaderConstants(packed);
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* s = sh.sh + channel * 9;
        EXPECT_EQ(packed[channel], Vector4f(s[3], s[1], s[2], s[0] - s[6]));
        EXPECT_EQ(packed[3 + channel], Vector4f(s[4], s[5], 3.0f * s[6], s[7]));
    }
    EXPECT_EQ(packed[6], Vector4f(9, 18, 27, 1));

    sh.Clear();
    sh.GetShaderConstants(packed);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(packed[i], Vector4f::zero);
    // The last w is a constant 1 and not a coefficient, so clearing leaves it.
    EXPECT_EQ(packed[6], Vector4f(0, 0, 0, 1));
}

TEST(SphericalHarmonics, AmbientChangesOnlyTheConstantTerms)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Normalize(Vector3f(1, 2, 3)), ColorRGBAf(0.2f, 0.4f, 0.6f, 1));
    Vector4f before[7], after[7];
    sh.GetShaderConstants(before);
    sh.AddAmbient(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    sh.GetShaderConstants(after);
    const float added[3] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(after[i].xyz(), before[i].xyz());
        // The ambient colour is added before s[6] is subtracted, so w can round differently from
        // before + added; the other components must not change at all.
        if (i < 3)
            EXPECT_FLOAT_EQ(after[i].w, before[i].w + added[i]);
        else
            EXPECT_EQ(after[i].w, before[i].w);
    }
}

TEST(SphericalHarmonics, AddAndAddWeighted)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        a.sh[i] = float(i);
        b.sh[i] = 1.0f;
    }
    SphericalHarmonicsL2 sum = a;
    sum.Add(b);
    SphericalHarmonicsL2 weighted = a;
    weighted.AddWeighted(b, 0.5f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        EXPECT_EQ(sum.sh[i], float(i) + 1.0f);
        EXPECT_EQ(weighted.sh[i], float(i) + 0.5f);
    }
}
}  // namespace spherical_harmonics_tests
