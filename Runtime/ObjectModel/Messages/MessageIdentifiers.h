#pragma once
// The engine's messages, each declared once. Send and register callbacks with
// these objects (kOnDidAddComponent, kOnTransformChanged, ...); never declare
// a second ObjectMessage of the same name.
//
// X(Name, Options, ParameterType, ScriptParameterTypeName): ParameterType is a
// BuiltinType row of ClassTable.h, or None. Rows are in byte-wise name order;
// MessageHandler::Initialize moves the kMessageScriptMask ones to the front.

#include "Runtime/ObjectModel/Messages/ObjectMessage.h"

#define OMBRA_MESSAGE_TABLE(X)                                           \
    X(ForceRecreateCollider, 0, None, nullptr)                           \
    X(OnAnimatorIK, 13, Int, nullptr)                                    \
    X(OnAnimatorMove, 13, None, nullptr)                                 \
    X(OnAnimatorMoveBuiltin, 0, RootMotionData, nullptr)                 \
    X(OnApplicationFocus, 1, Bool, nullptr)                              \
    X(OnApplicationPause, 1, Bool, nullptr)                              \
    X(OnApplicationQuit, 1, None, nullptr)                               \
    X(OnBecameInvisible, 1, None, nullptr)                               \
    X(OnBecameVisible, 1, None, nullptr)                                 \
    X(OnBeforeTransformParentChanged, 1, None, nullptr)                  \
    X(OnCanvasGroupChanged, 1, None, nullptr)                            \
    X(OnCanvasHierarchyChanged, 1, None, nullptr)                        \
    X(OnCollisionEnter, 9, Collision, nullptr)                           \
    X(OnCollisionEnter2D, 9, Collision2D, nullptr)                       \
    X(OnCollisionExit, 9, Collision, nullptr)                            \
    X(OnCollisionExit2D, 9, Collision2D, nullptr)                        \
    X(OnCollisionStay, 9, Collision, nullptr)                            \
    X(OnCollisionStay2D, 9, Collision2D, nullptr)                        \
    X(OnCompositeColliderAdded, 0, CompositeCollider2D, nullptr)         \
    X(OnCompositeColliderRemoved, 0, CompositeCollider2D, nullptr)       \
    X(OnConnectedToServer, 1, None, nullptr)                             \
    X(OnControllerColliderHit, 1, QuarnObject, nullptr)                  \
    X(OnDidAddComponent, 0, Component, nullptr)                          \
    X(OnDidDeleteMotion, 0, None, nullptr)                               \
    X(OnDidModifyAnimatorController, 0, None, nullptr)                   \
    X(OnDidModifyAvatar, 0, None, nullptr)                               \
    X(OnDidModifyMesh, 0, None, nullptr)                                 \
    X(OnDidModifyMeshBounds, 0, None, nullptr)                           \
    X(OnDidModifyMeshDelete, 0, Mesh, nullptr)                           \
    X(OnDidModifyMotion, 0, None, nullptr)                               \
    X(OnDidModifyOverrideClip, 0, None, nullptr)                         \
    X(OnDidRemoveComponent, 0, Component, nullptr)                       \
    X(OnDidVelocityChange, 12, Vector3f, nullptr)                        \
    X(OnDisconnectedFromMasterServer, 1, Int, "NetworkDisconnection")    \
    X(OnDisconnectedFromServer, 1, Int, "NetworkDisconnection")          \
    X(OnFailedToConnect, 1, Int, "NetworkConnectionError")               \
    X(OnFailedToConnectToMasterServer, 1, Int, "NetworkConnectionError") \
    X(OnJointBreak, 1, Float, nullptr)                                   \
    X(OnJointBreak2D, 1, Joint2D, nullptr)                               \
    X(OnLayersChanged, 0, None, nullptr)                                 \
    X(OnLevelWasLoaded, 1, Int, nullptr)                                 \
    X(OnMasterServerEvent, 1, Int, "MasterServerEvent")                  \
    X(OnMeshFilterChanged, 0, None, nullptr)                             \
    X(OnParticleCollision, 1, GameObject, nullptr)                       \
    X(OnParticleTrigger, 1, None, nullptr)                               \
    X(OnPlayerConnected, 1, Int, "NetworkPlayer")                        \
    X(OnPlayerDisconnected, 1, Int, "NetworkPlayer")                     \
    X(OnPostRender, 5, None, nullptr)                                    \
    X(OnPreCull, 5, None, nullptr)                                       \
    X(OnPreRender, 5, None, nullptr)                                     \
    X(OnRectTransformDimensionsChange, 1, None, nullptr)                 \
    X(OnRectTransformRemoved, 1, None, nullptr)                          \
    X(OnServerInitialized, 1, Int, "NetworkPlayer")                      \
    X(OnSetPolygon2D, 0, Polygon2D, nullptr)                             \
    X(OnSpriteTilingPropertyChange, 0, SpriteRenderer, nullptr)          \
    X(OnTerrainChanged, 1, Int, "TerrainChangedFlags")                   \
    X(OnTransformChanged, 8, Int, nullptr)                               \
    X(OnTransformChildrenChanged, 1, None, nullptr)                      \
    X(OnTransformParentChanged, 1, None, nullptr)                        \
    X(OnTriggerEnter, 1, Collider, nullptr)                              \
    X(OnTriggerEnter2D, 1, Collider2D, nullptr)                          \
    X(OnTriggerExit, 1, Collider, nullptr)                               \
    X(OnTriggerExit2D, 1, Collider2D, nullptr)                           \
    X(OnTriggerStay, 9, Collider, nullptr)                               \
    X(OnTriggerStay2D, 1, Collider2D, nullptr)                           \
    X(OnWillRenderObject, 13, None, nullptr)

#define OMBRA_DECLARE_MESSAGE(name, options, parameter, scriptParameter) extern ObjectMessage k##name;
OMBRA_MESSAGE_TABLE(OMBRA_DECLARE_MESSAGE)
#undef OMBRA_DECLARE_MESSAGE

inline constexpr int kEngineMessageCount = 0
#define OMBRA_COUNT_MESSAGE(name, options, parameter, scriptParameter) +1
    OMBRA_MESSAGE_TABLE(OMBRA_COUNT_MESSAGE)
#undef OMBRA_COUNT_MESSAGE
    ;
static_assert(kEngineMessageCount == 66, "the engine declares 66 messages");
