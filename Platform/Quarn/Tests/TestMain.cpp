// The runtime's own tests run under stress mode: every 16 managed allocations
// the collector runs, and what it reclaims is poisoned.
#include "Platform/Quarn/QuarnTesting.h"

QUARN_TEST_ENVIRONMENT(16);
