/*
 * Reads the game clock that times the glides, keeping the engine's Time header out of the
 * template's header, and registers both smoothed types through their shared DescribeMembers.
 */
#include "Game/UI/Tween/SmoothedValues.h"

#include "ScriptingApi/Player/Time.h"

namespace Game
{

float SmoothedClockTime()
{
    return OmbraEngine::Time::get_time();
}

void SmoothedRotation::QuarnDescribe(quarn::ClassBuilder<SmoothedRotation>& quarnBuilder)
{
    DescribeMembers(quarnBuilder);
}

void SmoothedVector3::QuarnDescribe(quarn::ClassBuilder<SmoothedVector3>& quarnBuilder)
{
    DescribeMembers(quarnBuilder);
}

}  // namespace Game

QUARN_DEFINE(Game::SmoothedRotation);
QUARN_DEFINE(Game::SmoothedVector3);
