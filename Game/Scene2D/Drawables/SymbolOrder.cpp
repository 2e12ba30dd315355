#include "Game/Scene2D/Drawables/ShapeKindTable.h"

namespace Game
{

ShapeKindTable::ShapeKindTable() : kinds(quarn::New<quarn::List<std::int32_t>>())
{
    for (std::int32_t kind : kKinds)
        kinds->Add(kind);
}

std::int32_t ShapeKindTable::IndexOf(std::int32_t kind)
{
    return kinds->IndexOf(kind);
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeKindTable);
