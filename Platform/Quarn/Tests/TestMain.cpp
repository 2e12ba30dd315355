// The runtime's own tests run under stress mode: every 64 managed allocations
// collect, and reclaimed objects are poisoned.
#include "Platform/Quarn/QuarnTesting.h"

QUARN_TEST_ENVIRONMENT(64);
