/*
 * Registers the colour property's fields and computes its change from the values Prepare filled.
 */
#include "Game/UI/Tween/ColourTweenProperty.h"

#include "Game/UI/Tween/NamedValueAccess.h"

namespace Game
{

void ColourTweenProperty::QuarnDescribe(quarn::ClassBuilder<ColourTweenProperty>& quarnBuilder)
{
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(givenEnd);
    QUARN_FIELD(start);
    QUARN_FIELD(end);
    QUARN_FIELD(diff);
    QUARN_METHOD(ComputeChange);
}

void ColourTweenProperty::ComputeChange()
{
    // For an absolute property, red from 0.2 to 0.5 gives 0.3.
    diff = named_value::ChangeOf(isRelative, owner->isFrom, start, end);
}

}  // namespace Game

QUARN_DEFINE(Game::ColourTweenProperty);
