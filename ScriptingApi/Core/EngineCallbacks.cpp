// The managed metadata of the classes of EngineCallbacks.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Core/EngineCallbacks.h"

QUARN_DEFINE(OmbraEngine::Application);
QUARN_DEFINE(OmbraEngine::AttributeHelperEngine);
QUARN_DEFINE(OmbraEngine::Display);
QUARN_DEFINE(OmbraEngine::Keyframe);
QUARN_DEFINE(OmbraEngine::AnimationCurve);
QUARN_DEFINE(OmbraEngine::Gradient);
QUARN_DEFINE(OmbraEngine::ISerializationCallbackReceiver);
QUARN_DEFINE(OmbraEngine::Experimental::Director::PlayableHandle);
QUARN_DEFINE(OmbraEngine::Experimental::Director::FrameData);
QUARN_DEFINE(OmbraEngine::Experimental::Director::Playable);
QUARN_DEFINE(OmbraEngine::Experimental::Director::ScriptPlayable);
QUARN_DEFINE(OmbraEngine::Experimental::Rendering::ScriptableRenderContext);
QUARN_DEFINE(OmbraEngine::Experimental::Rendering::IPipeline);
QUARN_DEFINE(OmbraEngine::Experimental::Rendering::IPipelineAsset);
QUARN_DEFINE(OmbraEngine::Experimental::Rendering::RenderPipelineManager);
