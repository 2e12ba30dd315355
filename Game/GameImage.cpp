// The image "Game.dll": the game's managed classes, in every namespace that
// no other image claims. The class headers are compiled here so that their
// registrations are part of the library.
#include "Game/App/AppMain.h"
#include "Game/Foundation/ChildList.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/ElementList.h"
#include "Game/Foundation/ListUtil.h"
#include "Game/Foundation/NumberAppender.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/Foundation/PropertyAccess.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Foundation/StringBuilderExt.h"
#include "Game/Scene2D/Nodes/PoseKey.h"

QUARN_IMAGE("Game.dll", "");
