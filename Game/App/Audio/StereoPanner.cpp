/*
 * Splits a pan into left and right gains that add up to the given gain, or to 1, for a subclass to
 * apply.
 */
#include "Game/App/Audio/StereoPanner.h"

namespace Game
{

void StereoPanner::QuarnDescribe(quarn::ClassBuilder<StereoPanner>& quarnBuilder)
{
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_METHOD(SetGains, quarn::MethodFlags::Virtual);
    QUARN_METHOD(SetPan);
    QUARN_METHOD(SetPanAndGain);
}

void StereoPanner::SetPan(float pan)
{
    SetGains(quarn::Array<float>::From({1.0f - pan, pan}), 1.0f);
}

void StereoPanner::SetPanAndGain(float pan, float gain)
{
    // Pan 0.25 with gain 2 hands over {1.5, 0.5} and 0.75.
    SetGains(quarn::Array<float>::From({(1.0f - pan) * gain, pan * gain}), 1.0f - pan);
}

}  // namespace Game

QUARN_DEFINE(Game::StereoPanner);
