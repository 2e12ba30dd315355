/*
 * Answers which components of a game object fit a managed type or a type name, and hands back
 * their managed twins. A query turns the type into a Matcher, and a Collector walks the object
 * alone, its children or its parents, testing components with that matcher in component order. The
 * native pointers gathered become twins only at the end, in a single result, a new array or a
 * caller's list. Lookups for one component by native type skip the collector and scan the object
 * directly.
 */
#include "Runtime/Scripting/Components/ComponentQueries.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
enum WantedKind
{
    kWantedNative = 0,
    kWantedScript = 1,
    kWantedInterface = 2,
};

// Offsets of a core-library List: items array, then size, then version.
constexpr size_t kListItemsOffset = 16;
// The items slot is an 8-byte pointer at 16, so the two 4-byte integers follow at 24 and 28.
// FillList writes through these offsets, so they must agree with the runtime's object layout.
constexpr size_t kListSizeOffset = 24;
constexpr size_t kListVersionOffset = 28;

// `native` is set only for kWantedNative; the other two kinds compare managed classes through
// `klass`.
struct Matcher
{
    WantedKind kind;
    ScriptingClassPtr klass;
    const TypeRecord* native;

    bool Matches(Ombra::Component& component) const
    {
        const bool isScript = component.Is<QuarnBehaviour>();
        switch (kind)
        {
        case kWantedNative: return native != nullptr && component.IsDerivedFrom(*native);
        case kWantedScript: {
            if (!isScript)
                return false;
            // A behaviour whose script is missing has no class, so it matches no script type.
            ScriptingClassPtr bound = static_cast<QuarnBehaviour&>(component).GetClass();
            return bound != nullptr && quarn::ScriptingClassHasParent(bound, klass);
        }
        case kWantedInterface: {
            // A script component is judged by its bound class, a native one by the managed class
            // the manager pairs with its type index. Without a manager native components implement
            // nothing here.
            ScriptingClassPtr own = nullptr;
            if (isScript)
                own = static_cast<QuarnBehaviour&>(component).GetClass();
            else if (QuarnManager* manager = GetQuarnManagerPtr())
                own = manager->GetScriptingClassForNativeType(component.GetRuntimeTypeIndex());
            return own != nullptr && quarn::ScriptingClassIsSubclassOf(own, klass);
        }
        }
        return false;
    }
};

// Keeps a reference to the matcher, which therefore has to outlive the collector.
struct Collector
{
    const Matcher& matcher;
    bool single;
    dynamic_array<Ombra::Component*> found{kMemTempAlloc};

    // Can only become true for a single query; otherwise the walks run to their end.
    bool Done() const { return single && !found.empty(); }

    void Search(GameObject& gameObject, bool activityTest)
    {
        // Passes over this object alone. Whether its parents or children are visited is up to the
        // caller.
        if (activityTest && !gameObject.IsActiveInHierarchy())
            return;
        for (int i = 0; i < gameObject.GetComponentCount() && !Done(); ++i)
        {
            Ombra::Component& component = gameObject.GetComponentAtIndex(i);
            if (matcher.Matches(component))
            {
                if (found.empty())
                    found.reserve(10);
                found.push_back(&component);
            }
        }
    }

    // Goes depth first: a child's own components come before those of its descendants, and those
    // before its next sibling. The start object is not searched here, so the caller does that
    // first.
    void SearchDown(GameObject& gameObject, bool includeInactive)
    {
        Transform* transform = gameObject.QueryTransform();
        if (transform == nullptr)
            return;
        for (int i = 0; i < transform->GetChildrenCount() && !Done(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            // Skipping a child skips its whole subtree. That is why the child's own flag is
            // enough: each object between it and the start has already passed the same test.
            if (child == nullptr || (!includeInactive && !child->IsSelfActive()))
                continue;
            Search(*child, false);
            if (!Done())
                SearchDown(*child, includeInactive);
        }
    }
};

ScriptingManagedObject TwinOf(Ombra::Component* component)
{
    return GetScriptingWrapper(component);
}

// Writes into the list object's memory directly. With 3 matches and an items array of 8, the array
// is kept and the size becomes 3; with 12 matches a new array of 12 replaces it.
void FillList(ScriptingManagedObject list, const dynamic_array<Ombra::Component*>& found)
{
    char* base = static_cast<char*>(static_cast<void*>(list));
    auto*& items = *reinterpret_cast<ScriptingArrayPtr*>(base + kListItemsOffset);
    if (ScriptingArrayCount(items) < found.size())
    {
        // The new array takes the element class of the old one, so a typed list keeps its type.
        // Only a list with no array falls back to the component class.
        ScriptingClassPtr element = items != nullptr
                                        ? quarn::ScriptingClassGetElementClass(quarn::ScriptingObjectGetClass(items))
                                        : GetCoreScriptingClasses().component;
        items = ScriptingArrayNewOf(element, found.size());
    }
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetObject(items, i, TwinOf(found[i]));
    *reinterpret_cast<int32_t*>(base + kListSizeOffset) = int32_t(found.size());
    *reinterpret_cast<int32_t*>(base + kListVersionOffset) += 1;
}

// The native pairing is asked first, so a class with a native type is matched by type range even
// though it is also a managed class. What is neither paired nor an interface counts as a script
// class, also when there is no manager.
Matcher MakeMatcher(ScriptingClassPtr klass)
{
    QuarnManager* manager = GetQuarnManagerPtr();
    const TypeRecord* native = manager != nullptr ? manager->FindNativeTypeForClass(klass) : nullptr;
    if (native != nullptr)
        return Matcher{kWantedNative, klass, native};
    if (quarn::ScriptingClassIsInterface(klass))
        return Matcher{kWantedInterface, klass, nullptr};
    return Matcher{kWantedScript, klass, nullptr};
}
}  // namespace

ScriptingManagedObject QueryComponents(const ComponentQuery& query)
{
    ASSERT_MAIN_THREAD();
    if (query.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    // Both pointers are used below without another test, so the code relies on the raise leaving
    // this function.
    ScriptingClassPtr klass = quarn::ScriptingClassFromSystemType(query.type);
    if (klass == nullptr || query.gameObject == nullptr)
        RaiseArgumentException("Type cannot be null.");
    const Matcher matcher = MakeMatcher(klass);
    Collector collector{matcher, query.single};
    GameObject& start = *query.gameObject;

    // Without recursion the object's activity plays no part, and includeInactive is not looked at.
    if (!query.recursive)
    {
        collector.Search(start, false);
    }
    else if (query.direction == 0)
    {
        // The start object is searched even when inactive; the filter applies from its children
        // downwards.
        collector.Search(start, false);
        if (!collector.Done())
            collector.SearchDown(start, query.includeInactive);
    }
    else if (query.direction == 1)
    {
        // The climb begins with the start object itself. An inactive object is passed over but the
        // climb goes on above it, and it ends at the first missing transform, parent or game
        // object.
        for (GameObject* current = &start; current != nullptr && !collector.Done();)
        {
            collector.Search(*current, !query.includeInactive);
            Transform* transform = current->QueryTransform();
            Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
            current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        }
    }

    // Tested before the list, so a single query leaves a given list untouched.
    if (query.single)
        return collector.found.empty() ? nullptr : TwinOf(collector.found[0]);
    if (query.resultList != nullptr)
    {
        FillList(query.resultList, collector.found);
        return nullptr;
    }
    // A typed array has the wanted class as its element type, otherwise the general component
    // class. No match gives an array of length 0, not null.
    ScriptingClassPtr element = query.typedArray ? klass : GetCoreScriptingClasses().component;
    ScriptingArrayPtr array = ScriptingArrayNewOf(element, collector.found.size());
    for (size_t i = 0; i < collector.found.size(); ++i)
        ScriptingArraySetObject(array, i, TwinOf(collector.found[i]));
    return reinterpret_cast<ScriptingManagedObject>(array);
}

// Resolves the class itself so that a native type needs no collector or temporary array. Script
// classes, interfaces and a null type go on to QueryComponents, which raises the exception for
// null.
ScriptingManagedObject GetComponentFastPath(GameObject& gameObject, ScriptingManagedObject type)
{
    ScriptingClassPtr klass = type != nullptr ? quarn::ScriptingClassFromSystemType(type) : nullptr;
    QuarnManager* manager = GetQuarnManagerPtr();
    const TypeRecord* native =
        klass != nullptr && manager != nullptr ? manager->FindNativeTypeForClass(klass) : nullptr;
    if (native != nullptr)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Ombra::Component& component = gameObject.GetComponentAtIndex(i);
            if (component.IsDerivedFrom(*native))
                return TwinOf(&component);
        }
        return nullptr;
    }
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.single = true;
    query.includeInactive = true;
    query.typedArray = true;
    return QueryComponents(query);
}

// Turns the name into a type in up to three steps: native type names, then the manager's script
// assets, then the classes bound to this object's own behaviours. Returns null when none knows the
// name.
ScriptingManagedObject GetComponentByTypeName(GameObject& gameObject, const char* name)
{
    ASSERT_MAIN_THREAD();
    if (name == nullptr)
        return nullptr;
    if (const TypeRecord* native = FindTypeByName(name))
    {
        // A name that belongs to a native component type settles the search: without such a
        // component the result is null, and scripts of the same name are not tried.
        if (native->IsNumbered() && IsDerivedFrom(*native, *TypeOf<Ombra::Component>()))
        {
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            {
                Ombra::Component& component = gameObject.GetComponentAtIndex(i);
                if (component.IsDerivedFrom(*native))
                    return TwinOf(&component);
            }
            return nullptr;
        }
    }
    ScriptingClassPtr klass = nullptr;
    if (QuarnManager* manager = GetQuarnManagerPtr())
    {
        for (const PPtr<QuarnScript>& entry : manager->GetScripts())
        {
            QuarnScript* script = entry.Resolve();
            if (script != nullptr && script->GetScriptClassName() == name && script->GetScriptCache() != nullptr)
            {
                klass = script->GetScriptCache()->klass;
                break;
            }
        }
    }
    // Reaches classes that no script asset provided, such as one bound through SetClass. The name
    // is compared without its namespace, and the empty name is left out.
    if (klass == nullptr && *name != '\0')
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Ombra::Component& component = gameObject.GetComponentAtIndex(i);
            if (!component.Is<QuarnBehaviour>())
                continue;
            ScriptingClassPtr bound = static_cast<QuarnBehaviour&>(component).GetClass();
            if (bound != nullptr && std::strcmp(quarn::ScriptingClassGetName(bound), name) == 0)
                klass = bound;
        }
    }
    if (klass == nullptr)
        return nullptr;
    // Compares the class of the live twin, so the name of a base class also finds a component of a
    // derived class. Behaviours without a twin are passed over.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Ombra::Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.Is<QuarnBehaviour>())
            continue;
        ScriptingManagedObject twin = static_cast<QuarnBehaviour&>(component).GetInstance();
        if (twin != nullptr && quarn::ScriptingClassIsSubclassOf(quarn::ScriptingObjectGetClass(twin), klass))
            return twin;
    }
    return nullptr;
}
