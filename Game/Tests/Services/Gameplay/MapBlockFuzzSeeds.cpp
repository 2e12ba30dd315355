// Writes the seed corpora of the map-block fuzz targets with the game's own
// writers: barrier blocks (BarrierIndex::Write) into
// <folder>/BarrierIndexRead, region records (MapRegionDef::Write, after the
// target's first byte that picks the theme's edge width) into
// <folder>/MapRegionRead. Disabled: run it by hand after a change of either
// form:
//
//   OMBRA_FUZZ_SEED_DIR=Fuzz/Game/Corpus build/Game/GameTests
//     --gtest_also_run_disabled_tests --gtest_filter='MapBlockFuzzSeeds.*'
//   (one command line)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Services/Gameplay/MapRegionDef.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::map_block_fuzz_seeds
{

using Game::BarrierIndex;
using Game::BarrierNode;
using Game::MapDefinition;
using Game::MapRegionDef;
using Game::Segment2D;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// The folder is made first because fopen creates only the file. The ASSERT leaves just this
// function, so when one file cannot be opened the test is marked failed and still goes on to the
// remaining seeds.
void Save(const std::filesystem::path& file, const Bytes& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr) << file;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// Takes two opposite corners, while the node wants a corner and a size: (20, -10) to (40, 10)
// becomes a 20 by 20 box at (20, -10). A list that would be empty is left null, so seeds hold
// nodes without items or triangles as well as nodes with them. Every three points in triangles
// make one triangle.
Ref<BarrierNode> Leaf(float x0, float y0, float x1, float y1, std::initializer_list<std::int32_t> items,
                      std::initializer_list<Vector2> triangles = {})
{
    auto node = New<BarrierNode>(x0, y0, x1 - x0, y1 - y0);
    if (items.size() > 0)
    {
        node->items = New<quarn::List<std::int32_t>>();
        for (std::int32_t item : items)
            node->items->Add(item);
    }
    if (triangles.size() > 0)
    {
        node->triangles = New<quarn::List<Vector2>>();
        for (Vector2 corner : triangles)
            node->triangles->Add(corner);
    }
    return node;
}

// An inner node is a leaf without items that is then given exactly two children, so only the
// leaves of these trees refer to segments.
Ref<BarrierNode> Inner(float x0, float y0, float x1, float y1, Ref<BarrierNode> first, Ref<BarrierNode> second)
{
    Ref<BarrierNode> node = Leaf(x0, y0, x1, y1, {});
    node->children = quarn::Array<Ref<BarrierNode>>::New(2);
    node->children[0] = first;
    node->children[1] = second;
    return node;
}

// The item numbers in the leaves are positions in this array, so the order of the segments matters
// to every tree built on it.
Ref<BarrierIndex> Index(std::initializer_list<Segment2D> segments, Ref<BarrierNode> root)
{
    auto array = quarn::Array<Segment2D>::New(static_cast<std::int32_t>(segments.size()));
    std::int32_t i = 0;
    for (const Segment2D& s : segments)
        (*array)[i++] = s;
    return New<BarrierIndex>(array, root);
}

Ref<MapDefinition> MapWithEdge(float edgeWidth)
{
    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(OmbraEngine::Color32(240, 240, 230, 255), true);
    theme->style = New<Game::ColourStyle>(New<Game::ColorPair>(OmbraEngine::Color32(200, 210, 190, 255), true),
                                          New<Game::ColorPair>(OmbraEngine::Color32(60, 60, 70, 255), true), edgeWidth);
    auto map = New<MapDefinition>();
    map->SetTheme(theme);
    return map;
}

// The target's input: the edge-width byte, then the record.
Bytes RegionSeed(float edgeWidth, std::initializer_list<Vector2> corners, float radius, bool visuals, bool optional)
{
    auto region = New<MapRegionDef>(MapWithEdge(edgeWidth));
    for (Vector2 corner : corners)
        region->GetPath()->AddPoint(corner.x, corner.y);
    region->SetCornerRadius(radius);
    region->SetHasVisuals(visuals);
    region->SetOptional(optional);
    // Set opposite to optional, so that every seed has exactly one of these two flags on.
    region->SetUseThemeColour(!optional);
    // Starts false, so that the check below passes only if Write itself reported a complete
    // record.
    bool written = false;
    const Bytes record = Written([&](auto w) { written = region->Write(w); });
    EXPECT_TRUE(written);
    // Only whether there is an edge is kept in the byte: a width of 3 gives 1 and a width of 0
    // gives 0.
    return Cat({Bytes{static_cast<std::uint8_t>(edgeWidth > 0.0f ? 1 : 0)}, record});
}

// The DISABLED_ prefix makes GoogleTest skip this in a normal run, which therefore writes no
// files.
TEST(MapBlockFuzzSeeds, DISABLED_WriteFuzzSeeds)
{
    const char* folder = std::getenv("OMBRA_FUZZ_SEED_DIR");
    // Checked before any path is built, because a path must not be made from a null pointer.
    ASSERT_NE(folder, nullptr) << "set OMBRA_FUZZ_SEED_DIR to the corpus folder (Fuzz/Game/Corpus)";
    // The facet types and the circle's segment count are global settings for building meshes, so
    // they are set before the first region is written.
    Game::FacetType::InitBuiltIns();
    Game::GameTuning::CircleSegments = 32;
    const std::filesystem::path barriers = std::filesystem::path(folder) / "BarrierIndexRead";
    const std::filesystem::path regions = std::filesystem::path(folder) / "MapRegionRead";

    auto save = [&](const char* name, const Ref<BarrierIndex>& index) {
        Save(barriers / name, Written([&](auto w) { index->Write(w); }));
    };
    // The smallest block: an index given neither segments nor a root.
    save("empty.bin", New<BarrierIndex>());
    // The segment is horizontal, so its box has a height of 5 - 5 = 0.
    save("one-flat-box.bin", Index({Segment2D(0, 5, 40, 5)}, Leaf(0, 5, 40, 5, {0})));
    // Segments 0 and 2 both lie on x = 10 in the left box and segment 1 on x = 30 in the right
    // one. The left leaf names segment 0 twice, and the right leaf's triangle reaches far outside
    // its own box, so the corpus covers repeated items and oversized triangles.
    save("two-leaves.bin",
         Index({Segment2D(10, -10, 10, 10), Segment2D(30, -10, 30, 10), Segment2D(10, -5, 10, 5)},
               Inner(0, -10, 40, 10,
                     Leaf(0, -10, 20, 10, {0, 2, 0}, {Vector2(0, -10), Vector2(20, -10), Vector2(0, 10)}),
                     Leaf(20, -10, 40, 10, {1}, {Vector2(0, -20), Vector2(80, -20), Vector2(40, 60)}))));
    // The first child is split again, at y = 50, while the second is a leaf, so the depth is
    // uneven. Segment 0 crosses all three leaves and is listed in each. The six points on the
    // right make two triangles.
    save("three-levels.bin",
         Index({Segment2D(0, 0, 100, 100), Segment2D(100, 0, 0, 100), Segment2D(50, -20, 50, 120),
                Segment2D(-10, 50, 110, 50)},
               Inner(-10, -20, 110, 120,
                     Inner(-10, -20, 50, 120, Leaf(-10, -20, 50, 50, {0, 1, 3}), Leaf(-10, 50, 50, 120, {0, 1, 2})),
                     Leaf(50, -20, 110, 120, {0, 1, 2, 3},
                          {Vector2(60, 10), Vector2(90, 10), Vector2(75, 40), Vector2(60, 60), Vector2(90, 60),
                           Vector2(75, 90)}))));
    // Again a box without height, now at the origin and wider than its segment, which covers only
    // x 3 to 9 of 0 to 25.
    save("origin-flat-box.bin", Index({Segment2D(3, 0, 9, 0)}, Leaf(0, 0, 25, 0, {0})));

    const std::initializer_list<Vector2> square = {Vector2(0, 0), Vector2(0, 200), Vector2(300, 200), Vector2(300, 0)};
    // Without visuals the record ends after its flags, even though the width of 3 would allow an
    // edge.
    Save(regions / "no-visuals.bin", RegionSeed(3, square, -1, false, true));
    // The width of 0 leaves the fill as the only mesh; the next seed differs just in its width of
    // 3 and so adds the edge mesh.
    Save(regions / "fill-only.bin", RegionSeed(0, square, 0, true, false));
    Save(regions / "fill-and-edge.bin", RegionSeed(3, square, 0, true, false));
    // Five uneven corners with a radius of 15 give meshes built from a rounded outline, unlike the
    // square seeds, whose radius is 0 or below.
    Save(regions / "rounded.bin",
         RegionSeed(3, {Vector2(0, 0), Vector2(40, 120), Vector2(160, 140), Vector2(220, 30), Vector2(100, -40)}, 15,
                    true, false));
}

}  // namespace GameTests::map_block_fuzz_seeds
