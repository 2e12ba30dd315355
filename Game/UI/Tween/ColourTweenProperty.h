#pragma once
// ColourTweenProperty: the base of the tween properties whose value is a
// colour of four floats. It holds the configured end (givenEnd) and the
// start, end and change (diff) a subclass's Prepare fills; ComputeChange is
// the change rule of every tween property: the configured colour itself for
// a relative property of a to-tween, end - start channel by channel
// otherwise (a from-tween ignores the relative flag). Channels are never
// clamped.

#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class ColourTweenProperty : public TweenProperty
{
public:
    OmbraEngine::Color givenEnd;
    OmbraEngine::Color start;
    OmbraEngine::Color end;
    OmbraEngine::Color diff;

    ColourTweenProperty(OmbraEngine::Color endColour, bool relative) : TweenProperty(relative), givenEnd(endColour) {}

    // Needs the owner (NullReferenceException without one).
    void ComputeChange();

    QUARN_CLASS("Game", ColourTweenProperty, TweenProperty);
};

}  // namespace Game
