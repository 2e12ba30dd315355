#pragma once
// The high-level operations on game objects and components: adding a
// component with everything it requires, removing one, creating game objects
// at run time, and destroying objects and whole hierarchies.
//
// Contract:
// - Main thread only.
// - Adding checks every rule first (for the requested class and, depth
//   first, for each class it requires); a refusal adds nothing and its
//   message goes to the error string (or, for AddComponents, is reported).
//   Required components are created before the ones that need them.
// - DestroyObjectHighLevel reports every refusal as an error. Destroying a
//   game object checks the whole hierarchy before anything is destroyed: a
//   game object of it that is being activated or deactivated refuses the
//   whole destroy (nothing is changed). The hierarchy's memory goes to the
//   deletion thread in batches of at most 256 objects (BatchDelete.h).
// - The component rules: Camera, MeshFilter, every Renderer, AudioListener
//   and AudioSource require a Transform; GUILayer requires a Camera; a game
//   object may hold several AudioSource and script components, one of any
//   other class.

#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

namespace quarn
{
class Class;
}
namespace Ombra
{
class Component;
}
class GameObject;
class Object;
class Transform;
struct TypeRecord;

// Adds a component of `type` (a script: QuarnBehaviour with `script`) and
// the components it requires; the new component of `type`, or null.
Ombra::Component* AddComponent(GameObject& gameObject, const TypeRecord* type, quarn::Class* script = nullptr,
                               core::string* error = nullptr);
// A class name with or without "OmbraEngine.": a native component class, else
// a script class.
Ombra::Component* AddComponentByName(GameObject& gameObject, const char* name, core::string* error = nullptr);
// AddComponentByName for each name up to a null; failures are reported.
void AddComponents(GameObject& gameObject, const char* const* names);

// The hide flag that marks objects kept across scene loads (DontDestroyOnLoad
// hierarchies): scene unloading and player shutdown leave them alone.
constexpr int kKeptHideFlag = 4;

GameObject* CreateGameObject(const char* name, const char* const* componentNames);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          const char* const* componentNames);

// Whether the component may be removed (a Transform never; not while another
// component requires its class and it is the only one of its kind).
bool CanRemoveComponent(Ombra::Component& component, core::string* error = nullptr);

// The immediate destroy of the scripting API; null is ignored.
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
// The same for the delayed-call manager's destroy seam.
void DestroyObjectHighLevelDefault(Object* object);
// False (reported) while the object's hide flags include 64.
bool CheckDestroyAllowed(Object* object);

// "null", or "name (OmbraEngine.Class)"; scripts show their class name.
core::string GetObjectDescription(Object* object);
Ombra::Component* FindComponentInDirectChildren(GameObject& gameObject, const TypeRecord& type);
Transform* GetTransformOf(Object* object);

// The classes `type` requires, sorted by record address.
void GetRequiredComponentClasses(const TypeRecord& type, std::vector<const TypeRecord*>& required);
bool DoesClassRequireClass(const TypeRecord& type, const TypeRecord& required);
bool IsMultipleComponentAllowed(const TypeRecord& type);
