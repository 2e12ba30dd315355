/*
 * Turns strings into positioned glyph quads with a dynamic font, and repeats that when the font's
 * texture changes. Events and label calls only set a flag; the framework's update signal runs
 * RefreshLabels, which requests the labels' characters together and has the labels rebuild.
 * LayoutText handles one string: shape, request, reorder, then a short-lived EnginePlacement walks
 * the characters and fills the lines. Characters must be requested before they are read, because
 * the font reports metrics and texture corners only for glyphs it currently holds.
 */
#include "Game/Scene2D/Text/EngineFontFace.h"

#include <string>

#include "Game/App/Localisation/ArabicShaper.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/CharacterClasses.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/Scene2D/Text/TextLayout.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

using OmbraEngine::CharacterInfo;
using OmbraEngine::FontStyle;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::String;

void EngineFontFace::QuarnDescribe(quarn::ClassBuilder<EngineFontFace>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_STATIC_FIELD(sizeMultiplier);
    QUARN_FIELD(font);
    QUARN_FIELD(size);
    QUARN_FIELD(style);
    QUARN_FIELD(labels);
    QUARN_FIELD(dirty);
    QUARN_FIELD(m_RebuiltHandler, FieldFlags::Private);
    QUARN_FIELD(m_UpdateHandler, FieldFlags::Private);
    QUARN_METHOD(RequestCharacters, MethodFlags::Virtual);
    QUARN_METHOD(AddLabel, MethodFlags::Virtual);
    QUARN_METHOD(RemoveLabel, MethodFlags::Virtual);
    QUARN_METHOD(LabelTextChanged, MethodFlags::Virtual);
    QUARN_METHOD(GetGlyph, MethodFlags::Virtual);
    // The header's using declaration also brings in the base class's LayoutText overloads, so the
    // cast picks the three-argument one.
    QUARN_METHOD_AS("LayoutText",
                    static_cast<Ref<LineArray> (EngineFontFace::*)(Ref<String>, Ref<TextSpacing>, std::int32_t)>(
                        &EngineFontFace::LayoutText),
                    MethodFlags::Virtual);
    QUARN_METHOD(GetCapitalHeight, MethodFlags::Virtual);
    QUARN_METHOD(OnFontTextureRebuilt);
    QUARN_METHOD(RefreshLabels);
    QUARN_METHOD(GetVerticalMetrics);
    QUARN_METHOD(Unsubscribe);
}

EngineFontFace::EngineFontFace(Ref<String> faceName, Ref<String> fontResource, std::int32_t faceSize,
                               std::int32_t faceStyle, Ref<TextSpacing> faceSpacing, float faceOffsetX,
                               float faceOffsetY)
    : FontFace(faceName, faceSpacing, faceOffsetX, faceOffsetY), size(faceSize), style(faceStyle)
{
    Ref<OmbraEngine::Object> loaded =
        OmbraEngine::Resources::Load(fontResource, OmbraEngine::TypeOf<OmbraEngine::Font>());
    if (!OmbraEngine::Object::op_Implicit(loaded))
        quarn::Throw<FrameworkException>("Engine font not found in the resources: " +
                                         (fontResource ? fontResource->ToUtf8() : std::string()));
    font = quarn::Cast<OmbraEngine::Font>(loaded);

    // The font texture becomes an atlas of its own, shared by every face of
    // the font; it is registered before the face listens to anything, so a
    // failure here leaves no handler behind.
    Ref<OmbraEngine::Texture2D> texture = quarn::Cast<OmbraEngine::Texture2D>(font->get_material()->get_mainTexture());
    SceneFramework::Atlases->AddAtlasFromTexture(fontResource, texture);
    region = SceneFramework::Atlases->FindRegion(fontResource);

    // Both delegates hold a reference to the face and so keep it alive until Unsubscribe, which
    // needs them stored to take them off again.
    m_RebuiltHandler = quarn::MakeDelegate(Ref<EngineFontFace>(this), &EngineFontFace::OnFontTextureRebuilt);
    m_UpdateHandler = quarn::MakeDelegate(Ref<EngineFontFace>(this), &EngineFontFace::RefreshLabels);
    OmbraEngine::Font::add_textureRebuilt(m_RebuiltHandler);
    SceneFramework::instance->add_updateSignal(m_UpdateHandler);
}

// May be called again: the cleared handlers make a second call do nothing.
void EngineFontFace::Unsubscribe()
{
    if (m_RebuiltHandler)
        OmbraEngine::Font::remove_textureRebuilt(m_RebuiltHandler);
    if (m_UpdateHandler && SceneFramework::instance)
        SceneFramework::instance->remove_updateSignal(m_UpdateHandler);
    m_RebuiltHandler = nullptr;
    m_UpdateHandler = nullptr;
}

void EngineFontFace::RequestCharacters(Ref<String> text)
{
    font->RequestCharactersInTexture(text, RequestSize(), static_cast<FontStyle>(style));
}

void EngineFontFace::AddLabel(Ref<LabelNode> label)
{
    labels->Add(label);
    dirty = true;
}

void EngineFontFace::RemoveLabel(Ref<LabelNode> label)
{
    labels->Remove(label);
}

// One flag covers the whole face, so ten changed labels between two updates cost a single refresh.
void EngineFontFace::LabelTextChanged(Ref<LabelNode>)
{
    dirty = true;
}

// The event is static and can report another font, hence the comparison. It only sets the flag,
// leaving the layout to the next update.
void EngineFontFace::OnFontTextureRebuilt(Ref<OmbraEngine::Font> rebuilt)
{
    if (OmbraEngine::Object::op_Equality(rebuilt, font))
        dirty = true;
}

void EngineFontFace::RefreshLabels()
{
    if (!dirty)
        return;
    // Cleared before the request, not after: if the request rebuilds the texture,
    // OnFontTextureRebuilt sets the flag again and the next update lays the labels out with the
    // moved glyphs. Clearing it at the end would lose that.
    dirty = false;
    auto characters = quarn::New<quarn::StringBuilder>();
    for (const Ref<LabelNode>& label : *labels)
        if (Ref<String> text = label->get_Text())
            characters->Append(text);
    RequestCharacters(characters->ToString());
    // A label whose face was just replaced has no text until its caller
    // sets one, and lays itself out then.
    for (const Ref<LabelNode>& label : *labels)
        if (label->get_Text())
            label->BuildQuads();
}

namespace
{

// A glyph record of the engine glyph.
Ref<GlyphInfo> MakeGlyph(const CharacterInfo& info, char16_t unit)
{
    // Metrics stay in units of the requested size; EnginePlacement divides the CharacterInfo's own
    // values by sizeMultiplier when it builds the quad's box.
    auto glyph = quarn::New<GlyphInfo>();
    glyph->charID = info.charCode;
    glyph->width = static_cast<float>(info.get_glyphWidth());
    glyph->height = static_cast<float>(info.get_glyphHeight());
    glyph->uvTopLeft = info.get_uvTopLeft();
    glyph->uvTopRight = info.get_uvTopRight();
    glyph->uvBottomRight = info.get_uvBottomRight();
    glyph->uvBottomLeft = info.get_uvBottomLeft();
    glyph->uvRect = OmbraEngine::Rect::MinMaxRect(glyph->uvTopLeft.x, glyph->uvTopLeft.y, glyph->uvBottomRight.x,
                                                  glyph->uvBottomRight.y);
    glyph->xAdvance = static_cast<float>(info.get_advance());
    glyph->letter = String::FromUtf16(&unit, 1);
    glyph->noSpacing = IsArabic(unit) || IsCjk(unit) || IsThai(unit);
    return glyph;
}

}  // namespace

// Corners are fractions of the texture, so the texel offsets are divided by its size: at 256 x 128
// an upright glyph's top-left corner moves 0.5 / 256 across and 1.5 / 128 down. The caller takes
// the returned trim off the advance once and off the quad's width twice.
float EngineFontFace::TrimGlyphCorners(GlyphInfo& glyph, float w, float h)
{
    // A glyph whose corners all coincide also fails this test, so it gets trim 0 and keeps its
    // whole advance.
    if (glyph.uvTopLeft.x != glyph.uvTopRight.x)
    {
        glyph.uvTopLeft = glyph.uvTopLeft + Vector2(0.5f / w, -1.5f / h);
        glyph.uvTopRight = glyph.uvTopRight + Vector2(-0.5f / w, -1.5f / h);
        glyph.uvBottomRight = glyph.uvBottomRight + Vector2(-0.5f / w, 1.5f / h);
        glyph.uvBottomLeft = glyph.uvBottomLeft + Vector2(0.5f / w, 1.5f / h);
        return 0.5f;
    }
    // Stored flipped: the texture's axes are the glyph's the other way round.
    glyph.uvTopLeft = glyph.uvTopLeft + Vector2(1.5f / h, -0.5f / w);
    glyph.uvTopRight = glyph.uvTopRight + Vector2(-0.5f / h, -1.5f / w);
    glyph.uvBottomRight = glyph.uvBottomRight + Vector2(-1.5f / h, 0.5f / w);
    glyph.uvBottomLeft = glyph.uvBottomLeft + Vector2(0.5f / h, 1.5f / w);
    return 0.0f;
}

namespace
{

// One layout of an engine face: the pen and the line being placed.
class EnginePlacement
{
public:
    EnginePlacement(EngineFontFace& face, const Ref<String>& text, const Ref<TextSpacing>& labelSpacing,
                    bool rightToLeft)
        : m_Face(face), m_Units(text->View()), m_Direction(rightToLeft ? -1.0f : 1.0f), m_RightToLeft(rightToLeft),
          m_Style(static_cast<FontStyle>(face.style)), m_Size(face.RequestSize())
    {
        const float labelLine = labelSpacing ? labelSpacing->lineHeightOffset : 0.0f;
        const float labelLetter = labelSpacing ? labelSpacing->letterSpacingOffset : 0.0f;
        m_LineHeight = static_cast<float>(face.size) + 2.0f * labelLine;
        m_LetterSpacing = labelLetter + face.spacing->letterSpacingOffset;
        // Valid only after LayoutText's character request, which may have resized the texture.
        Ref<OmbraEngine::Texture> texture = face.font->get_material()->get_mainTexture();
        m_TextureWidth = static_cast<float>(texture->get_width());
        m_TextureHeight = static_cast<float>(texture->get_height());
        // Lowers glyph boxes from the line's top. A font line height of 20 gives 17, so on the
        // first line a glyph with minY -4 at multiplier 2 sits at y = 0 - 2 - 17 = -19.
        m_Drop = 0.85f * static_cast<float>(face.font->get_lineHeight());
        m_Lines = TextLayout::MakeLines(text, TextLayout::kEngineFaceMaxLines, face.name);
    }

    Ref<FontFace::LineArray> Run()
    {
        StartLine();
        for (char16_t unit : m_Units)
        {
            // A break that IsLineEnd turns down takes neither branch: it gets no quad, and the
            // text goes on along the same line.
            if (unit != TextLayout::kLineBreak)
                PlaceCharacter(unit);
            else if (TextLayout::IsLineEnd(*m_Lines, m_Line))
            {
                // Must come before the top and the line index move, since it writes the finished
                // line's bounds from both. Tops run 0, -26, -52 for a line height of 26.
                EndLine();
                m_LineTop -= m_LineHeight;
                ++m_Line;
                StartLine();
            }
        }
        EndLine();
        if (m_RightToLeft)
            TextLayout::ShiftRightToLeft(*m_Lines);
        return m_Lines;
    }

private:
    void StartLine()
    {
        // Resets the state of one line and binds m_Quads to it, so m_Line must already be
        // advanced. m_SpaceRequested is left alone because it holds for the whole layout.
        m_Pen = 0.0f;
        m_Index = 0;
        m_PreviousUnspaced = false;
        m_Extent = TextLayout::LineExtent();
        m_Quads = (*m_Lines)[m_Line].quads;
    }

    void EndLine() { TextLayout::WriteBounds((*m_Lines)[m_Line], m_Extent, m_LineTop, m_LineHeight); }

    void PlaceCharacter(char16_t unit)
    {
        CharacterInfo info;
        char16_t drawn = unit;
        if (!m_Face.font->GetCharacterInfo(unit, info, m_Size, m_Style))
        {
            // The space stands in (the debug log it would go to prints
            // nothing); the text may have none, so it is asked for first.
            drawn = u' ';
            info = CharacterInfo();
            // One request per layout serves every missing character. If the space cannot be read
            // either, a default record still fills the quad, which keeps m_Index in step with the
            // text.
            if (!m_SpaceRequested)
            {
                m_SpaceRequested = true;
                m_Face.RequestCharacters(quarn::Str(" "));
            }
            if (!m_Face.font->GetCharacterInfo(drawn, info, m_Size, m_Style))
                info = CharacterInfo();
        }
        float spacing = 0.0f;
        bool unspaced = false;
        // Judged by the character in the text, not by a space standing in for it. With a spacing
        // of 3, "A", "B", a Thai letter and "C" get 0, 3, 0 and 0.
        if (IsArabic(unit) || IsCjk(unit))
            unspaced = true;
        else if (IsThai(unit))
            unspaced = true;
        else if (m_Index > 0 && !m_PreviousUnspaced)
            spacing = m_LetterSpacing;

        Ref<GlyphInfo> glyph = MakeGlyph(info, drawn);
        // Overrides MakeGlyph's answer, which is based on the drawn unit and would be false for a
        // missing Arabic letter shown as a space.
        glyph->noSpacing = unspaced;
        const float trim = EngineFontFace::TrimGlyphCorners(*glyph, m_TextureWidth, m_TextureHeight);
        glyph->uvRect = OmbraEngine::Rect::MinMaxRect(glyph->uvTopLeft.x, glyph->uvTopLeft.y, glyph->uvBottomRight.x,
                                                      glyph->uvBottomRight.y);
        const float s = EngineFontFace::sizeMultiplier;
        // An engine advance of 24 at multiplier 2 with trim 0.5 becomes 11.5.
        const float advance = static_cast<float>(info.get_advance()) / s - trim;
        m_Pen += m_Direction * spacing;
        // The quad's x is its left edge, so right to left the pen moves before placing, otherwise
        // after. Advances of 10 and 8 with spacing 3 place the pen at -10 and -21, against 0 and
        // 13 left to right.
        if (m_RightToLeft)
            m_Pen -= advance;

        const float minX = static_cast<float>(info.get_minX());
        const float maxX = static_cast<float>(info.get_maxX());
        const float minY = static_cast<float>(info.get_minY());
        const float maxY = static_cast<float>(info.get_maxY());
        LetterQuad& quad = (*m_Quads)[m_Index];
        quad.charInfo = glyph;
        quad.rect = OmbraEngine::Rect(m_Pen + minX / s, m_LineTop + minY / s - m_Drop, (maxX - minX) / s - 2.0f * trim,
                                      (maxY - minY) / s);
        m_Extent.Take(quad.rect);
        if (!m_RightToLeft)
            m_Pen += advance;
        ++m_Index;
        m_PreviousUnspaced = unspaced;
    }

    EngineFontFace& m_Face;
    // A view into the string given to the constructor, which must outlive this object;
    // LayoutText's local holds it during Run.
    std::u16string_view m_Units;
    const float m_Direction;
    const bool m_RightToLeft;
    const FontStyle m_Style;
    const std::int32_t m_Size;
    float m_LineHeight = 0.0f;
    float m_LetterSpacing = 0.0f;
    float m_TextureWidth = 1.0f;
    float m_TextureHeight = 1.0f;
    float m_Drop = 0.0f;

    Ref<FontFace::LineArray> m_Lines;
    std::int32_t m_Line = 0;
    float m_LineTop = 0.0f;
    float m_Pen = 0.0f;
    std::int32_t m_Index = 0;
    bool m_PreviousUnspaced = false;
    bool m_SpaceRequested = false;
    TextLayout::LineExtent m_Extent;
    Ref<quarn::Array<LetterQuad>> m_Quads;
};

}  // namespace

Ref<GlyphInfo> EngineFontFace::GetGlyph(std::int32_t code)
{
    // The cast to char16_t below would cut larger codes down to a different character. Nothing is
    // requested here, so a character not yet in the texture at this size also gives null.
    if (code < 0 || code > 0xFFFF)
        return nullptr;
    CharacterInfo info;
    if (!font->GetCharacterInfo(static_cast<char16_t>(code), info, RequestSize(), static_cast<FontStyle>(style)))
        return nullptr;
    return MakeGlyph(info, static_cast<char16_t>(code));
}

Ref<FontFace::LineArray> EngineFontFace::LayoutText(Ref<String> text, Ref<TextSpacing> labelSpacing,
                                                    std::int32_t rightToLeft)
{
    if (!text)
        quarn::Throw<quarn::NullReferenceException>();
    // Shaping can replace characters, so it precedes the request, which must name the ones that
    // will be looked up.
    Ref<String> shaped = ArabicShaper::GetInstance()->Shape(text);
    RequestCharacters(shaped);
    Ref<String> placed = ReorderRightToLeft(shaped, rightToLeft);
    return EnginePlacement(*this, placed, labelSpacing, rightToLeft != 0).Run();
}

float EngineFontFace::GetCapitalHeight()
{
    const FontStyle fontStyle = static_cast<FontStyle>(style);
    // Uses the face's own size instead of RequestSize, so the height needs no division by
    // sizeMultiplier.
    font->RequestCharactersInTexture(quarn::Str("M"), size, fontStyle);
    CharacterInfo info;
    font->GetCharacterInfo(u'M', info, size, fontStyle);
    return static_cast<float>(info.get_glyphHeight());
}

OmbraEngine::Vector3 EngineFontFace::GetVerticalMetrics()
{
    // A font size of 32, a face size of 16 and an ascent of 30 give a ratio of 2 and the result
    // (60, 2, 16). The face size must not be zero.
    const float ratio = static_cast<float>(font->get_fontSize()) / static_cast<float>(size);
    return OmbraEngine::Vector3(static_cast<float>(font->get_ascent()) * ratio, ratio, static_cast<float>(size));
}

}  // namespace Game

QUARN_DEFINE(Game::EngineFontFace);
