/*
 * Turns a shape's name into its integer value, refusing a null name first.
 */
#include "Game/Simulation/Map/ShapeNames.h"

#include <string>

#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

std::int32_t ShapeNames::FromName(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> what)
{
    // Must precede the lookup, which dereferences name; a null what is replaced too.
    if (!name)
        quarn::Throw<quarn::ArgumentException>((what ? what->ToUtf8() : std::string("A map record")) +
                                               " names no shape");
    return MapDataKeys::ShapeValueOf(name->ToUtf8());
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeNames);
