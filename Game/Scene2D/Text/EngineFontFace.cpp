#include "Game/Scene2D/Text/EngineFontFace.h"

#include <string>

#include "Game/Scene2D/AtlasRegistry.h"
#include "Game/Scene2D/FrameworkException.h"
#include "Game/Scene2D/SceneFramework.h"
#include "Game/Scene2D/Text/CharacterClasses.h"
#include "Game/Scene2D/Text/LabelNode.h"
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

    m_RebuiltHandler = quarn::MakeDelegate(Ref<EngineFontFace>(this), &EngineFontFace::OnFontTextureRebuilt);
    m_UpdateHandler = quarn::MakeDelegate(Ref<EngineFontFace>(this), &EngineFontFace::RefreshLabels);
    OmbraEngine::Font::add_textureRebuilt(m_RebuiltHandler);
    SceneFramework::instance->add_updateSignal(m_UpdateHandler);
}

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

void EngineFontFace::LabelTextChanged(Ref<LabelNode>)
{
    dirty = true;
}

void EngineFontFace::OnFontTextureRebuilt(Ref<OmbraEngine::Font> rebuilt)
{
    if (OmbraEngine::Object::op_Equality(rebuilt, font))
        dirty = true;
}

void EngineFontFace::RefreshLabels()
{
    if (!dirty)
        return;
    dirty = false;
    auto characters = quarn::New<quarn::StringBuilder>();
    for (const Ref<LabelNode>& label : *labels)
        if (Ref<String> text = label->get_Text())
            characters->Append(text);
    RequestCharacters(characters->ToString());
    for (const Ref<LabelNode>& label : *labels)
        label->BuildQuads();
}

Ref<GlyphInfo> EngineFontFace::GetGlyph(std::int32_t code)
{
    if (code < 0 || code > 0xFFFF)
        return nullptr;
    CharacterInfo info;
    if (!font->GetCharacterInfo(static_cast<char16_t>(code), info, RequestSize(), static_cast<FontStyle>(style)))
        return nullptr;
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
    const char16_t unit = static_cast<char16_t>(code);
    glyph->letter = String::FromUtf16(&unit, 1);
    glyph->noSpacing = IsArabic(code) || IsCjk(code) || IsThai(code);
    return glyph;
}

float EngineFontFace::GetCapitalHeight()
{
    const FontStyle fontStyle = static_cast<FontStyle>(style);
    font->RequestCharactersInTexture(quarn::Str("M"), size, fontStyle);
    CharacterInfo info;
    font->GetCharacterInfo(u'M', info, size, fontStyle);
    return static_cast<float>(info.get_glyphHeight());
}

OmbraEngine::Vector3 EngineFontFace::GetVerticalMetrics()
{
    const float ratio = static_cast<float>(font->get_fontSize()) / static_cast<float>(size);
    return OmbraEngine::Vector3(static_cast<float>(font->get_ascent()) * ratio, ratio, static_cast<float>(size));
}

}  // namespace Game
