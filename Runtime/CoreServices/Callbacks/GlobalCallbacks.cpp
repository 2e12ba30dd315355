#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"

namespace
{
// Constant-initialised: every slot is empty before any module registers.
constinit GlobalCallbacks gGlobalCallbacks;
}  // namespace

GlobalCallbacks& GetGlobalCallbacks()
{
    return gGlobalCallbacks;
}
