#pragma once
// Class and method lookup by name over the opened assemblies.
//
// Contract:
// - Assemblies: the images the QuarnManager opened, in index order (empty
//   before it has awoken). A wanted assembly name X matches an image name Y
//   when X equals Y or X equals Y's last path component without its
//   extension ("OmbraEngine" matches "OmbraEngine.dll", not the reverse).
//   Comparisons are exact (letter case counts). A wanted name matching
//   "mscorlib.dll" looks in the core library only.
// - A class name holding '/' names a nested class: each further segment is
//   the first nested class of that name.
// - Optional lookups are silent; required ones report a miss as an error
//   ("Unable to find type [%s]%s.%s", "Unable to find method %s in [%s]%s.%s",
//   "Unable to find corlib type %s.%s", "Unable to find method %s in corlib
//   %s.%s") and return null. Table lookups of methods accept any parameter
//   count.
// - Main thread (or a thread attached to the runtime); no locks.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Filter bits of FindMethodByName.
enum ScriptingMethodFilter : int
{
    kMethodFilterNone = 0,
    kMethodFilterInstanceOnly = 1,
    kMethodFilterStaticOnly = 2,
    kMethodFilterNoParameters = 4,
    kMethodFilterThisClassOnly = 8,
};

// Any parameter count.
inline constexpr int kAnyParameterCount = -1;

bool AssemblyNameMatches(const char* wanted, const char* imageName);

ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* namespaze, const char* name);
ScriptingClassPtr OptionalClassFromName(const char* assembly, const char* namespaze, const char* name);
ScriptingClassPtr RequiredClassFromName(const char* assembly, const char* namespaze, const char* name);
ScriptingMethodPtr OptionalMethodFromName(const char* assembly, const char* namespaze, const char* className,
                                          const char* method);
ScriptingMethodPtr RequiredMethodFromName(const char* assembly, const char* namespaze, const char* className,
                                          const char* method);
// The core library's forms.
ScriptingClassPtr RequiredCorlibClass(const char* namespaze, const char* name);
ScriptingMethodPtr RequiredCorlibMethod(const char* namespaze, const char* className, const char* method);

// The first method of the class (then, without bit 8, of its bases) whose name
// equals, whose parameter count equals (or count is -1), that is not an open
// generic definition and that passes the filter.
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount, int filter);
// The same from a null-tolerant start, any parameter count.
ScriptingMethodPtr FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int filter);
// Searches class by class from klass upward, stopping before stopClass.
ScriptingMethodPtr FindMethodUpTo(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// The first class from klass upward that is not an open generic definition,
// or stopClass when that is reached first.
ScriptingClassPtr FirstNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

bool IsCorlibList(ScriptingClassPtr klass);
bool IsCorlibDictionary(ScriptingClassPtr klass);
// The second field a core-library List lists (its items array is the first
// field after the header, the size the second); null for other classes.
ScriptingFieldPtr GetCorlibListSecondField(ScriptingClassPtr klass);

void GetClassMethods(ScriptingClassPtr klass, dynamic_array<ScriptingMethodPtr>& out);
void GetClassFields(ScriptingClassPtr klass, dynamic_array<ScriptingFieldPtr>& out);
void GetNestedClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);

// The image of an assembly of the QuarnManager's list (null outside it or
// when the slot is empty) and the index of an image (-1 when absent).
ScriptingImagePtr GetAssemblyImage(int index);
int GetAssemblyIndex(ScriptingImagePtr image);
