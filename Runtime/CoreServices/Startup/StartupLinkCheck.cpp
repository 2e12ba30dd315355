// A start-up registration in a unit that nothing references. Engine libraries
// are linked whole so that registrations like this one reach every executable;
// the start-up tests look for this entry (by its user data) to prove it.

#include "Runtime/CoreServices/Startup/StartupLinkCheck.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
StaticInitCleanupRegistration s_LinkCheck(nullptr, nullptr, 0, const_cast<char*>(kStartupLinkCheckTag));
}
