// The managed metadata of the classes of Camera.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Rendering/Camera.h"

QUARN_DEFINE(OmbraEngine::Camera);
