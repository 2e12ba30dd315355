/*
 * Turns assembly, namespace, class and method names into runtime handles by walking the scripting
 * runtime's own enumerations. Class lookups by assembly go through FindClassInAssembly, which
 * picks the images to search and leaves nested names to FindClassInImage. Method lookups end in
 * FindMethodByName, which climbs the base classes and tests candidates with PassesFilter. The
 * Required forms add an error message to the same searches. Nothing is cached here, so a repeated
 * lookup repeats the walk.
 */
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

namespace
{
constexpr const char* kCorlibAssemblyName = "mscorlib.dll";

// For "Outer/Inner/Leaf" the runtime is asked for "Outer" in the namespace, then "Inner" is sought
// among its nested types, then "Leaf" among those of "Inner". A missing segment makes klass null,
// which ends the loop and becomes the result.
ScriptingClassPtr FindClassInImage(ScriptingImagePtr image, const char* namespaze, const char* name)
{
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr)
        return quarn::ScriptingClassFromName(image, namespaze, name);

    core::string outer(name, slash - name);
    ScriptingClassPtr klass = quarn::ScriptingClassFromName(image, namespaze, outer.c_str());
    const char* segment = slash + 1;
    while (klass != nullptr)
    {
        const char* next = std::strchr(segment, '/');
        core::string inner = next != nullptr ? core::string(segment, next - segment) : core::string(segment);
        ScriptingClassPtr found = nullptr;
        // The cursor holds the enumeration's position and starts from null again for each nesting
        // level, since a different class is being listed.
        void* cursor = nullptr;
        while (ScriptingClassPtr nested = quarn::ScriptingClassGetNestedTypes(klass, &cursor))
        {
            if (std::strcmp(quarn::ScriptingClassGetName(nested), inner.c_str()) == 0)
            {
                found = nested;
                break;
            }
        }
        klass = found;
        if (next == nullptr)
            break;
        segment = next + 1;
    }
    return klass;
}

// The tests are cumulative, so a method must pass all of them. Setting both the instance and the
// static bit rejects everything, and kMethodFilterThisClassOnly is not examined here because it
// steers the climb in FindMethodByName.
bool PassesFilter(ScriptingMethodPtr method, const char* name, int parameterCount, int filter)
{
    if (std::strcmp(quarn::ScriptingMethodGetName(method), name) != 0)
        return false;
    const int count = int(quarn::ScriptingMethodGetParamCount(method));
    if (parameterCount != kAnyParameterCount && count != parameterCount)
        return false;
    if (quarn::ScriptingMethodIsGeneric(method))
        return false;
    const bool isInstance = quarn::ScriptingMethodIsInstance(method);
    if ((filter & kMethodFilterInstanceOnly) != 0 && !isInstance)
        return false;
    if ((filter & kMethodFilterStaticOnly) != 0 && isInstance)
        return false;
    if ((filter & kMethodFilterNoParameters) != 0 && count != 0)
        return false;
    return true;
}

bool IsCorlibGeneric(ScriptingClassPtr klass, const char* definitionName, int argumentCount)
{
    if (klass == nullptr)
        return false;
    // A constructed type such as List<int> is reduced to its definition before names are compared;
    // any other class stands for itself.
    ScriptingClassPtr definition =
        quarn::ScriptingClassIsInflated(klass) ? quarn::ScriptingClassGetGenericDefinition(klass) : klass;
    // The image check keeps a class of the same name and namespace in another assembly from
    // passing.
    if (definition == nullptr || quarn::ScriptingClassGetImage(definition) != quarn::ScriptingGetCorlib())
        return false;
    // The argument count is compared for constructed types alone, so the open definition is
    // accepted by name.
    return std::strcmp(quarn::ScriptingClassGetName(definition), definitionName) == 0 &&
           std::strcmp(quarn::ScriptingClassGetNamespace(definition), "System.Collections.Generic") == 0 &&
           (quarn::ScriptingClassIsInflated(klass)
                ? quarn::ScriptingClassGetGenericArgumentCount(klass) == argumentCount
                : true);
}
}  // namespace

// With image name "lib/Foo.Bar.dll" the last component is "Foo.Bar.dll" and the last dot leaves a
// length of 7, so "Foo.Bar" matches but "Foo" does not. The length comparison is what rules out
// such prefixes.
bool AssemblyNameMatches(const char* wanted, const char* imageName)
{
    if (wanted == nullptr || imageName == nullptr)
        return false;
    if (std::strcmp(wanted, imageName) == 0)
        return true;
    const char* base = std::strrchr(imageName, '/');
    base = base != nullptr ? base + 1 : imageName;
    const char* dot = std::strrchr(base, '.');
    const size_t length = dot != nullptr ? size_t(dot - base) : std::strlen(base);
    return std::strlen(wanted) == length && std::strncmp(wanted, base, length) == 0;
}

ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* namespaze, const char* name)
{
    if (assembly == nullptr || name == nullptr)
        return nullptr;
    if (namespaze == nullptr)
        namespaze = "";
    // Tested before the manager is fetched, so core library classes can be found without one. A
    // miss here does not fall through to the other images.
    if (AssemblyNameMatches(assembly, kCorlibAssemblyName))
        return FindClassInImage(quarn::ScriptingGetCorlib(), namespaze, name);

    QuarnManager* manager = GetQuarnManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // A matching image that lacks the class does not end the search, since a short name can match
    // several images, as "X" does both "a/X.dll" and "b/X.dll".
    for (ScriptingImagePtr image : manager->GetAssemblyImages())
    {
        if (image == nullptr || !AssemblyNameMatches(assembly, quarn::ScriptingImageGetName(image)))
            continue;
        if (ScriptingClassPtr klass = FindClassInImage(image, namespaze, name))
            return klass;
    }
    return nullptr;
}

ScriptingClassPtr OptionalClassFromName(const char* assembly, const char* namespaze, const char* name)
{
    return FindClassInAssembly(assembly, namespaze, name);
}

ScriptingClassPtr RequiredClassFromName(const char* assembly, const char* namespaze, const char* name)
{
    ScriptingClassPtr klass = FindClassInAssembly(assembly, namespaze, name);
    if (klass == nullptr)
        ErrorStringFormat("Unable to find type [%s]%s.%s", assembly, namespaze, name);
    return klass;
}

ScriptingMethodPtr OptionalMethodFromName(const char* assembly, const char* namespaze, const char* className,
                                          const char* method)
{
    ScriptingClassPtr klass = FindClassInAssembly(assembly, namespaze, className);
    return klass != nullptr ? FindMethodByName(klass, method, kAnyParameterCount, kMethodFilterNone) : nullptr;
}

ScriptingMethodPtr RequiredMethodFromName(const char* assembly, const char* namespaze, const char* className,
                                          const char* method)
{
    ScriptingClassPtr klass = RequiredClassFromName(assembly, namespaze, className);
    // RequiredClassFromName has already reported the missing class, so returning here avoids a
    // second error about the method.
    if (klass == nullptr)
        return nullptr;
    ScriptingMethodPtr found = FindMethodByName(klass, method, kAnyParameterCount, kMethodFilterNone);
    if (found == nullptr)
        ErrorStringFormat("Unable to find method %s in [%s]%s.%s", method, assembly, namespaze, className);
    return found;
}

// Goes straight to the core library image, so neither an assembly name nor the manager is
// involved.
ScriptingClassPtr RequiredCorlibClass(const char* namespaze, const char* name)
{
    ScriptingClassPtr klass = FindClassInImage(quarn::ScriptingGetCorlib(), namespaze, name);
    if (klass == nullptr)
        ErrorStringFormat("Unable to find corlib type %s.%s", namespaze, name);
    return klass;
}

ScriptingMethodPtr RequiredCorlibMethod(const char* namespaze, const char* className, const char* method)
{
    ScriptingClassPtr klass = RequiredCorlibClass(namespaze, className);
    if (klass == nullptr)
        return nullptr;
    ScriptingMethodPtr found = FindMethodByName(klass, method, kAnyParameterCount, kMethodFilterNone);
    if (found == nullptr)
        ErrorStringFormat("Unable to find method %s in corlib %s.%s", method, namespaze, className);
    return found;
}

// A derived class is searched before its bases, so its own method wins over an inherited one of
// the same name. Where overloads share a name and kAnyParameterCount is given, the first one the
// runtime lists is returned. A null class gives null.
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount, int filter)
{
    for (; klass != nullptr; klass = quarn::ScriptingClassGetParent(klass))
    {
        void* cursor = nullptr;
        while (ScriptingMethodPtr method = quarn::ScriptingClassGetMethods(klass, &cursor))
        {
            if (PassesFilter(method, name, parameterCount, filter))
                return method;
        }
        if ((filter & kMethodFilterThisClassOnly) != 0)
            break;
    }
    return nullptr;
}

ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int filter)
{
    return klass != nullptr ? FindMethodByName(klass, name, kAnyParameterCount, filter) : nullptr;
}

ScriptingMethodPtr FindMethodUpTo(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (; klass != nullptr && klass != stopClass; klass = quarn::ScriptingClassGetParent(klass))
    {
        // The search is confined to one class per step; otherwise it would climb past stopClass by
        // itself. Starting at stopClass finds nothing, as that class is excluded.
        if (ScriptingMethodPtr method = FindMethodByName(klass, name, kAnyParameterCount, kMethodFilterThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClassPtr FirstNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (; klass != nullptr; klass = quarn::ScriptingClassGetParent(klass))
    {
        // stopClass is returned even if it is generic, whereas running out of bases gives null.
        if (klass == stopClass || !quarn::ScriptingClassIsGeneric(klass))
            return klass;
    }
    return nullptr;
}

bool IsCorlibList(ScriptingClassPtr klass)
{
    // The suffix after the backtick is the number of type parameters in the runtime's naming,
    // which agrees with the count passed beside it.
    return IsCorlibGeneric(klass, "List`1", 1);
}

bool IsCorlibDictionary(ScriptingClassPtr klass)
{
    return IsCorlibGeneric(klass, "Dictionary`2", 2);
}

ScriptingFieldPtr GetCorlibListSecondField(ScriptingClassPtr klass)
{
    if (!IsCorlibList(klass))
        return nullptr;
    void* cursor = nullptr;
    // This call is made to move the cursor past the first field; its result is dropped.
    quarn::ScriptingClassGetFields(klass, &cursor);
    return quarn::ScriptingClassGetFields(klass, &cursor);
}

// Appends to out without clearing it, so earlier contents stay in front. Methods of base classes
// are not gathered, unlike in FindMethodByName.
void GetClassMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out)
{
    void* cursor = nullptr;
    while (ScriptingMethodPtr method = quarn::ScriptingClassGetMethods(klass, &cursor))
        out.push_back(method);
}

void GetClassFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out)
{
    void* cursor = nullptr;
    while (ScriptingFieldPtr field = quarn::ScriptingClassGetFields(klass, &cursor))
        out.push_back(field);
}

void GetNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    void* cursor = nullptr;
    while (ScriptingClassPtr nested = quarn::ScriptingClassGetNestedTypes(klass, &cursor))
        out.push_back(nested);
}

ScriptingImagePtr GetAssemblyImage(int index)
{
    QuarnManager* manager = GetQuarnManagerPtr();
    // The negative test must precede the cast, because a negative index would turn into a huge
    // size_t.
    if (manager == nullptr || index < 0 || size_t(index) >= manager->GetAssemblyImages().size())
        return nullptr;
    return manager->GetAssemblyImages()[index];
}

int GetAssemblyIndex(ScriptingImagePtr image)
{
    QuarnManager* manager = GetQuarnManagerPtr();
    // Slots of the list can be null, so a null image is refused here rather than being matched to
    // an empty slot.
    if (manager == nullptr || image == nullptr)
        return -1;
    const dynamic_array<ScriptingImagePtr>& images = manager->GetAssemblyImages();
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i] == image)
            return int(i);
    return -1;
}
