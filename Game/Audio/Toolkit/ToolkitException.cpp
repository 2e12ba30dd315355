// The managed metadata of ToolkitException, compiled once here rather than in
// every source that includes the header.
#include "Game/Audio/Toolkit/ToolkitException.h"

QUARN_DEFINE(Game::ToolkitException);
