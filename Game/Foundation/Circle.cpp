#include "Game/Foundation/Circle.h"

#include "ScriptingApi/Core/EngineString.h"

namespace Game
{

quarn::Ref<quarn::String> Circle::ToString() const
{
    return OmbraEngine::EngineString::FormatValues("Circle(({0}, {1}), {2})", Center.x, Center.y, Radius);
}

}  // namespace Game

QUARN_DEFINE(Game::Circle);
