/*
 * Registers the tween's members for reflection through the inherited DescribeMembers.
 */
#include "Game/UI/Tween/FloatPropertyTween.h"

namespace Game
{

void FloatPropertyTween::QuarnDescribe(quarn::ClassBuilder<FloatPropertyTween>& quarnBuilder)
{
    DescribeMembers(quarnBuilder);
}

}  // namespace Game

QUARN_DEFINE(Game::FloatPropertyTween);
