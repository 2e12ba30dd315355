#pragma once
// Optional module interfaces: one process-wide pointer per interface through
// which an optional engine module makes itself known.
//
// Contract:
// - Every pointer is null at start. A module that is part of the program
//   installs its interface object at start-up and removes it (sets null) at
//   shutdown; the installer owns the object.
// - Every user asks for the pointer at the point of use and skips its feature
//   when it is null; nobody caches it across frames.
// - Only the audio, global-illumination and text-rendering interfaces are
//   installed in this program. The two picking-raycast slots stay empty (no
//   physics module is part of it) but can be filled, as tests do. All other
//   getters always answer null: those modules are not part of it, and their
//   features are absent.
// - Set and read on the main thread (start-up and shutdown install them).
//
// The interface classes are the modules' own; here they are only the types
// the slots hold. The audio interface lives beside this header (IAudio.h)
// because modules below audio call it.

class IAudio;               // the audio module (IAudio.h), installed by its registration
class GIModule;             // the global-illumination runtime manager's interface
class TextRenderingModule;  // the font module (label "Font")

class AnimationInterface;
class PhysicsInterface;
class PhysicsRaycastInterface;
class Physics2DRaycastInterface;
class TerrainInterface;
class VRDeviceInterface;
class IMGUIModule;
class NetworkViewInterface;
class ApplicationPauseInterface;
class ApplicationFocusInterface;
class PlayerLoopStepInterface;
class SceneLoadRendererRefreshInterface;
class RendererCullingInterface;

// The slots this program can fill.
IAudio* GetAudioModule();
void SetAudioModule(IAudio* module);
GIModule* GetGIModule();
void SetGIModule(GIModule* module);
TextRenderingModule* GetTextRenderingModule();
void SetTextRenderingModule(TextRenderingModule* module);
// The picking raycasts of the 3-D and 2-D physics modules
// (Runtime/ObjectModel/Modules/PhysicsRaycastInterfaces.h).
PhysicsRaycastInterface* GetPhysicsRaycastInterface();
void SetPhysicsRaycastInterface(PhysicsRaycastInterface* module);
Physics2DRaycastInterface* GetPhysics2DRaycastInterface();
void SetPhysics2DRaycastInterface(Physics2DRaycastInterface* module);

// X(Getter, Interface): interfaces no module of this program installs.
#define OMBRA_ABSENT_MODULE_INTERFACES(X)                                      \
    X(GetAnimationInterface, AnimationInterface)                               \
    X(GetPhysicsInterface, PhysicsInterface)                                   \
    X(GetTerrainInterface, TerrainInterface)                                   \
    X(GetVRDeviceInterface, VRDeviceInterface)                                 \
    X(GetIMGUIModule, IMGUIModule)                                             \
    X(GetNetworkViewInterface, NetworkViewInterface)                           \
    X(GetApplicationPauseInterface, ApplicationPauseInterface)                 \
    X(GetApplicationFocusInterface, ApplicationFocusInterface)                 \
    X(GetPlayerLoopStepInterface, PlayerLoopStepInterface)                     \
    X(GetSceneLoadRendererRefreshInterface, SceneLoadRendererRefreshInterface) \
    X(GetRendererCullingInterface, RendererCullingInterface)

#define OMBRA_DECLARE_ABSENT_INTERFACE(getter, Interface) \
    constexpr Interface* getter()                         \
    {                                                     \
        return nullptr;                                   \
    }
OMBRA_ABSENT_MODULE_INTERFACES(OMBRA_DECLARE_ABSENT_INTERFACE)
#undef OMBRA_DECLARE_ABSENT_INTERFACE
