// libFuzzer target over the reader of bitmap-font descriptions. The input is
// the description's text, read for one fixed region of a page; the reader
// may refuse it only with FrameworkException (fewer than two lines), and
// whatever it reads keeps its counts within its arrays, arrays no larger than
// the text could fill, and every glyph's texture coordinates finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"

namespace bitmap_font_description_fuzzer
{

// The engine's console is not here: the face's report of skipped records
// goes nowhere.
void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
        Game::SceneFramework::pointsPerAssetPixel = 0.5f;
        Game::SceneFramework::assetPixelsPerPoint = 2.0f;
        return true;
    }();
    (void)s_Started;

    auto region = quarn::New<Game::AtlasRegion>();
    region->SetUvRect(OmbraEngine::Rect(0.25f, 0.5f, 0.5f, 0.25f));
    region->sourcePixelSize = OmbraEngine::Vector2(130.0f, 40.0f);
    region->sourceRect = OmbraEngine::Rect(1.0f, 2.0f, 64.0f, 16.0f);
    auto face = quarn::New<Game::BitmapFontFace>(quarn::Str("Fuzz"), region, quarn::New<Game::TextSpacing>(0.0f, 0.0f),
                                                 0.0f, 0.0f);
    quarn::Ref<quarn::String> text = quarn::Str(std::string_view(reinterpret_cast<const char*>(data), size));
    try
    {
        face->ReadDescription(text, OmbraEngine::Vector2(256.0f, 128.0f), quarn::Str("Fuzz"));
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<Game::FrameworkException>())
        {
            std::fprintf(stderr, "the reader raised %s\n", e.what());
            std::abort();
        }
        return 0;
    }
    // No array grows past twice what its records need (doubling), and the
    // declared counts are held to the lines.
    const std::int64_t lines = static_cast<std::int64_t>(size) + 1;
    if (face->glyphCount > face->glyphs->Length() || face->kerningCount > face->kernings->Length())
        Fail("a count beyond its array");
    if (face->glyphs->Length() > 2 * (lines + 1) || face->kernings->Length() > 2 * (lines + 100))
        Fail("an array larger than the text could fill");
    if (!face->GetGlyph(0))
        Fail("no glyph for code 0");
    for (std::int32_t i = 0; i < face->glyphCount; ++i)
    {
        quarn::Ref<Game::GlyphInfo> glyph = (*face->glyphs)[i];
        if (!glyph)
            Fail("an empty glyph slot below the count");
        if (!std::isfinite(glyph->uvRect.x) || !std::isfinite(glyph->uvRect.y) || !std::isfinite(glyph->uvRect.width) ||
            !std::isfinite(glyph->uvRect.height))
            Fail("a glyph without finite texture coordinates");
        if (glyph->contextGlyphs)
            for (const quarn::Ref<Game::ContextGlyph>& context : *glyph->contextGlyphs)
                if (context->codes->Count() != context->offsets->Count())
                    Fail("a context record with codes and offsets apart");
    }
    if (quarn::Ref<Game::GlyphInfo> space = face->GetGlyph(Game::BitmapFontFace::kSpaceCode))
        if (space->offsetX != 0.0f || space->offsetY != 0.0f)
            Fail("a space glyph with offsets");
    return 0;
}

}  // namespace bitmap_font_description_fuzzer
