// Shadow-map sizes and cascade layouts as tables, the fitting of directional
// splits, reversed depth, the shadow keywords and the cascade globals.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <vector>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace shadow_map_setup_tests
{
// Keeps the device capabilities a test changes.
class ScopedCaps
{
public:
    // The whole capability struct is copied on entry and written back on scope exit, so a test may
    // change any field without restoring it. Declared before the table loop, it also covers an
    // early return from a failed assertion.
    ScopedCaps() : m_Saved(GetGraphicsCaps()) {}
    ~ScopedCaps() { GetGraphicsCaps() = m_Saved; }

private:
    GraphicsCaps m_Saved;
};

// A 600 x 400 camera at `position` looking along +z, yawed by `yaw` degrees.
ShadowCullData CameraData(const Vector3f& position, float shadowDistance, bool sphereFade, float yaw = 0.0f)
{
    // Values are set in dependency order: the camera-to-world matrix, its inverse, then the clip
    // matrix built from that inverse. BuildShadowCullData comes last because it takes the finished
    // camera.
    ShadowCullCameraValues camera;
    const float a = Deg2Rad(yaw);
    // At yaw 0 forward is (0, 0, 1) and right is (1, 0, 0); at yaw 90 forward becomes (1, 0, 0).
    // Height never enters, so the view stays level.
    const Vector3f forward(std::sin(a), 0.0f, std::cos(a));
    const Vector3f right(std::cos(a), 0.0f, -std::sin(a));
    // The camera looks down its own negative z axis, hence -forward as the third axis. The first
    // axis is negated too, which keeps the matrix a pure rotation: at yaw 0 the axes are (-1, 0,
    // 0), (0, 1, 0) and (0, 0, -1), and the cross product of the first two is the third.
    camera.cameraToWorld.SetPositionAndAxes(position, -right, Vector3f(0, 1, 0), -forward);
    InvertMatrix4x4General(camera.cameraToWorld, camera.worldToCamera);
    Matrix4x4f projection;
    // The aspect of 1.5 has to agree with the 600 x 400 view set below. The near plane of 0.3 is
    // what the test with a shadow distance of 0.2 relies on.
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    camera.worldToClip = projection * camera.worldToCamera;
    camera.cullingMatrix = camera.worldToClip;
    camera.viewWidth = 600.0f;
    camera.viewHeight = 400.0f;
    camera.aspect = 1.5f;
    ShadowCullData data;
    BuildShadowCullData(camera, sphereFade, shadowDistance, data);
    return data;
}

// A header for a directional light shining down and forward, with casters in
// a flat box from z 0 to 60, fitted into `cascades` tiles of a 1024 map.
struct DirectionalHeader
{
    ShadowMapJobHeader* header = nullptr;
    // Centre and half extents: x from -20 to 20, y from -3 to 3, z from 0 to 60. The caster group
    // stores the address of this member, so the box must stay in place for as long as the header's
    // groups are read.
    AABB casterBox{Vector3f(0, 0, 30), Vector3f(20, 3, 30)};

    DirectionalHeader(const ShadowCullData& data, int cascades, int projection)
    {
        header = OMBRA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
        SharedLightData* light = OMBRA_NEW(SharedLightData, kMemTempJobAlloc)(kMemTempJobAlloc);
        light->type = kLightDirectional;
        // The direction must not be parallel to the up vector, or the cross product for the x axis
        // would be zero and could not be normalised. The third axis of the light's matrix and
        // header->lightDirection are the same vector, and a test that changes one has to change
        // the other.
        const Vector3f z = Normalize(Vector3f(0.3f, -1.0f, 0.5f));
        const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0), z));
        light->localToWorld.SetPositionAndAxes(Vector3f::zero, x, Cross(z, x), z);
        header->light = light;
        header->lightType = kLightDirectional;
        header->lightDirection = z;
        header->cullData = data;
        header->shadowProjection = projection;
        header->cameraProjection = data.cameraProjection;
        header->cameraToWorld = data.cameraToWorld;
        header->casterBounds = MinMaxAABB(casterBox);
        header->casterNodeBounds = MinMaxAABB(casterBox);
        header->width = 1024;
        // Two cascades lie side by side, so a map of 1024 x 512 keeps their tiles square at 512 x
        // 512. Four cascades fill 1024 x 1024 with tiles of that same size.
        header->height = cascades == 2 ? 512 : 1024;
        header->cascadeCount = cascades;
        // The single fraction 0.25 serves two cascades and the vector serves four. With a near
        // plane of 0.3 and a shadow distance of 60, the four splits end at about 4.3, 12.2, 28.2
        // and 60.
        CalculateShadowSplits(cascades, data.nearClip, data.shadowDistance, 0.25f, Vector3f(0.067f, 0.2f, 0.467f),
                              header->splitDistances, header->splitFractions);
        // One group spanning the whole box gives the fit something to enclose. Tests that need
        // other casters, or none, clear the groups before they calculate the matrices.
        ShadowCasterGroup& group = header->groups.emplace_back();
        group.bounds = &casterBox;
    }
    // The memory label has to match the one the header was created with.
    ~DirectionalHeader() { ReleaseSharedObject(header, kMemTempJobAlloc); }
};

// Where the matrix takes the point in texture space (x, y, depth).
Vector3f Project(const Matrix4x4f& matrix, const Vector3f& p)
{
    // The divide by w matters for the perspective matrices of spot lights and cube faces. For the
    // orthographic directional matrices w is 1 and the divide changes nothing.
    const Vector4f v = matrix.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    return Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
}
}  // namespace shadow_map_setup_tests

using namespace shadow_map_setup_tests;

// --- Map size -------------------------------------------------------------------

TEST(ShadowMapSize, Table)
{
    struct Row
    {
        const char* name;
        int lightType;
        Vector2f screen;
        int shift;
        int custom;
        float videoMemory;
        int maxRenderTexture;
        int expected;
    };
    // Each shift step halves the result: 4096 becomes 2048 at shift 1 and 512 at shift 3. A custom
    // size ignores the shift and rounds up to a power of two, so 1000 at shift 3 gives 1024,
    // bounded by 32 below and 4096 above. INT_MAX also covers rounding where the next power of two
    // no longer fits in an int.
    const Row rows[] = {
        {"directional, 3.8 x 600 rounds up", kLightDirectional, {0, 0}, 0, 0, 1024, 8192, 4096},
        {"directional, lower resolution", kLightDirectional, {0, 0}, 1, 0, 1024, 8192, 2048},
        {"directional, lowest resolution", kLightDirectional, {0, 0}, 3, 0, 1024, 8192, 512},
        {"directional, little video memory", kLightDirectional, {0, 0}, 0, 0, 256, 8192, 2048},
        {"directional, little memory, lower", kLightDirectional, {0, 0}, 1, 0, 256, 8192, 1024},
        {"directional, device limit", kLightDirectional, {0, 0}, 0, 0, 1024, 1024, 1024},
        {"custom 1000", kLightDirectional, {0, 0}, 3, 1000, 1024, 8192, 1024},
        {"custom beyond the limit", kLightDirectional, {0, 0}, 0, INT_MAX, 1024, 8192, 4096},
        {"custom 1", kLightDirectional, {0, 0}, 0, 1, 1024, 8192, 32},
        {"spot, half the view", kLightSpot, {0.5f, 0.25f}, 0, 0, 1024, 8192, 1024},
        {"spot, lower resolution", kLightSpot, {0.5f, 0.25f}, 1, 0, 1024, 8192, 512},
        {"spot, whole view, little memory", kLightSpot, {1, 1}, 0, 0, 256, 8192, 1024},
        {"spot, off screen", kLightSpot, {0, 0}, 0, 0, 1024, 8192, 16},
        {"point, half the view", kLightPoint, {0.5f, 0.5f}, 0, 0, 1024, 8192, 512},
        {"point, little memory", kLightPoint, {1, 1}, 0, 0, 256, 8192, 512},
        {"point, whole view", kLightPoint, {1, 1}, 0, 0, 1024, 8192, 1024},
        {"area", kLightArea, {1, 1}, 0, 0, 1024, 8192, 128},
    };
    ScopedCaps saved;
    // The camera is shared by all rows because only the device limits and the light's values vary.
    // Its 600 pixel width is the 600 in the first row's name: 3.8 x 600 is 2280, which rounds up
    // to 4096.
    const ShadowCullData data = CameraData(Vector3f::zero, 50.0f, false);
    for (const Row& row : rows)
    {
        // Memory and texture limits are written again for every row, so no row depends on the one
        // before. The cube map limit of 2048 lies above the largest point light result, 1024, and
        // so does not decide any row.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = row.videoMemory;
        caps.maxRenderTextureSize = row.maxRenderTexture;
        caps.maxCubemapSize = 2048;
        EXPECT_EQ(CalculateShadowMapSize(data, row.lightType, row.screen, row.shift, row.custom), row.expected)
            << row.name;
    }
}

// Covers the combined choice of size, format and cube flag, and the false result when a point
// light has no format to render to or the device has no cube shadow maps.
TEST(ShadowMapSize, SizeAndFormatOfTheMap)
{
    struct Row
    {
        const char* name;
        int lightType;
        int cascades;
        bool nativeShadowMap, cubeShadowMaps, pointsInColor;
        std::vector<int> renderable;
        bool usable;
        int width, height, format;
        bool isCube;
    };
    // The directional rows take format 3 with comparison sampling and format 1 without it. The
    // point rows take 14 before 15 and pass over 12, or take 0 when the device keeps point shadows
    // in colour. Two cascades halve the height, 4096 x 2048, to keep the tiles square.
    const Row rows[] = {
        {"one cascade, comparison sampling",
         kLightDirectional,
         1,
         true,
         true,
         false,
         {1, 3},
         true,
         4096,
         4096,
         3,
         false},
        {"two cascades side by side, depth", kLightDirectional, 2, false, true, false, {1}, true, 4096, 2048, 1, false},
        {"four cascades", kLightDirectional, 4, false, true, false, {1}, true, 4096, 4096, 1, false},
        {"point, first float format", kLightPoint, 1, true, true, false, {12, 14, 15}, true, 1024, 1024, 14, true},
        {"point, half float", kLightPoint, 1, true, true, false, {15}, true, 1024, 1024, 15, true},
        {"point, in colour", kLightPoint, 1, true, true, true, {0}, true, 1024, 1024, 0, true},
        {"point, no renderable format", kLightPoint, 1, true, true, false, {}, false, 1024, 1024, 0, true},
        {"point, no cube shadow maps", kLightPoint, 1, true, false, false, {14}, false, 1024, 1024, 0, false},
    };
    ScopedCaps saved;
    for (const Row& row : rows)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 1024.0f;
        caps.maxRenderTextureSize = caps.maxCubemapSize = 8192;
        caps.hasNativeShadowMap = row.nativeShadowMap;
        caps.hasCubeShadowMaps = row.cubeShadowMaps;
        caps.hasPointShadowsInColorFormat = row.pointsInColor;
        // The support flags persist between rows, so they are all cleared before the row's own
        // formats are marked. Otherwise a format enabled earlier could be chosen here and hide a
        // wrong fallback.
        std::fill(std::begin(caps.supportsRenderTextureFormat), std::end(caps.supportsRenderTextureFormat), false);
        for (int format : row.renderable)
            caps.supportsRenderTextureFormat[format] = true;

        ShadowMapJobHeader* header = OMBRA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
        SharedLightData* light = OMBRA_NEW(SharedLightData, kMemTempJobAlloc)(kMemTempJobAlloc);
        // The row's light type is set on the shared light alone; neither header->lightType nor the
        // visible light's type is filled in here.
        light->type = row.lightType;
        header->light = light;
        header->cullData = CameraData(Vector3f::zero, 50.0f, false);
        header->cascadeCount = row.cascades;
        VisibleLight visible;
        // A rectangle over the whole view gives the point rows their 1024, the same result as the
        // whole-view row of the size table.
        visible.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(ChooseShadowMapSizeAndFormat(*header, visible), row.usable) << row.name;
        // The size is compared even when the map is unusable, because the rows without a usable
        // format still expect 1024 x 1024.
        EXPECT_EQ(header->width, row.width) << row.name;
        EXPECT_EQ(header->height, row.height) << row.name;
        // The format means nothing after a false result, so the 0 in the unusable rows is only a
        // filler and is not compared.
        if (row.usable)
        {
            EXPECT_EQ(header->format, row.format) << row.name;
        }
        EXPECT_EQ(header->isCube, row.isCube) << row.name;
        // The checks above are all EXPECT, which carries on after a failure, so every row reaches
        // this release. An ASSERT before it would leave the header behind.
        ReleaseSharedObject(header, kMemTempJobAlloc);
    }
}

// --- Cascades -------------------------------------------------------------------

TEST(ShadowCascades, CountTable)
{
    struct Row
    {
        const char* name;
        bool orthographic;
        int lightType;
        int setting;
        bool tierCascades;
        int expected;
    };
    // More than one cascade needs everything at once: a perspective camera, a directional light, a
    // tier that allows cascades and a setting of exactly 2 or 4. Each later row breaks one of
    // these conditions and falls back to 1.
    const Row rows[] = {
        {"four", false, kLightDirectional, 4, true, 4},
        {"two", false, kLightDirectional, 2, true, 2},
        {"tier without cascades", false, kLightDirectional, 4, false, 1},
        {"orthographic camera", true, kLightDirectional, 4, true, 1},
        {"spot light", false, kLightSpot, 4, true, 1},
        {"three is not a layout", false, kLightDirectional, 3, true, 1},
    };
    ClearReportErrorOnceMessages();
    for (const Row& row : rows)
    {
        ShadowCullData data;
        data.orthographic = row.orthographic;
        EXPECT_EQ(GetShadowCascadeCount(data, row.lightType, row.setting, row.tierCascades), row.expected) << row.name;
    }
}

// Slots after the last split are not left at zero. Each grows by a factor of 1.01 over the one
// before, so with one cascade the fractions run 1, 1.01, 1.0201, 1.030301. All distances therefore
// keep rising, and the unused splits lie beyond the shadow distance.
TEST(ShadowCascades, SplitDistancesAndUnusedSlots)
{
    struct Row
    {
        int count;
        float fractions[5];
        float distances[5];
    };
    // Near 1, shadow distance 101: a distance is 1 + 100 x its fraction.
    const Row rows[] = {
        {1, {0, 1, 1.01f, 1.0201f, 1.030301f}, {1, 101, 102.01f, 103.0301f, 104.060401f}},
        {2, {0, 0.25f, 1, 1.01f, 1.0201f}, {1, 26, 101, 102.01f, 103.0301f}},
        {4, {0, 0.1f, 0.2f, 0.5f, 1}, {1, 11, 21, 51, 101}},
    };
    for (const Row& row : rows)
    {
        // Four splits have five boundaries, and all five slots are compared whatever the count.
        float distances[5] = {};
        float fractions[5] = {};
        CalculateShadowSplits(row.count, 1.0f, 101.0f, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), distances, fractions);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_NEAR(fractions[i], row.fractions[i], 1e-5f) << row.count << " cascades, slot " << i;
            // The tolerance is a hundred times that of the fractions because the distance range of
            // 100 scales their error by the same factor.
            EXPECT_NEAR(distances[i], row.distances[i], 1e-3f) << row.count << " cascades, slot " << i;
        }
    }
}

// Checks the grid and also that each split's matrix leads into its own tile, since a right tile
// size with swapped offsets would make cascades sample each other's shadows.
TEST(ShadowCascades, AtlasLayoutAndTiles)
{
    struct Row
    {
        int cascades;
        int columns, rows, tileWidth, tileHeight;
    };
    const Row rows[] = {
        {1, 1, 1, 1024, 1024},
        {2, 2, 1, 512, 512},
        {4, 2, 2, 512, 512},
    };
    // The camera stands inside the casters' box, so every split meets it.
    const ShadowCullData data = CameraData(Vector3f(0, 1, 0), 60.0f, false);
    for (const Row& row : rows)
    {
        DirectionalHeader fixture(data, row.cascades, 0);
        ShadowMapJobHeader& header = *fixture.header;
        CalculateShadowMatrices(header);
        EXPECT_EQ(header.columns, row.columns) << row.cascades;
        EXPECT_EQ(header.rows, row.rows) << row.cascades;
        EXPECT_EQ(header.tileWidth, row.tileWidth) << row.cascades;
        EXPECT_EQ(header.tileHeight, row.tileHeight) << row.cascades;
        for (int k = 0; k < row.cascades; ++k)
        {
            // A failed ASSERT leaves the test at once, but the fixture is a local object and still
            // releases its header.
            const ShadowSplit& split = header.splits[k];
            ASSERT_TRUE(split.valid) << row.cascades << " cascades, split " << k;
            // A point in the middle of the split lands in the split's tile.
            const float depth = 0.5f * (split.splitNear + split.splitFar);
            const Vector3f p = data.position + data.viewDir * depth;
            const Vector3f uv = Project(header.worldToShadow[k], p);
            // Tiles fill row by row. Split 3 of four is column 1, row 1, so both u and v must lie
            // between 0.5 and 1; split 1 of two is column 1, row 0, with u from 0.5 to 1 and v
            // over the full height.
            const float column = float(k % row.columns);
            const float tileRow = float(k / row.columns);
            EXPECT_GE(uv.x, column / float(row.columns)) << row.cascades << " cascades, split " << k;
            EXPECT_LE(uv.x, (column + 1) / float(row.columns)) << row.cascades << " cascades, split " << k;
            EXPECT_GE(uv.y, tileRow / float(row.rows)) << row.cascades << " cascades, split " << k;
            EXPECT_LE(uv.y, (tileRow + 1) / float(row.rows)) << row.cascades << " cascades, split " << k;
            // The bounds are strict: the point must lie inside the depth range, not on either end
            // of it.
            EXPECT_GT(uv.z, 0.0f);
            EXPECT_LT(uv.z, 1.0f);
        }
    }
}

TEST(ShadowCascades, SplitBeforeTheNearPlaneStaysInvalid)
{
    // A shadow distance inside the near plane leaves nothing to fit.
    const ShadowCullData data = CameraData(Vector3f(0, 5, 0), 0.2f, false);
    // The casters' box is still present, so it is the empty depth range, from 0.3 down to 0.2,
    // that makes the split invalid.
    DirectionalHeader fixture(data, 1, 0);
    ShadowSplit split;
    FitDirectionalShadowSplit(*fixture.header, 0, split);
    EXPECT_FALSE(split.valid);
    Matrix4x4f defaultProjection;
    // An invalid split still holds a well-formed projection, an orthographic box of 2 x 2 from 0.1
    // to 10, and a marker radius that tells it apart from a fitted sphere.
    defaultProjection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    EXPECT_TRUE(CompareApproximately(split.projection, defaultProjection));
    EXPECT_EQ(split.sphereRadius, kInvalidSplitSphereRadius);
}

// A size that changed with the view direction would change the texel size and make shadow edges
// shimmer as the camera turns.
TEST(ShadowCascades, StableFitKeepsItsSizeWhileTheCameraTurns)
{
    float width = 0.0f;
    for (const float yaw : {0.0f, 10.0f, 25.0f, 40.0f})
    {
        const ShadowCullData data = CameraData(Vector3f(0, 5, 0), 60.0f, true, yaw);
        DirectionalHeader fixture(data, 4, 1);
        ShadowMapJobHeader& header = *fixture.header;
        // The split is fitted directly, not through CalculateShadowMatrices, so the tile layout
        // which that call would work out has to be filled in by hand: a 2 x 2 grid of 512 tiles in
        // the 1024 map.
        header.columns = header.rows = 2;
        header.tileWidth = header.tileHeight = 512;
        ShadowSplit split;
        FitDirectionalShadowSplit(header, 1, split);
        ASSERT_TRUE(split.valid) << yaw;
        EXPECT_GT(split.sphereRadius, 0.0f);
        // The first element of an orthographic projection is 2 divided by the width, so dividing 2
        // by it gives the width back in world units. An element of 0.1 means 20 units.
        const float splitWidth = 2.0f / split.projection.Get(0, 0);
        // The first angle sets the reference and the others are compared with it. Zero can stand
        // for "not set yet" because the width of a valid split is positive.
        if (width == 0.0f)
            width = splitWidth;
        EXPECT_NEAR(splitWidth, width, width * 1e-4f) << yaw;
    }
}

// Bit k of a group's mask stands for split k, so 1 is the first split and 8 the last. Only these
// two bits are checked; the masks for the middle splits are left open.
TEST(ShadowCascades, CastersOutsideASplitLoseItsBit)
{
    const ShadowCullData data = CameraData(Vector3f(0, 1, 0), 60.0f, false);
    DirectionalHeader fixture(data, 4, 0);
    ShadowMapJobHeader& header = *fixture.header;
    // A small caster close to the camera (first split) and one far away
    // (last split); the light carries neither shadow into the other's split.
    AABB nearBox(Vector3f(0, 1, 2), Vector3f(0.5f, 0.5f, 0.5f));
    // The last split starts at about 28 and reaches 60, so this box from 54.5 to 55.5 lies well
    // inside it. The near box, from 1.5 to 2.5, lies in the first split, which ends at about 4.3.
    AABB farBox(Vector3f(0, 1, 55), Vector3f(0.5f, 0.5f, 0.5f));
    header.groups.clear();
    // The groups hold pointers only, so both boxes must outlive the matrix calculation that reads
    // them.
    header.groups.emplace_back().bounds = &nearBox;
    header.groups.emplace_back().bounds = &farBox;
    CalculateShadowMatrices(header);
    EXPECT_TRUE((header.groups[0].cascadeMask & 1) != 0);
    EXPECT_TRUE((header.groups[0].cascadeMask & 8) == 0);
    EXPECT_TRUE((header.groups[1].cascadeMask & 8) != 0);
    EXPECT_TRUE((header.groups[1].cascadeMask & 1) == 0);
}

// Three parts: the matrices left when there are no casters, the conversion of a projection by
// itself, and the two depth directions compared on the same point.
TEST(ShadowCascades, ReversedDepth)
{
    const ShadowCullData data = CameraData(Vector3f(0, 1, 0), 60.0f, false);
    for (const bool reversed : {false, true})
    {
        DirectionalHeader fixture(data, 1, 0);
        ShadowMapJobHeader& header = *fixture.header;
        header.reversedDepth = reversed;
        // With no groups there is nothing to fit. All four matrices are then zero, except that
        // element 14 is 1 with reversed depth, so an empty map has a different matrix for each
        // depth direction.
        header.groups.clear();
        CalculateShadowMatrices(header);
        for (const Matrix4x4f& matrix : header.worldToShadow)
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(matrix[i], (reversed && i == 14) ? 1.0f : 0.0f) << reversed << " element " << i;
    }

    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    Matrix4x4f output;
    // Reversal negates the third row, the one that produces clip depth, so a near point at -1
    // moves to 1. Zeros in that row may become negative zero, which still compares equal.
    ApplyReversedZ(true, projection, output);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(output.Get(row, column), row == 2 ? -projection.Get(row, column) : projection.Get(row, column));
    // The output matrix is reused on purpose: it still holds the reversed values, so the call has
    // to write the third row even when nothing is reversed. The tolerance of 0 demands an exact
    // copy.
    ApplyReversedZ(false, projection, output);
    EXPECT_TRUE(CompareApproximately(output, projection, 0.0f));

    // A reversed map stores near depths high.
    DirectionalHeader forward(data, 1, 0);
    // Both headers come from the same camera data and differ only in the flag, so their depths for
    // one point must add up to 1: 0.3 in one map is 0.7 in the other.
    DirectionalHeader reversed(data, 1, 0);
    reversed.header->reversedDepth = true;
    CalculateShadowMatrices(*forward.header);
    CalculateShadowMatrices(*reversed.header);
    const Vector3f p(0, 1, 20);
    EXPECT_NEAR(Project(reversed.header->worldToShadow[0], p).z, 1.0f - Project(forward.header->worldToShadow[0], p).z,
                1e-5f);
}

TEST(ShadowMatrices, PointFacesAndSpotFrustum)
{
    const AABB caster(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Row
    {
        const char* name;
        float range;
        float shadowNearPlane;
        float expectedNear;
    };
    // The rows fit a near plane that is the larger of the light's own value and a hundredth of the
    // range, the latter capped at 0.1. Range 3 gives 0.03, which beats 0.01; range 50 would give
    // 0.5 but stops at 0.1; range 20 also gives 0.1, and the light's 0.2 wins.
    const Row rows[] = {
        {"near plane of the light", 20.0f, 0.2f, 0.2f},
        {"short range", 3.0f, 0.01f, 0.03f},
        {"long range caps at 0.1", 50.0f, 0.01f, 0.1f},
    };
    // The order is a contract with cubeViews and cubeProjections: entry i must be the direction
    // that face i looks along.
    const Vector3f faceDirections[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                        Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (const Row& row : rows)
    {
        for (const int type : {kLightPoint, kLightSpot})
        {
            ShadowMapJobHeader* header = OMBRA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
            SharedLightData* light = OMBRA_NEW(SharedLightData, kMemTempJobAlloc)(kMemTempJobAlloc);
            light->type = type;
            light->range = row.range;
            light->spotAngle = 90.0f;
            light->shadows.nearPlane = row.shadowNearPlane;
            // The light stands away from the origin so that a view matrix with a missing or wrong
            // translation fails the checks on x and y.
            const Vector3f position(2, 3, 4);
            // The light's local z axis points along world +y, and that is the direction the spot
            // is tested in below. The inverse has to be computed after this matrix is set.
            light->localToWorld.SetPositionAndAxes(position, Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
            InvertMatrix4x4General(light->localToWorld, light->worldToLocal);
            header->light = light;
            header->lightType = type;
            header->lightRange = row.range;
            header->lightPosition = position;
            // One caster is enough, but it is needed: with no groups the calculation takes the
            // empty path and fits nothing.
            header->groups.emplace_back().bounds = &caster;
            CalculateShadowMatrices(*header);
            // A point at the near and at the far end of the range, seen
            // through each face (or the spot's axis): depth 0 and (nearly) 1.
            const float farEnd = type == kLightPoint ? 1.01f * row.range : row.range;
            const int faces = type == kLightPoint ? 6 : 1;
            for (int face = 0; face < faces; ++face)
            {
                const Vector3f direction = type == kLightPoint ? faceDirections[face] : Vector3f(0, 1, 0);
                const Matrix4x4f worldToClip = type == kLightPoint
                                                   ? header->cubeProjections[face] * header->cubeViews[face]
                                                   : header->spotProjection * header->spotView;
                // These are clip matrices, not texture ones, so depth runs from -1 at the near
                // plane to 1 at the far end. Both points lie on the view axis, which is why x and
                // y must be zero.
                const Vector3f nearPoint = Project(worldToClip, position + direction * row.expectedNear);
                const Vector3f farPoint = Project(worldToClip, position + direction * farEnd);
                EXPECT_NEAR(nearPoint.x, 0.0f, 1e-4f) << row.name << " face " << face;
                EXPECT_NEAR(nearPoint.y, 0.0f, 1e-4f) << row.name << " face " << face;
                EXPECT_NEAR(nearPoint.z, -1.0f, 1e-3f) << row.name << " face " << face;
                EXPECT_NEAR(farPoint.z, 1.0f, 1e-3f) << row.name << " face " << face;
            }
            if (type == kLightSpot)
            {
                // The shadow matrix also maps clip space to texture space, so the axis that was at
                // 0 now lands at 0.5 in both directions. The distance of 5 along the axis does not
                // matter for x and y.
                const Vector3f uv = Project(header->worldToShadow[0], position + Vector3f(0, 1, 0) * 5.0f);
                EXPECT_NEAR(uv.x, 0.5f, 1e-4f) << row.name;
                EXPECT_NEAR(uv.y, 0.5f, 1e-4f) << row.name;
            }
            ReleaseSharedObject(header, kMemTempJobAlloc);
        }
    }
}

// --- Shader values --------------------------------------------------------------

TEST(ShadowKeywords, Table)
{
    struct Row
    {
        const char* name;
        int lightType, shadowType, projection;
        bool screenSpace, softAllowed;
        std::vector<int> expected;
    };
    // The light type selects the base keyword: cube for a point light, depth for a spot, and
    // screen or depth for a directional one. Soft needs shadow type 2 and permission. Split
    // spheres need a directional light, projection 1 and a shadow type other than 0.
    const Row rows[] = {
        {"directional, screen space, stable, soft",
         kLightDirectional,
         2,
         1,
         true,
         true,
         {kKeywordShadowsScreen, kKeywordShadowsSoft, kKeywordShadowsSplitSpheres}},
        {"directional, depth, close fit, hard", kLightDirectional, 1, 0, false, true, {kKeywordShadowsDepth}},
        {"soft not allowed", kLightDirectional, 2, 0, false, false, {kKeywordShadowsDepth}},
        {"point", kLightPoint, 2, 1, false, true, {kKeywordShadowsCube, kKeywordShadowsSoft}},
        {"spot, stable fit has no spheres", kLightSpot, 1, 1, false, true, {kKeywordShadowsDepth}},
        {"no shadow type, no spheres", kLightDirectional, 0, 1, false, true, {kKeywordShadowsDepth}},
    };
    for (const Row& row : rows)
    {
        ShaderKeywordSet keywords;
        keywords.Enable(kKeywordShadowsCube);  // left over from an earlier light
        // An unrelated keyword has to survive both setting and clearing, so only the shadow
        // keywords may be touched.
        keywords.Enable(kKeywordFogLinear);
        SetShadowKeywords(keywords, row.lightType, row.shadowType, row.projection, row.screenSpace, row.softAllowed);
        ShaderKeywordSet expected;
        expected.Enable(kKeywordFogLinear);
        for (int keyword : row.expected)
            expected.Enable(keyword);
        // The whole sets are compared, so a surplus keyword fails the row just as a missing one
        // does.
        EXPECT_TRUE(keywords == expected) << row.name;

        ClearShadowKeywords(keywords);
        // The single cascade keyword is switched on by SetCascadeShaderGlobals, not by
        // SetShadowKeywords, so it gets a clearing pass of its own.
        keywords.Enable(kKeywordShadowsSingleCascade);
        ClearShadowKeywords(keywords);
        ShaderKeywordSet fogOnly;
        fogOnly.Enable(kKeywordFogLinear);
        EXPECT_TRUE(keywords == fogOnly) << row.name;
    }
}

TEST(ShadowCascadeGlobals, WritesSplitsSpheresAndScales)
{
    BuiltinShaderParamValues values;
    Matrix4x4f worldToShadow[4];
    // The x scales are 1, 0.5, 0.25 and 0.125, giving each cascade a different, easily checked
    // size relative to the first.
    for (int i = 0; i < 4; ++i)
        worldToShadow[i].SetScale(Vector3f(1.0f / float(1 << i), 1.0f, 1.0f));
    const float distances[5] = {0.3f, 5.0f, 15.0f, 40.0f, 60.0f};
    const Vector4f spheres[4] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12),
                                 Vector4f(13, 14, 15, 16)};
    ShaderKeywordSet keywords;
    SetCascadeShaderGlobals(values, worldToShadow, 4, distances, spheres, keywords);
    // The values are looked up by shader name, which also checks that the names are registered.
    // The lookup uses EXPECT because ASSERT cannot be used in a function that returns a value.
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return values.GetVector(index);
    };
    auto matrix = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrix(name, &index)) << name;
        return values.GetMatrix(index);
    };
    // Near values are distances 0 to 3 and far values are 1 to 4, so each split begins exactly
    // where the one before it ends.
    EXPECT_EQ(vector("_LightSplitsNear"), Vector4f(0.3f, 5.0f, 15.0f, 40.0f));
    EXPECT_EQ(vector("_LightSplitsFar"), Vector4f(5.0f, 15.0f, 40.0f, 60.0f));
    EXPECT_EQ(vector("ombra_ShadowSplitSpheres2"), spheres[2]);
    // The w components are passed on as they are, not squared again: 4 stays 4.
    EXPECT_EQ(vector("ombra_ShadowSplitSqRadii"), Vector4f(4, 8, 12, 16));
    const Vector4f scales = vector("ombra_ShadowCascadeScales");
    // A cascade's scale is the first matrix's x scale divided by its own: 1 / 0.5 is 2 for the
    // second cascade and 1 / 0.125 is 8 for the fourth.
    EXPECT_FLOAT_EQ(scales.x, 1.0f);
    EXPECT_NEAR(scales.y, 2.0f, 1e-4f);
    EXPECT_NEAR(scales.w, 8.0f, 1e-4f);
    EXPECT_TRUE(CompareApproximately(matrix("ombra_WorldToShadow3"), worldToShadow[3], 0.0f));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordShadowsSingleCascade));

    // The same keyword set is used again, so the change from off to on comes from the cascade
    // count alone.
    SetCascadeShaderGlobals(values, worldToShadow, 1, distances, spheres, keywords);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordShadowsSingleCascade));
}

// --- Preparing the job --------------------------------------------------------------

TEST(ShadowMapJob, EmptyCasterBoundsGiveNoHeader)
{
    // Default results and a default light are enough, since the bounds alone must lead to the null
    // return.
    CullResults results;
    VisibleLight light;
    EXPECT_EQ(PrepareShadowMapJob(results, light, MinMaxAABB()), nullptr);
    // Here the maximum is finite and only the minimum is infinite, so the check for empty bounds
    // must not depend on both corners being unset.
    const MinMaxAABB minOnly(Vector3f(MinMaxAABB::kInfinity, MinMaxAABB::kInfinity, MinMaxAABB::kInfinity),
                             Vector3f(1, 1, 1));
    EXPECT_EQ(PrepareShadowMapJob(results, light, minOnly), nullptr);
}
