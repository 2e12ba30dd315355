// RenderPipelineManager: the engine's entry into a script-defined render
// pipeline, and the pipeline's life cycle across asset changes.

#include "Platform/Quarn/Exceptions.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace OmbraEngine::Experimental::Rendering
{
namespace
{
// The interface I of an object the engine or a script handed over: null
// raises NullReferenceException, another class InvalidCastException.
template <class I>
I& As(const quarn::Ref<quarn::Object>& object)
{
    if (!object)
        quarn::Throw<quarn::NullReferenceException>();
    I* implemented = quarn::AsInterface<I>(object);
    if (implemented == nullptr)
        quarn::Throw<quarn::InvalidCastException>("the object does not implement the pipeline interface");
    return *implemented;
}
}  // namespace

void RenderPipelineManager::CleanupRenderPipeline()
{
    if (s_CurrentPipelineAsset)
        As<IPipelineAsset>(s_CurrentPipelineAsset).ReleasePipelines();
    s_CurrentPipelineAsset = nullptr;
    s_CurrentPipeline = nullptr;
}

bool RenderPipelineManager::PrepareRenderPipeline(quarn::Ref<quarn::Object> pipe)
{
    if (pipe)
        As<IPipelineAsset>(pipe);  // another class raises before anything changes
    if (pipe.Get() != s_CurrentPipelineAsset.Get())
    {
        if (s_CurrentPipelineAsset)
            CleanupRenderPipeline();
        s_CurrentPipelineAsset = pipe;
    }
    if (!s_CurrentPipelineAsset)
        return false;
    if (s_CurrentPipeline && !As<IPipeline>(s_CurrentPipeline).get_isDisposed())
        return true;
    s_CurrentPipeline = As<IPipelineAsset>(s_CurrentPipelineAsset).CreatePipeline();
    return true;
}

bool RenderPipelineManager::DoRenderLoop_Internal(quarn::Ref<quarn::Object> pipe,
                                                  quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras, void* loopPtr)
{
    if (!PrepareRenderPipeline(pipe))
        return false;
    As<IPipeline>(s_CurrentPipeline).Render(ScriptableRenderContext(loopPtr), cameras);
    return true;
}

}  // namespace OmbraEngine::Experimental::Rendering
