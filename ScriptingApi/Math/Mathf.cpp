// The managed metadata of the classes of Mathf.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Math/Mathf.h"

QUARN_DEFINE(OmbraEngine::Mathf);
QUARN_DEFINE(OmbraEngine::Random);
