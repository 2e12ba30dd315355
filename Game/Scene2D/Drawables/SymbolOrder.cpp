/*
 * Maps kinds to atlas positions and back through a list copied from the constant table: kind 8
 * gives 3, position 3 gives 8.
 */
#include "Game/Scene2D/Drawables/SymbolOrder.h"

namespace Game
{

SymbolOrder::SymbolOrder() : kinds(quarn::New<quarn::List<std::int32_t>>())
{
    for (std::int32_t kind : kKinds)
        kinds->Add(kind);
}

std::int32_t SymbolOrder::IndexOf(std::int32_t kind)
{
    return kinds->IndexOf(kind);
}

std::int32_t SymbolOrder::GetAt(std::int32_t index)
{
    // Also turns IndexOf's -1 into 0.
    if (index < 0 || index >= kinds->Count())
        return 0;
    return kinds->get_Item(index);
}

}  // namespace Game

QUARN_DEFINE(Game::SymbolOrder);
