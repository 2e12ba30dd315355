#pragma once
// The operations of asset-bundle loads: AssetBundleCreateRequest, the load
// of a bundle, and AssetBundleRequest, the load of assets from one. The
// engine makes them (m_Ptr holds its native operation); a coroutine that
// yields one resumes when the load is done.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace OmbraEngine
{

class AssetBundleCreateRequest final : public AsyncOperation
{
public:
    // Waits for the load (the engine integrates it meanwhile; main thread
    // only), then the loaded bundle, or null when it failed. Without its
    // native operation: NullReferenceException "GetRef".
    quarn::Ref<OmbraEngine::Object> get_assetBundle();
    // Loads the bundle even when it was not built for this runtime.
    void DisableCompatibilityChecks();

    QUARN_CLASS("OmbraEngine", AssetBundleCreateRequest, AsyncOperation)
    {
        QUARN_METHOD(get_assetBundle);
        QUARN_METHOD(DisableCompatibilityChecks);
    }
};

class AssetBundleRequest final : public AsyncOperation
{
public:
    // The loaded asset, or null when nothing was loaded.
    quarn::Ref<OmbraEngine::Object> get_asset();
    // Every loaded asset in the load's order, in a new array.
    quarn::Ref<quarn::Array<quarn::Ref<OmbraEngine::Object>>> get_allAssets();

    QUARN_CLASS("OmbraEngine", AssetBundleRequest, AsyncOperation)
    {
        QUARN_METHOD(get_asset);
        QUARN_METHOD(get_allAssets);
    }
};

}  // namespace OmbraEngine
