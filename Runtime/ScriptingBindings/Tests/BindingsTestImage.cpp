#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"

// The test wrappers form their own image.
QUARN_IMAGE("BindingsTests.dll", "BindingsTests");
