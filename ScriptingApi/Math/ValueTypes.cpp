// The managed metadata of the classes of ValueTypes.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Math/ValueTypes.h"

QUARN_DEFINE(OmbraEngine::Quaternion);
QUARN_DEFINE(OmbraEngine::Rect);
QUARN_DEFINE(OmbraEngine::Ray);
QUARN_DEFINE(OmbraEngine::Bounds);
QUARN_DEFINE(OmbraEngine::CharacterInfo);
