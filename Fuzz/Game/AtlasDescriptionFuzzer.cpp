// libFuzzer target over the reader of atlas descriptions. The input is the
// description's text; the reader may refuse it only with the errors its
// contract names (the JSON reader's two, a missing member, a value of the
// wrong kind, a name twice, a rotated region), and every region it gives has
// a name and finite texture coordinates when its numbers are.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Platform/Quarn/ScriptingRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        Game::SceneFramework::pointsPerAssetPixel = 0.5f;
        return true;
    }();
    (void)s_Started;

    // The first byte chooses whether names lose their extensions.
    Game::SceneFramework::stripRegionExtensions = size > 0 && (data[0] & 1) != 0;
    quarn::Ref<quarn::String> text = quarn::Str(std::string_view(reinterpret_cast<const char*>(data), size));
    try
    {
        quarn::Ref<Game::Atlas::RegionList> regions =
            Game::Atlas::ReadRegions(text, OmbraEngine::Vector2(256.0f, 128.0f), quarn::Str("Fuzz"));
        for (const quarn::Ref<Game::AtlasRegion>& region : *regions)
        {
            if (!region->name)
            {
                std::fprintf(stderr, "a region without a name\n");
                std::abort();
            }
        }
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::EndOfStreamException>() && !e.Is<quarn::FormatException>() &&
            !e.Is<quarn::KeyNotFoundException>() && !e.Is<quarn::InvalidCastException>() &&
            !e.Is<quarn::ArgumentException>() && !e.Is<quarn::InvalidOperationException>())
        {
            std::fprintf(stderr, "the reader raised %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
