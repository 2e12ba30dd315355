#pragma once
// FrameworkException: what the 2-D scene framework raises when something the
// game asked for by name or shape is not there (a resource, a registered
// name, a node of the kind a hook needs). Raised with quarn::Throw and
// caught like any managed exception; its message says what was missing.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FrameworkException final : public quarn::Exception
{
public:
    using quarn::Exception::Exception;

    QUARN_CLASS("Game", FrameworkException, quarn::Exception) {}
};

}  // namespace Game
