#pragma once
// The managed colour value types: Color (four single channels, 1 full
// intensity, not clamped) and Color32 (four byte channels; as one 32-bit word
// r is the low byte and a the high one). Only their stored form so far: the
// mesh calls fill and read arrays of them.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    Color(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    QUARN_STRUCT("OmbraEngine", Color)
    {
        QUARN_FIELD(r);
        QUARN_FIELD(g);
        QUARN_FIELD(b);
        QUARN_FIELD(a);
    }
};

struct Color32
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    Color32() = default;
    Color32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    QUARN_STRUCT("OmbraEngine", Color32)
    {
        QUARN_FIELD(r);
        QUARN_FIELD(g);
        QUARN_FIELD(b);
        QUARN_FIELD(a);
    }
};

}  // namespace OmbraEngine
