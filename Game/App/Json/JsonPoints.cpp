/*
 * Turns a JSON list into a vector from its first two elements, after an error naming the point has
 * ruled out null or shorter lists.
 */
#include "Game/App/Json/JsonPoints.h"

#include <string>

namespace Game
{

OmbraEngine::Vector2 JsonPoints::PointOf(quarn::Ref<JsonList> list, quarn::Ref<quarn::String> what)
{
    if (!list || list->Count() < 2)
        quarn::Throw<quarn::ArgumentException>((what ? what->ToUtf8() : std::string("A point")) +
                                               " must be a list of two numbers (x, y)");
    return OmbraEngine::Vector2(list->GetFloat(0), list->GetFloat(1));
}

}  // namespace Game

QUARN_DEFINE(Game::JsonPoints);
