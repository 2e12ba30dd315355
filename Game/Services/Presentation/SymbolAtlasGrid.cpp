/*
 * Places one symbol node for each entry of the symbol order, checking both arguments before it
 * looks up a shape or adds a child.
 */
#include "Game/Services/Presentation/SymbolAtlasGrid.h"

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Shapes/ShapeEntries.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

SymbolAtlasGrid::SymbolAtlasGrid(quarn::Ref<OmbraEngine::Texture> texture, std::int32_t columns, float scale)
{
    if (!texture)
        quarn::Throw<quarn::NullReferenceException>();
    if (columns < 1)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("columns");
    // The division is in whole numbers, so an uneven width is rounded down: 1030 over 4 columns
    // gives 257.
    const float cell = static_cast<float>(texture->get_width() / columns);
    auto order = quarn::New<SymbolOrder>();
    quarn::Ref<ShapeLibrary> shapes = ShapeLibrary::GetInstance();
    for (std::int32_t i = 0; i < order->get_Count(); ++i)
    {
        quarn::Ref<StationShapeEntry> entry = shapes->GetStationShapeEntry(order->GetAt(i));
        auto node = quarn::New<MeshObjectNode>(entry->smallSymbol, DrawLayer, 0);
        // With cells of 64 and 4 columns, i = 5 falls in column 1 of row 1, centred at (96, 96).
        node->SetPosition(cell / 2.0f + cell * static_cast<float>(i % columns),
                          cell / 2.0f + cell * static_cast<float>(i / columns));
        node->set_Scale(scale);
        AddChild(node);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::SymbolAtlasGrid);
