// The managed metadata of the classes of DebugLog.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Foundation/DebugLog.h"

QUARN_DEFINE(Game::DebugLog);
