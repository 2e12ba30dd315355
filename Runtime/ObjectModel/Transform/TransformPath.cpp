// Path lookup: "a/b/c" below a transform by the names of the children's game
// objects, ".." for the father, a leading "/" for a root among the active game
// objects. Failures report nothing; they are a null result.

#include <cstring>
#include <string_view>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
constexpr int kMaxPathNesting = 2000;

// The process-wide guard against runaway recursion (main thread only).
int s_PathNesting = 0;

struct PathNestingScope
{
    PathNestingScope() { ++s_PathNesting; }
    ~PathNestingScope() { --s_PathNesting; }
    bool TooDeep() const { return s_PathNesting > kMaxPathNesting; }
};

// The first component of `path` and what follows its "/" (empty at the end).
struct PathSplit
{
    std::string_view component;
    std::string_view rest;
    bool last;
};

PathSplit SplitPath(std::string_view path)
{
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return PathSplit{path, std::string_view(), true};
    return PathSplit{path.substr(0, slash), path.substr(slash + 1), false};
}

std::string_view NameOf(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? std::string_view(gameObject->GetName()) : std::string_view();
}

Transform* FindRelative(const Transform& transform, std::string_view path, bool activeOnly);

Transform* FindAbsoluteOrActive(std::string_view path)
{
    // FindActiveTransformWithPath takes a terminated string; paths here are
    // suffixes of one, so their end is the original terminator.
    return FindActiveTransformWithPath(path.data());
}

Transform* FindInChildren(const Transform& transform, const PathSplit& split, bool activeOnly)
{
    for (int k = 0; k < transform.GetChildrenCount(); ++k)
    {
        Transform& child = transform.GetChild(k);
        if (activeOnly && (child.GetGameObjectPtr() == nullptr || !child.GetGameObjectPtr()->IsActiveInHierarchy()))
            continue;
        if (NameOf(child) != split.component)
            continue;
        if (split.last)
            return &child;
        if (Transform* found = FindRelative(child, split.rest, false))
            return found;
    }
    return nullptr;
}

Transform* FindRelative(const Transform& transform, std::string_view path, bool activeOnly)
{
    PathNestingScope nesting;
    if (nesting.TooDeep())
        return nullptr;
    if (path.empty())
        return const_cast<Transform*>(&transform);
    if (path.front() == '/')
        return FindAbsoluteOrActive(path);

    const PathSplit split = SplitPath(path);
    if (split.component == "..")
    {
        Transform* father = transform.GetParent();
        if (split.last || father == nullptr)
            return father;
        return FindRelative(*father, split.rest, false);
    }
    return FindInChildren(transform, split, activeOnly);
}

// A game object named `name` starts `path` when the name is followed by the
// end or by "/".
bool NameStartsPath(std::string_view name, std::string_view path)
{
    if (path.size() < name.size() || path.compare(0, name.size(), name) != 0)
        return false;
    return path.size() == name.size() || path[name.size()] == '/';
}

Transform* FindInActiveList(const List<GameObject>& list, std::string_view path, bool absolute)
{
    for (auto* node = list.first(); node != nullptr; node = list.next(node))
    {
        const GameObject& gameObject = *node->GetData();
        Transform* transform = gameObject.QueryTransform();
        const std::string_view name(gameObject.GetName());
        if (transform == nullptr || !NameStartsPath(name, path))
            continue;
        if (absolute && transform->GetParent() != nullptr)
            continue;
        std::string_view remainder = path.substr(name.size());
        if (!remainder.empty())
            remainder.remove_prefix(1);
        if (remainder.empty())
            return transform;
        if (Transform* found = FindRelative(*transform, remainder, true))
            return found;
    }
    return nullptr;
}
}  // namespace

Transform* Transform::FindRelativeTransformWithPath(const char* path, bool activeOnly) const
{
    return FindRelative(*this, path != nullptr ? std::string_view(path) : std::string_view(), activeOnly);
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::string_view rest(path);
    const bool absolute = !rest.empty() && rest.front() == '/';
    if (absolute)
        rest.remove_prefix(1);
    const GameObjectManager* lists = GameObject::GetActiveLists();
    if (rest.empty() || lists == nullptr)
        return nullptr;
    if (Transform* found = FindInActiveList(lists->taggedList, rest, absolute))
        return found;
    return FindInActiveList(lists->untaggedList, rest, absolute);
}
