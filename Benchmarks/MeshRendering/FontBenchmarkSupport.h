#pragma once
// What the font benchmarks share: the engine through its type registry on a
// null device (with the mesh code's vertex formats and ids), and a dynamic
// font of Liberation Sans found through the system, with its own texture.

#include <benchmark/benchmark.h>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

namespace font_benchmark_support
{
struct FontEngine
{
    FontEngine()
    {
        StartupInstallThrough(StartupStep::TypeRegistry);
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
    }
    ~FontEngine()
    {
        UniqueIDGenerator::StaticDestroy();
        MeshVertexFormatManager::StaticDestroy();
        SetGfxDevice(nullptr);
        StartupRemoveAll();
    }
    NullGfxDevice device;
};

// The font at `size`, or null (the benchmark marked skipped) without the face.
inline TextRendering::Font* MakeFont(benchmark::State& state, int32_t size)
{
    if (FindSystemFont("Liberation Sans", false, 0).path.empty())
    {
        state.SkipWithError("Liberation Sans is not installed");
        return nullptr;
    }
    auto* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    font->Reset();
    font->SetFontSize(size);
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames = {"Liberation Sans"};
    font->SetTexture(PPtr<Texture>(CreateTexture2D()));
    font->AwakeFromLoad(kAwakeCreatedFromCode);
    return font;
}

inline void DestroyFont(TextRendering::Font& font)
{
    Texture* texture = font.GetTexture().Resolve();
    DestroySingleObject(&font);
    if (texture != nullptr)
        DestroySingleObject(texture);
}
}  // namespace font_benchmark_support
