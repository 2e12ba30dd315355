#pragma once
// ToolkitException: what the audio toolkit raises when it is misused or runs
// out of something: a refused argument (a wrong gains array, a request of no
// samples), an exhausted pool (no sample memory left), a second set-up. Raised
// with quarn::Throw and caught like any managed exception; the message says
// what was refused.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ToolkitException final : public quarn::Exception
{
public:
    using quarn::Exception::Exception;

    QUARN_CLASS("Game", ToolkitException, quarn::Exception) {}
};

}  // namespace Game
