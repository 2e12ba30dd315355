// Reading one bitmap-font description as the font tool writes the game's
// Latin faces (190 glyphs, 1,000 kerning pairs: about 50 KB) into a face,
// against a plain scan of the same text into std::vector records with
// std::from_chars, same run (the anchor: PlainDescriptionScan). The font
// registry reads every face of a resolution level this way when the level
// changes (145 faces, mostly of this shape).
//
//   build-bench/Benchmarks/Game/GameBenchmarks --benchmark_filter=Description

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

// Every number follows from the glyph code or pair index, so the text is the same on each run.
// Code 65 gives x=455, y=345, width=15 and xadvance=34.
std::string MakeDescription()
{
    std::string text = "info face=\"NotoSans-24-Bold-latin\" size=48\n"
                       "common lineHeight=65 base=52 scaleW=512 scaleH=512\nchars count=190\n";
    // Codes 32 to 221; the bound must agree with the count=190 written above.
    for (int code = 32; code < 32 + 190; ++code)
        text += "char id=" + std::to_string(code) + " x=" + std::to_string(code * 7 % 500) +
                " y=" + std::to_string(code * 13 % 500) + " width=" + std::to_string(10 + code % 30) +
                " height=" + std::to_string(20 + code % 20) + " xoffset=" + std::to_string(code % 3) +
                " yoffset=" + std::to_string(15 + code % 9) + " xadvance=" + std::to_string(20 + code % 17) +
                " page=0 letter=\"x\"\n";
    text += "kernings count=1000\n";
    // i % 58 and i / 58 together make each pair distinct, with both codes inside the glyph range:
    // i = 999 gives first=78, second=82.
    for (int i = 0; i < 1000; ++i)
        text += "kerning first=" + std::to_string(65 + i % 58) + " second=" + std::to_string(65 + i / 58) +
                " amount=-" + std::to_string(1 + i % 3) + "\n";
    return text;
}

const std::string& Description()
{
    // Built on the first call and kept until the program ends, so views into it stay valid.
    static const std::string text = MakeDescription();
    return text;
}

void BitmapFaceReadsDescription(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    Game::SceneFramework::pointsPerAssetPixel = 0.5f;
    Game::SceneFramework::assetPixelsPerPoint = 2.0f;
    auto region = quarn::New<Game::AtlasRegion>();
    region->SetUvRect(OmbraEngine::Rect(0.0f, 0.5f, 0.25f, 0.25f));
    region->sourcePixelSize = OmbraEngine::Vector2(512.0f, 512.0f);
    // Converted once, outside the timed loop.
    const quarn::Ref<quarn::String> text = quarn::Str(Description());
    for (auto _ : state)
    {
        // A new face for each pass, so no pass reads into one already filled; making it counts in
        // the time.
        auto face = quarn::New<Game::BitmapFontFace>(quarn::Str("Face"), region,
                                                     quarn::New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
        face->ReadDescription(text, OmbraEngine::Vector2(2048.0f, 2048.0f), quarn::Str("Fonts/Face"));
        benchmark::DoNotOptimize(face.Get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Description().size()));
}
BENCHMARK(BitmapFaceReadsDescription)->Unit(benchmark::kMicrosecond);

// The anchor: every record's numbers into plain structs.
void PlainDescriptionScan(benchmark::State& state)
{
    struct Record
    {
        std::string_view keyword;
        // A char line has exactly ten '=' signs, the most of any line here.
        int values[10];
    };
    const std::string_view text = Description();
    for (auto _ : state)
    {
        std::vector<Record> records;
        for (std::size_t start = 0; start < text.size();)
        {
            std::size_t end = text.find('\n', start);
            // A last line without a newline still becomes a record; start then passes the size and
            // ends the loop.
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(start, end - start);
            // The keyword is a view into the text, not a copy, and {} zeroes all ten values.
            Record record{line.substr(0, line.find(' ')), {}};
            int n = 0;
            // A quoted value fails to parse and leaves its slot 0, yet n still advances: the info
            // line gives 0, then 48.
            for (std::size_t at = line.find('='); at != std::string_view::npos && n < 10; at = line.find('=', at + 1))
                std::from_chars(line.data() + at + 1, line.data() + line.size(), record.values[n++]);
            records.push_back(record);
            start = end + 1;
        }
        benchmark::DoNotOptimize(records.data());
    }
    // The same byte count per pass as the face benchmark, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Description().size()));
}
BENCHMARK(PlainDescriptionScan)->Unit(benchmark::kMicrosecond);

}  // namespace
