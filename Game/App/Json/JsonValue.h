#pragma once
// The raw values of the game's JSON layer: what JsonReader makes, what
// JsonWriter, DeepCopy and the merges take, and what JsonDict and JsonList
// wrap. All live on the collected heap:
//
//   kind      made from                        representation
//   null      null, a failed table value       a null reference
//   Boolean   true, false                      a boxed bool (two shared boxes)
//   integer   a number word without '.'        a boxed int64 (shared boxes for -128 to 1023)
//   float     a number word with '.'           a boxed double
//   text      a quoted string                  quarn::String (UTF-16)
//   list      [ ... ]                          RawList
//   table     { ... }                          RawTable: keys in first-insertion order
//
// Code that builds trees to write may also use the other boxed numbers
// (int32, float, ...): the conversions read every integer and float kind.
// Boxes are never changed in place, so shared ones are safe to hand out.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

using RawTable = quarn::OrderedDictionary<quarn::Ref<quarn::String>, quarn::Ref<quarn::Object>>;
using RawList = quarn::List<quarn::Ref<quarn::Object>>;

class JsonValue final
{
public:
    static quarn::Ref<quarn::Object> Boolean(bool value);
    static quarn::Ref<quarn::Object> Integer(std::int64_t value);
    static quarn::Ref<quarn::Object> Float(double value) { return quarn::Box(value); }

    // Whether the value is a boxed integer of any size or signedness. The
    // value comes out widened; an unsigned 64-bit value beyond int64 fails
    // the test with `tooLarge` set.
    static bool IsInteger(const quarn::Ref<quarn::Object>& value, std::int64_t& result, bool& tooLarge);
    // Whether the value is a boxed float or double.
    static bool IsFloat(const quarn::Ref<quarn::Object>& value, double& result);
    static bool IsBoolean(const quarn::Ref<quarn::Object>& value, bool& result);
};

}  // namespace Game
