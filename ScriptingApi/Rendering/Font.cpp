/*
 * Carries font queries down to the engine and brings texture rebuild notices back up to scripts.
 * Queries go through internal calls, with the font as first argument and the style as a 32-bit
 * integer. Notices arrive in InvokeTextureRebuilt_Internal, which reads the delegate that the add
 * and remove functions change.
 */
#include "ScriptingApi/Rendering/Font.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

void Font::add_textureRebuilt(quarn::Ref<TextureRebuiltHandler> handler)
{
    // Combining is a read, a merge and a write; done as a plain assignment, two threads adding at
    // once could lose one handler.
    quarn::InterlockedCombine(textureRebuilt, handler);
}

void Font::remove_textureRebuilt(quarn::Ref<TextureRebuiltHandler> handler)
{
    quarn::InterlockedRemove(textureRebuilt, handler);
}

void Font::InvokeTextureRebuilt_Internal(quarn::Ref<Font> font)
{
    QUARN_FRAME();
    // One read of the field: a handler added meanwhile waits for the next rebuild.
    if (quarn::Ref<TextureRebuiltHandler> listeners = textureRebuilt)
        listeners->Invoke(font);
    // Read only after the listeners have run, so a callback that one of them sets or clears on
    // this font already counts for this rebuild.
    if (quarn::Ref<FontTextureRebuildCallback> own = font->m_FontTextureRebuildCallback)
        own->Invoke();
}

quarn::Ref<Material> Font::get_material()
{
    OMBRA_INTERNAL_CALL(quarn::Object * (quarn::Object*), "OmbraEngine.Font::get_material()");
    return quarn::Cast<Material>(quarn::Ref<quarn::Object>(call(this)));
}

void Font::RequestCharactersInTexture(quarn::Ref<quarn::String> characters, std::int32_t size, FontStyle style)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::String*, std::int32_t, std::int32_t),
                        "OmbraEngine.Font::RequestCharactersInTexture(System.String,System.Int32,OmbraEngine."
                        "FontStyle)");
    call(this, characters.Get(), size, static_cast<std::int32_t>(style));
}

bool Font::GetCharacterInfo(char16_t character, CharacterInfo& info, std::int32_t size, FontStyle style)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*, std::uint16_t, CharacterInfo*, std::int32_t, std::int32_t),
                        "OmbraEngine.Font::GetCharacterInfo(System.Char,OmbraEngine.CharacterInfo&,System.Int32,"
                        "OmbraEngine.FontStyle)");
    // The character crosses as one 16-bit unit, so one above U+FFFF, which needs two, cannot be
    // asked for in a single call. The engine writes straight into the caller's record.
    return call(this, static_cast<std::uint16_t>(character), &info, size, static_cast<std::int32_t>(style)) != 0;
}

std::int32_t Font::get_ascent()
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), "OmbraEngine.Font::get_ascent()");
    return call(this);
}

std::int32_t Font::get_lineHeight()
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), "OmbraEngine.Font::get_lineHeight()");
    return call(this);
}

std::int32_t Font::get_fontSize()
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), "OmbraEngine.Font::get_fontSize()");
    return call(this);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Font);
