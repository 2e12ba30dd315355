// The symbol atlas grid: one outline node per kind of the symbol order, each
// centred on its cell of the target, scaled and on the grid's render group.

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Services/Presentation/SymbolAtlasGrid.h"
#include "Game/Shapes/ShapeEntries.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests
{
namespace
{

using Game::MeshObjectNode;
using Game::SymbolAtlasGrid;
using quarn::New;
using quarn::Ref;

class SymbolAtlasInPlayer : public shape_player::ShapeLibraryInPlayer
{
};

TEST_F(SymbolAtlasInPlayer, GridCentresEachKindOnItsCell)
{
    struct Case
    {
        std::int32_t kind;
        float x, y;
    };
    auto target = New<OmbraEngine::RenderTexture>(1024, 1024, 0);
    const std::int32_t savedLayer = SymbolAtlasGrid::DrawLayer;
    SymbolAtlasGrid::DrawLayer = 3;
    auto grid = New<SymbolAtlasGrid>(target, 4, 5.2f);
    SymbolAtlasGrid::DrawLayer = savedLayer;
    auto order = New<Game::SymbolOrder>();
    ASSERT_EQ(grid->get_ChildCount(), 10);
    for (const Case& row : {Case{1, 128, 128}, Case{4, 384, 128}, Case{8, 896, 128}, Case{16, 128, 384},
                            Case{32, 384, 384}, Case{128, 896, 384}, Case{512, 128, 640}, Case{256, 384, 640}})
    {
        Ref<MeshObjectNode> node = quarn::Cast<MeshObjectNode>(grid->GetChildAt(order->IndexOf(row.kind)));
        EXPECT_EQ(node->get_X(), row.x) << "kind " << row.kind;
        EXPECT_EQ(node->get_Y(), row.y) << "kind " << row.kind;
        EXPECT_FLOAT_EQ(node->get_ScaleX(), 5.2f) << "kind " << row.kind;
        EXPECT_EQ(node->get_GroupNumber(), 3) << "kind " << row.kind;
        EXPECT_EQ(node->mesh, Game::ShapeLibrary::GetInstance()->GetStationShapeEntry(row.kind)->outlineBand)
            << "kind " << row.kind;
    }
    OmbraEngine::Object::DestroyImmediate(target);
}

TEST_F(SymbolAtlasInPlayer, GridRefusesNoTargetAndNoColumns)
{
    EXPECT_THROW(New<SymbolAtlasGrid>(nullptr, 4, 1.0f), quarn::ManagedException);
    auto target = New<OmbraEngine::RenderTexture>(64, 64, 0);
    EXPECT_THROW(New<SymbolAtlasGrid>(target, 0, 1.0f), quarn::ManagedException);
    OmbraEngine::Object::DestroyImmediate(target);
}

}  // namespace
}  // namespace GameTests
