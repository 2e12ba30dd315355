// The GI debug views: the overlay's drawn size and material values, the
// debug textures of each kind of a built scene's systems (also as terrain
// chunks), and the debug state's choice and cycling of systems (its start
// values: GIDataRegistryTests).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIDebugDraw.h"
#include "Runtime/GI/Realtime/GIDebugState.h"
#include "Runtime/GI/Realtime/Tests/GIRuntimeTestSupport.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Textures/Texture2D.h"

namespace gi_debug_view_tests
{
using namespace gi_runtime_test;

// The ten pixels come off the screen size before the scale is applied: at 0.5, 1024 gives (1024 -
// 10) * 0.5 = 507, not 502. A scale of zero or below skips the fitting and returns the texture's
// size. Results are whole pixels, and the width is worked out from the already truncated height,
// which is why that row expects 506 instead of 507.
TEST(GIOverlaySize, FitsTheScreenLessTenPixelsOrKeepsTheTexturesOwnSize)
{
    const struct
    {
        int textureWidth, textureHeight, screenWidth, screenHeight;
        float scale;
        int width, height;
    } cases[] = {
        {256, 128, 1024, 768, 1.0f, 1014, 507},  // the width limits: a = 0.5, sw = 1014, sh = 758
        {256, 128, 1024, 768, 0.0f, 256, 128},   // its own size
        {256, 128, 1024, 768, -1.0f, 256, 128}, {128, 256, 1024, 768, 1.0f, 379, 758},  // the height limits
        {256, 128, 1024, 768, 0.5f, 506, 253},  // sw = 507, sh = 379: 253 high, 253 / 0.5 wide
        {32, 16, 128, 96, 1.0f, 118, 59},
    };
    for (const auto& c : cases)
    {
        const GIOverlaySize size =
            ComputeGIOverlaySize(c.textureWidth, c.textureHeight, c.screenWidth, c.screenHeight, c.scale);
        EXPECT_EQ(size.width, c.width) << c.textureWidth << "x" << c.textureHeight << " at " << c.scale;
        EXPECT_EQ(size.height, c.height) << c.textureWidth << "x" << c.textureHeight << " at " << c.scale;
    }
}

TEST(GIDebugMaterial, StaticUVsAndDecodeOfEachKind)
{
    // The loop below writes to the global caps, so they are copied here and put back at the end.
    // The checks inside the loop are EXPECTs, which carry on after a failure; an ASSERT would
    // return early and leave the changed caps to later tests.
    const GraphicsCaps saved = GetGraphicsCaps();
    // Four different values, so that the row for kind 5, the only one here that returns this
    // vector, would show a swapped or dropped component.
    const Vector4f lightmapDecode(2, 3, 4, 5);
    const struct
    {
        int kind;
        // In this table the format support matters for kind 3, which is listed both ways: its
        // decode starts with -1 when the format is supported and with 5 when it isn't.
        bool rgb9e5;
        float staticUV1;
        Vector4f decode;
    } cases[] = {
        {1, true, 0, {-1, 1, 0, 0}}, {2, true, 0, {97, 1, 0, 0}},  {10, true, 1, {97, 1, 0, 0}},
        {3, true, 0, {-1, 1, 0, 0}}, {3, false, 0, {5, 1, 0, 0}},  {4, true, 0, {-1, 1, 0, 0}},
        {5, true, 1, {2, 3, 4, 5}},  {6, true, 1, {-1, 1, 0, 0}},  {7, false, 0, {-1, 1, 0, 0}},
        {9, true, 1, {-1, 1, 0, 0}}, {12, true, 1, {-1, 1, 0, 0}}, {0, true, 0, {-1, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = c.rgb9e5;
        EXPECT_EQ(GetGIDebugStaticUV1(c.kind), c.staticUV1) << "kind " << c.kind;
        EXPECT_EQ(GetGIDebugDecode(c.kind, lightmapDecode), c.decode) << "kind " << c.kind << " rgb9e5 " << c.rgb9e5;
    }
    GetGraphicsCaps() = saved;
}

// The expected sizes fit a width of the whole part of the square root and a height of points /
// width + 1. For 1000 points that is 31 wide and 1000 / 31 + 1 = 33 high, so 1023 texels. The
// extra row is there even when the division is exact: 16 points give 4 x 5. Zero or negative
// counts are refused.
TEST(GIDebugTextureSize, InputLightingPointsMakeANearlySquareTexture)
{
    const struct
    {
        int32_t points;
        bool built;
        int width, height;
    } cases[] = {
        {0, false, 0, 0}, {-3, false, 0, 0}, {1, true, 1, 2},  {2, true, 1, 3},
        {10, true, 3, 4}, {16, true, 4, 5},  {17, true, 4, 5}, {1000, true, 31, 33},
    };
    for (const auto& c : cases)
    {
        int width = 0, height = 0;
        EXPECT_EQ(GetInputLightingDebugTextureSize(c.points, width, height), c.built) << c.points;
        // For a refused count only the return value is checked; nothing is expected of the two
        // sizes.
        if (c.built)
        {
            EXPECT_EQ(width, c.width) << c.points;
            EXPECT_EQ(height, c.height) << c.points;
            EXPECT_GE(width * height, c.points) << "room for every point";
        }
    }
}

// The Lit scene (crate: system 0, 32 x 32; floor: system 1, 32 x 16) with a
// live renderer on each record and a synchronised runtime.
class GIDebugViewTest : public GIRuntimeTest
{
protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        GetMessageHandler().ResolveCallbacks();
        m_Scene = Build("Lit");
        // The component list ends with a null pointer, which marks its end in place of a count.
        static const char* const kComponents[] = {"Transform", "MeshRenderer", nullptr};
        for (int i = 0; i < 2; ++i)
        {
            m_Renderers[i] = CreateGameObject(i == 0 ? "Crate" : "Floor", kComponents)->QueryComponent<MeshRenderer>();
            // Record i gets renderer i, and the tests rely on this pairing: they expect the
            // renderer at index i to go with SystemId(i).
            m_Scene.mapping.m_Renderers[size_t(i)].renderer = PPtr<Object>(m_Renderers[i]);
        }
        // The records have just been given new renderers, so the lookup built from them has to be
        // rebuilt before the mapping is put to use.
        m_Scene.mapping.RebuildRendererLookup();
        UseMapping(m_Scene);
    }

    // Makes a manager that has read the scene mapping and whose two systems have their working
    // buffers. A test that changes the mapping must do so before calling this, because the
    // synchronisation happens here.
    EnlightenRuntimeManager& Synced()
    {
        EnlightenRuntimeManager& manager = MakeManager(1);
        manager.SetSynchronousUpdate(true);
        manager.SyncWithSceneMapping(m_Scene.folder.c_str());
        for (int system = 0; system < 2; ++system)
        {
            RadiosityData* data = manager.GetData().FindSystemData(m_Scene.RadiosityHash(system));
            // This is an EXPECT followed by a null check because gtest's ASSERT macros return
            // without a value and can't be used in a function that returns something.
            EXPECT_NE(data, nullptr);
            // Loading alone leaves the working buffers unmade, so they are created here, before a
            // test asks for debug textures.
            if (data != nullptr)
                data->CreateBuffers();
        }
        return manager;
    }

    // The debug calls name a system by its input hash turned into a GeoGuid, while the data lookup
    // in Synced uses the radiosity hash. The two keys are not interchangeable.
    Geo::GeoGuid SystemId(int system) const { return ToGeoGuid(m_Scene.InputHash(system)); }

    BuiltScene m_Scene;
    MeshRenderer* m_Renderers[2] = {nullptr, nullptr};
};

// Asks for the size and the texture separately and expects them to agree, both on whether the kind
// can be built and on the dimensions. The rows for system 1 use 32 x 16, where swapped width and
// height would show; system 0 is square.
TEST_F(GIDebugViewTest, DebugTextureSizesOfEachKind)
{
    EnlightenRuntimeManager& manager = Synced();
    const struct
    {
        int system;
        int kind;
        bool built;
        int width, height;
        const char* suffix;
    } cases[] = {
        {1, 1, true, 32, 16, " Albedo"},
        {1, 2, true, 32, 16, " Emissive RGBM"},
        {1, 3, true, 32, 16, " Irradiance RGB9e5"},
        {1, 0, true, 32, 16, " Irradiance RGB9e5"},  // kind 0 is irradiance
        {1, 4, true, 32, 16, " Directionality RGBM"},
        {0, 1, true, 32, 32, " Albedo"},
        {0, 3, true, 32, 32, " Irradiance RGB9e5"},
        {1, 5, false, 0, 0, ""},  // baked kinds are never built here
        {1, 6, false, 0, 0, ""},
        {1, 8, false, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "system " << c.system << " kind " << c.kind);
        int width = 0, height = 0;
        EXPECT_EQ(manager.GetDebugTextureSize(SystemId(c.system), c.kind, width, height), c.built);
        Texture2D* texture = manager.GetDebugTexture(SystemId(c.system), c.kind);
        EXPECT_EQ(texture != nullptr, c.built);
        // Refused kinds stop here, as does a texture that is unexpectedly null, so the calls below
        // never go through a null pointer.
        if (!c.built || texture == nullptr)
            continue;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        // The name carries the size and a suffix for the kind, so kind 0 has to give the same text
        // as kind 3, for example "(32x16) Irradiance RGB9e5".
        EXPECT_EQ(std::string(texture->GetName()),
                  "Ombra GI (" + std::to_string(c.width) + "x" + std::to_string(c.height) + ")" + c.suffix);
    }
    // A default-constructed id matches neither system, so the call is refused even though kind 1
    // can be built for both of them.
    int width = 0, height = 0;
    EXPECT_FALSE(manager.GetDebugTextureSize(Geo::GeoGuid(), 1, width, height)) << "an unknown system";
    EXPECT_TRUE(manager.GetDebugTextureSize(SystemId(1), 7, width, height)) << "the input workspace's points";
}

TEST_F(GIDebugViewTest, ChunkedSystemsMakeOneTextureOfTheirGrid)
{
    // The two systems as one terrain of 2 x 1 chunks on the crate's renderer:
    // irradiance chunks share their edge texels, albedo chunks sit side by side.
    m_Settings->GetEnlightenSceneMapping().m_Renderers[1].renderer = PPtr<Object>(m_Renderers[0]);
    m_Settings->GetEnlightenSceneMapping().m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 2, 1});
    // The lookup is rebuilt after both changes, the shared renderer and the terrain record, and
    // before Synced reads the mapping. Done earlier, it would still describe two separate
    // renderers.
    m_Settings->GetEnlightenSceneMapping().RebuildRendererLookup();
    EnlightenRuntimeManager& manager = Synced();
    // Both sizes follow from the first system's 32 x 32. Two irradiance chunks that share a column
    // give 2 * 31 + 1 = 63 by 32, and two albedo chunks give 64 by 32. System 1 is only 32 x 16 on
    // its own, but its cell in the grid is as large as the first.
    const struct
    {
        int kind;
        int width, height;
    } cases[] = {
        {3, 2 * (32 - 1) + 1, 1 * (32 - 1) + 1},
        {1, 2 * 32, 1 * 32},
    };
    for (const auto& c : cases)
    {
        // Asking for the first system returns the texture of the whole grid, not just that
        // system's chunk.
        Texture2D* texture = manager.GetDebugTexture(SystemId(0), c.kind);
        ASSERT_NE(texture, nullptr) << "kind " << c.kind;
        EXPECT_EQ(texture->GetDataWidth(), c.width) << "kind " << c.kind;
        EXPECT_EQ(texture->GetDataHeight(), c.height) << "kind " << c.kind;
    }

    // Both records now name the same renderer, so the list has one entry where the unchanged scene
    // gives two.
    dynamic_array<GIDebugSystemEntry> systems(kMemTempAlloc);
    CollectDebugSystems(systems);
    ASSERT_EQ(systems.size(), 1u) << "a terrain is listed once, with its first system";
    EXPECT_EQ(systems[0].renderer, m_Renderers[0]->GetInstanceID());
    EXPECT_EQ(systems[0].systemId, SystemId(0));
}

TEST_F(GIDebugViewTest, SelectingSystemsWrapsAroundTheRendererList)
{
    // The list needs no synchronised manager: the mapping put in place by SetUp is enough. Its
    // order follows the records, the crate first and the floor second, and the steps below depend
    // on that order.
    dynamic_array<GIDebugSystemEntry> systems(kMemTempAlloc);
    CollectDebugSystems(systems);
    ASSERT_EQ(systems.size(), 2u);
    EXPECT_EQ(systems[0].renderer, m_Renderers[0]->GetInstanceID());
    EXPECT_EQ(systems[1].systemId, SystemId(1));

    GIDebugState state;
    // Each step moves on from the index the previous one left, so the rows can't be reordered.
    // From 0, a step of 1 gives 1; another gives 2, which wraps to 0; 5 wraps to 1; -1 returns to
    // 0; -4 is two full rounds back and stays at 0; and 0 keeps the current system.
    const struct
    {
        int step;
        int index;
    } steps[] = {
        {1, 1},  // the floor
        {1, 0},  // back to the first after n = 2 switches
        {5, 1},  // a step larger than n wraps
        {-1, 0}, {-4, 0}, {0, 0},
    };
    for (const auto& s : steps)
    {
        state.SelectSystem(s.step);
        // The index, the renderer and the system id must change together, since all three describe
        // the same entry of the list.
        EXPECT_EQ(state.m_SystemIndex, s.index) << "step " << s.step;
        EXPECT_EQ(state.m_Renderer, m_Renderers[s.index]->GetInstanceID()) << "step " << s.step;
        EXPECT_EQ(state.m_SystemId, SystemId(s.index)) << "step " << s.step;
    }
}
}  // namespace gi_debug_view_tests
