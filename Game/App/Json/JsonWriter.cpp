/*
 * Writes a tree of objects as compact JSON text into one shared StringBuilder. SerializeValue
 * picks the form by the object's runtime class, and the container methods call back into it for
 * their contents. Raw lists and tables are read through their own interface; other arrays, lists
 * and dictionaries are read in place through runtime field data, so their value-type elements
 * reach SerializeOther without being boxed first. Values with no JSON form of their own are
 * written as the string of their text form. depth_ counts the open containers and bounds the
 * recursion.
 */
#include "Game/App/Json/JsonWriter.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "Game/App/Json/JsonNumberText.h"
#include "Game/App/Json/JsonReader.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineString.h"

namespace Game
{

namespace
{

// Taken off the field offsets of a value type stored inside an array, where no object header
// precedes the data.
constexpr std::int32_t kHeaderSize = sizeof(quarn::Object);

quarn::TypeKind KindOf(quarn::Class* klass)
{
    return quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(klass));
}

template <class T>
T LoadSlot(const void* slot)
{
    // Copies the bytes without a check, so T must be exactly what the slot holds. For a reference
    // type that is the object pointer, not the object.
    T value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

// The runtime's text of a value (its ToString), as the managed library's
// formatting gives it; null when it gives none.
quarn::Ref<quarn::String> TextForm(quarn::Class* klass, const void* slot)
{
    // A slot holds the value itself for a value type, which has to be boxed to be formatted, and a
    // pointer for a reference type.
    quarn::Ref<quarn::Object> value = quarn::ScriptingClassIsValueType(klass)
                                          ? quarn::Ref<quarn::Object>(quarn::ScriptingValueBox(klass, slot))
                                          : quarn::Ref<quarn::Object>(LoadSlot<quarn::Object*>(slot));
    if (!value)
        return nullptr;
    auto arguments = quarn::Array<quarn::Ref<quarn::Object>>::New(1);
    (*arguments)[0] = value;
    static const quarn::Ref<quarn::String> s_Format = quarn::Str("{0}");
    return OmbraEngine::EngineString::Format(s_Format, arguments);
}

// A generic class instance's definition, when its namespace and name are these.
bool IsInstanceOf(quarn::Class* klass, std::string_view definition)
{
    // A class that is no generic instance has no definition to compare. The number after the
    // backtick in the names passed here is the count of type parameters.
    if (!quarn::ScriptingClassIsInflated(klass))
        return false;
    quarn::Class* open = quarn::ScriptingClassGetGenericDefinition(klass);
    return open != nullptr &&
           std::string_view(quarn::ScriptingClassGetNamespace(open)) == "System.Collections.Generic" &&
           std::string_view(quarn::ScriptingClassGetName(open)) == definition;
}

// A registered field of an object's class, read in place.
template <class T>
T FieldOf(quarn::Object* object, const char* name)
{
    // The name must be a registered field and T its exact type, as neither is checked. The offset
    // is used whole because the object pointer starts at the header.
    const quarn::FieldInfo* field = quarn::ScriptingClassGetFieldFromName(object->GetClass(), name);
    return LoadSlot<T>(reinterpret_cast<const char*>(object) + quarn::ScriptingFieldGetOffset(field));
}

}  // namespace

quarn::Ref<quarn::String> JsonWriter::Serialize(quarn::Ref<quarn::Object> value)
{
    quarn::Ref<JsonWriter> writer = quarn::New<JsonWriter>();
    writer->SerializeValue(value);
    return writer->GetText();
}

JsonWriter::JsonWriter() : builder_(quarn::New<quarn::StringBuilder>(256)) {}

// Checks without counting: the caller raises depth_ itself right afterwards. The limit is the
// reader's own, 256 open containers, so text written here is not refused by JsonReader for its
// depth, and a list that holds itself ends in this error instead of endless recursion.
void JsonWriter::Enter()
{
    if (depth_ >= JsonReader::kMaxDepth)
        quarn::Throw<quarn::InvalidOperationException>(
            "The JSON value is nested too deeply to be written (does a list or table hold itself?).");
}

void JsonWriter::SerializeValue(quarn::Ref<quarn::Object> value)
{
    static const quarn::Ref<quarn::String> s_Null = quarn::Str("null");
    if (!value)
    {
        builder_->Append(s_Null);
        return;
    }
    quarn::Class* klass = value->GetClass();
    // Strings go first because they are reference types that need quoting. The two raw container
    // types come before the lookup by runtime names, and the text form is the last resort.
    if (quarn::Ref<quarn::String> text = quarn::As<quarn::String>(value))
        SerializeString(text->View());
    else if (quarn::ScriptingClassIsValueType(klass))
        SerializeOther(klass, quarn::ScriptingObjectUnbox(value.Get()));
    else if (quarn::Ref<RawList> list = quarn::As<RawList>(value))
        SerializeRawList(*list);
    else if (quarn::Ref<RawTable> table = quarn::As<RawTable>(value))
        SerializeRawTable(*table);
    else if (!SerializeOtherContainer(value.Get()))
        SerializeOther(klass, &value);
}

void JsonWriter::SerializeString(std::u16string_view text)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    quarn::StringBuilder& out = *builder_;
    out.Append(u'"');
    // Characters that need no escape are gathered into runs and appended together. For ab"c the
    // quote at index 2 flushes ab and moves plainStart to 3, and the append after the loop adds c.
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (c >= 32 && c <= 126 && c != u'"' && c != u'\\')
            continue;
        out.Append(text.data() + plainStart, static_cast<std::int32_t>(i - plainStart));
        plainStart = i + 1;
        out.Append(u'\\');
        switch (c)
        {
        case u'"':
        case u'\\': out.Append(c); break;
        case u'\b': out.Append(u'b'); break;
        case u'\f': out.Append(u'f'); break;
        case u'\n': out.Append(u'n'); break;
        case u'\r': out.Append(u'r'); break;
        case u'\t': out.Append(u't'); break;
        default:
            out.Append(u'u');
            // Four digits, highest first: for 0x00E9 the shifts 12, 8, 4 and 0 give 0, 0, e and 9.
            for (int shift = 12; shift >= 0; shift -= 4)
                out.Append(kHex[(c >> shift) & 0xF]);
            break;
        }
    }
    out.Append(text.data() + plainStart, static_cast<std::int32_t>(text.size() - plainStart));
    out.Append(u'"');
}

void JsonWriter::SerializeRawList(RawList& list)
{
    Enter();
    ++depth_;
    builder_->Append(u'[');
    for (std::int32_t i = 0; i < list.Count(); ++i)
    {
        if (i > 0)
            builder_->Append(u',');
        SerializeValue(list[i]);
    }
    builder_->Append(u']');
    --depth_;
}

void JsonWriter::SerializeRawTable(RawTable& table)
{
    Enter();
    ++depth_;
    builder_->Append(u'{');
    for (std::int32_t i = 0; i < table.Count(); ++i)
    {
        if (i > 0)
            builder_->Append(u',');
        // The key is dereferenced without a test, so a raw table must not hold a null key. Values
        // may be null and are written as such.
        SerializeString(table.KeyAt(i)->View());
        builder_->Append(u':');
        SerializeValue(table.ValueAt(i));
    }
    builder_->Append(u'}');
    --depth_;
}

// False means that nothing has been written, which lets SerializeValue fall back to the text form.
// Arrays and the known generic classes are read directly; IList comes last, for the other lists.
bool JsonWriter::SerializeOtherContainer(quarn::Object* value)
{
    quarn::Class* klass = value->GetClass();
    if (quarn::Is<quarn::ArrayBase>(value))
    {
        auto* array = static_cast<quarn::ArrayBase*>(value);
        SerializeArray(*array, array->Length());
        return true;
    }
    if (IsInstanceOf(klass, "List`1"))
    {
        // Any List<T>: its items array and count (List.h fixes both fields).
        auto* items = FieldOf<quarn::ArrayBase*>(value, "_items");
        // The count comes from the list, not from the array's length, because the array may have
        // spare slots behind the last element.
        std::int32_t count = FieldOf<std::int32_t>(value, "_size");
        if (items == nullptr)
            builder_->Append(quarn::Str("[]"));
        else
            SerializeArray(*items, count);
        return true;
    }
    if (IsInstanceOf(klass, "Dictionary`2") || IsInstanceOf(klass, "OrderedDictionary`2"))
    {
        // Any dictionary: its entry array, in entry order, skipping free entries.
        auto* entries = FieldOf<quarn::ArrayBase*>(value, "_entries");
        std::int32_t count = FieldOf<std::int32_t>(value, "_count");
        if (entries == nullptr)
            builder_->Append(quarn::Str("{}"));
        else
            SerializeEntries(*entries, count);
        return true;
    }
    if (auto* list = quarn::AsInterface<quarn::IList>(quarn::Ref<quarn::Object>(value)))
    {
        Enter();
        ++depth_;
        builder_->Append(u'[');
        for (std::int32_t i = 0; i < list->get_Count(); ++i)
        {
            if (i > 0)
                builder_->Append(u',');
            SerializeValue(list->get_Item(i));
        }
        builder_->Append(u']');
        --depth_;
        return true;
    }
    return false;
}

// Serves both real arrays and the items array of a list, so count may be smaller than the array's
// length but must not exceed it.
void JsonWriter::SerializeArray(quarn::ArrayBase& array, std::int32_t count)
{
    Enter();
    ++depth_;
    quarn::Class* elementClass = array.ElementClass();
    auto elementSize = static_cast<std::size_t>(array.ElementSize());
    builder_->Append(u'[');
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            builder_->Append(u',');
        // ElementSize is the stride between elements, and the slot at the address holds a value or
        // a pointer depending on elementClass.
        SerializeStored(elementClass, array.ElementAddress(elementSize, static_cast<std::size_t>(i)));
    }
    builder_->Append(u']');
    --depth_;
}

void JsonWriter::SerializeEntries(quarn::ArrayBase& entries, std::int32_t count)
{
    Enter();
    ++depth_;
    quarn::Class* entryClass = entries.ElementClass();
    auto entrySize = static_cast<std::size_t>(entries.ElementSize());
    // Offsets of a value type's fields count the object header.
    const quarn::FieldInfo* hashField = quarn::ScriptingClassGetFieldFromName(entryClass, "hashCode");
    const quarn::FieldInfo* keyField = quarn::ScriptingClassGetFieldFromName(entryClass, "key");
    const quarn::FieldInfo* valueField = quarn::ScriptingClassGetFieldFromName(entryClass, "value");
    quarn::Class* keyClass = quarn::ScriptingClassFromType(quarn::ScriptingFieldGetType(keyField));
    quarn::Class* valueClass = quarn::ScriptingClassFromType(quarn::ScriptingFieldGetType(valueField));
    builder_->Append(u'{');
    bool first = true;
    for (std::int32_t i = 0; i < count; ++i)
    {
        auto* entry = static_cast<const char*>(entries.ElementAddress(entrySize, static_cast<std::size_t>(i)));
        if (LoadSlot<std::int32_t>(entry + quarn::ScriptingFieldGetOffset(hashField) - kHeaderSize) < 0)
            continue;  // a free entry of a dictionary that had keys removed
        // The index cannot decide about the comma: if entry 0 is free, entry 1 is the first one
        // written and must not have a comma before it.
        if (!first)
            builder_->Append(u',');
        first = false;
        SerializeKey(keyClass, entry + quarn::ScriptingFieldGetOffset(keyField) - kHeaderSize);
        builder_->Append(u':');
        SerializeStored(valueClass, entry + quarn::ScriptingFieldGetOffset(valueField) - kHeaderSize);
    }
    builder_->Append(u'}');
    --depth_;
}

// A value type is complete in its slot and its class is known. A reference is sent through
// SerializeValue instead, because the object may be null or of a class derived from the declared
// one.
void JsonWriter::SerializeStored(quarn::Class* klass, const void* slot)
{
    if (quarn::ScriptingClassIsValueType(klass))
        SerializeOther(klass, slot);
    else
        SerializeValue(LoadSlot<quarn::Object*>(slot));
}

// JSON allows nothing but strings as keys, so the int key 5 comes out as "5" in quotes.
void JsonWriter::SerializeKey(quarn::Class* klass, const void* slot)
{
    if (!quarn::ScriptingClassIsValueType(klass))
    {
        quarn::Ref<quarn::Object> key = LoadSlot<quarn::Object*>(slot);
        if (quarn::Ref<quarn::String> text = quarn::As<quarn::String>(key))
            return SerializeString(text->View());
    }
    // Any other key is written as the string of its text form: numbers as
    // the writer writes them, Booleans as True and False.
    if (!keyText_)
        keyText_ = quarn::New<quarn::StringBuilder>();
    quarn::StringBuilder& text = *keyText_;
    // The builder is shared by all keys of this writer and still holds the previous one.
    text.Clear();
    switch (KindOf(klass))
    {
    case quarn::TypeKind::Boolean: text.Append(quarn::Str(LoadSlot<bool>(slot) ? "True" : "False")); break;
    case quarn::TypeKind::Char: text.Append(LoadSlot<char16_t>(slot)); break;
    case quarn::TypeKind::I1:
    case quarn::TypeKind::U1:
    case quarn::TypeKind::I2:
    case quarn::TypeKind::U2:
    case quarn::TypeKind::I4:
    case quarn::TypeKind::U4:
    case quarn::TypeKind::I8:
    case quarn::TypeKind::U8:
    case quarn::TypeKind::R4:
    case quarn::TypeKind::R8: {
        // SerializeOther writes to whatever builder_ refers to, so the number is diverted into
        // keyText_ for this one call. The output must be back in place before SerializeString
        // below adds the quoted key to it.
        quarn::Ref<quarn::StringBuilder> saved = builder_;
        builder_ = keyText_;
        SerializeOther(klass, slot);
        builder_ = saved;
        break;
    }
    default: text.Append(TextForm(klass, slot)); break;
    }
    // Quoting happens once at the end, which also escapes a Char key such as a quote or a line
    // feed.
    SerializeString(text.View());
}

// The slot must hold a value of exactly klass, since the kind alone decides how many bytes are
// read.
void JsonWriter::SerializeOther(quarn::Class* klass, const void* value)
{
    static const quarn::Ref<quarn::String> s_True = quarn::Str("true");
    static const quarn::Ref<quarn::String> s_False = quarn::Str("false");
    static const quarn::Ref<quarn::String> s_Null = quarn::Str("null");
    quarn::StringBuilder& out = *builder_;
    switch (KindOf(klass))
    {
    case quarn::TypeKind::Boolean: out.Append(LoadSlot<bool>(value) ? s_True : s_False); return;
    case quarn::TypeKind::Char: {
        char16_t unit = LoadSlot<char16_t>(value);
        SerializeString(std::u16string_view(&unit, 1));
        return;
    }
    case quarn::TypeKind::I1: return JsonNumberText::AppendInt64(out, LoadSlot<std::int8_t>(value));
    case quarn::TypeKind::U1: return JsonNumberText::AppendInt64(out, LoadSlot<std::uint8_t>(value));
    case quarn::TypeKind::I2: return JsonNumberText::AppendInt64(out, LoadSlot<std::int16_t>(value));
    case quarn::TypeKind::U2: return JsonNumberText::AppendInt64(out, LoadSlot<std::uint16_t>(value));
    case quarn::TypeKind::I4: return JsonNumberText::AppendInt64(out, LoadSlot<std::int32_t>(value));
    case quarn::TypeKind::U4: return JsonNumberText::AppendInt64(out, LoadSlot<std::uint32_t>(value));
    case quarn::TypeKind::I8: return JsonNumberText::AppendInt64(out, LoadSlot<std::int64_t>(value));
    // Has a call of its own because values above the int64 maximum would turn negative in
    // AppendInt64.
    case quarn::TypeKind::U8: return JsonNumberText::AppendUInt64(out, LoadSlot<std::uint64_t>(value));
    case quarn::TypeKind::R4: {
        // Kept as a float up to the formatting: widened to double, 0.1f would be
        // 0.10000000149011612.
        auto number = LoadSlot<float>(value);
        // JSON has no notation for NaN and the infinities, so they are written as null here and in
        // the double case.
        if (std::isfinite(number))
            JsonNumberText::AppendSingle(out, number);
        else
            out.Append(s_Null);
        return;
    }
    case quarn::TypeKind::R8: {
        auto number = LoadSlot<double>(value);
        if (std::isfinite(number))
            JsonNumberText::AppendDouble(out, number);
        else
            out.Append(s_Null);
        return;
    }
    default: break;
    }
    // Reached by the remaining kinds, such as structs without a JSON form and objects that are no
    // container. Their text is quoted, and null stands in where there is none.
    quarn::Ref<quarn::String> text = TextForm(klass, value);
    if (text)
        SerializeString(text->View());
    else
        out.Append(s_Null);
}

}  // namespace Game

QUARN_DEFINE(Game::JsonWriter);
