/*
 * Adds components to game objects and destroys objects, checking the engine's and the scripts'
 * rules before it changes anything. An add by name resolves to a native class or a script, then
 * runs through one ComponentAdder, which first collects the component with its missing
 * requirements and only then creates them, requirements first. A destroy starts in
 * DestroyObjectHighLevel and branches by kind: a component is deactivated and taken off its game
 * object, while a game object goes with its whole hierarchy in delete batches. Script knowledge
 * comes through g_ScriptComponentSupport, which may be empty; native classes still work then.
 * Adding, creating and high-level destroying assert the main thread.
 */
#include "Runtime/Player/Objects/GameObjectUtility.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageData.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Player/Objects/ScriptComponentSupport.h"
#include "Runtime/Player/Unloading/BatchDelete.h"

// While the slot is empty AddComponent refuses script classes, and names and descriptions fall
// back to the native class.
InstalledSlot<ScriptComponentSupport> g_ScriptComponentSupport;

// Index: the component rules, adding, removing, creating game objects,
// destroying, descriptions and lookups.

namespace
{
// --- the component rules ---------------------------------------------------------------------

struct RequireRule
{
    BuiltinType type;
    // DoesClassRequireClass compares this side by identity, so a class derived from `required` is
    // not itself counted as the required one.
    BuiltinType required;
};

// The class pairs of the "requires" rules; each holds for the class and for
// every class derived from it.
constexpr RequireRule kRequireRules[] = {
    {BuiltinType::Camera, BuiltinType::Transform},        {BuiltinType::MeshFilter, BuiltinType::Transform},
    {BuiltinType::Renderer, BuiltinType::Transform},      {BuiltinType::LineRenderer, BuiltinType::Transform},
    {BuiltinType::MeshRenderer, BuiltinType::Transform},  {BuiltinType::GUILayer, BuiltinType::Camera},
    {BuiltinType::AudioListener, BuiltinType::Transform}, {BuiltinType::AudioSource, BuiltinType::Transform},
};

// Matched by exact class: a class derived from one of these may still be added only once.
constexpr BuiltinType kMultipleAllowed[] = {BuiltinType::AudioSource, BuiltinType::QuarnBehaviour};

// The reference is taken without a null check, so every BuiltinType used here must already have
// its class record registered.
const TypeRecord& Builtin(BuiltinType type)
{
    return *GetBuiltinType(type);
}

bool IsQuarnBehaviour(const TypeRecord& type)
{
    // Type records are compared by address, which works because one class has one record. A class
    // derived from QuarnBehaviour does not match.
    return &type == &Builtin(BuiltinType::QuarnBehaviour);
}

// The classes that conflict with `type`. The engine's conflict pairs name
// only classes this system does not register, so no class conflicts.
const TypeRecord* FindConflictingClass(const TypeRecord&, const TypeRecord&)
{
    return nullptr;
}

Ombra::Component* FindComponentDerivedFrom(const GameObject& gameObject, const TypeRecord& type)
{
    return gameObject.FindComponentByType(type);
}

// The name shown in error texts: the script's own class name when there is a script and the
// scripting side is installed, otherwise the native class name.
core::string NameOf(const TypeRecord& type, quarn::Class* script)
{
    if (script != nullptr)
        if (ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get())
            return scripts->GetClassName(script);
    return type.className;
}

// One class (with its script, for QuarnBehaviour) on its way onto a game object.
struct PendingComponent
{
    // For a script this is the QuarnBehaviour record; the script class beside it tells scripts
    // apart.
    const TypeRecord* type;
    // Null for a native class.
    quarn::Class* script;
};

// Works in two phases for one add. CanAdd only reads the game object and fills the lists, calling
// itself through AddRequired and CheckScript for missing requirements; CreateAll then creates what
// was collected. A failed check therefore leaves the game object as it was. Use one adder per
// request: after a failure the lists still hold the entries gathered so far.
class ComponentAdder
{
public:
    explicit ComponentAdder(GameObject& gameObject) : m_GameObject(gameObject) {}

    bool CanAdd(const TypeRecord& type, quarn::Class* script);
    Ombra::Component* CreateAll();
    const core::string& Error() const { return m_Error; }

private:
    // Returns false so that a check can store its message and leave in a single statement.
    bool Fail(core::string message)
    {
        m_Error = std::move(message);
        return false;
    }
    // A pending class derived from `base` satisfies the requirement too, just as one already on
    // the game object would.
    bool IsBeingAdded(const TypeRecord& base) const
    {
        for (const PendingComponent& pending : m_BeingAdded)
            if (IsDerivedFrom(*pending.type, base))
                return true;
        return false;
    }
    bool AddRequired(const TypeRecord& required);
    bool CheckScript(quarn::Class* script);
    bool ScriptAlreadyPresent(quarn::Class* klass, quarn::Class** existing) const;
    Ombra::Component* Create(const PendingComponent& pending);

    GameObject& m_GameObject;
    // Filled before a component's requirements are looked at, so that they can see it. This is
    // what ends circular requirements.
    std::vector<PendingComponent> m_BeingAdded;
    // Filled after a component's requirements, so its order is the creation order, with the
    // requested component last.
    std::vector<PendingComponent> m_ToAdd;
    core::string m_Error;
};

// Example: GUILayer on a game object with neither Camera nor Transform. GUILayer is marked as
// being added, its rule calls CanAdd for Camera, and Camera's rule calls it for Transform. Each is
// appended to m_ToAdd as its call returns, giving Transform, Camera, GUILayer.
bool ComponentAdder::CanAdd(const TypeRecord& type, quarn::Class* script)
{
    const char* goName = m_GameObject.GetName();
    const core::string name = NameOf(type, script);
    if (m_GameObject.IsDestroying())
        return Fail("Can't add component to object that is being destroyed.");
    if (!IsDerivedFrom(type, *TypeOf<Ombra::Component>()))
        return Fail(Format("Can't add component because '%s' is not derived from Component.", name.c_str()));
    for (int i = 0; i < m_GameObject.GetComponentCount(); ++i)
    {
        const TypeRecord& existing = *m_GameObject.GetComponentAtIndex(i).GetType();
        if (FindConflictingClass(type, existing) != nullptr)
            return Fail(Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                               "component!",
                               name.c_str(), goName, existing.className));
    }
    for (const PendingComponent& pending : m_BeingAdded)
        if (const TypeRecord* conflict = FindConflictingClass(type, *pending.type))
            return Fail(Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                               name.c_str(), goName, conflict->className));
    // QuarnBehaviour is on the list of multiple classes, so two different scripts can share a game
    // object; limits on repeating the same script are checked in CheckScript.
    if (FindComponentDerivedFrom(m_GameObject, type) != nullptr && !IsMultipleComponentAllowed(type))
        return Fail(Format("Can't add component '%s' to %s because such a component is already added to the game "
                           "object!",
                           name.c_str(), goName));
    // Both conditions must hold: a game object with this flag that is not persistent can still be
    // changed.
    if (m_GameObject.IsPersistent() && (m_GameObject.GetHideFlags() & 8) != 0)
        return Fail(Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                           "only be modified through an AssetPostprocessor.",
                           name.c_str(), goName));
    if (type.isAbstract)
        return Fail(Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                           "derived from '%s' instead.",
                           name.c_str(), name.c_str()));

    // Must come before the requirements are followed. If script A requires B and B requires A, the
    // check of B finds A here and stops; without the entry the two would call each other without
    // end.
    m_BeingAdded.push_back({&type, script});

    std::vector<const TypeRecord*> required;
    GetRequiredComponentClasses(type, required);
    for (const TypeRecord* requirement : required)
        if (!AddRequired(*requirement))
            return false;

    // Comes after the native rules, so classes those rules pulled in already count when the
    // script's own requirements are compared.
    if (script != nullptr && !CheckScript(script))
        return false;

    // Reached once every requirement has passed and been queued, which keeps requirements ahead of
    // the component that needs them.
    m_ToAdd.push_back({&type, script});
    return true;
}

// Makes sure a native requirement is met: nothing to do when it is on the game object or already
// pending, otherwise it is queued through CanAdd with its own requirements. An abstract class
// can't be created, and the choice among its concrete classes is left to the user through the
// error text.
bool ComponentAdder::AddRequired(const TypeRecord& required)
{
    if (FindComponentDerivedFrom(m_GameObject, required) != nullptr || IsBeingAdded(required))
        return true;
    if (required.isAbstract)
    {
        // Every concrete class that would satisfy the requirement.
        core::string choices;
        dynamic_array<const TypeRecord*> derived(kMemTempAlloc);
        GetTypeRegistry()->FindAllDerivedClasses(required, derived, true);
        for (const TypeRecord* candidate : derived)
        {
            // Two candidates Foo and Bar give \"'Foo' or 'Bar'\", which the message places after
            // \"component of type\".
            if (!choices.empty())
                choices += " or ";
            choices += Format("'%s'", candidate->className);
        }
        return Fail(Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                           choices.c_str(), m_GameObject.GetName()));
    }
    return CanAdd(required, nullptr);
}

// Looks at the components already on the game object, both scripts and native ones, the latter
// through their managed class. A class derived from `klass` counts as present. `existing` may be
// null when the caller needs only the yes or no. The scripting support must be installed, since it
// is used unchecked.
bool ComponentAdder::ScriptAlreadyPresent(quarn::Class* klass, quarn::Class** existing) const
{
    ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get();
    for (int i = 0; i < m_GameObject.GetComponentCount(); ++i)
    {
        Ombra::Component& component = m_GameObject.GetComponentAtIndex(i);
        quarn::Class* own = IsQuarnBehaviour(*component.GetType())
                                ? scripts->GetScriptClass(component)
                                : scripts->GetManagedClassOfNative(*component.GetType());
        if (own != nullptr && scripts->IsSubclassOf(own, klass))
        {
            if (existing != nullptr)
                *existing = own;
            return true;
        }
    }
    return false;
}

// The script part of CanAdd, in three steps: whether the class can be a component at all, whether
// the game object may hold another of its kind, and whether its required components are there or
// can be queued. AddComponent has refused scripts while the scripting support is missing, so the
// pointer is used unchecked here.
bool ComponentAdder::CheckScript(quarn::Class* script)
{
    ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get();
    const char* goName = m_GameObject.GetName();
    const core::string name = scripts->GetClassName(script);
    int status = 0;
    bool isEditorScript = false;
    // When no status can be had for the class, the status tests are skipped and the script goes on
    // to the other checks.
    if (scripts->GetScriptStatus(script, status, isEditorScript))
    {
        const char* format = nullptr;
        // The first match wins, so the order decides the message: an editor script with status -3
        // gets the file name text, while one with any other status, 0 included, gets the editor
        // text. A status of 0 on a class that is no editor script leaves `format` null, and the
        // script passes.
        if (status == -3)
            format = "Can't add script behaviour %s. The scripts file name does not match the name of the class "
                     "defined in the script!";
        else if (isEditorScript)
            format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to "
                     "be outside the 'Editor' folder.";
        else if (status == -5)
            format = "Can't add script behaviour %s. The script can't be an interface!";
        else if (status == -4)
            format = "Can't add script behaviour %s. The script class can't be abstract!";
        else if (status == -1)
            format = "Script %s has not finished compilation yet. Please wait until compilation of the script has "
                     "finished and try again.";
        else if (status == -6)
            format = "Can't add script behaviour %s. Generic QuarnBehaviours are not supported!";
        else if (status != 0)
            format = "Can't add script behaviour %s. The script needs to derive from QuarnBehaviour!";
        if (format != nullptr)
            return Fail(Format(format, name.c_str()));
    }

    // The class returned is the one that carries the limit, which may be a base of the script. If
    // Base forbids repetition and both A and B derive from it, an A on the game object blocks B,
    // because the search below compares with Base and not with B.
    if (quarn::Class* single = scripts->GetParentTypeDisallowingMultipleInclusion(script))
    {
        quarn::Class* existing = nullptr;
        // Only scripts count here; the components being added are not yet on the game object.
        for (int i = 0; i < m_GameObject.GetComponentCount() && existing == nullptr; ++i)
        {
            Ombra::Component& component = m_GameObject.GetComponentAtIndex(i);
            if (!IsQuarnBehaviour(*component.GetType()))
                continue;
            quarn::Class* own = scripts->GetScriptClass(component);
            if (own != nullptr && scripts->IsSubclassOf(own, single))
                existing = own;
        }
        if (existing != nullptr)
        {
            core::string message = Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                          name.c_str(), goName, scripts->GetClassName(existing).c_str());
            // When the script found is not the limiting class itself, the first line alone would
            // not explain the refusal. With A present and Base limiting, this second line names
            // Base.
            if (existing != single)
                message += Format("\nA GameObject can only contain one '%s' component.",
                                  scripts->GetClassName(single).c_str());
            return Fail(message);
        }
    }

    std::vector<quarn::Class*> required;
    scripts->GetRequiredComponents(script, required);
    for (quarn::Class* requirement : required)
    {
        // Entries without a class are ignored and don't fail the add.
        if (requirement == nullptr)
            continue;
        bool present = ScriptAlreadyPresent(requirement, nullptr);
        // Pending components count as present, including the script being checked, so a script
        // that requires itself or a class queued earlier is not added a second time.
        for (const PendingComponent& pending : m_BeingAdded)
        {
            quarn::Class* own =
                pending.script != nullptr ? pending.script : scripts->GetManagedClassOfNative(*pending.type);
            present = present || (own != nullptr && scripts->IsSubclassOf(own, requirement));
        }
        if (present)
            continue;
        // Engine classes live in the "OmbraEngine" namespace; anything else is a script.
        const core::string ns = scripts->GetNamespace(requirement);
        const TypeRecord* native = nullptr;
        // The length 12 includes the dot, so \"OmbraEngine.UI\" matches and \"OmbraEngineTools\"
        // does not. A class in this namespace without a native record of the same name leaves
        // `native` null and is treated as a script below.
        if (ns == "OmbraEngine" || std::strncmp(ns.c_str(), "OmbraEngine.", 12) == 0)
            native = GetTypeRegistry()->FindTypeByName(scripts->GetClassName(requirement).c_str());
        if (native != nullptr)
        {
            if (!AddRequired(*native))
                return false;
            continue;
        }
        // An abstract script class is caught here to say which component the user must add by
        // hand; through CanAdd it would fail with the general text about abstract scripts.
        int requiredStatus = 0;
        bool requiredEditor = false;
        if (scripts->GetScriptStatus(requirement, requiredStatus, requiredEditor) && requiredStatus == -4)
            return Fail(Format("Adding component failed. Add required component of type %s to the game object '%s' "
                               "first.",
                               Format("'%s'", scripts->GetClassName(requirement).c_str()).c_str(), goName));
        // Runs the full set of checks for the required script, including its own requirements, and
        // queues it before the script that asked for it.
        if (!CanAdd(Builtin(BuiltinType::QuarnBehaviour), requirement))
            return false;
    }
    return true;
}

// Turns one checked entry into a live component: produce, reset, attach, bind the script, then
// announce and awake it. A null result stops CreateAll. Only a failed production sets an error
// text; a refused script binding returns null with the text left empty.
Ombra::Component* ComponentAdder::Create(const PendingComponent& pending)
{
    Object* object = Object::Produce(pending.type, 0, kMemBaseObject, ObjectCreationMode::Register);
    if (object == nullptr)
    {
        Fail(Format("Failure to create component of type '%s' (0x%08X)", pending.type->className,
                    unsigned(pending.type->classId)));
        return nullptr;
    }
    auto* component = static_cast<Ombra::Component*>(object);
    component->Reset();

    // A game object has one transform. When it already has one, the new transform takes its place
    // instead of joining the component list. AddComponent has already turned away a plain
    // Transform on top of a plain one, so this serves a change between transform classes.
    const bool isTransform = IsDerivedFrom(*pending.type, *TypeOf<Transform>());
    if (isTransform && m_GameObject.QueryTransform() != nullptr)
    {
        m_GameObject.ReplaceTransform(*static_cast<Transform*>(component));
    }
    else
    {
        // The component is attached before its script class is set, because setting it can run the
        // script's Awake, which may use the game object.
        m_GameObject.AddComponentInternal(component);
        if (pending.script != nullptr)
        {
            // False also when the script's Awake destroyed the component and
            // its game object: neither is touched again.
            ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get();
            if (scripts == nullptr || !scripts->SetScriptClass(*component, pending.script))
                return nullptr;
        }
        component->Reset();
    }
    component->SmartReset();
    // The game object's message goes out before AwakeFromLoad, when the component is attached and
    // reset but not yet awake.
    MessageData data(kOnDidAddComponent.parameterType, component);
    m_GameObject.SendObjectMessage(kOnDidAddComponent, &data);
    component->AwakeFromLoad(kAwakeCreatedFromCode);
    return component;
}

// Requirements come first in the list, so the last component created is the one that was asked
// for, and that one is returned. The first failure ends the loop; components created before it
// stay on the game object.
Ombra::Component* ComponentAdder::CreateAll()
{
    Ombra::Component* last = nullptr;
    for (const PendingComponent& pending : m_ToAdd)
    {
        last = Create(pending);
        if (last == nullptr)
            return nullptr;
    }
    return last;
}

// Lets the public functions accept a null `error` from callers that don't want the text.
void SetError(core::string* error, const core::string& message)
{
    if (error != nullptr)
        *error = message;
}
}  // namespace

// --- the rules -----------------------------------------------------------------------------

void GetRequiredComponentClasses(const TypeRecord& type, std::vector<const TypeRecord*>& required)
{
    // Gives the direct requirements only: GUILayer yields Camera, and Camera's need for a
    // Transform appears when Camera itself is checked.
    required.clear();
    for (const RequireRule& rule : kRequireRules)
        if (IsDerivedFrom(type, Builtin(rule.type)))
            required.push_back(&Builtin(rule.required));
    // Several rules can name the same class: a class that falls under both the Renderer and the
    // MeshRenderer rule collects Transform twice. Sorting brings equal pointers together so that
    // unique can drop the repeats. The resulting order follows addresses and carries no meaning.
    std::sort(required.begin(), required.end());
    required.erase(std::unique(required.begin(), required.end()), required.end());
}

bool DoesClassRequireClass(const TypeRecord& type, const TypeRecord& required)
{
    for (const RequireRule& rule : kRequireRules)
        if (IsDerivedFrom(type, Builtin(rule.type)) && &Builtin(rule.required) == &required)
            return true;
    return false;
}

bool IsMultipleComponentAllowed(const TypeRecord& type)
{
    for (BuiltinType allowed : kMultipleAllowed)
        if (&type == &Builtin(allowed))
            return true;
    return false;
}

// --- adding --------------------------------------------------------------------------------

Ombra::Component* AddComponent(GameObject& gameObject, const TypeRecord* type, quarn::Class* script,
                               core::string* error)
{
    ASSERT_MAIN_THREAD();
    // Cleared first, so text left from an earlier call is not taken for this one's. A null result
    // with empty text is possible, for instance with a null `type`.
    SetError(error, core::string());
    if (type == nullptr)
        return nullptr;
    // The adder's script checks use the scripting support without testing it, so they depend on
    // this refusal.
    if (script != nullptr && g_ScriptComponentSupport.Get() == nullptr)
    {
        SetError(error, "Can't add script behaviour: the scripting runtime is not running.");
        return nullptr;
    }
    // A second transform of the plain kind is never added.
    if (IsDerivedFrom(*type, *TypeOf<Transform>()))
        if (Transform* existing = gameObject.QueryTransform())
            if (existing->GetType() == TypeOf<Transform>() && type == TypeOf<Transform>())
            {
                SetError(error, Format("Can't add a %s component because one is already added.", type->className));
                return nullptr;
            }

    // The adder lives for this call only. Nothing has been added to the game object when CanAdd
    // returns false.
    ComponentAdder adder(gameObject);
    if (!adder.CanAdd(*type, script))
    {
        SetError(error, adder.Error());
        return nullptr;
    }
    Ombra::Component* component = adder.CreateAll();
    if (component == nullptr)
        SetError(error, adder.Error());
    return component;
}

Ombra::Component* AddComponentByName(GameObject& gameObject, const char* name, core::string* error)
{
    ASSERT_MAIN_THREAD();
    SetError(error, core::string());
    if (name == nullptr)
        name = "";
    // Only the native lookup drops the prefix. The script lookup below gets the name as the caller
    // wrote it, so \"OmbraEngine.Camera\" and \"Camera\" both find the native class.
    const char* className = std::strncmp(name, "OmbraEngine.", 12) == 0 ? name + 12 : name;
    if (const TypeRecord* type = GetTypeRegistry()->FindTypeByName(className))
    {
        if (IsDerivedFrom(*type, *TypeOf<Ombra::Component>()))
            return AddComponent(gameObject, type, nullptr, error);
        // A native Object class that is not a component ends the search with an error. A
        // registered type outside Object does not, and the name is still tried as a script.
        if (IsDerivedFrom(*type, *TypeOf<Object>()))
        {
            SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
            return nullptr;
        }
    }
    // Scripts come second, so a native component class wins over a script of the same name.
    if (ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get())
        if (quarn::Class* script = scripts->FindScriptClassByName(name))
            return AddComponent(gameObject, &Builtin(BuiltinType::QuarnBehaviour), script, error);
    SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    return nullptr;
}

void AddComponents(GameObject& gameObject, const char* const* names)
{
    if (names == nullptr)
        return;
    // The array ends with a null entry. A name that fails is logged against the game object and
    // the remaining names are still tried.
    for (; *names != nullptr; ++names)
    {
        core::string error;
        if (AddComponentByName(gameObject, *names, &error) == nullptr)
            ErrorStringObject(error.c_str(), gameObject.GetInstanceID());
    }
}

// Returns null only when the object can't be produced; components that fail are logged and the
// game object is returned without them. No transform is added as such, but a component that
// requires one brings it along: the list {\"Camera\", null} gives Transform and then Camera.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          const char* const* componentNames)
{
    ASSERT_MAIN_THREAD();
    auto* gameObject = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (gameObject == nullptr)
        return nullptr;
    gameObject->Reset();
    gameObject->SetHideFlags(hideFlags);
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
    if (activate)
        gameObject->Activate();
    // Added after activation, so with `activate` set the components join a game object that is
    // already active.
    AddComponents(*gameObject, componentNames);
    return gameObject;
}

GameObject* CreateGameObject(const char* name, const char* const* componentNames)
{
    return CreateGameObjectWithHideFlags(name, true, 0, componentNames);
}

// --- removing --------------------------------------------------------------------------------

bool CanRemoveComponent(Ombra::Component& component, core::string* error)
{
    SetError(error, core::string());
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component without a game object, or missing from its list, gives false with empty text;
    // callers use that to tell it from a refusal worth reporting.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const TypeRecord& type = *component.GetType();
    if (IsDerivedFrom(type, *TypeOf<Transform>()))
    {
        SetError(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                               "please call 'Destroy' on the game object instead. Destroying the transform component "
                               "is not allowed.",
                               gameObject->GetName()));
        return false;
    }

    ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get();
    quarn::Class* script = IsQuarnBehaviour(type) && scripts != nullptr ? scripts->GetScriptClass(component) : nullptr;
    core::string dependents;
    // Counts the component itself as well, so 2 or more means that another of the same kind
    // remains after the removal. For scripts the same kind means the same script class.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Ombra::Component& other = gameObject->GetComponentAtIndex(i);
        const TypeRecord& otherType = *other.GetType();
        if (DoesClassRequireClass(otherType, type))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += otherType.className;
        }
        if (&otherType == &type)
            if (script == nullptr || (scripts != nullptr && scripts->GetScriptClass(other) == script))
                ++sameKind;
    }
    // Example: a game object with Camera and GUILayer. Removing the Camera finds \"GUILayer\" as
    // dependent and sameKind is 1, so it is refused. Removing the GUILayer finds no dependents and
    // is allowed.
    if (!dependents.empty() && sameKind < 2)
    {
        const core::string description =
            script != nullptr ? scripts->GetClassName(script) + " (Script)" : GetObjectDescription(&component);
        SetError(error, Format("Can't remove %s because %s depends on it", description.c_str(), dependents.c_str()));
        return false;
    }
    return true;
}

// --- destroying ------------------------------------------------------------------------------

namespace
{
constexpr const char* kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void ReportError(const core::string& message, Object* object)
{
    // Instance ID 0 stands for no object when `object` is null.
    ErrorStringObject(message.c_str(), object != nullptr ? object->GetInstanceID() : 0);
}

// Depth first, the game object before its children.
template <class Visit>
void ForEachInHierarchy(GameObject& root, Visit visit)
{
    // An explicit stack keeps deep hierarchies off the call stack. Children are pushed last to
    // first so that the first child is visited first. They are read after `visit` has run, so the
    // visitor must leave the game object alive.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty())
    {
        GameObject* gameObject = stack.back();
        stack.pop_back();
        visit(*gameObject);
        if (Transform* transform = gameObject->QueryTransform())
            for (int k = transform->GetChildrenCount() - 1; k >= 0; --k)
                if (GameObject* child = transform->GetChild(k).GetGameObjectPtr())
                    stack.push_back(child);
    }
}

// Children first: the order in which the hierarchy goes into delete batches.
void CollectChildrenFirst(GameObject& root, std::vector<GameObject*>& out)
{
    // A game object goes through the stack twice: the first pop pushes it back marked and its
    // children on top, the second pop outputs it. A root with children A and B comes out as A, B,
    // root.
    std::vector<std::pair<GameObject*, bool>> stack{{&root, false}};
    while (!stack.empty())
    {
        auto [gameObject, childrenDone] = stack.back();
        stack.pop_back();
        if (childrenDone)
        {
            out.push_back(gameObject);
            continue;
        }
        stack.push_back({gameObject, true});
        if (Transform* transform = gameObject->QueryTransform())
            for (int k = transform->GetChildrenCount() - 1; k >= 0; --k)
                if (GameObject* child = transform->GetChild(k).GetGameObjectPtr())
                    stack.push_back({child, false});
    }
}

// Puts one object into the batch and cuts it loose from its stored file first when it is
// persistent. A full batch is committed on the spot, which destroys its objects, so callers must
// not touch objects they have already handed over.
void AddToBatch(DeleteBatch& batch, Object* object)
{
    if (object->IsPersistent())
    {
        if (PersistentObjectStore* store = GetPersistentObjectStore())
            store->MakeObjectUnpersistent(object->GetInstanceID(), kUnpersistentDestroy);
        else
            object->SetIsPersistent(false);
    }
    // Add returns false when the batch has no room. The object is not in the old batch then, so it
    // is added again to the fresh one.
    if (!batch.Add(object))
    {
        CommitDeleteBatch(batch);
        batch = BeginDeleteBatch(kMaxDeleteBatchSize);
        batch.Add(object);
    }
}

void DestroyGameObjectHierarchy(GameObject& root)
{
    // Everything is checked before anything changes: a game object of the
    // hierarchy in an activation pass, or an object whose destruction is not
    // allowed, refuses the whole destroy, so no refused part is left behind
    // under a destroyed parent. Each refusal is reported.
    bool refused = false;
    ForEachInHierarchy(root, [&](GameObject& gameObject) {
        if (gameObject.IsActivating())
        {
            ReportError("Cannot destroy GameObject while it is being activated or deactivated.", &gameObject);
            refused = true;
        }
        // The check stands on the left of || so that it runs, and reports, even after an earlier
        // refusal.
        refused = !CheckDestroyAllowed(&gameObject) || refused;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            refused = !CheckDestroyAllowed(&gameObject.GetComponentAtIndex(i)) || refused;
    });
    if (refused)
        return;

    // Deactivation comes before the marking and collecting, while the hierarchy is still whole. A
    // root that is not active in the hierarchy has only its own active flag turned off.
    const bool wasActive = root.IsActiveInHierarchy();
    if (wasActive)
        root.Deactivate(kDeactivateGameObjectDestroyed);
    else
        root.SetActive(false);

    size_t count = 0;
    ForEachInHierarchy(root, [&](GameObject& gameObject) {
        gameObject.MarkBeingDestroyed();
        // One for the game object plus one per component: a game object with 3 components adds 4.
        // The sum is only used to size the first batch.
        count += size_t(gameObject.GetComponentCount()) + 1;
    });

    // The destroyed subtree leaves its parent's children and hierarchy now (a
    // re-parenting is refused for objects being destroyed): the parent must
    // not keep a pointer to a transform that is about to be deleted.
    if (Transform* transform = root.QueryTransform())
        transform->DetachForDestroy(true);

    // The order is fixed before any batch starts, so no transform has to be walked once objects
    // begin to go.
    std::vector<GameObject*> order;
    CollectChildrenFirst(root, order);
    DeleteBatch batch = BeginDeleteBatch(uint32_t(count < kMaxDeleteBatchSize ? count : kMaxDeleteBatchSize));
    for (GameObject* gameObject : order)
    {
        // Components go in before their game object because the loop reads them from it. Were the
        // game object first, a commit inside AddToBatch could destroy it while its list is still
        // in use.
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            AddToBatch(batch, &gameObject->GetComponentAtIndex(i));
        AddToBatch(batch, gameObject);
    }
    CommitDeleteBatch(batch);
}

// The checks run from the object's state to the removal rules, and each refusal but the silent
// ones is reported. `forceDestroy` skips only CanRemoveComponent, so dependents no longer hold the
// component back; the call restrictions, the activation check and the ban on removing a transform
// still apply.
void DestroyComponentHighLevel(Ombra::Component& component, bool forceDestroy)
{
    const bool isScript = IsQuarnBehaviour(*component.GetType());
    GameObject* gameObject = component.GetGameObjectPtr();
    if (isScript && gameObject != nullptr && gameObject->IsDestroying())
    {
        ReportError(kDestroyedTwice, &component);
        return;
    }
    // With no game object there is no list, no activation and no dependent to consider, so the
    // component is destroyed directly, even under the call restrictions tested below.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    if ((GetCallRestrictions() & kCallRestrictionNoImmediateDestroy) != 0)
    {
        ReportError("Destroying components immediately is not permitted during physics trigger/contact, animation "
                    "event callbacks or OnValidate. You must use Destroy instead.",
                    &component);
        return;
    }
    if (gameObject->IsDestroying())
    {
        ReportError(kDestroyedTwice, &component);
        return;
    }
    if (gameObject->IsActivating())
    {
        ReportError("Cannot destroy Component while GameObject is being activated or deactivated.", &component);
        return;
    }
    const TypeRecord& type = *component.GetType();
    if (IsDerivedFrom(type, *TypeOf<Transform>()))
    {
        ReportError(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                           "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                           type.className, gameObject->GetName(), type.className),
                    &component);
        return;
    }
    core::string error;
    if (!forceDestroy && !CanRemoveComponent(component, &error))
    {
        // Empty text means that the component is not in its game object's list, which is passed
        // over without a log line.
        if (!error.empty())
            ReportError(error, &component);
        return;
    }
    // Kept before the deactivation, since afterwards the component may be gone and its ID can't be
    // read from it. The lookup by ID then shows whether this same object still exists.
    const int32_t id = component.GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
        component.Deactivate(kDeactivateComponentDestroyed);
    // Deactivation runs scripts, which may have destroyed it already.
    if (InstanceIDToObjectThreadSafe(id, kLookupLoadedOnly) != &component)
        return;
    component.WillDestroyComponent();
    // Looked up only now because the scripts run by the deactivation may have added or removed
    // components and shifted the index. If it is no longer listed, the error is reported and the
    // component is destroyed all the same.
    const int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ReportError("Component Removing internal failure", &component);
    else
        gameObject->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

void DestroyGameObjectHighLevel(GameObject& gameObject)
{
    if ((GetCallRestrictions() & kCallRestrictionNoImmediateDestroy) != 0)
    {
        ReportError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                    "event callbacks or OnValidate. You must use Destroy instead.",
                    &gameObject);
        return;
    }
    if (gameObject.IsDestroying())
    {
        ReportError(kDestroyedTwice, &gameObject);
        return;
    }
    if (gameObject.IsActivating())
    {
        ReportError("Cannot destroy GameObject while it is being activated or deactivated.", &gameObject);
        return;
    }
    // A parent in the middle of activating or deactivating its children is walking them, and the
    // destroy would detach this one from that list. Only the direct parent's state is tested; a
    // root or a parent without a game object passes.
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    if (parentObject != nullptr && (parentObject->GetActivationState() & (kActivatingChildren | kDeactivatingChildren)))
    {
        ReportError("Cannot destroy GameObject while it's parent is being activated or deactivated.", &gameObject);
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}
}  // namespace

// Picks the path by kind. Components and game objects get their own checks, asset bundles and
// classes derived from them are refused with an error, and other objects are destroyed at once.
// Null does nothing.
void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    ASSERT_MAIN_THREAD();
    if (object == nullptr)
        return;
    if (object->Is<Ombra::Component>())
        DestroyComponentHighLevel(*static_cast<Ombra::Component*>(object), forceDestroy);
    else if (object->Is<GameObject>())
        DestroyGameObjectHighLevel(*static_cast<GameObject*>(object));
    else if (object->IsDerivedFrom(Builtin(BuiltinType::AssetBundle)))
        ReportError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                    "AssetBundle.",
                    object);
    else
        DestroySingleObject(object);
}

void DestroyObjectHighLevelDefault(Object* object)
{
    DestroyObjectHighLevel(object, false);
}

bool CheckDestroyAllowed(Object* object)
{
    // A null object counts as allowed. Only this one bit matters: hide flags of 65 (64 + 1)
    // refuse, flags of 1 allow. The refusal is logged here, so callers need only the result.
    if (object == nullptr || (object->GetHideFlags() & 64) == 0)
        return true;
    ReportError(Format("Destroying object \"%s\" is not allowed at this time.", object->GetName()), object);
    return false;
}

// --- descriptions and lookups --------------------------------------------------------------------

core::string GetObjectDescription(Object* object)
{
    // Example: a Camera on an object named Main gives \"Main (OmbraEngine.Camera)\". A script
    // shows its full class name without that prefix; if its class can't be found, the native class
    // name remains.
    if (object == nullptr)
        return "null";
    core::string typeName = Format("OmbraEngine.%s", object->GetType()->className);
    if (IsQuarnBehaviour(*object->GetType()))
        if (ScriptComponentSupport* scripts = g_ScriptComponentSupport.Get())
            if (quarn::Class* script = scripts->GetScriptClass(*static_cast<Ombra::Component*>(object)))
                typeName = scripts->GetFullClassName(script);
    return Format("%s (%s)", object->GetName(), typeName.c_str());
}

Ombra::Component* FindComponentInDirectChildren(GameObject& gameObject, const TypeRecord& type)
{
    // Searches one level down only. The game object itself and deeper descendants are left out,
    // and the child with the lowest index wins.
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return nullptr;
    for (int k = 0; k < transform->GetChildrenCount(); ++k)
        if (GameObject* child = transform->GetChild(k).GetGameObjectPtr())
            if (Ombra::Component* component = child->FindComponentByType(type))
                return component;
    return nullptr;
}

// A component leads to its game object's transform and a game object to its own. The result is
// null for a component without a game object, a game object without a transform, and objects of
// other kinds.
Transform* GetTransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<Ombra::Component>())
    {
        GameObject* gameObject = static_cast<Ombra::Component*>(object)->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object)->QueryTransform();
    return nullptr;
}
