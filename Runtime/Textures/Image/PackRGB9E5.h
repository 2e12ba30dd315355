#pragma once
// PackRGB9E5: a floating-point colour as one shared-exponent pixel of texture
// format 22 (kTexFormatRGB9e5Float), the RGB9E5 layout of
// EXT_texture_shared_exponent: bits 0-8 red, 9-17 green, 18-26 blue (9-bit
// mantissas), bits 27-31 the shared exponent with bias 15.
//
// Contract: total over all inputs. Components above 65408 (the largest value
// the format holds, 511/512 x 2^16) pack as 65408; zero, negative values and
// NaN pack as a mantissa of 0 without affecting the other components. Each
// mantissa is its component divided by the shared step and rounded to
// nearest; the step is chosen from the largest component so that its
// mantissa fits 9 bits after rounding.

#include <cstdint>

uint32_t PackRGB9E5(float red, float green, float blue);
