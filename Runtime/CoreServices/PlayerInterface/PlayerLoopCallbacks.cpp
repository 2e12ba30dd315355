#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"

namespace
{
constinit PlayerLoopCallbacks gPlayerLoopCallbacks;
}

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return gPlayerLoopCallbacks;
}
