// A label's frame on a dynamic font whose glyphs are all in its texture:
// - FontLabelFrame: RequestCharactersInTexture of 40 characters, then
//   GetCharacterInfo's lookup (FindCharacterInTexture: the record, stamped)
//   of each of them, as the managed label does per frame.
// - FontLabelAnchor: 80 binary searches in a sorted vector of the same glyph
//   keys, in the same run.
// The goal is at most three times the anchor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "Benchmarks/MeshRendering/FontBenchmarkSupport.h"
#include "Runtime/MeshRendering/Text/Font.h"

namespace
{
constexpr char kLabel[] = "Line 4 - Central Station, 12 min to go!!";
static_assert(sizeof(kLabel) - 1 == 40, "a label of 40 characters");

void FontLabelFrame(benchmark::State& state)
{
    font_benchmark_support::FontEngine engine;
    TextRendering::Font* made = font_benchmark_support::MakeFont(state, 24);
    if (made == nullptr)
        return;
    TextRendering::Font& font = *made;
    TextRendering::FontImpl& impl = font.GetImpl();
    std::vector<uint16_t> text(kLabel, kLabel + 40);
    impl.RequestCharactersInTexture(text.data(), 40, 0, 0);
    for (auto _ : state)
    {
        impl.RequestCharactersInTexture(text.data(), 40, 0, 0);
        float width = 0.0f;
        for (uint16_t c : text)
            if (const TextRendering::CharacterInfo* glyph = impl.FindCharacterInTexture(c, 0, 0))
                width += glyph->advance * impl.m_Tracking + glyph->uv.x;
        benchmark::DoNotOptimize(width);
    }
    font_benchmark_support::DestroyFont(font);
}
BENCHMARK(FontLabelFrame);

void FontLabelAnchor(benchmark::State& state)
{
    std::vector<TextRendering::CharacterInfo> keys;
    for (char c : std::string_view(kLabel, 40))
    {
        TextRendering::CharacterInfo key;
        key.index = uint8_t(c);
        key.size = 24;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), TextRendering::GlyphKeyLess());
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const auto& a, const auto& b) { return !TextRendering::GlyphKeyLess()(a, b); }),
               keys.end());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int pass = 0; pass < 2; ++pass)
            for (char c : std::string_view(kLabel, 40))
            {
                TextRendering::CharacterInfo key;
                key.index = uint8_t(c);
                key.size = 24;
                auto it = std::lower_bound(keys.begin(), keys.end(), key, TextRendering::GlyphKeyLess());
                sum += it != keys.end() ? it->advance + float(it->index) : 0.0f;
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(FontLabelAnchor);
}  // namespace
