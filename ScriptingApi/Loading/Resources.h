#pragma once
// OmbraEngine.Resources: loading the assets the build put in Resources
// folders by path and type, unloading them, and ResourceRequest, the
// operation of a resource load started by the engine.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace OmbraEngine
{

class Resources final : public quarn::Object
{
public:
    // The first asset stored under the path whose class is, or derives from,
    // the type (a stored game object offers its first component of the
    // type); null when there is none. A null type raises
    // NullReferenceException.
    static quarn::Ref<OmbraEngine::Object> Load(quarn::Ref<quarn::String> path, quarn::Ref<quarn::SystemType> type);
    // Any engine object stored under the path.
    static quarn::Ref<OmbraEngine::Object> Load(quarn::Ref<quarn::String> path);
    // The typed form; InvalidCastException when the asset is not a T.
    template <class T>
    static quarn::Ref<T> Load(quarn::Ref<quarn::String> path);

    static void UnloadAsset(quarn::Ref<OmbraEngine::Object> assetToUnload);
    // Starts closing what nothing uses any more; the operation tracks it.
    static quarn::Ref<AsyncOperation> UnloadUnusedAssets();

    QUARN_CLASS("OmbraEngine", Resources, quarn::Object)
    {
        QUARN_METHOD_AS(
            "Load",
            static_cast<quarn::Ref<OmbraEngine::Object> (*)(quarn::Ref<quarn::String>, quarn::Ref<quarn::SystemType>)>(
                &Resources::Load));
        QUARN_METHOD_AS("Load",
                        static_cast<quarn::Ref<OmbraEngine::Object> (*)(quarn::Ref<quarn::String>)>(&Resources::Load));
        QUARN_METHOD(UnloadAsset);
        QUARN_METHOD(UnloadUnusedAssets);
    }
};

// Made and filled by the engine: the operation's native pointer, the asset
// path and the requested type.
class ResourceRequest final : public AsyncOperation
{
public:
    quarn::Ref<quarn::String> m_Path;
    quarn::Ref<quarn::SystemType> m_Type;

    // Loads the asset again, synchronously, through the same path and type.
    quarn::Ref<OmbraEngine::Object> get_asset();

    QUARN_CLASS("OmbraEngine", ResourceRequest, AsyncOperation)
    {
        QUARN_FIELD(m_Path, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Type, quarn::FieldFlags::Private);
        QUARN_METHOD(get_asset);
    }
};

}  // namespace OmbraEngine
