// The internal calls of OmbraEngine.Font, the cached handles of the managed
// text classes, and the managed texture-rebuilt notification.
//
// Every call resolves its font first: a null managed font, or one whose
// native font is gone, raises NullReferenceException (empty message).

#include "Runtime/MeshRendering/Text/FontBindings.h"

#include <cstring>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace TextRendering
{
namespace
{
constexpr const char* kEngineImage = "OmbraEngine.dll";
constexpr const char* kEngineNamespace = "OmbraEngine";

// Null until the first GetTextRenderingScriptingClasses and again after a release. The fill
// function relies on this to know whether there is a record to fill.
TextRenderingScriptingClasses* s_ScriptingClasses = nullptr;

void FillTextRenderingScriptingClasses()
{
    // The callback stays registered after ReleaseTextRenderingScriptingClasses, so this can run
    // with no record. It then does nothing, and the next getter call creates and fills a new one.
    if (s_ScriptingClasses == nullptr)
        return;
    TextRenderingScriptingClasses& classes = *s_ScriptingClasses;
    classes.characterInfo = OptionalClassFromName(kEngineImage, kEngineNamespace, "CharacterInfo");
    classes.font = OptionalClassFromName(kEngineImage, kEngineNamespace, "Font");
    // Cleared first because a refill may find no Font class, and the method of the earlier lookup
    // must not survive in the record.
    classes.invokeTextureRebuilt = nullptr;
    if (classes.font != nullptr)
    {
        classes.invokeTextureRebuilt =
            FindMethodByName(classes.font, "InvokeTextureRebuilt_Internal", kAnyParameterCount, kMethodFilterNone);
        // Logged only when the class exists without the method. A missing class stays silent, and
        // InvokeTextureRebuilt checks for both.
        if (classes.invokeTextureRebuilt == nullptr)
            ErrorStringFormat("Unable to find method %s in [%s]%s.%s", "InvokeTextureRebuilt_Internal", kEngineImage,
                              kEngineNamespace, "Font");
    }
    classes.textGenerator = OptionalClassFromName(kEngineImage, kEngineNamespace, "TextGenerator");
    classes.uiCharInfo = OptionalClassFromName(kEngineImage, kEngineNamespace, "UICharInfo");
    classes.uiLineInfo = OptionalClassFromName(kEngineImage, kEngineNamespace, "UILineInfo");
    classes.uiVertex = OptionalClassFromName(kEngineImage, kEngineNamespace, "UIVertex");
}

// --- the internal calls ---------------------------------------------------------------------

using ManagedObject = quarn::Object*;

ManagedObject Font_get_material(ManagedObject self)
{
    Font& font = ScriptingReceiver<Font>(self);
    Material* material = font.GetMaterial().Resolve();
    return material != nullptr ? GetScriptingWrapper(material) : nullptr;
}

void Font_RequestCharactersInTexture(ManagedObject self, quarn::String* characters, int32_t size, int32_t style)
{
    Font& font = ScriptingReceiver<Font>(self);
    // A null string counts as empty, giving length 0 and an empty vector instead of an exception.
    const int32_t length = characters != nullptr ? quarn::ScriptingStringLength(characters) : 0;
    const char16_t* units = characters != nullptr ? quarn::ScriptingStringChars(characters) : nullptr;
    // The cache takes uint16_t units while managed strings hold char16_t, a distinct type, so the
    // text is copied unit by unit. The request runs without markup changes and at render scale 1,
    // the defaults of the call.
    std::vector<uint16_t> text(units, units + length);
    font.GetImpl().RequestCharactersInTexture(text.data(), length, size, style);
}

ScriptingBool Font_GetCharacterInfo(ManagedObject self, uint16_t character, OmbraEngine::CharacterInfo* info,
                                    int32_t size, int32_t style)
{
    FontImpl& font = ScriptingReceiver<Font>(self).GetImpl();
    // A null `info` skips the lookup and gives false. One lookup serves rectangles and advance
    // alike, and it stamps the glyph with the current frame.
    const CharacterInfo* glyph =
        info != nullptr ? font.FindCharacterInTexture(character, size, style, nullptr, 1.0f) : nullptr;
    // On false nothing has been written, so the caller's struct keeps its old contents.
    if (glyph == nullptr)
        return NativeBoolToScripting(false);
    info->charCode = character;
    // Size and style are echoed as asked for, not taken from the glyph. A static font may have
    // dropped either one when it looked the glyph up.
    info->fontSize = size;
    info->fontStyle = style;
    info->texCoords = OmbraEngine::Rect(glyph->uv.x, glyph->uv.y, glyph->uv.width, glyph->uv.height);
    info->glyphRect = OmbraEngine::Rect(glyph->vert.x, glyph->vert.y, glyph->vert.width, glyph->vert.height);
    info->flipped = glyph->flipped;
    // The record holds the advance without tracking, so it is applied here as GetCharacterAdvance
    // does: an advance of 10 with tracking 1.5 gives 15.
    info->advanceWidth = glyph->advance * font.m_Tracking;
    return NativeBoolToScripting(true);
}

int32_t Font_get_ascent(ManagedObject self)
{
    // The cast cuts the fraction off: an ascent of 14.9 is returned as 14.
    return int32_t(ScriptingReceiver<Font>(self).GetAscent());
}

int32_t Font_get_lineHeight(ManagedObject self)
{
    // This is the font's line spacing, cut to a whole number in the same way as the ascent.
    return int32_t(ScriptingReceiver<Font>(self).GetLineSpacing());
}

int32_t Font_get_fontSize(ManagedObject self)
{
    return ScriptingReceiver<Font>(self).GetFontSize();
}

void RegisterFontBindings()
{
    // Each name must match the managed class and method exactly, and the parameters of the
    // function must match the managed declaration, since the string carries no signature to
    // compare them with.
    quarn::ScriptingAddInternalCall("OmbraEngine.Font::get_material", &Font_get_material);
    quarn::ScriptingAddInternalCall("OmbraEngine.Font::RequestCharactersInTexture", &Font_RequestCharactersInTexture);
    quarn::ScriptingAddInternalCall("OmbraEngine.Font::GetCharacterInfo", &Font_GetCharacterInfo);
    quarn::ScriptingAddInternalCall("OmbraEngine.Font::get_ascent", &Font_get_ascent);
    quarn::ScriptingAddInternalCall("OmbraEngine.Font::get_lineHeight", &Font_get_lineHeight);
    quarn::ScriptingAddInternalCall("OmbraEngine.Font::get_fontSize", &Font_get_fontSize);
}
}  // namespace

const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses()
{
    if (s_ScriptingClasses == nullptr)
    {
        s_ScriptingClasses = OMBRA_NEW(TextRenderingScriptingClasses, kMemScriptManager)();
        FillTextRenderingScriptingClasses();
        // The registration outlives the record, so a getter call after a release finds the
        // callback still in place. Without the check it would be added once per re-creation.
        if (!GetGlobalCallbacks().scriptingClassesReady.IsRegistered(&FillTextRenderingScriptingClasses))
            GetGlobalCallbacks().scriptingClassesReady.Register(&FillTextRenderingScriptingClasses);
    }
    return *s_ScriptingClasses;
}

void ReleaseTextRenderingScriptingClasses()
{
    OMBRA_DELETE(s_ScriptingClasses, kMemScriptManager);
    // Null makes the next getter call start afresh and turns a refill callback that arrives in
    // between into a no-op. References returned earlier by the getter are dead from here on.
    s_ScriptingClasses = nullptr;
}

void FontImpl::InvokeTextureRebuilt()
{
    // A font without a managed object has no script that could listen, so there is nothing to
    // call.
    ScriptingManagedObject managed = GetScriptingWrapper(&m_Owner);
    if (managed == nullptr)
        return;
    const TextRenderingScriptingClasses& classes = GetTextRenderingScriptingClasses();
    if (classes.font == nullptr || classes.invokeTextureRebuilt == nullptr)
        return;
    ManagedInvocation invocation(classes.font, classes.invokeTextureRebuilt);
    // The method is static, so the font travels as its argument and not as a receiver.
    invocation.AddObject(managed);
    invocation.Invoke();
}
}  // namespace TextRendering

OMBRA_INTERNAL_CALL_FAMILY(&TextRendering::RegisterFontBindings);
