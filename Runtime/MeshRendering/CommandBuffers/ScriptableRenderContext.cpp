/*
 * Hands a set of cameras to the managed render loop of the custom pipeline named in the graphics
 * settings. One call builds a context on the stack, passes pipeline, cameras and context address
 * as arguments, and frees what the context gathered when it goes out of scope.
 */
#include "Runtime/MeshRendering/CommandBuffers/ScriptableRenderContext.h"

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

ScriptableRenderContext::ScriptableRenderContext()
    : m_Pages("ScriptableRenderContext", kMemTempJobAlloc), m_Commands(kMemDynamicArray), m_TempRTs(kMemTempAlloc),
      m_OwnedObjects(kMemTempJobAlloc)
{
    // The linear block draws on m_Pages, so the pages have to outlast its use; the destructor
    // releases them last.
    m_Linear.Init(&m_Pages);
    m_Commands.reserve(kReservedCommands);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    // Owned objects go first, while the pages are still there for a destroy routine that reads
    // them.
    for (const OwnedObject& owned : m_OwnedObjects)
        if (owned.destroy != nullptr)
            owned.destroy(owned.object);
    m_OwnedObjects.clear_dealloc();
    ReleaseTempRenderTextures(m_TempRTs);
    m_Commands.clear_dealloc();
    m_Pages.ReleaseAll();
}

namespace
{
Object* ResolveCustomRenderPipeline()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? InstanceIDToObject(settings->GetCustomRenderPipelineID()) : nullptr;
}
}  // namespace

bool IsScriptableRenderPipelineActive()
{
    return GetQuarnManagerPtr() != nullptr && ResolveCustomRenderPipeline() != nullptr;
}

void RenderCamerasWithScriptablePipeline(std::span<Object* const> cameras)
{
    if (GetQuarnManagerPtr() == nullptr)
        return;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    if (classes.renderPipelineManager_DoRenderLoop_Internal == nullptr)
        return;
    Object* pipeline = ResolveCustomRenderPipeline();
    // The context has to outlive Invoke, which passes its address to managed code.
    ScriptableRenderContext context;

    ManagedInvocation invocation(classes.renderPipelineManager_DoRenderLoop_Internal);
    invocation.AddObject(pipeline != nullptr ? GetScriptingWrapper(pipeline) : nullptr);
    ScriptingArrayPtr array = classes.camera != nullptr ? ScriptingArrayNewOf(classes.camera, cameras.size()) : nullptr;
    // A null camera leaves a null element, so array positions match those of the span.
    for (std::size_t i = 0; array != nullptr && i < cameras.size(); ++i)
        ScriptingArraySetObject(array, i, cameras[i] != nullptr ? GetScriptingWrapper(cameras[i]) : nullptr);
    invocation.AddArray(array);
    // The managed context is a value holding one native pointer: it receives
    // the context's address as that value.
    invocation.AddIntPtr(&context);
    invocation.Invoke();
}
