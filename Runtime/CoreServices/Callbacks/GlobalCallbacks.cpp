#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"

namespace
{
// Constant-initialised: every slot is empty before any module registers.
constinit GlobalCallbacks s_GlobalCallbacks;
}  // namespace

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
