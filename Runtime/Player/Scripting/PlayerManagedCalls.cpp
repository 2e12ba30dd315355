#include "Runtime/Player/Scripting/PlayerManagedCalls.h"

InstalledSlot<PlayerManagedCalls> gPlayerManagedCalls;
