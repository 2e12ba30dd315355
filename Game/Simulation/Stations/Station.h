#pragma once
// Station: one stop on the map of a game in progress, where passengers wait
// for trains. Passengers remember the stations they have been at (their
// visited list) and tell them apart by identity. Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station : public quarn::Object
{
public:
    Station() = default;

    QUARN_CLASS("Game", Station, quarn::Object) {}
};

}  // namespace Game
