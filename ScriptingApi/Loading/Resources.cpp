/*
 * Loads and unloads resources through internal calls. The path-only Load and ResourceRequest both
 * end in the two-argument Load, so the engine applies the path and type rules in one place for
 * them all.
 */
#include "ScriptingApi/Loading/Resources.h"

#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
}  // namespace

quarn::Ref<OmbraEngine::Object> Resources::Load(quarn::Ref<quarn::String> path, quarn::Ref<quarn::SystemType> type)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedString, ManagedObject),
                        "OmbraEngine.Resources::Load(System.String,System.Type)");
    return quarn::Cast<OmbraEngine::Object>(quarn::Ref<quarn::Object>(call(path.Get(), type.Get())));
}

quarn::Ref<OmbraEngine::Object> Resources::Load(quarn::Ref<quarn::String> path)
{
    // The base engine type makes the filter accept whatever engine object is stored first under
    // the path.
    return Load(path, TypeOf<OmbraEngine::Object>());
}

void Resources::UnloadAsset(quarn::Ref<OmbraEngine::Object> assetToUnload)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Resources::UnloadAsset(OmbraEngine.Object)");
    call(assetToUnload.Get());
}

quarn::Ref<AsyncOperation> Resources::UnloadUnusedAssets()
{
    OMBRA_INTERNAL_CALL(ManagedObject(), "OmbraEngine.Resources::UnloadUnusedAssets()");
    return quarn::Cast<AsyncOperation>(quarn::Ref<quarn::Object>(call()));
}

quarn::Ref<OmbraEngine::Object> ResourceRequest::get_asset()
{
    // The request keeps no result, so each read repeats the lookup; a null m_Type fails as a null
    // type does in Load.
    return Resources::Load(m_Path, m_Type);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Resources);
QUARN_DEFINE(OmbraEngine::ResourceRequest);
