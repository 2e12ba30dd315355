/*
 * Reads entries of a raw table by key and builds fresh trees out of raw ones. A typed getter first
 * fetches its entry through Get, which wraps nested containers, and then leaves the conversion to
 * JsonAccess. Copying and merging are recursive helpers that pass the current depth down; the
 * public statics start them at depth 0. Results go into new containers, so the inputs are only
 * read.
 */
#include "Game/App/Json/JsonDict.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonReader.h"

namespace Game
{

namespace
{

// The root counts as depth 0, so a container at depth kMaxDepth still passes and the next level
// throws. Without the limit a table that holds itself would recurse until the stack ran out.
void CheckDepth(std::int32_t depth)
{
    if (depth > JsonReader::kMaxDepth)
        quarn::Throw<quarn::InvalidOperationException>(
            "The JSON value is nested too deeply to be copied (does a list or table hold itself?).");
}

quarn::Ref<quarn::Object> CopyValue(const quarn::Ref<quarn::Object>& value, std::int32_t depth);

quarn::Ref<RawTable> CopyTable(RawTable& table, std::int32_t depth)
{
    CheckDepth(depth);
    auto copy = quarn::New<RawTable>(table.Count());
    // Walking by position gives the copy the source's entry order.
    for (std::int32_t i = 0; i < table.Count(); ++i)
        copy->Add(table.KeyAt(i), CopyValue(table.ValueAt(i), depth + 1));
    return copy;
}

// Strings are shared rather than copied: nothing can change one.
quarn::Ref<quarn::Object> CopyValue(const quarn::Ref<quarn::Object>& value, std::int32_t depth)
{
    if (quarn::Ref<RawTable> table = quarn::As<RawTable>(value))
        return CopyTable(*table, depth);
    if (quarn::Ref<RawList> list = quarn::As<RawList>(value))
    {
        CheckDepth(depth);
        auto copy = quarn::New<RawList>(list->Count());
        for (std::int32_t i = 0; i < list->Count(); ++i)
            copy->Add(CopyValue((*list)[i], depth + 1));
        return copy;
    }
    // Null, strings and boxed scalars end here and go back as the same reference; their depth is
    // not checked.
    return value;
}

quarn::Ref<RawTable> MergeTablesAt(RawTable& a, RawTable& b, std::int32_t depth);

quarn::Ref<quarn::Object> MergeValueAt(const quarn::Ref<quarn::Object>& oldValue,
                                       const quarn::Ref<quarn::Object>& newValue, std::int32_t depth)
{
    quarn::Ref<RawTable> oldTable = quarn::As<RawTable>(oldValue);
    quarn::Ref<RawTable> newTable = quarn::As<RawTable>(newValue);
    if (oldTable && newTable)
        return MergeTablesAt(*oldTable, *newTable, depth);
    return CopyValue(newValue, depth);
}

// Starts from a full copy of a, then lays b over it. With a = {x:1, y:{p:1}} and b = {y:{q:2},
// z:3} the result is {x:1, y:{p:1, q:2}, z:3}.
quarn::Ref<RawTable> MergeTablesAt(RawTable& a, RawTable& b, std::int32_t depth)
{
    quarn::Ref<RawTable> result = CopyTable(a, depth);
    for (std::int32_t i = 0; i < b.Count(); ++i)
    {
        quarn::Ref<quarn::String> key = b.KeyAt(i);
        // This points into result's own storage, the copy of a, so it is read before Set replaces
        // the value. For a key only b has it is null, and MergeValueAt then simply copies b's
        // value.
        quarn::Ref<quarn::Object>* old = result->Find(key);
        result->Set(key, MergeValueAt(old ? *old : nullptr, b.ValueAt(i), depth + 1));
    }
    return result;
}

}  // namespace

quarn::Ref<quarn::Object> JsonDict::Get(quarn::Ref<quarn::String> key)
{
    quarn::Ref<quarn::Object>* value = table->Find(key);
    return value ? JsonAccess::Wrap(*value) : nullptr;
}

bool JsonDict::ContainsKey(quarn::Ref<quarn::String> key)
{
    return table->ContainsKey(key);
}

quarn::Ref<RawTable::KeyCollection> JsonDict::GetKeys()
{
    return table->get_Keys();
}

bool JsonDict::GetBool(quarn::Ref<quarn::String> key)
{
    return JsonAccess::AsBool(Get(key));
}

std::int32_t JsonDict::GetInt(quarn::Ref<quarn::String> key, std::int32_t defaultValue)
{
    return JsonAccess::AsInt(Get(key), defaultValue);
}

float JsonDict::GetFloat(quarn::Ref<quarn::String> key, float defaultValue)
{
    return JsonAccess::AsFloat(Get(key), defaultValue);
}

quarn::Ref<quarn::String> JsonDict::GetString(quarn::Ref<quarn::String> key)
{
    return JsonAccess::AsString(Get(key));
}

OmbraEngine::Color32 JsonDict::GetColour(quarn::Ref<quarn::String> key)
{
    return JsonAccess::AsColour(Get(key));
}

quarn::Ref<JsonList> JsonDict::GetList(quarn::Ref<quarn::String> key)
{
    return JsonAccess::AsList(Get(key));
}

quarn::Ref<JsonDict> JsonDict::GetDict(quarn::Ref<quarn::String> key)
{
    return JsonAccess::AsDict(Get(key));
}

quarn::Ref<JsonDict> JsonDict::Merge(quarn::Ref<JsonDict> a, quarn::Ref<JsonDict> b)
{
    return quarn::New<JsonDict>(MergeTables(a->table, b->table));
}

quarn::Ref<RawTable> JsonDict::MergeTables(quarn::Ref<RawTable> a, quarn::Ref<RawTable> b)
{
    return MergeTablesAt(*a, *b, 0);
}

quarn::Ref<quarn::Object> JsonDict::MergeValue(quarn::Ref<quarn::Object> oldValue, quarn::Ref<quarn::Object> newValue)
{
    return MergeValueAt(oldValue, newValue, 0);
}

quarn::Ref<quarn::Object> JsonDict::DeepCopy(quarn::Ref<quarn::Object> value)
{
    return CopyValue(value, 0);
}

}  // namespace Game

QUARN_DEFINE(Game::JsonDict);
