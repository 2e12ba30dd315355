#pragma once
// Managed classes whose static methods the engine calls by name when things
// happen (log messages, low memory, displays, scenes, mouse events, culling
// groups, render pipelines, the player connection), the attribute queries it
// asks, and the remaining classes and value types the engine finds by name.
// The methods' bodies come with the managed API of their areas.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace OmbraEngine
{

class Application final : public quarn::Object
{
public:
    static void CallLogCallback(quarn::Ref<quarn::String> logString, quarn::Ref<quarn::String> stackTrace,
                                std::int32_t type, bool invokedOnMainThread)
    {
    }
    static void CallLowMemory() {}

    QUARN_CLASS("OmbraEngine", Application, quarn::Object)
    {
        QUARN_METHOD(CallLogCallback);
        QUARN_METHOD(CallLowMemory);
    }
};

// The engine's questions about attributes of script classes.
class AttributeHelperEngine final : public quarn::Object
{
public:
    static quarn::Ref<quarn::SystemType> GetParentTypeDisallowingMultipleInclusion(quarn::Ref<quarn::SystemType> type)
    {
        return nullptr;
    }
    static quarn::Ref<quarn::Object> GetRequiredComponents(quarn::Ref<quarn::SystemType> klass) { return nullptr; }
    static bool CheckIsEditorScript(quarn::Ref<quarn::SystemType> klass) { return false; }
    // The order a DefaultExecutionOrder attribute on the class gives; 0 without one.
    static std::int32_t GetDefaultExecutionOrderFor(quarn::Ref<quarn::SystemType> klass)
    {
        if (klass == nullptr)
            return 0;
        const quarn::AttributeSet* attributes = quarn::ScriptingCustomAttrsFromClass(klass->GetRuntimeClass());
        quarn::Object* order =
            attributes != nullptr
                ? quarn::ScriptingCustomAttrsGetAttr(attributes, quarn::ClassOf<DefaultExecutionOrder>())
                : nullptr;
        return order != nullptr ? static_cast<DefaultExecutionOrder*>(order)->get_order() : 0;
    }

    QUARN_CLASS("OmbraEngine", AttributeHelperEngine, quarn::Object)
    {
        QUARN_METHOD(GetParentTypeDisallowingMultipleInclusion);
        QUARN_METHOD(GetRequiredComponents);
        QUARN_METHOD(CheckIsEditorScript);
        QUARN_METHOD(GetDefaultExecutionOrderFor);
    }
};

class CullingGroup final : public quarn::Object
{
public:
    void* m_Ptr = nullptr;
    void SendEvents(void* eventsPtr, std::int32_t count) {}

    QUARN_CLASS("OmbraEngine", CullingGroup, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_METHOD(SendEvents);
    }
};

class Display final : public quarn::Object
{
public:
    void* nativeDisplay = nullptr;
    static void RecreateDisplayList(quarn::Ref<quarn::Array<void*>> nativeDisplay) {}
    static void FireDisplaysUpdated() {}

    QUARN_CLASS("OmbraEngine", Display, quarn::Object)
    {
        QUARN_FIELD(nativeDisplay);
        QUARN_METHOD(RecreateDisplayList);
        QUARN_METHOD(FireDisplaysUpdated);
    }
};

class SendMouseEvents final : public quarn::Object
{
public:
    static void SetMouseMoved() {}
    static void DoSendMouseEvents(std::int32_t skipRTCameras) {}

    QUARN_CLASS("OmbraEngine", SendMouseEvents, quarn::Object)
    {
        QUARN_METHOD(SetMouseMoved);
        QUARN_METHOD(DoSendMouseEvents);
    }
};

// One key of an animation curve: time, value, in-slope, out-slope.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    QUARN_STRUCT("OmbraEngine", Keyframe)
    {
        QUARN_FIELD(m_Time, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Value, quarn::FieldFlags::Private);
        QUARN_FIELD(m_InTangent, quarn::FieldFlags::Private);
        QUARN_FIELD(m_OutTangent, quarn::FieldFlags::Private);
    }
};

class AnimationCurve final : public quarn::Object
{
public:
    void* m_Ptr = nullptr;

    QUARN_CLASS("OmbraEngine", AnimationCurve, quarn::Object) { QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private); }
};

class Gradient final : public quarn::Object
{
public:
    void* m_Ptr = nullptr;

    QUARN_CLASS("OmbraEngine", Gradient, quarn::Object) { QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private); }
};

// Classes whose fields serialization calls back before writing and after reading.
class ISerializationCallbackReceiver
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

    QUARN_INTERFACE("OmbraEngine", ISerializationCallbackReceiver)
    {
        QUARN_METHOD(OnBeforeSerialize);
        QUARN_METHOD(OnAfterDeserialize);
    }

protected:
    ~ISerializationCallbackReceiver() = default;
};

}  // namespace OmbraEngine

namespace OmbraEngine::SceneManagement
{

class SceneManager final : public quarn::Object
{
public:
    static void Internal_SceneLoaded(std::int32_t sceneHandle, std::int32_t mode) {}
    static void Internal_SceneUnloaded(std::int32_t sceneHandle) {}
    static void Internal_ActiveSceneChanged(std::int32_t previousActiveScene, std::int32_t newActiveScene) {}

    QUARN_CLASS("OmbraEngine.SceneManagement", SceneManager, quarn::Object)
    {
        QUARN_METHOD(Internal_SceneLoaded);
        QUARN_METHOD(Internal_SceneUnloaded);
        QUARN_METHOD(Internal_ActiveSceneChanged);
    }
};

}  // namespace OmbraEngine::SceneManagement

namespace OmbraEngine::Experimental::Director
{

class Playable : public quarn::Object
{
public:
    QUARN_CLASS("OmbraEngine.Experimental.Director", Playable, quarn::Object) {}
};

class ScriptPlayable : public Playable
{
public:
    QUARN_CLASS("OmbraEngine.Experimental.Director", ScriptPlayable, Playable) {}
};

}  // namespace OmbraEngine::Experimental::Director

namespace OmbraEngine::Experimental::Rendering
{

class RenderPipelineManager final : public quarn::Object
{
public:
    static void CleanupRenderPipeline() {}
    static bool DoRenderLoop_Internal(quarn::Ref<quarn::Object> pipe, void* loopPtr) { return false; }

    QUARN_CLASS("OmbraEngine.Experimental.Rendering", RenderPipelineManager, quarn::Object)
    {
        QUARN_METHOD(CleanupRenderPipeline);
        QUARN_METHOD(DoRenderLoop_Internal);
    }
};

}  // namespace OmbraEngine::Experimental::Rendering

namespace OmbraEngine::Networking::PlayerConnection
{

class PlayerConnection final : public quarn::Object
{
public:
    static void MessageCallbackInternal(void* data, std::uint64_t size, std::uint64_t guid,
                                        quarn::Ref<quarn::String> messageId)
    {
    }
    static void ConnectedCallbackInternal(std::int32_t playerId) {}
    static void DisconnectedCallback(std::int32_t playerId) {}

    QUARN_CLASS("OmbraEngine.Networking.PlayerConnection", PlayerConnection, quarn::Object)
    {
        QUARN_METHOD(MessageCallbackInternal);
        QUARN_METHOD(ConnectedCallbackInternal);
        QUARN_METHOD(DisconnectedCallback);
    }
};

}  // namespace OmbraEngine::Networking::PlayerConnection

namespace OmbraEngine::iOS
{

class LocalNotification final : public quarn::Object
{
public:
    void* notificationWrapper = nullptr;

    QUARN_CLASS("OmbraEngine.iOS", LocalNotification, quarn::Object)
    {
        QUARN_FIELD(notificationWrapper, quarn::FieldFlags::Private);
    }
};

class RemoteNotification final : public quarn::Object
{
public:
    void* notificationWrapper = nullptr;

    QUARN_CLASS("OmbraEngine.iOS", RemoteNotification, quarn::Object)
    {
        QUARN_FIELD(notificationWrapper, quarn::FieldFlags::Private);
    }
};

}  // namespace OmbraEngine::iOS
