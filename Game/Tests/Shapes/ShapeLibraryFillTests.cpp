// The shape library's fill helper without the engine: a fill that cannot be
// triangulated gives null, reported once under its shape's name, and the
// pieces merged around it finish so no mesh builder is left in use.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::shape_library_fill_tests
{

using Game::MeshBuilder;
using Game::MeshData;
using Game::PointPath;
using Game::ShapeLibrary;
using quarn::New;
using quarn::Ref;

// Four points on a line: every corner is blocked by the others.
Ref<PointPath> Line()
{
    auto path = New<PointPath>(true);
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        path->AddPoint(x, 0.0f);
    return path;
}

Ref<PointPath> Square()
{
    auto path = New<PointPath>(true);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}})
        path->AddPoint(x, y);
    return path;
}

std::int32_t BuildersInUse()
{
    std::int32_t inUse = 0;
    if (MeshBuilder::pool)
        for (Ref<MeshBuilder> builder : *MeshBuilder::pool)
            inUse += builder && !builder->IsFree() ? 1 : 0;
    return inUse;
}

TEST(ShapeLibraryFill, AFillThatCannotBeTriangulatedIsNullAndReportedOnce)
{
    Game::FacetType::InitBuiltIns();
    LogCapture log;
    EXPECT_FALSE(ShapeLibrary::Fill(Line(), PointPath::kFillTriangulated, "flat test outline"));
    EXPECT_FALSE(ShapeLibrary::Fill(Line(), PointPath::kFillTriangulated, "flat test outline"));
    const std::vector<std::string> texts = log.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                return text.find("ShapeLibrary: the outline of flat test outline cannot be "
                                                 "triangulated") != std::string::npos;
                            }),
              1);

    // Another shape that fails reports under its own name.
    EXPECT_FALSE(ShapeLibrary::Fill(Line(), PointPath::kFillTriangulated, "second flat outline"));
    EXPECT_EQ(log.Texts().size(), texts.size() + 1);

    // Merging around a missing piece: a piece without a mesh to go into is
    // finished and dropped; a missing piece adds nothing.
    Ref<MeshData> piece = ShapeLibrary::Fill(Square(), PointPath::kFillFanFromCentre, "piece");
    EXPECT_FALSE(ShapeLibrary::Merge(nullptr, piece));
    Ref<MeshData> holder = ShapeLibrary::Fill(Square(), PointPath::kFillFanFromCentre, "holder");
    EXPECT_EQ(ShapeLibrary::Merge(holder, nullptr), holder);
    ShapeLibrary::Finish(holder);
    EXPECT_EQ(BuildersInUse(), 0);
}

}  // namespace GameTests::shape_library_fill_tests
