/*
 * Finds assets by path and loads what they depend on. Two sorted vectors hold the data, one
 * ordered by path and one by instance id, and all lookups are binary searches, so SortAfterRead
 * and the Add methods must keep that order. FindResourceAtPath ties them together: it normalises
 * the path, takes the matching range, loads each object, preloads its dependencies and returns the
 * first one the query accepts.
 */
#include "Runtime/Player/Resources/ResourceManager.h"

#include <algorithm>
#include <unordered_set>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(ResourceManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(ResourceManager);

namespace
{
// Ignores the object, so all entries with the same path count as equal and form one range.
bool KeyLess(const ResourceManager::Entry& a, const ResourceManager::Entry& b)
{
    return a.first.compare(b.first) < 0;
}

bool DependencyLess(const ResourceDependency& a, const ResourceDependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

// Changes only A to Z, whatever the locale; other bytes, such as those of UTF-8 sequences, stay as
// they are.
core::string ToLowerASCII(const core::string& text)
{
    core::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

// The class of a dependency without loading it: the live object's, else the
// one its file stores.
const TypeRecord* ClassOfWithoutLoading(int32_t instanceID)
{
    if (Object* live = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly))
        return live->GetType();
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->GetClassOfObject(instanceID) : nullptr;
}
}  // namespace

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void ResourceManager::SortAfterRead()
{
    // Stability matters: several assets can share a path, and their stored order decides which one
    // FindResourceAtPath tries first.
    std::stable_sort(m_Container.entries.begin(), m_Container.entries.end(), &KeyLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &DependencyLess);
}

ResourceManager::Range ResourceManager::GetPathRange(const core::string& path) const
{
    // Only the path is set, because KeyLess does not look at the object.
    Entry key;
    key.first = ToLowerASCII(path);
    const std::vector<Entry>& entries = m_Container.entries;
    auto range = std::equal_range(entries.begin(), entries.end(), key, &KeyLess);
    // Either iterator may be the end, so pointers are made from offsets and not by dereferencing.
    // With no match both are equal, which gives an empty range. Adding a resource can invalidate
    // them.
    const Entry* first = entries.data() + (range.first - entries.begin());
    const Entry* last = entries.data() + (range.second - entries.begin());
    return {first, last};
}

const ResourceDependency* ResourceManager::FindDependencies(int32_t instanceID) const
{
    ResourceDependency key;
    key.m_Object = PPtr<Object>(instanceID);
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, &DependencyLess);
    // The search gives the first id that is not smaller, which may be a larger one: with entries
    // 10 and 30, asking for 20 lands on 30.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    ASSERT_MAIN_THREAD();
    // Two full walks, each with its own visited set. The first also passes through the lists of
    // dependencies that are not scripts, without loading those, to reach scripts further down. The
    // root itself is loaded only if some list names it.
    VisitDependencies(instanceID, true);
    VisitDependencies(instanceID, false);
}

// Depth first: each dependency is loaded (scripts only, or all), then its own
// dependencies are walked before the next one. An explicit stack, because the
// lists come from data and a long chain must not exhaust the thread's stack;
// the visited set ends cycles.
void ResourceManager::VisitDependencies(int32_t root, bool scriptsOnly)
{
    struct Frame
    {
        // Points into m_DependentAssets, so that vector must not change during the walk, even
        // though objects are loaded in between.
        const ResourceDependency* entry;
        size_t next;
    };
    std::unordered_set<int32_t> visited;
    std::vector<Frame> stack;
    auto enter = [&](int32_t id) {
        if (visited.count(id) != 0)
            return;
        const ResourceDependency* entry = FindDependencies(id);
        if (entry == nullptr)
            return;
        // Marked on entry, not on exit, so a cycle ends: if A lists B and B lists A, entering A a
        // second time does nothing and both frames run out.
        visited.insert(id);
        stack.push_back({entry, 0});
    };

    const TypeRecord* scriptType = GetBuiltinType(BuiltinType::QuarnScript);
    enter(root);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next == top.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // Copied out and advanced before enter is called, since its push_back may move the stack
        // and leave top dangling.
        const int32_t dependency = top.entry->m_Dependencies[top.next++].GetInstanceID();
        if (!scriptsOnly || ClassOfWithoutLoading(dependency) == scriptType)
            InstanceIDToObject(dependency);
        enter(dependency);
    }
}

void ResourceManager::AddResource(const core::string& path, int32_t instanceID)
{
    Entry entry;
    // Stored unchanged, so the caller must pass lower case; GetPathRange lowers the requested path
    // and would not find a key with capitals.
    entry.first = path;
    entry.second = PPtr<Object>(instanceID);
    // Inserts after entries with an equal key, the place a stable sort would give an entry added
    // last.
    auto position = std::upper_bound(m_Container.entries.begin(), m_Container.entries.end(), entry, &KeyLess);
    m_Container.entries.insert(position, entry);
}

void ResourceManager::AddDependencies(int32_t instanceID, const dynamic_array<int32_t>& dependencies)
{
    ResourceDependency entry;
    entry.m_Object = PPtr<Object>(instanceID);
    for (int32_t dependency : dependencies)
        entry.m_Dependencies.push_back(PPtr<Object>(dependency));
    // A second list for the same object lands behind the first, and FindDependencies returns the
    // first.
    auto position = std::upper_bound(m_DependentAssets.begin(), m_DependentAssets.end(), entry, &DependencyLess);
    m_DependentAssets.insert(position, entry);
}

ResourceManager* GetResourceManagerPtr()
{
    // The cast checks nothing; it relies on this slot of the table holding a ResourceManager. Null
    // stays null.
    return static_cast<ResourceManager*>(GetGameManagerPtr(ManagerIndex::ResourceManager));
}

Object* FindResourceAtPath(const core::string& path, const ResourceTypeQuery& query)
{
    ASSERT_MAIN_THREAD();
    ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr || query.matches == nullptr)
        return nullptr;
    core::string slashed(path);
    // GetPathRange only lowers case, so separators are handled here: "Icons\Sword" becomes
    // "Icons/Sword" and is then looked up as "icons/sword".
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // Copied: loading may run code that must not see the range move.
    ResourceManager::Range range = manager->GetPathRange(slashed);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const ResourceManager::Entry* entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second.GetInstanceID());

    for (int32_t id : ids)
    {
        Object* object = InstanceIDToObject(id);
        if (object == nullptr)
            continue;
        // Runs before the query is asked, so dependencies are loaded even for an object that is
        // then refused.
        manager->PreloadDependencies(id);
        if (query.matches(*object, query.userData))
            return object;
        // Reached only when the object itself was refused; findComponent is optional, and without
        // it the loop moves on to the next id.
        if (query.findComponent != nullptr && object->Is<GameObject>())
            if (Object* component = query.findComponent(*static_cast<GameObject*>(object), query.userData))
                return component;
    }
    return nullptr;
}
