// The managed metadata of the classes of Exceptions.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Core/Exceptions.h"

QUARN_DEFINE(OmbraEngine::OmbraException);
QUARN_DEFINE(OmbraEngine::StackTraceUtility);
QUARN_DEFINE(OmbraEngine::UnhandledExceptionHandler);
