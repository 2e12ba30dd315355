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

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr char kLabel[] = "Line 4 - Central Station, 12 min to go!!";
static_assert(sizeof(kLabel) - 1 == 40, "a label of 40 characters");

struct Engine
{
    Engine()
    {
        StartupInstallThrough(StartupStep::TypeRegistry);
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    ~Engine()
    {
        SetGfxDevice(nullptr);
        StartupRemoveAll();
    }
    NullGfxDevice device;
};

TextRendering::Font& MakeFont()
{
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    font->Reset();
    font->SetFontSize(24);
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames = {"Liberation Sans"};
    font->SetTexture(PPtr<Texture>(CreateTexture2D()));
    font->AwakeFromLoad(kAwakeCreatedFromCode);
    return *font;
}

void FontLabelFrame(benchmark::State& state)
{
    Engine engine;
    if (FindSystemFont("Liberation Sans", false, 0).path.empty())
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    TextRendering::Font& font = MakeFont();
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
    Texture* texture = font.GetTexture().Resolve();
    DestroySingleObject(&font);
    DestroySingleObject(texture);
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
