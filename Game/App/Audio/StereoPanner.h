#pragma once
// StereoPanner: the base of the objects that turn a stereo position into a
// pair of channel gains. A subclass receives the pair (left, right) and one
// further value through SetGains and applies them as it likes.
//
// - SetPan (pan): gains {1 - pan, pan}, value 1.
// - SetPanAndGain (pan, gain): gains {(1 - pan) x gain, pan x gain}, value
//   1 - pan.
// Each call hands SetGains a new two-entry array the subclass may keep. The
// pan is not clamped: 0 is left, 1 right.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StereoPanner : public quarn::Object
{
public:
    virtual void SetGains(quarn::Ref<quarn::Array<float>> gains, float value) = 0;

    void SetPan(float pan);
    void SetPanAndGain(float pan, float gain);

    QUARN_CLASS("Game", StereoPanner, quarn::Object);
};

}  // namespace Game
