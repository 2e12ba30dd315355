#pragma once
// ParamValue: one parameter of a sound graph, as its JSON held it (a bool, an
// int, a float, a string or an array of one of these), read back as the type
// the graph code needs.
//
// Contract:
// - FromObject builds a value from a parsed JSON value: null, an empty list
//   and a table give null; an integer beyond int32 raises OverflowException;
//   a list that starts with a string must hold only strings
//   (ArrayTypeMismatchException otherwise); a list of integers is an int
//   array and becomes a float array as soon as one element is not an
//   integer.
// - A string may name a graph variable. Each getter takes the graph to look
//   the name up in (its parents included); null disables the lookup. The
//   lookup is done once: a variable whose value names another variable is
//   not followed, and reading it as anything but a string is a mismatch.
// - A mismatch (a kind the getter cannot convert, an unknown name) never
//   raises: the getter returns false, 0, 0.0 or null.
// - Values never change after construction; graphs share them freely.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SoundGraph;

enum class ParamKind : std::int32_t
{
    Bool = 0,
    Int = 1,
    IntArray = 2,
    Float = 3,
    FloatArray = 4,
    String = 5,
    StringArray = 6,
};
QUARN_ENUM("Game", ParamKind);

class ParamValue final : public quarn::Object
{
public:
    using IntArray = quarn::Array<std::int32_t>;
    using FloatArray = quarn::Array<float>;
    using StringArray = quarn::Array<quarn::Ref<quarn::String>>;

    ParamKind kind = ParamKind::Bool;
    // The payload: a boxed bool, int32 or float, a string, or an array of
    // int32, float or string.
    quarn::Ref<quarn::Object> value;

    ParamValue() = default;
    ParamValue(ParamKind kind, quarn::Ref<quarn::Object> value) : kind(kind), value(value) {}

    bool GetBool(quarn::Ref<SoundGraph> graph);
    std::int32_t GetInt(quarn::Ref<SoundGraph> graph);
    quarn::Ref<IntArray> GetIntArray(quarn::Ref<SoundGraph> graph);
    float GetFloat(quarn::Ref<SoundGraph> graph);
    quarn::Ref<FloatArray> GetFloatArray(quarn::Ref<SoundGraph> graph);
    quarn::Ref<quarn::String> GetString(quarn::Ref<SoundGraph> graph);
    quarn::Ref<StringArray> GetStringArray(quarn::Ref<SoundGraph> graph);
    // "ParamValue(<kind>: <payload>)", arrays as "[a, b]".
    quarn::Ref<quarn::String> ToString() override;

    static quarn::Ref<ParamValue> FromObject(quarn::Ref<quarn::Object> json);
    static const char* KindName(ParamKind kind);

    QUARN_CLASS("Game", ParamValue, quarn::Object)
    {
        QUARN_FIELD(kind, quarn::FieldFlags::Private);
        QUARN_FIELD(value, quarn::FieldFlags::Private);
        QUARN_METHOD(GetBool);
        QUARN_METHOD(GetInt);
        QUARN_METHOD(GetIntArray);
        QUARN_METHOD(GetFloat);
        QUARN_METHOD(GetFloatArray);
        QUARN_METHOD(GetString);
        QUARN_METHOD(GetStringArray);
        QUARN_METHOD(FromObject);
    }

private:
    // The variable the string payload names in the graph's chain, or null
    // (no graph, not a string, no such variable).
    quarn::Ref<ParamValue> Variable(const quarn::Ref<SoundGraph>& graph);
};

}  // namespace Game
