// The managed metadata of the classes of Vectors.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Math/Vectors.h"

QUARN_DEFINE(OmbraEngine::Vector2);
QUARN_DEFINE(OmbraEngine::Vector3);
QUARN_DEFINE(OmbraEngine::Vector4);
