// Laying out 1,000 glyphs with a bitmap face (the Latin shape the font tool
// writes: 190 glyphs, 1,000 kerning pairs), against the same 1,000 codes
// looked up in a std::unordered_map of plain glyph records with the same pen
// additions into a plain array of boxes, same run (the anchor:
// PlainGlyphLookups). A label lays its text out whenever the text changes, an
// engine-font face's labels whenever the font texture was rebuilt.
//
//   GC_MARKERS=1 build-bench/Benchmarks/Game/GameBenchmarks --benchmark_filter='BitmapFaceLayout|PlainGlyphLookups'
//   Benchmarks/ratios.py <its --benchmark_format=json output>
//
// The layout's figure includes the collections its result (one 56 KB array
// of glyph quads per layout) brings about; about a third of it is the
// collector's. With Boehm's default parallel markers on a loaded machine
// that share grows with the load (Platform/Quarn/README.md), so the ratio
// is read with one marker.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

constexpr int kFirstCode = 32;
constexpr int kGlyphs = 190;

struct Metrics
{
    int x, y, width, height, offsetX, offsetY, advance;
};

Metrics MetricsOf(int code)
{
    return {code * 7 % 500, code * 13 % 500, 10 + code % 30, 20 + code % 20, code % 3, 15 + code % 9, 20 + code % 17};
}

std::string MakeLayoutDescription()
{
    std::string text = "info face=\"NotoSans-24-Bold-latin\" size=48\n"
                       "common lineHeight=65 base=52 scaleW=512 scaleH=512\nchars count=190\n";
    for (int code = kFirstCode; code < kFirstCode + kGlyphs; ++code)
    {
        const Metrics m = MetricsOf(code);
        text += "char id=" + std::to_string(code) + " x=" + std::to_string(m.x) + " y=" + std::to_string(m.y) +
                " width=" + std::to_string(m.width) + " height=" + std::to_string(m.height) +
                " xoffset=" + std::to_string(m.offsetX) + " yoffset=" + std::to_string(m.offsetY) +
                " xadvance=" + std::to_string(m.advance) + " page=0\n";
    }
    text += "kernings count=1000\n";
    for (int i = 0; i < 1000; ++i)
        text += "kerning first=" + std::to_string(65 + i % 58) + " second=" + std::to_string(65 + i / 58) +
                " amount=-" + std::to_string(1 + i % 3) + "\n";
    return text;
}

// 1,000 letters and digits of one line, every code in the face.
std::u16string MakeText()
{
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text.push_back(static_cast<char16_t>(48 + (i * 31) % 75));
    return text;
}

const std::u16string& Text()
{
    static const std::u16string text = MakeText();
    return text;
}

void BitmapFaceLayout(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    Game::SceneFramework::pointsPerAssetPixel = 0.5f;
    Game::SceneFramework::assetPixelsPerPoint = 2.0f;
    auto region = quarn::New<Game::AtlasRegion>();
    region->SetUvRect(OmbraEngine::Rect(0.0f, 0.5f, 0.25f, 0.25f));
    region->sourcePixelSize = OmbraEngine::Vector2(512.0f, 512.0f);
    auto face =
        quarn::New<Game::BitmapFontFace>(quarn::Str("Face"), region, quarn::New<Game::TextSpacing>(0.0f, -1.0f), 0, 0);
    face->ReadDescription(quarn::Str(MakeLayoutDescription()), OmbraEngine::Vector2(2048.0f, 2048.0f),
                          quarn::Str("Fonts/Face"));
    const quarn::Ref<quarn::String> text = quarn::String::FromUtf16(Text());
    const quarn::Ref<Game::TextSpacing> spacing = quarn::New<Game::TextSpacing>(0.0f, 0.0f);
    for (auto _ : state)
    {
        quarn::Ref<Game::FontFace::LineArray> lines = face->LayoutText(text, spacing, 0);
        benchmark::DoNotOptimize(lines.Get());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BitmapFaceLayout)->Unit(benchmark::kMicrosecond);

// The anchor: one hash lookup per code and the pen's additions.
void PlainGlyphLookups(benchmark::State& state)
{
    struct Glyph
    {
        float offsetX, offsetY, width, height, advance;
    };
    struct Box
    {
        float x, y, width, height;
    };
    std::unordered_map<int, Glyph> glyphs;
    for (int code = kFirstCode; code < kFirstCode + kGlyphs; ++code)
    {
        const Metrics m = MetricsOf(code);
        glyphs[code] = Glyph{m.offsetX * 0.5f, m.offsetY * 0.5f, m.width * 0.5f, m.height * 0.5f, m.advance * 0.5f};
    }
    const std::u16string& text = Text();
    std::vector<Box> boxes(text.size());
    const float spacing = -1.0f;
    for (auto _ : state)
    {
        float pen = 0.0f;
        std::size_t placed = 0;
        for (char16_t unit : text)
        {
            const auto found = glyphs.find(unit);
            if (found == glyphs.end())
                continue;
            const Glyph& glyph = found->second;
            pen = placed == 0 ? -glyph.offsetX : pen + spacing;
            boxes[placed++] = Box{pen + glyph.offsetX, -glyph.offsetY - glyph.height, glyph.width, glyph.height};
            pen += glyph.advance;
        }
        benchmark::DoNotOptimize(boxes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(PlainGlyphLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
