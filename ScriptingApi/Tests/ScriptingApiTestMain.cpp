// The managed API's own tests run the managed runtime in stress mode: the
// collector runs every 16 managed allocations.
#include "Platform/Quarn/QuarnTesting.h"

QUARN_TEST_ENVIRONMENT(16);
