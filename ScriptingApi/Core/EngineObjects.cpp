// The managed metadata of the classes of EngineObjects.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Core/EngineObjects.h"

QUARN_DEFINE(OmbraEngine::Object);
QUARN_DEFINE(OmbraEngine::Component);
QUARN_DEFINE(OmbraEngine::Behaviour);
QUARN_DEFINE(OmbraEngine::QuarnBehaviour);
QUARN_DEFINE(OmbraEngine::ScriptableObject);
QUARN_DEFINE(OmbraEngine::GameObject);
QUARN_DEFINE(OmbraEngine::Transform);
QUARN_DEFINE(OmbraEngine::Transform::Enumerator);
QUARN_DEFINE(OmbraEngine::RectTransform);
QUARN_DEFINE(OmbraEngine::TextAsset);
