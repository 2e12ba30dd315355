#pragma once
// The managed runtime's handle types as the scripting bridge names them. Only
// declarations: the runtime's own headers stay in the bridge's .cpp files.

#include <cstdint>

namespace quarn
{
class Class;
class MethodInfo;
class FieldInfo;
class Image;
class Assembly;
class Domain;
class Object;
class String;
class ArrayBase;
}  // namespace quarn

using ScriptingClassPtr = quarn::Class*;
// A method of the runtime. The runtime keeps no per-method invocation flags,
// so a method travels as its metadata pointer alone.
using ScriptingMethodPtr = const quarn::MethodInfo*;
using ScriptingFieldPtr = quarn::FieldInfo*;
using ScriptingImagePtr = quarn::Image*;
using ScriptingManagedObject = quarn::Object*;
using ScriptingStringPtr = quarn::String*;
using ScriptingArrayPtr = quarn::ArrayBase*;
