// Managed-field tests run the managed runtime in stress mode: the collector
// runs every 16 managed allocations, so a managed reference kept where it
// cannot see it fails at once. The test classes form an image of their own.
#include "Platform/Quarn/QuarnTesting.h"

QUARN_TEST_ENVIRONMENT(16);
QUARN_IMAGE("ManagedFieldTests.dll", "");
