#pragma once
// TextRenderingModule: the object through which other modules reach text
// rendering (published with SetTextRenderingModule while the module runs).
// Operations in slot order; main thread only. The first four answer through
// the text mesh cache (TextMeshGenerator.h).

#include <cstdint>

#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"

namespace TextRendering
{
class Font;
}

class TextRenderingModule
{
public:
    virtual ~TextRenderingModule() = default;
    // 1: the laid-out text (TextMeshGenerator::Get).
    virtual TextMeshGenerator* GetGeneratedText(const uint16_t* text, int32_t length, TextRendering::FontImpl* font,
                                                const TextMeshGenerator::Settings& settings);
    // 2: the cursor before character `index`, offset into `rect`.
    virtual Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index);
    // 3: the character index nearest to `point`.
    virtual int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect,
                                             const Vector2f& point);
    // 4: drops every cached text mesh.
    virtual void Flush();
    // 5: the character index at which the text's advances exceed `width`
    // (-1 when a glyph has no advance; the count when all fit).
    virtual int32_t GetCharacterIndexAtWidth(TextRendering::Font& font, const uint16_t* text, int32_t count,
                                             int32_t size, int32_t style, float width);
};
