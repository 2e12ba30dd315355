// The text mesh cache on a dynamic font whose glyphs are all in its texture,
// for a rich text of 200 characters:
// - TextMeshCacheHit: Get of the unchanged text, answered from the cache.
// - TextMeshGenerate: the same request laid out anew each time (the cache
//   flushed before it), in the same run.
// The goal: the hit at least 50 times faster than the generation.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct TextEngine
{
    TextEngine()
    {
        StartupInstallThrough(StartupStep::TypeRegistry);
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
    }
    ~TextEngine()
    {
        TextMeshGenerator::Flush();
        UniqueIDGenerator::StaticDestroy();
        MeshVertexFormatManager::StaticDestroy();
        SetGfxDevice(nullptr);
        StartupRemoveAll();
    }
    NullGfxDevice device;
};

TextRendering::Font& MakeTextFont()
{
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    font->Reset();
    font->SetFontSize(16);
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames = {"Liberation Sans"};
    font->SetTexture(PPtr<Texture>(CreateTexture2D()));
    font->AwakeFromLoad(kAwakeCreatedFromCode);
    return *font;
}

void DestroyTextFont(TextRendering::Font& font)
{
    Texture* texture = font.GetTexture().Resolve();
    DestroySingleObject(&font);
    if (texture != nullptr)
        DestroySingleObject(texture);
}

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

TextMeshGenerator::Settings RichSettings()
{
    TextMeshGenerator::Settings settings;
    settings.richText = true;
    settings.wrapWidth = 300.0f;
    return settings;
}

void TextMeshCacheHit(benchmark::State& state)
{
    TextEngine engine;
    if (FindSystemFont("Liberation Sans", false, 0).path.empty())
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    TextRendering::Font& font = MakeTextFont();
    const std::vector<uint16_t> text = RichText();
    TextMeshGenerator::Get(text.data(), int32_t(text.size()), &font.GetImpl(), RichSettings());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TextMeshGenerator::Get(text.data(), int32_t(text.size()), &font.GetImpl(), RichSettings()));
    TextMeshGenerator::Flush();
    DestroyTextFont(font);
}
BENCHMARK(TextMeshCacheHit);

void TextMeshGenerate(benchmark::State& state)
{
    TextEngine engine;
    if (FindSystemFont("Liberation Sans", false, 0).path.empty())
    {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    TextRendering::Font& font = MakeTextFont();
    const std::vector<uint16_t> text = RichText();
    TextMeshGenerator::Get(text.data(), int32_t(text.size()), &font.GetImpl(), RichSettings());
    for (auto _ : state)
    {
        TextMeshGenerator::Flush();
        benchmark::DoNotOptimize(
            TextMeshGenerator::Get(text.data(), int32_t(text.size()), &font.GetImpl(), RichSettings()));
    }
    TextMeshGenerator::Flush();
    DestroyTextFont(font);
}
BENCHMARK(TextMeshGenerate);
}  // namespace
