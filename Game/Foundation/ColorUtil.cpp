/*
 * Turns a 32-bit colour into a grey of weighted brightness; pure red gives level 255 × 54 >> 8 =
 * 53.
 */
#include "Game/Foundation/ColorUtil.h"

#include <cstdint>

namespace Game
{

OmbraEngine::Color32 ColorUtil::ToGrey(OmbraEngine::Color32 colour)
{
    const std::uint32_t luma = ((colour.r * 54u) >> 8) + ((colour.g * 182u) >> 8) + ((colour.b * 18u) >> 8);
    const auto level = static_cast<std::uint8_t>(luma & 0xFFu);
    return OmbraEngine::Color32(level, level, level, colour.a);
}

}  // namespace Game

QUARN_DEFINE(Game::ColorUtil);
