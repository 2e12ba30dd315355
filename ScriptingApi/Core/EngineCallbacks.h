#pragma once
// Managed classes whose static methods the engine calls by name when things
// happen (log messages, low memory, displays, scenes, mouse events, culling
// groups, render pipelines), the attribute queries it
// asks, and the remaining classes and value types the engine finds by name.
// The methods' bodies come with the managed API of their areas.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Attributes.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Rendering/Camera.h"
#include "ScriptingApi/Rendering/SendMouseEvents.h"

namespace OmbraEngine
{

// Queries and commands about the running application, and the two callbacks
// the engine raises into managed code (log messages, low memory).
// The devices an application asks the user about.
enum class UserAuthorization : std::int32_t
{
    WebCam = 1,
    Microphone = 2,
};
QUARN_ENUM("OmbraEngine", UserAuthorization);

class Application final : public quarn::Object
{
public:
    // (condition, stack trace, log type 0-4).
    using LogCallback = quarn::Delegate<void(quarn::Ref<quarn::String>, quarn::Ref<quarn::String>, std::int32_t)>;
    using LowMemoryCallback = quarn::Delegate<void()>;

    // The main-thread log callback: adding a handler also tells the engine to
    // forward its log messages; removing one does not.
    static void add_logCallback(quarn::Ref<LogCallback> handler);
    static void remove_logCallback(quarn::Ref<LogCallback> handler);
    // The main-thread handlers (only when invoked on the main thread), then the
    // any-thread ones; a raising main-thread handler skips the others.
    static void CallLogCallback(quarn::Ref<quarn::String> logString, quarn::Ref<quarn::String> stackTrace,
                                std::int32_t type, bool invokedOnMainThread);
    static void CallLowMemory();
    // A null text raises NullReferenceException; a missing final ";" is added.
    static void ExternalCall(quarn::Ref<quarn::String> script);
    static void SetLogCallbackDefined(bool defined);
    static void Internal_ExternalCall(quarn::Ref<quarn::String> script);

    // Asks the player to quit at the end of the frame.
    static void Quit();
    static bool get_isPlaying();
    static bool get_isEditor();
    // The runtime platform code (8 on this player).
    static std::int32_t get_platform();
    // A plain file name inside the documents folder; the size factor is
    // clamped to 0-16.
    static void CaptureScreenshot(quarn::Ref<quarn::String> filename, std::int32_t superSize);
    static void CaptureScreenshot(quarn::Ref<quarn::String> filename);
    static quarn::Ref<quarn::String> get_dataPath();
    static quarn::Ref<quarn::String> get_streamingAssetsPath();
    static quarn::Ref<quarn::String> get_persistentDataPath();
    static quarn::Ref<quarn::String> get_temporaryCachePath();
    // http and https addresses only, handed to the desktop's opener.
    static void OpenURL(quarn::Ref<quarn::String> url);
    static void set_targetFrameRate(std::int32_t value);
    // The engine's language number of the user's language.
    static std::int32_t get_systemLanguage();
    // Mode bits: UserAuthorization (1 camera, 2 microphone).
    static quarn::Ref<AsyncOperation> RequestUserAuthorization(UserAuthorization mode);
    static bool HasUserAuthorization(UserAuthorization mode);

    static inline quarn::Ref<LowMemoryCallback> lowMemory;
    static inline quarn::Ref<LogCallback> s_LogCallbackHandler;
    static inline quarn::Ref<LogCallback> s_LogCallbackHandlerThreaded;

    QUARN_CLASS("OmbraEngine", Application, quarn::Object)
    {
        QUARN_METHOD(add_logCallback);
        QUARN_METHOD(remove_logCallback);
        QUARN_METHOD(CallLogCallback);
        QUARN_METHOD(CallLowMemory);
        QUARN_METHOD(ExternalCall);
        QUARN_METHOD(Quit);
        QUARN_METHOD(get_isPlaying);
        QUARN_METHOD(get_isEditor);
        QUARN_METHOD(get_platform);
        QUARN_METHOD_AS("CaptureScreenshot", static_cast<void (*)(quarn::Ref<quarn::String>, std::int32_t)>(
                                                 &Application::CaptureScreenshot));
        QUARN_METHOD_AS("CaptureScreenshot",
                        static_cast<void (*)(quarn::Ref<quarn::String>)>(&Application::CaptureScreenshot));
        QUARN_METHOD(get_dataPath);
        QUARN_METHOD(get_streamingAssetsPath);
        QUARN_METHOD(get_persistentDataPath);
        QUARN_METHOD(get_temporaryCachePath);
        QUARN_METHOD(OpenURL);
        QUARN_METHOD(set_targetFrameRate);
        QUARN_METHOD(get_systemLanguage);
        QUARN_METHOD(RequestUserAuthorization);
        QUARN_METHOD(HasUserAuthorization);
    }
};

// The engine's questions about attributes of script classes. The class chain
// of a type is the type and its bases, stopping before QuarnBehaviour.
class AttributeHelperEngine final : public quarn::Object
{
public:
    // The class nearest to QuarnBehaviour that declares
    // DisallowMultipleInclusionAttribute itself, or null.
    static quarn::Ref<quarn::SystemType> GetParentTypeDisallowingMultipleInclusion(quarn::Ref<quarn::SystemType> type);
    // The types of the RequiredComponentsAttribute instances along the chain:
    // exactly the three (nulls kept) for one attribute directly on a class
    // whose base is QuarnBehaviour; otherwise the non-null ones in order; null
    // when there are none.
    static quarn::Ref<quarn::Array<quarn::Ref<quarn::SystemType>>> GetRequiredComponents(
        quarn::Ref<quarn::SystemType> klass);
    static bool CheckIsEditorScript(quarn::Ref<quarn::SystemType> klass);
    // The order a DefaultExecutionOrder attribute on the class (or a base) gives; 0 without one.
    static std::int32_t GetDefaultExecutionOrderFor(quarn::Ref<quarn::SystemType> klass);

    QUARN_CLASS("OmbraEngine", AttributeHelperEngine, quarn::Object)
    {
        QUARN_METHOD(GetParentTypeDisallowingMultipleInclusion);
        QUARN_METHOD(GetRequiredComponents);
        QUARN_METHOD(CheckIsEditorScript);
        QUARN_METHOD(GetDefaultExecutionOrderFor);
    }
};

// The physical displays as the engine lists them: rebuilt by the engine when
// the set of displays changes (RecreateDisplayList), then announced
// separately (FireDisplaysUpdated). Before the engine's first list there is
// one default display with native pointer zero. Main thread only.
class Display final : public quarn::Object
{
public:
    using DisplaysUpdatedCallback = quarn::Delegate<void()>;

    void* nativeDisplay = nullptr;

    Display() = default;
    explicit Display(void* display) : nativeDisplay(display) {}

    // The sizes in pixels the shell reports for this display's native
    // handle: the size the engine renders at and the screen's own size. 0
    // for a handle the shell no longer lists.
    std::int32_t get_renderingWidth();
    std::int32_t get_renderingHeight();
    std::int32_t get_systemWidth();
    std::int32_t get_systemHeight();

    // Every display, the main one first (the class's static initialiser runs
    // first: the one default display).
    static quarn::Ref<quarn::Array<quarn::Ref<Display>>> get_displays();
    static quarn::Ref<Display> get_main();
    // A new Display per native pointer, the main one that of the first. A
    // null array raises NullReferenceException; an empty one leaves the empty
    // list and raises IndexOutOfRangeException (the main display stays).
    static void RecreateDisplayList(quarn::Ref<quarn::Array<void*>> nativeDisplay);
    // Calls onDisplaysUpdated when there is one.
    static void FireDisplaysUpdated();

    static inline quarn::Ref<DisplaysUpdatedCallback> onDisplaysUpdated;

    QUARN_CLASS("OmbraEngine", Display, quarn::Object)
    {
        QUARN_FIELD(nativeDisplay);
        QUARN_METHOD(get_renderingWidth);
        QUARN_METHOD(get_renderingHeight);
        QUARN_METHOD(get_systemWidth);
        QUARN_METHOD(get_systemHeight);
        QUARN_METHOD(get_displays);
        QUARN_METHOD(get_main);
        QUARN_METHOD(RecreateDisplayList);
        QUARN_METHOD(FireDisplaysUpdated);
    }

private:
    static void RunStaticInitializer();
    // (width, height) from one of the two extent calls.
    static void GetRenderingExt(void* display, std::int32_t* width, std::int32_t* height);
    static void GetSystemExt(void* display, std::int32_t* width, std::int32_t* height);
    static inline quarn::Ref<quarn::Array<quarn::Ref<Display>>> s_Displays;
    static inline quarn::Ref<Display> s_MainDisplay;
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

// A curve whose keys live in a native curve (m_Ptr, the first field). The
// managed constructors create it through "Init", the finaliser frees it
// through "Cleanup". A curve made by the C++ default constructor has no
// native curve until its managed constructor (Construct) runs.
class AnimationCurve final : public quarn::Object
{
public:
    void* m_Ptr = nullptr;

    AnimationCurve() = default;
    // A curve of the keys, sorted by time (null: no keys).
    explicit AnimationCurve(quarn::Ref<quarn::Array<Keyframe>> keys) { Init(keys); }
    ~AnimationCurve() noexcept(false);
    void Construct() { Init(nullptr); }
    void Init(quarn::Ref<quarn::Array<Keyframe>> keys);
    void Cleanup();

    QUARN_CLASS("OmbraEngine", AnimationCurve, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_CONSTRUCTOR(Construct);
        QUARN_METHOD(Init, quarn::MethodFlags::Private);
        QUARN_METHOD(Cleanup, quarn::MethodFlags::Private);
    }
};

// A colour gradient kept natively, as AnimationCurve keeps its keys.
class Gradient final : public quarn::Object
{
public:
    void* m_Ptr = nullptr;

    ~Gradient() noexcept(false);
    void Construct() { Init(); }
    void Init();
    void Cleanup();

    QUARN_CLASS("OmbraEngine", Gradient, quarn::Object)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
        QUARN_CONSTRUCTOR(Construct);
        QUARN_METHOD(Init, quarn::MethodFlags::Private);
        QUARN_METHOD(Cleanup, quarn::MethodFlags::Private);
    }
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

namespace OmbraEngine::Experimental::Director
{

// A native playable as managed code holds it: the handle node and the version
// the node had when the handle was taken (stale once the native object goes).
struct PlayableHandle
{
    void* m_Handle = nullptr;
    std::int32_t m_Version = 0;

    // Whether the engine's graph still holds the node at this version.
    bool IsValid() { return IsValidInternal(this); }
    static bool IsValidInternal(PlayableHandle* handle);

    // Equal when both handle and version are; false for anything but a
    // boxed PlayableHandle.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    bool operator==(const PlayableHandle& other) const
    {
        return m_Handle == other.m_Handle && m_Version == other.m_Version;
    }
    static bool op_Equality(PlayableHandle x, PlayableHandle y) { return x == y; }
    static bool op_Inequality(PlayableHandle x, PlayableHandle y) { return !(x == y); }
    // The handle's low 32 bits XOR the version.
    std::int32_t GetHashCode() const
    {
        return std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(m_Handle))) ^ m_Version;
    }

    QUARN_STRUCT("OmbraEngine.Experimental.Director", PlayableHandle)
    {
        QUARN_FIELD(m_Handle, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Version, quarn::FieldFlags::Private);
        QUARN_METHOD(IsValid);
        QUARN_METHOD(IsValidInternal, quarn::MethodFlags::Private);
        QUARN_METHOD_AS(
            "Equals", static_cast<bool (PlayableHandle::*)(quarn::Ref<quarn::Object>) const>(&PlayableHandle::Equals));
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(op_Equality);
        QUARN_METHOD(op_Inequality);
    }
};

// What a script playable's "OnPlayStateChanged" receives about the evaluation
// (the engine passes its own record of this layout): the graph's frame id,
// the delta time, the weights and speed along the path, and flags (1:
// evaluated while the world is not playing).
struct FrameData
{
    std::uint64_t m_FrameID = 0;
    double m_DeltaTime = 0.0;
    float m_Weight = 0.0f;
    float m_EffectiveWeight = 0.0f;
    double m_EffectiveSpeed = 0.0;
    std::int32_t m_Flags = 0;

    QUARN_STRUCT("OmbraEngine.Experimental.Director", FrameData)
    {
        QUARN_FIELD(m_FrameID, quarn::FieldFlags::Private);
        QUARN_FIELD(m_DeltaTime, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Weight, quarn::FieldFlags::Private);
        QUARN_FIELD(m_EffectiveWeight, quarn::FieldFlags::Private);
        QUARN_FIELD(m_EffectiveSpeed, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Flags, quarn::FieldFlags::Private);
    }
};

enum class PlayState : std::int32_t
{
    Paused = 0,
    Playing = 1,
};
QUARN_ENUM("OmbraEngine.Experimental.Director", PlayState);

// The managed side of a native playable: its handle, in place.
class Playable : public quarn::Object
{
public:
    PlayableHandle handle;

    // The playable's handle; a null playable raises NullReferenceException.
    static PlayableHandle op_Implicit(quarn::Ref<Playable> playable) { return playable->handle; }

    QUARN_CLASS("OmbraEngine.Experimental.Director", Playable, quarn::Object)
    {
        QUARN_FIELD(handle, quarn::FieldFlags::Private);
        QUARN_METHOD(op_Implicit);
    }
};

// The base of script-defined playables. The engine's graph finds the six
// callbacks by name on the script's class and its bases down to this one;
// these defaults do nothing. A callback gets as many of (frame, play state)
// as it declares.
class ScriptPlayable : public Playable
{
public:
    virtual void PrepareFrame(FrameData) {}
    virtual void ProcessFrame(FrameData) {}
    virtual void OnDestroy() {}
    virtual void OnPlayStateChanged(FrameData, PlayState) {}
    virtual void OnGraphStart() {}
    virtual void OnGraphStop() {}

    QUARN_CLASS("OmbraEngine.Experimental.Director", ScriptPlayable, Playable)
    {
        QUARN_METHOD(PrepareFrame, quarn::MethodFlags::Virtual);
        QUARN_METHOD(ProcessFrame, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnDestroy, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnPlayStateChanged, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnGraphStart, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnGraphStop, quarn::MethodFlags::Virtual);
    }
};

}  // namespace OmbraEngine::Experimental::Director

namespace OmbraEngine::Experimental::Rendering
{

// The engine's render loop as a scriptable pipeline sees it: a native pointer.
struct ScriptableRenderContext
{
    void* m_Ptr = nullptr;

    ScriptableRenderContext() = default;
    explicit ScriptableRenderContext(void* ptr) : m_Ptr(ptr) {}

    QUARN_STRUCT("OmbraEngine.Experimental.Rendering", ScriptableRenderContext)
    {
        QUARN_FIELD(m_Ptr, quarn::FieldFlags::Private);
    }
};

// A script-defined pipeline: renders the cameras it is given until it says
// it is disposed.
class IPipeline
{
public:
    virtual bool get_isDisposed() = 0;
    virtual void Render(ScriptableRenderContext renderContext,
                        quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras) = 0;

    QUARN_INTERFACE("OmbraEngine.Experimental.Rendering", IPipeline)
    {
        QUARN_METHOD(get_isDisposed);
        QUARN_METHOD(Render);
    }

protected:
    ~IPipeline() = default;
};

// The asset a pipeline is made from; it keeps the pipelines it created.
class IPipelineAsset
{
public:
    // Drops every pipeline the asset created.
    virtual void ReleasePipelines() = 0;
    // A new object implementing IPipeline.
    virtual quarn::Ref<quarn::Object> CreatePipeline() = 0;

    QUARN_INTERFACE("OmbraEngine.Experimental.Rendering", IPipelineAsset)
    {
        QUARN_METHOD(ReleasePipelines);
        QUARN_METHOD(CreatePipeline);
    }

protected:
    ~IPipelineAsset() = default;
};

// How the engine hands its cameras to a script-defined pipeline. The asset
// the engine passes selects the pipeline: a new asset releases the previous
// asset's pipelines; a pipeline that reports itself disposed is replaced by a
// new one from the asset at the next render. Main thread only; exceptions
// from the script's pipeline reach the engine's managed invocation.
class RenderPipelineManager final : public quarn::Object
{
public:
    // Releases the current asset's pipelines and forgets asset and pipeline.
    static void CleanupRenderPipeline();
    // False without an asset; otherwise makes sure a live pipeline exists.
    static bool PrepareRenderPipeline(quarn::Ref<quarn::Object> pipe);
    // Renders the cameras through the asset's pipeline; false without an asset.
    static bool DoRenderLoop_Internal(quarn::Ref<quarn::Object> pipe,
                                      quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras, void* loopPtr);

    static quarn::Ref<quarn::Object> get_currentPipeline() { return s_CurrentPipeline; }
    static void set_currentPipeline(quarn::Ref<quarn::Object> value) { s_CurrentPipeline = value; }

    QUARN_CLASS("OmbraEngine.Experimental.Rendering", RenderPipelineManager, quarn::Object)
    {
        QUARN_METHOD(CleanupRenderPipeline);
        QUARN_METHOD(PrepareRenderPipeline);
        QUARN_METHOD(DoRenderLoop_Internal);
        QUARN_METHOD(get_currentPipeline);
        QUARN_METHOD(set_currentPipeline, quarn::MethodFlags::Private);
    }

private:
    static inline quarn::Ref<quarn::Object> s_CurrentPipelineAsset;
    static inline quarn::Ref<quarn::Object> s_CurrentPipeline;
};

}  // namespace OmbraEngine::Experimental::Rendering
