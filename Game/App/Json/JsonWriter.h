#pragma once
// JsonWriter: turns a tree of raw values back into compact JSON text, with
// no white space anywhere. Callers go through JsonAccess::Serialize.
//
//   JsonWriter::Serialize(table)   // {"a":[1,true,null],"b":"x\"y"}
//
// What is written, tested in this order:
// - null: null.
// - a string: quoted; " and \ and the codes 8, 9, 10, 12, 13 get their short
//   escapes, 32 to 126 ('/' included) stand as they are, every other unit
//   (the other control codes, 127, each half of a surrogate pair, all
//   non-ASCII) is written \u with four lower-case hexadecimal digits.
// - a Boolean: true or false.
// - a list: RawList, any List<T>, any array of any element kind, or any
//   other class implementing IList: [ elements separated by , ].
// - a table: RawTable, any OrderedDictionary<K, V> or Dictionary<K, V>:
//   { key:value pairs separated by , } in the table's own order; a key that
//   is no string is written as the string of its text form (a number as
//   below, a Boolean as True or False).
// - a char: the one-character string.
// - a number of any of the ten integer and float kinds: bare, in the text of
//   JsonNumberText (a double 2.0 is 2 and reads back as an integer). NaN and
//   the infinities, which no reader could read back, are written as null.
// - anything else (enumeration values, other objects, JsonDict and JsonList
//   wrappers among them: pass their raw table or list): the string of its
//   text form (its ToString), null when it has none.
// A tree nested deeper than JsonReader::kMaxDepth (which no reader would
// read back, and which a list or table holding itself would make endless)
// raises InvalidOperationException.
// Any thread attached to the runtime; a writer is used by one thread.

#include <cstdint>
#include <string_view>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonWriter final : public quarn::Object
{
public:
    static quarn::Ref<quarn::String> Serialize(quarn::Ref<quarn::Object> value);

    JsonWriter();
    void SerializeValue(quarn::Ref<quarn::Object> value);
    // The text written so far.
    quarn::Ref<quarn::String> GetText() { return builder_->ToString(); }

    QUARN_CLASS("Game", JsonWriter, quarn::Object)
    {
        QUARN_FIELD(builder_, quarn::FieldFlags::Private);
        QUARN_FIELD(keyText_, quarn::FieldFlags::Private);
        QUARN_METHOD(Serialize);
        QUARN_METHOD(SerializeValue);
        QUARN_METHOD(GetText);
    }

private:
    void SerializeString(std::u16string_view text);
    void SerializeRawList(RawList& list);
    void SerializeRawTable(RawTable& table);
    // A list or table of another class, read through its registered fields;
    // false when the object is neither.
    bool SerializeOtherContainer(quarn::Object* value);
    void SerializeArray(quarn::ArrayBase& array, std::int32_t count);
    void SerializeEntries(quarn::ArrayBase& entries, std::int32_t count);
    // One element stored in place: a value of a value class, or a reference.
    void SerializeStored(quarn::Class* klass, const void* slot);
    void SerializeOther(quarn::Class* klass, const void* value);
    void SerializeKey(quarn::Class* klass, const void* slot);
    void Enter();

    quarn::Ref<quarn::StringBuilder> builder_;
    // The text of a key that is no string, made on first need.
    quarn::Ref<quarn::StringBuilder> keyText_;
    std::int32_t depth_ = 0;
};

}  // namespace Game
