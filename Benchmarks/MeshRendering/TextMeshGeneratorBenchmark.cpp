// The text mesh cache on a dynamic font whose glyphs are all in its texture,
// for a rich text of 200 characters:
// - TextMeshCacheHit: Get of the unchanged text, answered from the cache.
// - TextMeshGenerate: the same request laid out anew each time (the cache
//   flushed before it), in the same run.
// The goal: the hit at least 50 times faster than the generation.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/MeshRendering/FontBenchmarkSupport.h"
#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"

namespace
{
// 200 characters: three lines of plain words with bold and coloured runs and
// a tab, then plain words.
std::vector<uint16_t> RichText()
{
    const std::string line = "Line <b>4</b> to <color=#F80>Central</color>\tin 12 min.\n";
    std::string text = line + line + line;
    text += "Passengers wait on the platform for the next train to arrive.";
    text.resize(200);
    return std::vector<uint16_t>(text.begin(), text.end());
}

// Requests the text once, then once per iteration; `flush` empties the
// cache before each of those, so that each lays the text out anew.
void RequestRichText(benchmark::State& state, bool flush)
{
    font_benchmark_support::FontEngine engine;
    TextRendering::Font* font = font_benchmark_support::MakeFont(state, 16);
    if (font == nullptr)
        return;
    const std::vector<uint16_t> text = RichText();
    TextMeshGenerator::Settings settings;
    settings.richText = true;
    settings.wrapWidth = 300.0f;
    TextMeshGenerator::Get(text.data(), int32_t(text.size()), &font->GetImpl(), settings);
    for (auto _ : state)
    {
        if (flush)
            TextMeshGenerator::Flush();
        benchmark::DoNotOptimize(TextMeshGenerator::Get(text.data(), int32_t(text.size()), &font->GetImpl(), settings));
    }
    TextMeshGenerator::Flush();
    font_benchmark_support::DestroyFont(*font);
}

void TextMeshCacheHit(benchmark::State& state)
{
    RequestRichText(state, false);
}
BENCHMARK(TextMeshCacheHit);

void TextMeshGenerate(benchmark::State& state)
{
    RequestRichText(state, true);
}
BENCHMARK(TextMeshGenerate);
}  // namespace
