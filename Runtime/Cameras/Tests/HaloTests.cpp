/*
 * Follows light halos from the colour of a single one, through the vertices built for a chunk, to
 * the draw calls that reach a traced device. The geometry tests call the building functions
 * directly with positions already in view space. The drawing tests fill a HaloList with world
 * positions, let DrawHalos transform and filter them, and read back both the trace and the vertex
 * bytes. Visible halos lie at negative z, as the view looks down that axis.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Lighting/Halos.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"

namespace halo_tests
{
using namespace camera_test;

// World and view position are the same here, which suits the geometry tests, as they run without a
// view matrix.
Halo HaloAt(Vector3f view, float size, ColorRGBA32 color = ColorRGBA32(200, 100, 50, 255))
{
    Halo halo;
    halo.viewPosition = view;
    halo.position = view;
    halo.size = size;
    halo.color = color;
    return halo;
}

// A halo of size s is gone at depth -s and has its full colour from -2s on. With size 1, depth
// -1.5 is half way: 255 x 129 / 256 gives 128 and 128 gives 64, with alpha fading alike. In linear
// space only the colour channels are converted, 128 to 55, while alpha stays 255.
TEST(HaloGeometry, ColourFadesNearTheCamera)
{
    const struct
    {
        float z;
        bool linear;
        ColorRGBA32 color;
        ColorRGBA32 expected;
    } cases[] = {
        {-2.0f, false, {255, 128, 0, 255}, {255, 128, 0, 255}},   // at -2 size: full colour
        {-10.0f, false, {255, 128, 0, 255}, {255, 128, 0, 255}},  // beyond
        {-1.5f, false, {255, 128, 0, 255}, {128, 64, 0, 128}},    // x 129/256
        {-1.0f, false, {255, 128, 0, 255}, {0, 0, 0, 0}},         // at the size: nothing
        {-5.0f, true, {128, 128, 128, 255}, {55, 55, 55, 255}},   // grey 128 in linear space
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHaloDrawColor(HaloAt(Vector3f(0, 0, c.z), 1.0f, c.color), c.linear), c.expected) << c.z;
}

// Each vertex named by its place around the centre: C, L, BL, B, BR, R, TR,
// T, TL, with its texture coordinate checked against the place.
std::string Strip(const HaloVertex* vertices, int count, const Halo& halo)
{
    const struct
    {
        const char* name;
        float x, y, u, v;
    } places[] = {{"L", -1, 0, 0, 0.5f}, {"BL", -1, -1, 0, 0}, {"B", 0, -1, 0.5f, 0}, {"BR", 1, -1, 1, 0},
                  {"R", 1, 0, 1, 0.5f},  {"TR", 1, 1, 1, 1},   {"T", 0, 1, 0.5f, 1},  {"TL", -1, 1, 0, 1}};
    std::string text;
    const Vector3f p = halo.viewPosition;
    for (int i = 0; i < count; ++i)
    {
        const HaloVertex& v = vertices[i];
        // Stays "?" when position and texture coordinate do not both fit one place, so a single
        // wrong vertex shows up in the text at its position in the strip.
        std::string name = "?";
        // The centre is raised by a third of the size towards the camera, which makes the halo a
        // shallow cone and keeps its centre distinct from the rim.
        if (v.position == Vector3f(p.x, p.y, p.z + 0.333f * halo.size) && v.uv == Vector2f(0.5f, 0.5f))
            name = "C";
        for (const auto& place : places)
            if (v.position == Vector3f(p.x + place.x * halo.size, p.y + place.y * halo.size, p.z) &&
                v.uv == Vector2f(place.u, place.v))
                name = place.name;
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

TEST(HaloGeometry, TwentyOneVerticesInStripOrder)
{
    HaloChunk chunk;
    chunk.halos[0] = HaloAt(Vector3f(1, 2, -10), 2.0f);
    chunk.halos[1] = HaloAt(Vector3f(-3, 0, -20), 0.5f, ColorRGBA32(1, 2, 3, 4));
    chunk.count = 2;
    HaloVertex vertices[2 * kHaloVertexCount];
    BuildHaloGeometry(chunk, false, vertices);
    // Returning to the centre between rim points makes a fan out of a strip: each real triangle,
    // such as L C BL, is followed by an empty one, C BL C. L comes twice to close the ring, which
    // gives eight real triangles. The doubled centre at both ends yields only empty triangles
    // where one halo's strip runs into the next.
    const char* const kOrder = "C C L C BL C B C BR C R C TR C T C TL C L C C";
    EXPECT_EQ(Strip(vertices, kHaloVertexCount, chunk.halos[0]), kOrder);
    EXPECT_EQ(Strip(vertices + kHaloVertexCount, kHaloVertexCount, chunk.halos[1]), kOrder);
    for (int i = 0; i < kHaloVertexCount; ++i)
        EXPECT_EQ(vertices[kHaloVertexCount + i].color, ColorRGBA32(1, 2, 3, 4));
}

class HaloDrawing : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        settings = Make<GraphicsSettings>();
        // DrawHalos reaches the shader through the registered settings, so both must be in place
        // before a test draws.
        SetGameManager(ManagerIndex::GraphicsSettings, settings);
        // The halo shader is not among our built-in shaders: a stand-in of one pass.
        settings->m_LightHalo.m_Shader.instanceID = MakeShader(PassesShader("Halo", 1))->GetInstanceID();
    }
    void TearDown() override
    {
        // The manager slot and the cached materials are global state; they are cleared before the
        // base class takes down the objects made for the test.
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        ResetBuiltinShaderSettingsMaterials();
        CameraTest::TearDown();
    }

    GraphicsSettings* settings = nullptr;
};

TEST_F(HaloDrawing, SixtyFiveHalosDrawInTwoRanges)
{
    HaloList halos;
    for (int i = 0; i < 65; ++i)
        halos.Update(halos.Add(), Vector3f(float(i), 0, -10), ColorRGBA32(255, 255, 255, 255), 1, 1.0f);
    // With the view shifted by -1 this one ends up at z = 4 and the next at -0.8, nearer than its
    // size of 1, where the colour would be zero. Neither adds vertices, so 65 halos remain, one
    // more than fits in a range of 64.
    halos.Update(halos.Add(), Vector3f(0, 0, 5), ColorRGBA32(255, 255, 255, 255), 1, 1.0f);     // behind
    halos.Update(halos.Add(), Vector3f(0, 0, 0.2f), ColorRGBA32(255, 255, 255, 255), 1, 1.0f);  // too near
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -1));
    traced.SetViewMatrix(view);
    traced.ClearLog();

    CullResults results;
    DrawHalos(halos, results, GetShaderPassState(), view);
    EXPECT_EQ(TraceOf({"Apply"}), std::vector<std::string>{"Apply(vertex:Halo:0)"});
    const std::vector<std::string> draws = TraceOf({"DrawBuffers"});
    ASSERT_EQ(draws.size(), 1u);
    // Triangle strips (topology 1): 64 x 21 vertices from 0, then 21 from 1344.
    EXPECT_NE(draws[0].find("stream(null 24), range(1 0 0 0 0 1344 0 0), range(1 0 0 0 1344 21 0 0)"),
              std::string::npos)
        << draws[0];
    EXPECT_EQ(halos[0].viewPosition, Vector3f(0, 0, -11));
    // A halo that is not drawn still gets its view position updated.
    EXPECT_EQ(halos[65].viewPosition, Vector3f(0, 0, 4));
    EXPECT_TRUE(CompareApproximately(traced.GetViewMatrix(), view, 0.0f)) << "the view matrix is restored";

    // The vertices of the last chunk: one halo at x = 64, in view space,
    // once the geometry jobs have ended.
    traced.EndAllGeometryJobs();
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> indices;
    std::uint32_t stride = 0;
    ASSERT_TRUE(static_cast<MemoryDynamicVBO&>(traced.GetDynamicVBO()).GetLastChunkData(bytes, indices, stride));
    // Both ranges share one chunk of 65 x 21 vertices, which confirms that the two dropped halos
    // wrote nothing.
    ASSERT_EQ(bytes.size(), 65u * kHaloVertexCount * sizeof(HaloVertex));
    HaloVertex last;
    // Skips 64 whole halos and then the two centre vertices that open the strip, so it reads the
    // point L, one size to the left: 64 - 1 = 63.
    std::memcpy(&last, bytes.data() + 64 * kHaloVertexCount * sizeof(HaloVertex) + 2 * sizeof(HaloVertex),
                sizeof(last));
    EXPECT_EQ(last.position, Vector3f(63, 0, -11)) << "the left rim point of the halo at x = 64";

    // The log still holds the draw from above, so without clearing it the final check would fail.
    traced.ClearLog();
    results.replacementShader = MakeShader(PassesShader("Replacement", 1));
    DrawHalos(halos, results, GetShaderPassState(), view);
    results.replacementShader = nullptr;
    EXPECT_TRUE(TraceOf({"DrawBuffers"}).empty()) << "a replacement render draws no halos";
}
}  // namespace halo_tests
