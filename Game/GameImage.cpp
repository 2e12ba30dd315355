// The image "Game.dll": the game's managed classes, in every namespace that
// no other image claims. The class headers are compiled here so that their
// registrations are part of the library.
#include "Game/App/AppMain.h"
#include "Game/App/ChildList.h"
#include "Game/App/DebugLog.h"
#include "Game/App/ElementList.h"
#include "Game/App/ListUtil.h"
#include "Game/App/PlatformValue.h"
#include "Game/App/PropertyAccess.h"
#include "Game/App/StringBuilderExt.h"
#include "Game/Services/SeededRandom.h"
#include "Game/Simulation/NumberAppender.h"
#include "Game/UI/PoseKey.h"
#include "Game/UI/RandomSource.h"

QUARN_IMAGE("Game.dll", "");
