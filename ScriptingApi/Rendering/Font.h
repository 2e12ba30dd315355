#pragma once
// OmbraEngine.Font: a font asset as scripts use it (metrics, character
// requests, glyph records) and the notification that its glyph texture was
// rebuilt: the engine's text module calls InvokeTextureRebuilt_Internal,
// which tells every listener of the static textureRebuilt event first and
// the font's own callback second.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace OmbraEngine
{

enum class FontStyle : std::int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};
QUARN_ENUM("OmbraEngine", FontStyle);

class Font final : public Object
{
public:
    using FontTextureRebuildCallback = quarn::Delegate<void()>;
    using TextureRebuiltHandler = quarn::Delegate<void(quarn::Ref<Font>)>;  // System.Action`1

    // The font's own callback (may be null), called after the static event.
    quarn::Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;

    // The static event; add and remove are safe against each other on any thread.
    static void add_textureRebuilt(quarn::Ref<TextureRebuiltHandler> handler);
    static void remove_textureRebuilt(quarn::Ref<TextureRebuiltHandler> handler);
    // The event with the font, then the font's callback; a null font raises
    // NullReferenceException after the event has run.
    static void InvokeTextureRebuilt_Internal(quarn::Ref<Font> font);

    void RequestCharactersInTexture(quarn::Ref<quarn::String> characters, std::int32_t size, FontStyle style);
    // Fills `info` for a character already requested at the size and style.
    bool GetCharacterInfo(char16_t character, CharacterInfo& info, std::int32_t size, FontStyle style);
    std::int32_t get_ascent();
    std::int32_t get_lineHeight();
    std::int32_t get_fontSize();

    static inline quarn::Ref<TextureRebuiltHandler> textureRebuilt;

    QUARN_CLASS("OmbraEngine", Font, Object)
    {
        QUARN_FIELD(m_FontTextureRebuildCallback, quarn::FieldFlags::Private);
        QUARN_METHOD(add_textureRebuilt);
        QUARN_METHOD(remove_textureRebuilt);
        QUARN_METHOD(InvokeTextureRebuilt_Internal);
        QUARN_METHOD(RequestCharactersInTexture);
        QUARN_METHOD(GetCharacterInfo);
        QUARN_METHOD(get_ascent);
        QUARN_METHOD(get_lineHeight);
        QUARN_METHOD(get_fontSize);
    }
};

}  // namespace OmbraEngine
