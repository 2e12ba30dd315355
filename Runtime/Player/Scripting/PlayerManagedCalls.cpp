#include "Runtime/Player/Scripting/PlayerManagedCalls.h"

InstalledSlot<PlayerManagedCalls> g_PlayerManagedCalls;
