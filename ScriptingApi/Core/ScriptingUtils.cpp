// The managed metadata of the classes of ScriptingUtils.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Core/ScriptingUtils.h"

QUARN_DEFINE(OmbraEngine::ScriptingUtils);
