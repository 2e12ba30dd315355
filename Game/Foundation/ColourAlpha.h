#pragma once
// MultiplyColourAlpha: a colour drawn at a node's opacity. Labels and facet
// nodes write their vertex colours through it, so every drawable fades the
// same way.
//
// The alpha becomes alpha × opacity ÷ 255 in integer arithmetic (truncated);
// red, green and blue are unchanged. Opacity is a node's 0-255 concatenated
// alpha: 255 keeps the colour as it is, 0 makes it fully transparent.

#include <cstdint>

#include "ScriptingApi/Math/Colors.h"

namespace Game
{

inline OmbraEngine::Color32 MultiplyColourAlpha(OmbraEngine::Color32 colour, std::int32_t opacity)
{
    return OmbraEngine::Color32(colour.r, colour.g, colour.b, static_cast<std::uint8_t>(colour.a * opacity / 255));
}

}  // namespace Game
