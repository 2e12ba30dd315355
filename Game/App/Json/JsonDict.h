#pragma once
// JsonDict: a parsed JSON table with typed getters, and the static copy and
// merge of raw tables.
//
//   quarn::Ref<JsonDict> train = JsonAccess::AsDict(JsonAccess::TryParse(text));
//   if (train) speed = train->GetFloat(quarn::Str("speed"), 1.0f);
//
// Contract:
// - The wrapper shares its table: changes through `table` are seen by every
//   wrapper of it and by whoever else holds it. Wrappers have no identity;
//   JsonAccess::Wrap makes a new one each time a table is fetched.
// - Get gives null for a missing key and for a key holding null (ContainsKey
//   tells them apart), else the value wrapped (JsonAccess::Wrap).
// - The getters never fail on a missing or mistyped value: GetInt and
//   GetFloat give their default, GetBool false, GetString, GetList and
//   GetDict null, GetColour opaque white. The only errors are those of the
//   conversions (JsonAccess.h): OverflowException for an integer beyond
//   int32, and for GetFloat FormatException (a text that is no number) or
//   InvalidCastException (a list or table). A null key raises
//   ArgumentNullException.
// - DeepCopy, MergeTables and MergeValue work on raw values and never change
//   their inputs; the result shares no list or table with them (strings and
//   boxed numbers, which nothing changes, are shared). A null table given to
//   MergeTables or Merge raises NullReferenceException; a tree nested deeper
//   than JsonReader::kMaxDepth InvalidOperationException.
// Main thread (or one attached thread at a time): no lock.

#include <cstdint>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class JsonList;

class JsonDict final : public quarn::Object
{
public:
    explicit JsonDict(quarn::Ref<RawTable> wrapped) : table(wrapped) {}

    quarn::Ref<RawTable> table;

    quarn::Ref<quarn::Object> Get(quarn::Ref<quarn::String> key);
    bool ContainsKey(quarn::Ref<quarn::String> key);
    // The table's live key collection, in table order.
    quarn::Ref<RawTable::KeyCollection> GetKeys();

    bool GetBool(quarn::Ref<quarn::String> key);
    std::int32_t GetInt(quarn::Ref<quarn::String> key, std::int32_t defaultValue);
    float GetFloat(quarn::Ref<quarn::String> key, float defaultValue);
    quarn::Ref<quarn::String> GetString(quarn::Ref<quarn::String> key);
    OmbraEngine::Color32 GetColour(quarn::Ref<quarn::String> key);
    quarn::Ref<JsonList> GetList(quarn::Ref<quarn::String> key);
    quarn::Ref<JsonDict> GetDict(quarn::Ref<quarn::String> key);

    // A new wrapper around MergeTables of the two wrapped tables.
    static quarn::Ref<JsonDict> Merge(quarn::Ref<JsonDict> a, quarn::Ref<JsonDict> b);
    // A new table: deep copies of a's entries in a's order, then each of b's
    // keys in b's order merged in (MergeValue): a's keys keep their
    // positions, keys only b has follow.
    static quarn::Ref<RawTable> MergeTables(quarn::Ref<RawTable> a, quarn::Ref<RawTable> b);
    // Tables merge key by key; anything else is replaced by a deep copy of
    // the new value (a null in b replaces a's value with null).
    static quarn::Ref<quarn::Object> MergeValue(quarn::Ref<quarn::Object> oldValue, quarn::Ref<quarn::Object> newValue);
    // New lists and tables all the way down; other values as they are.
    static quarn::Ref<quarn::Object> DeepCopy(quarn::Ref<quarn::Object> value);

    QUARN_CLASS("Game", JsonDict, quarn::Object)
    {
        QUARN_FIELD(table);
        QUARN_METHOD(Get);
        QUARN_METHOD(ContainsKey);
        QUARN_METHOD(GetKeys);
        QUARN_METHOD(GetBool);
        QUARN_METHOD(GetInt);
        QUARN_METHOD(GetFloat);
        QUARN_METHOD(GetString);
        QUARN_METHOD(GetColour);
        QUARN_METHOD(GetList);
        QUARN_METHOD(GetDict);
        QUARN_METHOD(Merge);
        QUARN_METHOD(MergeTables);
        QUARN_METHOD(MergeValue);
        QUARN_METHOD(DeepCopy);
    }
};

}  // namespace Game
