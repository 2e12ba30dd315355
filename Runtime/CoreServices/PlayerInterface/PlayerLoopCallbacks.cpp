#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"

namespace
{
constinit PlayerLoopCallbacks s_PlayerLoopCallbacks;
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_PlayerLoopCallbacks;
}
