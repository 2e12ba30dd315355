#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

// The test classes form their own image.
QUARN_IMAGE("ScriptingTests.dll", "ScriptingTests");
