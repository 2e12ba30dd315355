/*
 * Forwards the members of both bundle-load operations to engine functions looked up by the
 * signature strings, with the operation itself as the sole argument. Objects come back as raw
 * pointers and are wrapped and cast before they reach the caller; nothing is cached here, so each
 * get asks the engine again.
 */
#include "ScriptingApi/Loading/AssetBundleRequests.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

quarn::Ref<OmbraEngine::Object> EngineObject(ManagedObject object)
{
    return quarn::Cast<OmbraEngine::Object>(quarn::Ref<quarn::Object>(object));
}
}  // namespace

quarn::Ref<OmbraEngine::Object> AssetBundleCreateRequest::get_assetBundle()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.AssetBundleCreateRequest::get_assetBundle()");
    return EngineObject(call(this));
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()");
    call(this);
}

quarn::Ref<OmbraEngine::Object> AssetBundleRequest::get_asset()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.AssetBundleRequest::get_asset()");
    return EngineObject(call(this));
}

quarn::Ref<quarn::Array<quarn::Ref<OmbraEngine::Object>>> AssetBundleRequest::get_allAssets()
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.AssetBundleRequest::get_allAssets()");
    // The engine returns an untyped ArrayBase pointer, so it is held as a plain Object first and
    // then cast to the typed array.
    return quarn::Cast<quarn::Array<quarn::Ref<OmbraEngine::Object>>>(quarn::Ref<quarn::Object>(call(this)));
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::AssetBundleCreateRequest);
QUARN_DEFINE(OmbraEngine::AssetBundleRequest);
