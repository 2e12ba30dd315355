/*
 * Compares a text run with a mark cluster, stores a glyph's uv corners and defines the runtime
 * classes of the glyph records.
 */
#include "Game/Scene2D/Text/GlyphInfo.h"

namespace Game
{

bool ContextGlyph::Matches(quarn::Ref<quarn::String> text, std::int32_t basePosition, std::int32_t runLength)
{
    // The second test keeps At in range: two codes need a run of 3, and with the base at 4 the
    // text needs at least 7 characters.
    const std::int32_t count = codes->Count();
    if (count + 1 != runLength || basePosition < 0 || basePosition + count >= text->Length())
        return false;
    for (std::int32_t k = 0; k < count; ++k)
        if ((*codes)[k] != static_cast<std::int32_t>(text->At(basePosition + 1 + k)))
            return false;
    return true;
}

void GlyphInfo::SetUvRect(OmbraEngine::Rect rect)
{
    uvRect = rect;
    uvTopLeft = OmbraEngine::Vector2(rect.get_xMin(), rect.get_yMax());
    uvTopRight = OmbraEngine::Vector2(rect.get_xMax(), rect.get_yMax());
    uvBottomRight = OmbraEngine::Vector2(rect.get_xMax(), rect.get_yMin());
    uvBottomLeft = OmbraEngine::Vector2(rect.get_xMin(), rect.get_yMin());
}

}  // namespace Game

QUARN_DEFINE(Game::ContextGlyph);
QUARN_DEFINE(Game::GlyphInfo);
QUARN_DEFINE(Game::KerningPair);
