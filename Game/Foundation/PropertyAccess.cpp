/*
 * Turns a property name into a checked accessor method that the header's delegates then call.
 * FindAccessor validates its arguments, builds the "get_" or "set_" name, takes the method from a
 * process-wide cache or the runtime, and compares its type with the delegate's value class. That
 * work happens once at binding; each later call only works out the instance pointer and invokes
 * the method.
 */
#include "Game/Foundation/PropertyAccess.h"

#include <map>
#include <string>
#include <utility>

#include "ScriptingApi/Core/Logging.h"

namespace Game
{
namespace
{

// Accessors found so far, by class and accessor name ("get_alpha"); null
// for names a class does not have. Metadata lives for the whole process.
std::map<std::pair<quarn::Class*, std::string>, const quarn::MethodInfo*>& AccessorCache()
{
    // Allocated once and not deleted, so the map stays valid even for code that runs during static
    // destruction.
    static auto* cache = new std::map<std::pair<quarn::Class*, std::string>, const quarn::MethodInfo*>;
    return *cache;
}

bool IsPublic(const quarn::MethodInfo* method)
{
    std::uint32_t access =
        quarn::ScriptingMethodGetFlags(method) & static_cast<std::uint32_t>(quarn::MethodFlags::AccessMask);
    return access == static_cast<std::uint32_t>(quarn::MethodFlags::Public);
}

// The key omits parameterCount, which holds only while the name's prefix fixes the count: "get_"
// goes with 0, "set_" with 1.
const quarn::MethodInfo* LookUp(quarn::Class* klass, const std::string& accessorName, std::int32_t parameterCount)
{
    auto key = std::make_pair(klass, accessorName);
    auto& cache = AccessorCache();
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const quarn::MethodInfo* method =
        quarn::ScriptingClassGetMethodFromName(klass, accessorName.c_str(), parameterCount);
    // Rejected methods become null before caching, so a repeated lookup gives the same refusal
    // without asking the runtime again.
    if (method != nullptr && (!IsPublic(method) || quarn::ScriptingMethodIsGeneric(method)))
        method = nullptr;
    cache.emplace(std::move(key), method);
    return method;
}

// Whether a value of class `from` may be used where `to` is expected: the
// same class, or for references a class derived from it.
bool Assignable(quarn::Class* from, quarn::Class* to)
{
    if (from == to)
        return true;
    // Value types must match exactly, because the bound getter copies the unboxed bytes straight
    // into the delegate's result type.
    return !quarn::ScriptingClassIsValueType(from) && !quarn::ScriptingClassIsValueType(to) &&
           quarn::ScriptingClassIsSubclassOf(from, to);
}

quarn::Class* ClassOfType(const quarn::TypeInfo* type)
{
    return quarn::ScriptingTypeIsByRef(type) ? nullptr : quarn::ScriptingClassFromType(type);
}

// The direction of the check flips with the accessor: a getter's result flows out to the
// delegate's class, a setter's value flows from it into the parameter.
bool Fits(const quarn::MethodInfo* method, PropertyAccess::Accessor accessor, quarn::Class* valueClass)
{
    if (accessor == PropertyAccess::Accessor::Getter)
    {
        quarn::Class* result = ClassOfType(quarn::ScriptingMethodGetReturnType(method));
        return result != nullptr && Assignable(result, valueClass);
    }
    quarn::Class* parameter = ClassOfType(quarn::ScriptingMethodGetParam(method, 0));
    return parameter != nullptr && Assignable(valueClass, parameter);
}

}  // namespace

namespace detail
{
void* BoundAccessor::Instance() const
{
    quarn::Object* object = target.Get();
    return quarn::ScriptingClassIsValueType(object->GetClass()) ? quarn::ScriptingObjectUnbox(object) : object;
}
}  // namespace detail

const quarn::MethodInfo* PropertyAccess::FindAccessor(const quarn::Ref<quarn::Object>& target,
                                                      const quarn::Ref<quarn::String>& name, Accessor accessor,
                                                      quarn::Class* valueClass)
{
    if (!target)
        quarn::Throw<quarn::NullReferenceException>();
    if (!name)
        quarn::Throw<quarn::ArgumentNullException>("name");
    bool getter = accessor == Accessor::Getter;
    quarn::Class* klass = target->GetClass();
    std::string propertyName = name->ToUtf8();
    const quarn::MethodInfo* method = LookUp(klass, (getter ? "get_" : "set_") + propertyName, getter ? 0 : 1);
    if (method == nullptr)
    {
        std::string message = std::string("PropertyAccess: ") + quarn::ScriptingClassGetName(klass) +
                              " has no public property '" + propertyName + "' to " + (getter ? "read" : "write");
        OmbraEngine::Debug::Log(quarn::Str(message));
        return nullptr;
    }
    // Checked on each binding and not cached, since the same accessor may be requested with
    // different delegate types.
    if (!Fits(method, accessor, valueClass))
        quarn::Throw<quarn::ArgumentException>("Cannot bind to the target method because its signature is not "
                                               "compatible with that of the delegate type.");
    return method;
}

}  // namespace Game
