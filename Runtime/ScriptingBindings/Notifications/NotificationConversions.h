#pragma once
// User info of notifications between the platform's values and managed
// collections, both ways.
//
// Contract:
// - Platform to managed: a dictionary becomes a Hashtable (an entry whose
//   value converts to null is left out), a list an ArrayList (null results
//   skipped), a text a String, data an ArrayList of boxed Bytes, a date a
//   DateTime of ticks = seconds since 2001 x 10,000,000 (truncated) +
//   631139040000000000 (held inside the calendar), a number by its type
//   code: 'c' (and a boolean) Boolean, 'd' Double, 'f' Single, 'i' Int32,
//   'q' Int64; a number of any other code is dropped (null). Anything else
//   raises OmbraException "Invalid key/value type.".
// - Managed to platform, by the value's class in this order: an IDictionary
//   (walked through its enumerator) a dictionary whose keys must be Strings;
//   an IList (or a generic List) holding a Byte first becomes data, every
//   element of which must be a Byte, any other an array of its converted
//   elements (nulls skipped); a String a text; a DateTime the date of its
//   universal time; Int32, Int64, Single, Double and Boolean numbers of
//   their kind. Null converts to null (and is left out of its container).
//   Anything else, and a key that is not a String, raises OmbraException
//   "Invalid key/value type.".
// - Methods of managed values (GetEnumerator, MoveNext, get_Key, get_Value,
//   get_Count, get_Item, ToUniversalTime, get_Ticks) are found by name on the
//   value's class or the interfaces it implements, else as the explicit
//   implementation of the collection interfaces, and invoked through the
//   runtime; a managed exception they raise passes on to the caller.
// - Values nested more than kMaxUserInfoDepth levels (a collection that
//   holds itself, for one) raise OmbraException
//   "The user info is nested more than 10 levels deep." instead of running
//   out of stack.
// - Only while serving an internal call (they raise into managed code), on
//   the main thread; the core-library classes come from the script manager's
//   table (GetCommonScriptingClasses).

#include "Platform/Host/Foundation/Value.h"
#include "Runtime/Scripting/ScriptingTypes.h"

inline constexpr int kMaxUserInfoDepth = 10;

ScriptingManagedObject PlatformValueToManaged(const host::Value& value);
// A Hashtable of a platform dictionary (an empty one for null).
ScriptingManagedObject PlatformDictionaryToManaged(const host::Value& dictionary);
host::Value ManagedValueToPlatform(ScriptingManagedObject value);
// The platform dictionary of a managed IDictionary.
host::Value ManagedDictionaryToPlatform(ScriptingManagedObject dictionary);
