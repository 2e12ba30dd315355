#include "Platform/Quarn/Tests/TestSupport.h"

// The test classes form their own image.
QUARN_IMAGE("QuarnTests.dll", "QuarnTests");
