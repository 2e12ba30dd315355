#pragma once
// The engine's tables of managed classes and methods, looked up by name once
// and read by every caller afterwards: the engine-library table (161 entries
// in "OmbraEngine.dll"), the core-library table (held by the script manager)
// and the audio module's table.
//
// Contract:
// - A table getter returns the current table; the first call builds it
//   (reporting each required entry that is missing, see ScriptingClassLookup.h)
//   and puts its builder on the builder list, so that RebuildScriptingClassTables
//   (run when the script manager has opened its assemblies) builds it anew.
// - Optional entries that are missing are null without a report; callers test
//   every entry for null before use.
// - Main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

enum ScriptingTableEntryNeed : uint8_t
{
    kRequired = 0,
    kOptional = 1,
};

// CLASS(member, namespace, class, need) and METHOD(member, namespace, class,
// method, need): the engine-library table, in build order.
#define OMBRA_CORE_SCRIPTING_CLASSES(CLASS, METHOD)                                                                    \
    CLASS(underscoreAndroidJNIHelper, "OmbraEngine", "_AndroidJNIHelper", kOptional)                                   \
    CLASS(androidJNIHelper, "OmbraEngine", "AndroidJNIHelper", kOptional)                                              \
    CLASS(animationCurve, "OmbraEngine", "AnimationCurve", kRequired)                                                  \
    METHOD(application_CallLogCallback, "OmbraEngine", "Application", "CallLogCallback", kRequired)                    \
    METHOD(application_CallLowMemory, "OmbraEngine", "Application", "CallLowMemory", kRequired)                        \
    CLASS(assemblyIsEditorAssembly, "OmbraEngine", "AssemblyIsEditorAssembly", kRequired)                              \
    CLASS(assetBundleCreateRequest, "OmbraEngine", "AssetBundleCreateRequest", kRequired)                              \
    CLASS(assetBundleRequest, "OmbraEngine", "AssetBundleRequest", kRequired)                                          \
    CLASS(asyncOperation, "OmbraEngine", "AsyncOperation", kRequired)                                                  \
    CLASS(atomicSafetyHandle, "OmbraEngine", "AtomicSafetyHandle", kOptional)                                          \
    METHOD(attributeHelperEngine_CheckIsEditorScript, "OmbraEngine", "AttributeHelperEngine", "CheckIsEditorScript",   \
           kRequired)                                                                                                  \
    METHOD(attributeHelperEngine_GetDefaultExecutionOrderFor, "OmbraEngine", "AttributeHelperEngine",                  \
           "GetDefaultExecutionOrderFor", kRequired)                                                                   \
    METHOD(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "OmbraEngine", "AttributeHelperEngine",    \
           "GetParentTypeDisallowingMultipleInclusion", kRequired)                                                     \
    METHOD(attributeHelperEngine_GetRequiredComponents, "OmbraEngine", "AttributeHelperEngine",                        \
           "GetRequiredComponents", kRequired)                                                                         \
    CLASS(behaviour, "OmbraEngine", "Behaviour", kOptional)                                                            \
    CLASS(bitStream, "OmbraEngine", "BitStream", kOptional)                                                            \
    CLASS(boneWeight, "OmbraEngine", "BoneWeight", kOptional)                                                          \
    CLASS(bounds, "OmbraEngine", "Bounds", kOptional)                                                                  \
    CLASS(cacheIndex, "OmbraEngine", "CacheIndex", kOptional)                                                          \
    CLASS(camera, "OmbraEngine", "Camera", kOptional)                                                                  \
    METHOD(camera_FireOnPostRender, "OmbraEngine", "Camera", "FireOnPostRender", kRequired)                            \
    METHOD(camera_FireOnPreCull, "OmbraEngine", "Camera", "FireOnPreCull", kRequired)                                  \
    METHOD(camera_FireOnPreRender, "OmbraEngine", "Camera", "FireOnPreRender", kRequired)                              \
    CLASS(allocator, "OmbraEngine.Collections", "Allocator", kOptional)                                                \
    CLASS(deallocateOnJobCompletionAttribute, "OmbraEngine.Collections", "DeallocateOnJobCompletionAttribute",         \
          kRequired)                                                                                                   \
    CLASS(nativeContainerAttribute, "OmbraEngine.Collections", "NativeContainerAttribute", kRequired)                  \
    CLASS(nativeContainerSupportsAtomicWriteAttribute, "OmbraEngine.Collections",                                      \
          "NativeContainerSupportsAtomicWriteAttribute", kRequired)                                                    \
    CLASS(nativeContainerSupportsMinMaxWriteRestrictionAttribute, "OmbraEngine.Collections",                           \
          "NativeContainerSupportsMinMaxWriteRestrictionAttribute", kRequired)                                         \
    CLASS(readOnlyAttribute, "OmbraEngine.Collections", "ReadOnlyAttribute", kRequired)                                \
    CLASS(readWriteAttribute, "OmbraEngine.Collections", "ReadWriteAttribute", kRequired)                              \
    CLASS(writeOnlyAttribute, "OmbraEngine.Collections", "WriteOnlyAttribute", kRequired)                              \
    CLASS(color, "OmbraEngine", "Color", kOptional)                                                                    \
    CLASS(color32, "OmbraEngine", "Color32", kOptional)                                                                \
    CLASS(component, "OmbraEngine", "Component", kRequired)                                                            \
    CLASS(contextMenu, "OmbraEngine", "ContextMenu", kRequired)                                                        \
    CLASS(coroutine, "OmbraEngine", "Coroutine", kRequired)                                                            \
    METHOD(cullingGroup_SendEvents, "OmbraEngine", "CullingGroup", "SendEvents", kRequired)                            \
    CLASS(defaultExecutionOrder, "OmbraEngine", "DefaultExecutionOrder", kOptional)                                    \
    CLASS(diagnosticSwitch, "OmbraEngine", "DiagnosticSwitch", kOptional)                                              \
    METHOD(diagnosticSwitch_AppendDiagnosticSwitchToList, "OmbraEngine", "DiagnosticSwitch",                           \
           "AppendDiagnosticSwitchToList", kOptional)                                                                  \
    CLASS(display, "OmbraEngine", "Display", kOptional)                                                                \
    METHOD(display_FireDisplaysUpdated, "OmbraEngine", "Display", "FireDisplaysUpdated", kRequired)                    \
    METHOD(display_RecreateDisplayList, "OmbraEngine", "Display", "RecreateDisplayList", kRequired)                    \
    METHOD(enumInfo_CreateEnumInfoFromNativeEnum, "OmbraEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum",           \
           kOptional)                                                                                                  \
    CLASS(ombraEventBase, "OmbraEngine.Events", "OmbraEventBase", kOptional)                                           \
    CLASS(playable, "OmbraEngine.Experimental.Director", "Playable", kRequired)                                        \
    CLASS(playableGraph, "OmbraEngine.Experimental.Director", "PlayableGraph", kOptional)                              \
    CLASS(playableHandle, "OmbraEngine.Experimental.Director", "PlayableHandle", kOptional)                            \
    CLASS(playableOutput, "OmbraEngine.Experimental.Director", "PlayableOutput", kOptional)                            \
    CLASS(scriptPlayable, "OmbraEngine.Experimental.Director", "ScriptPlayable", kRequired)                            \
    CLASS(scriptPlayableOutput, "OmbraEngine.Experimental.Director", "ScriptPlayableOutput", kOptional)                \
    CLASS(cullingParameters, "OmbraEngine.Experimental.Rendering", "CullingParameters", kOptional)                     \
    CLASS(cullResults, "OmbraEngine.Experimental.Rendering", "CullResults", kOptional)                                 \
    CLASS(drawShadowsSettings, "OmbraEngine.Experimental.Rendering", "DrawShadowsSettings", kOptional)                 \
    METHOD(renderPipelineManager_DoRenderLoop_Internal, "OmbraEngine.Experimental.Rendering", "RenderPipelineManager", \
           "DoRenderLoop_Internal", kRequired)                                                                         \
    METHOD(renderPipelineManager_CleanupRenderPipeline, "OmbraEngine.Experimental.Rendering", "RenderPipelineManager", \
           "CleanupRenderPipeline", kRequired)                                                                         \
    CLASS(shadowSplitData, "OmbraEngine.Experimental.Rendering", "ShadowSplitData", kOptional)                         \
    CLASS(visibleLight, "OmbraEngine.Experimental.Rendering", "VisibleLight", kOptional)                               \
    CLASS(visibleReflectionProbe, "OmbraEngine.Experimental.Rendering", "VisibleReflectionProbe", kOptional)           \
    CLASS(exposedReference, "OmbraEngine", "ExposedReference`1", kOptional)                                            \
    CLASS(gradient, "OmbraEngine", "Gradient", kRequired)                                                              \
    CLASS(gradientAlphaKey, "OmbraEngine", "GradientAlphaKey", kOptional)                                              \
    CLASS(gradientColorKey, "OmbraEngine", "GradientColorKey", kOptional)                                              \
    CLASS(helpURLAttribute, "OmbraEngine", "HelpURLAttribute", kOptional)                                              \
    CLASS(hideInInspector, "OmbraEngine", "HideInInspector", kOptional)                                                \
    CLASS(hostData, "OmbraEngine", "HostData", kOptional)                                                              \
    CLASS(imageEffectOpaque, "OmbraEngine", "ImageEffectOpaque", kOptional)                                            \
    CLASS(imageEffectTransformsToLDR, "OmbraEngine", "ImageEffectTransformsToLDR", kOptional)                          \
    CLASS(localNotification, "OmbraEngine.iOS", "LocalNotification", kRequired)                                        \
    CLASS(onDemandResourcesRequest, "OmbraEngine.iOS", "OnDemandResourcesRequest", kOptional)                          \
    CLASS(remoteNotification, "OmbraEngine.iOS", "RemoteNotification", kRequired)                                      \
    CLASS(iSerializationCallbackReceiver, "OmbraEngine", "ISerializationCallbackReceiver", kRequired)                  \
    METHOD(iSerializationCallbackReceiver_OnAfterDeserialize, "OmbraEngine", "ISerializationCallbackReceiver",         \
           "OnAfterDeserialize", kOptional)                                                                            \
    METHOD(iSerializationCallbackReceiver_OnBeforeSerialize, "OmbraEngine", "ISerializationCallbackReceiver",          \
           "OnBeforeSerialize", kOptional)                                                                             \
    CLASS(keyframe, "OmbraEngine", "Keyframe", kRequired)                                                              \
    CLASS(layerMask, "OmbraEngine", "LayerMask", kOptional)                                                            \
    CLASS(lightmapData, "OmbraEngine", "LightmapData", kOptional)                                                      \
    CLASS(lOD, "OmbraEngine", "LOD", kOptional)                                                                        \
    CLASS(matrix4x4, "OmbraEngine", "Matrix4x4", kOptional)                                                            \
    CLASS(quarnBehaviour, "OmbraEngine", "QuarnBehaviour", kRequired)                                                  \
    METHOD(playerConnection_ConnectedCallbackInternal, "OmbraEngine.Networking.PlayerConnection", "PlayerConnection",  \
           "ConnectedCallbackInternal", kRequired)                                                                     \
    METHOD(playerConnection_DisconnectedCallback, "OmbraEngine.Networking.PlayerConnection", "PlayerConnection",       \
           "DisconnectedCallback", kRequired)                                                                          \
    METHOD(playerConnection_MessageCallbackInternal, "OmbraEngine.Networking.PlayerConnection", "PlayerConnection",    \
           "MessageCallbackInternal", kRequired)                                                                       \
    CLASS(networkMessageInfo, "OmbraEngine", "NetworkMessageInfo", kOptional)                                          \
    CLASS(networkPlayer, "OmbraEngine", "NetworkPlayer", kOptional)                                                    \
    CLASS(networkViewID, "OmbraEngine", "NetworkViewID", kOptional)                                                    \
    CLASS(object, "OmbraEngine", "Object", kRequired)                                                                  \
    CLASS(plane, "OmbraEngine", "Plane", kOptional)                                                                    \
    CLASS(preferBinarySerialization, "OmbraEngine", "PreferBinarySerialization", kRequired)                            \
    CLASS(proceduralPropertyDescription, "OmbraEngine", "ProceduralPropertyDescription", kOptional)                    \
    CLASS(customSampler, "OmbraEngine.Profiling", "CustomSampler", kOptional)                                          \
    CLASS(recorder, "OmbraEngine.Profiling", "Recorder", kOptional)                                                    \
    CLASS(sampler, "OmbraEngine.Profiling", "Sampler", kOptional)                                                      \
    CLASS(propertyName, "OmbraEngine", "PropertyName", kOptional)                                                      \
    CLASS(quaternion, "OmbraEngine", "Quaternion", kOptional)                                                          \
    CLASS(rect, "OmbraEngine", "Rect", kOptional)                                                                      \
    CLASS(rectOffset, "OmbraEngine", "RectOffset", kOptional)                                                          \
    METHOD(rectTransform_SendReapplyDrivenProperties, "OmbraEngine", "RectTransform", "SendReapplyDrivenProperties",   \
           kRequired)                                                                                                  \
    CLASS(commandBuffer, "OmbraEngine.Rendering", "CommandBuffer", kOptional)                                          \
    CLASS(graphicsDeviceType, "OmbraEngine.Rendering", "GraphicsDeviceType", kOptional)                                \
    CLASS(reflectionProbeBlendInfo, "OmbraEngine.Rendering", "ReflectionProbeBlendInfo", kOptional)                    \
    CLASS(sphericalHarmonicsL2, "OmbraEngine.Rendering", "SphericalHarmonicsL2", kOptional)                            \
    CLASS(renderTexture, "OmbraEngine", "RenderTexture", kOptional)                                                    \
    CLASS(resolution, "OmbraEngine", "Resolution", kOptional)                                                          \
    CLASS(resourceRequest, "OmbraEngine", "ResourceRequest", kRequired)                                                \
    CLASS(rPC, "OmbraEngine", "RPC", kOptional)                                                                        \
    CLASS(sceneManager, "OmbraEngine.SceneManagement", "SceneManager", kRequired)                                      \
    METHOD(sceneManager_Internal_ActiveSceneChanged, "OmbraEngine.SceneManagement", "SceneManager",                    \
           "Internal_ActiveSceneChanged", kRequired)                                                                   \
    METHOD(sceneManager_Internal_SceneLoaded, "OmbraEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded",   \
           kRequired)                                                                                                  \
    METHOD(sceneManager_Internal_SceneUnloaded, "OmbraEngine.SceneManagement", "SceneManager",                         \
           "Internal_SceneUnloaded", kRequired)                                                                        \
    CLASS(scriptableObject, "OmbraEngine", "ScriptableObject", kRequired)                                              \
    METHOD(sendMouseEvents_DoSendMouseEvents, "OmbraEngine", "SendMouseEvents", "DoSendMouseEvents", kRequired)        \
    METHOD(sendMouseEvents_SetMouseMoved, "OmbraEngine", "SendMouseEvents", "SetMouseMoved", kRequired)                \
    CLASS(formerlySerializedAsAttribute, "OmbraEngine.Serialization", "FormerlySerializedAsAttribute", kRequired)      \
    CLASS(serializeField, "OmbraEngine", "SerializeField", kRequired)                                                  \
    CLASS(serializePrivateVariables, "OmbraEngine", "SerializePrivateVariables", kRequired)                            \
    CLASS(setupCoroutine, "OmbraEngine", "SetupCoroutine", kRequired)                                                  \
    METHOD(setupCoroutine_InvokeMember, "OmbraEngine", "SetupCoroutine", "InvokeMember", kRequired)                    \
    METHOD(setupCoroutine_InvokeMoveNext, "OmbraEngine", "SetupCoroutine", "InvokeMoveNext", kRequired)                \
    CLASS(gameCenterPlatform, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", kRequired)               \
    METHOD(gameCenterPlatform_AchievementCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter",                    \
           "GameCenterPlatform", "AchievementCallbackWrapper", kRequired)                                              \
    METHOD(gameCenterPlatform_AuthenticateCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter",                   \
           "GameCenterPlatform", "AuthenticateCallbackWrapper", kRequired)                                             \
    METHOD(gameCenterPlatform_ClearAchievementDescriptions, "OmbraEngine.SocialPlatforms.GameCenter",                  \
           "GameCenterPlatform", "ClearAchievementDescriptions", kRequired)                                            \
    METHOD(gameCenterPlatform_ClearFriends, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",            \
           "ClearFriends", kRequired)                                                                                  \
    METHOD(gameCenterPlatform_ClearUsers, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",              \
           "ClearUsers", kRequired)                                                                                    \
    METHOD(gameCenterPlatform_LeaderboardCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter",                    \
           "GameCenterPlatform", "LeaderboardCallbackWrapper", kRequired)                                              \
    METHOD(gameCenterPlatform_PopulateLocalUser, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",       \
           "PopulateLocalUser", kRequired)                                                                             \
    METHOD(gameCenterPlatform_ProgressCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", \
           "ProgressCallbackWrapper", kRequired)                                                                       \
    METHOD(gameCenterPlatform_SafeSetUserImage, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",        \
           "SafeSetUserImage", kRequired)                                                                              \
    METHOD(gameCenterPlatform_ScoreCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",    \
           "ScoreCallbackWrapper", kRequired)                                                                          \
    METHOD(gameCenterPlatform_ScoreLoaderCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter",                    \
           "GameCenterPlatform", "ScoreLoaderCallbackWrapper", kRequired)                                              \
    METHOD(gameCenterPlatform_SetAchievementDescription, "OmbraEngine.SocialPlatforms.GameCenter",                     \
           "GameCenterPlatform", "SetAchievementDescription", kRequired)                                               \
    METHOD(gameCenterPlatform_SetAchievementDescriptionImage, "OmbraEngine.SocialPlatforms.GameCenter",                \
           "GameCenterPlatform", "SetAchievementDescriptionImage", kRequired)                                          \
    METHOD(gameCenterPlatform_SetFriendImage, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",          \
           "SetFriendImage", kRequired)                                                                                \
    METHOD(gameCenterPlatform_SetFriends, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",              \
           "SetFriends", kRequired)                                                                                    \
    METHOD(gameCenterPlatform_SetUser, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser",      \
           kRequired)                                                                                                  \
    METHOD(gameCenterPlatform_SetUserImage, "OmbraEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",            \
           "SetUserImage", kRequired)                                                                                  \
    METHOD(gameCenterPlatform_TriggerAchievementDescriptionCallback, "OmbraEngine.SocialPlatforms.GameCenter",         \
           "GameCenterPlatform", "TriggerAchievementDescriptionCallback", kRequired)                                   \
    METHOD(gameCenterPlatform_TriggerFriendsCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter",                 \
           "GameCenterPlatform", "TriggerFriendsCallbackWrapper", kRequired)                                           \
    METHOD(gameCenterPlatform_TriggerResetAchievementCallback, "OmbraEngine.SocialPlatforms.GameCenter",               \
           "GameCenterPlatform", "TriggerResetAchievementCallback", kRequired)                                         \
    METHOD(gameCenterPlatform_TriggerUsersCallbackWrapper, "OmbraEngine.SocialPlatforms.GameCenter",                   \
           "GameCenterPlatform", "TriggerUsersCallbackWrapper", kRequired)                                             \
    CLASS(gcAchievementData, "OmbraEngine.SocialPlatforms.GameCenter", "GcAchievementData", kRequired)                 \
    CLASS(gcAchievementDescriptionData, "OmbraEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData",      \
          kRequired)                                                                                                   \
    CLASS(gcScoreData, "OmbraEngine.SocialPlatforms.GameCenter", "GcScoreData", kRequired)                             \
    CLASS(gcUserProfileData, "OmbraEngine.SocialPlatforms.GameCenter", "GcUserProfileData", kRequired)                 \
    METHOD(stackTraceUtility_ExtractStackTrace, "OmbraEngine", "StackTraceUtility", "ExtractStackTrace", kRequired)    \
    METHOD(stackTraceUtility_PostprocessStacktrace, "OmbraEngine", "StackTraceUtility", "PostprocessStacktrace",       \
           kRequired)                                                                                                  \
    METHOD(stackTraceUtility_ExtractStringFromExceptionInternal, "OmbraEngine", "StackTraceUtility",                   \
           "ExtractStringFromExceptionInternal", kRequired)                                                            \
    METHOD(stackTraceUtility_SetProjectFolder, "OmbraEngine", "StackTraceUtility", "SetProjectFolder", kRequired)      \
    CLASS(texture, "OmbraEngine", "Texture", kOptional)                                                                \
    CLASS(trackedReference, "OmbraEngine", "TrackedReference", kOptional)                                              \
    METHOD(unhandledExceptionHandler_RegisterUECatcher, "OmbraEngine", "UnhandledExceptionHandler",                    \
           "RegisterUECatcher", kRequired)                                                                             \
    CLASS(ombraException, "OmbraEngine", "OmbraException", kRequired)                                                  \
    CLASS(vector2, "OmbraEngine", "Vector2", kOptional)                                                                \
    CLASS(vector3, "OmbraEngine", "Vector3", kOptional)                                                                \
    CLASS(vector4, "OmbraEngine", "Vector4", kOptional)                                                                \
    CLASS(waitForEndOfFrame, "OmbraEngine", "WaitForEndOfFrame", kRequired)                                            \
    CLASS(waitForFixedUpdate, "OmbraEngine", "WaitForFixedUpdate", kRequired)                                          \
    CLASS(waitForSeconds, "OmbraEngine", "WaitForSeconds", kRequired)                                                  \
    CLASS(wWW, "OmbraEngine", "WWW", kOptional)                                                                        \
    CLASS(yieldInstruction, "OmbraEngine", "YieldInstruction", kOptional)

struct CoreScriptingClasses
{
#define OMBRA_CORE_CLASS_MEMBER(member, ns, name, need) ScriptingClassPtr member;
#define OMBRA_CORE_METHOD_MEMBER(member, ns, className, method, need) ScriptingMethodPtr member;
    OMBRA_CORE_SCRIPTING_CLASSES(OMBRA_CORE_CLASS_MEMBER, OMBRA_CORE_METHOD_MEMBER)
#undef OMBRA_CORE_CLASS_MEMBER
#undef OMBRA_CORE_METHOD_MEMBER
};

// CLASS(member, namespace, class) and METHOD(member, namespace, class,
// method): the core-library table in fill order (all entries required). The
// engine image and the array class of Single complete it.
#define OMBRA_COMMON_SCRIPTING_CLASSES(CLASS, METHOD)                                   \
    CLASS(iEnumerator, "System.Collections", "IEnumerator")                             \
    CLASS(object, "System", "Object")                                                   \
    CLASS(valueType, "System", "ValueType")                                             \
    CLASS(attribute, "System", "Attribute")                                             \
    CLASS(string, "System", "String")                                                   \
    CLASS(int_32, "System", "Int32")                                                    \
    CLASS(floatSingle, "System", "Single")                                              \
    CLASS(floatDouble, "System", "Double")                                              \
    CLASS(sByte, "System", "SByte")                                                     \
    CLASS(byte, "System", "Byte")                                                       \
    CLASS(character, "System", "Char")                                                  \
    CLASS(intptr, "System", "IntPtr")                                                   \
    CLASS(uInt16, "System", "UInt16")                                                   \
    CLASS(uInt32, "System", "UInt32")                                                   \
    CLASS(uInt64, "System", "UInt64")                                                   \
    CLASS(int_16, "System", "Int16")                                                    \
    CLASS(int_64, "System", "Int64")                                                    \
    CLASS(boolean, "System", "Boolean")                                                 \
    CLASS(multicastDelegate, "System", "MulticastDelegate")                             \
    CLASS(attributeUsageAttribute, "System", "AttributeUsageAttribute")                 \
    CLASS(hashtable, "System.Collections", "Hashtable")                                 \
    CLASS(arrayList, "System.Collections", "ArrayList")                                 \
    CLASS(iList, "System.Collections", "IList")                                         \
    CLASS(iDictionary, "System.Collections", "IDictionary")                             \
    CLASS(dateTime, "System", "DateTime")                                               \
    METHOD(iEnumerator_MoveNext, "System.Collections", "IEnumerator", "MoveNext")       \
    METHOD(iEnumerator_get_Current, "System.Collections", "IEnumerator", "get_Current") \
    METHOD(iDisposable_Dispose, "System", "IDisposable", "Dispose")                     \
    CLASS(enumClass, "System", "Enum")

struct CommonScriptingClasses
{
    ScriptingImagePtr engineImage;
#define OMBRA_COMMON_CLASS_MEMBER(member, ns, name) ScriptingClassPtr member;
#define OMBRA_COMMON_METHOD_MEMBER(member, ns, className, method) ScriptingMethodPtr member;
    OMBRA_COMMON_SCRIPTING_CLASSES(OMBRA_COMMON_CLASS_MEMBER, OMBRA_COMMON_METHOD_MEMBER)
#undef OMBRA_COMMON_CLASS_MEMBER
#undef OMBRA_COMMON_METHOD_MEMBER
    ScriptingClassPtr floatSingleArray;  // System.Single[]
};

// The audio and camera-device module's table (in "OmbraEngine.dll").
struct AudioScriptingClasses
{
    ScriptingMethodPtr audioClip_InvokePCMReaderCallback_Internal;
    ScriptingMethodPtr audioClip_InvokePCMSetPositionCallback_Internal;
    ScriptingMethodPtr audioSettings_InvokeOnAudioConfigurationChanged;
    ScriptingClassPtr webCamDevice;  // optional
};

// One row of a table, for walking it: which name fills which member.
struct ScriptingTableEntry
{
    const char* namespaze;
    const char* className;
    const char* methodName;  // null for a class entry
    ScriptingTableEntryNeed need;
    size_t offset;  // of the member in the table
};

inline constexpr const char* kEngineAssemblyName = "OmbraEngine.dll";

const CoreScriptingClasses& GetCoreScriptingClasses();
const AudioScriptingClasses& GetAudioScriptingClasses();
// The script manager's core-library table (all null without a manager).
const CommonScriptingClasses& GetCommonScriptingClasses();

// The rows of the engine-library table in build order.
const ScriptingTableEntry* GetCoreScriptingClassEntries(size_t& count);
// The value of a row in a table.
const void* GetScriptingTableEntryValue(const CoreScriptingClasses& table, const ScriptingTableEntry& entry);

// Builder list: at most 64 tables (the callback array's limit).
using ScriptingClassTableFunction = void (*)();
bool RegisterScriptingClassTable(ScriptingClassTableFunction builder, ScriptingClassTableFunction releaser);
// Builds every table on the builder list anew.
void RebuildScriptingClassTables();
// Releases every table built and empties the builder list (runtime stop).
void ReleaseScriptingClassTables();

// Fills a core-library table (reports each miss) with the engine image.
void BuildCommonScriptingClasses(CommonScriptingClasses& table, ScriptingImagePtr engineImage);
