/*
 * Presents the public instance fields of a settings object as items that can be edited, found
 * through the runtime's field metadata. GetItems makes one item per field, and the item reads the
 * field's value once, when it is made. SetFloat and SetBool then write changes straight into the
 * object's memory through Slot. Since an item compares against its own copy, a change made to the
 * field elsewhere does not show in it; a new call of GetItems reads the fields afresh.
 */
#include "Game/App/Util/TuningSettings.h"

#include <charconv>
#include <cstring>
#include <string>

#include "Platform/Quarn/ScriptingRuntime.h"

namespace Game
{

using quarn::Ref;

namespace
{

using ItemArray = quarn::Array<Ref<TuningItem>>;

bool IsPublicInstance(const quarn::FieldInfo* field)
{
    const std::uint32_t flags = quarn::ScriptingFieldGetFlags(field);
    const auto access = static_cast<std::uint32_t>(quarn::FieldFlags::AccessMask);
    const auto isPublic = static_cast<std::uint32_t>(quarn::FieldFlags::Public);
    const auto isStatic = static_cast<std::uint32_t>(quarn::FieldFlags::Static);
    // The access level is one value held in the masked bits, so it is compared whole and not
    // tested as a flag.
    return (flags & access) == isPublic && (flags & isStatic) == 0;
}

quarn::TypeKind KindOf(const quarn::FieldInfo* field)
{
    const quarn::TypeInfo* type = quarn::ScriptingFieldGetType(field);
    // A by-reference type is reported as Void, which matches no case in the callers, so such a
    // field is neither read nor written.
    return quarn::ScriptingTypeIsByRef(type) ? quarn::TypeKind::Void : quarn::ScriptingTypeGetKind(type);
}

template <class T>
T LoadAt(const void* slot)
{
    T value;
    // Copying bytes avoids any alignment or aliasing demand on the raw address; T must have the
    // same size as the stored field.
    std::memcpy(&value, slot, sizeof value);
    return value;
}

template <class T>
void StoreAt(void* slot, T value)
{
    std::memcpy(slot, &value, sizeof value);
}

}  // namespace

// ---- The attributes ----

void TuningRange::QuarnDescribe(quarn::ClassBuilder<TuningRange>& quarnBuilder)
{
    QUARN_FIELD(min);
    QUARN_FIELD(max);
}

void TuningHeader::QuarnDescribe(quarn::ClassBuilder<TuningHeader>&) {}

// ---- TuningSettings ----

void TuningSettings::QuarnDescribe(quarn::ClassBuilder<TuningSettings>& quarnBuilder)
{
    QUARN_FIELD(selectedIndex, quarn::FieldFlags::Private);
    QUARN_METHOD(SetSelectedIndex);
    QUARN_METHOD(GetSelectedIndex);
    QUARN_METHOD(GetItems);
}

Ref<ItemArray> TuningSettings::GetItems()
{
    // The walk ends before this class, so its own fields, such as selectedIndex, get no item.
    quarn::Class* stop = quarn::ClassOf<TuningSettings>();
    std::int32_t count = 0;
    // The first pass only counts, because the array's length is set when it is made. Both passes
    // must apply the same test, or next would miss the array's end.
    for (quarn::Class* klass = GetClass(); klass != nullptr && klass != stop;
         klass = quarn::ScriptingClassGetParent(klass))
    {
        void* iterator = nullptr;
        while (const quarn::FieldInfo* field = quarn::ScriptingClassGetFields(klass, &iterator))
            count += IsPublicInstance(field) ? 1 : 0;
    }
    Ref<ItemArray> items = ItemArray::New(count);
    std::int32_t next = 0;
    // Starts at the object's own class, so the fields of a derived class come before those of its
    // base.
    for (quarn::Class* klass = GetClass(); klass != nullptr && klass != stop;
         klass = quarn::ScriptingClassGetParent(klass))
    {
        void* iterator = nullptr;
        while (const quarn::FieldInfo* field = quarn::ScriptingClassGetFields(klass, &iterator))
        {
            if (IsPublicInstance(field))
                (*items)[next++] = quarn::New<TuningItem>(field, Ref<TuningSettings>(this));
        }
    }
    return items;
}

// ---- TuningItem ----

void TuningItem::QuarnDescribe(quarn::ClassBuilder<TuningItem>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(boolValue, FieldFlags::Private);
    QUARN_FIELD(range, FieldFlags::Private);
    QUARN_FIELD(floatValue, FieldFlags::Private);
    QUARN_FIELD(label, FieldFlags::Private);
    QUARN_FIELD(isHeader, FieldFlags::Private);
    QUARN_FIELD(target, FieldFlags::Private);
    QUARN_METHOD(GetFloat);
    QUARN_METHOD(GetBool);
    QUARN_METHOD(GetLabel);
    QUARN_METHOD(GetRange);
    QUARN_METHOD(IsHeader);
    QUARN_METHOD(SetFloat);
    QUARN_METHOD(SetBool);
}

TuningItem::TuningItem(const quarn::FieldInfo* descriptor, Ref<TuningSettings> owner) : field(descriptor)
{
    if (const quarn::AttributeSet* attributes = quarn::ScriptingCustomAttrsFromField(field))
    {
        range = quarn::As<TuningRange>(
            Ref<quarn::Object>(quarn::ScriptingCustomAttrsGetAttr(attributes, quarn::ClassOf<TuningRange>())));
        // A range takes precedence: headers are looked for only on a field without one.
        if (!range)
        {
            auto all = quarn::Cast<quarn::Array<Ref<quarn::Object>>>(
                Ref<quarn::Object>(quarn::ScriptingCustomAttrsConstruct(attributes)));
            std::int32_t headers = 0;
            for (const Ref<quarn::Object>& attribute : *all)
                headers += quarn::Is<TuningHeader>(attribute) ? 1 : 0;
            // Exactly one header attribute sets the flag; none, or two, leave it false.
            isHeader = headers == 1;
        }
    }
    // Must be set before the switch, because Slot computes the address from target.
    target = owner;
    switch (KindOf(field))
    {
    case quarn::TypeKind::R4:
        floatValue = LoadAt<float>(Slot());
        BuildNumberLabel();
        break;
    case quarn::TypeKind::R8:
        // The item works in float, so a double is narrowed here; the object keeps its full value
        // until SetFloat writes.
        floatValue = static_cast<float>(LoadAt<double>(Slot()));
        BuildNumberLabel();
        break;
    case quarn::TypeKind::Boolean:
        boolValue = LoadAt<bool>(Slot());
        label = quarn::Str(quarn::ScriptingFieldGetName(field));
        break;
    // A field of another kind still has its item, but no value is read and no label is built.
    default: break;
    }
}

void* TuningItem::Slot()
{
    // The offset counts bytes from the start of the object, hence the cast to char*.
    return reinterpret_cast<char*>(target.Get()) + quarn::ScriptingFieldGetOffset(field);
}

void TuningItem::BuildNumberLabel()
{
    char digits[64];
    // The output does not depend on the locale: 0.5 gives "0.500". The longest float takes a sign,
    // 39 digits, the point and three decimals, 44 characters, so it fits.
    const auto written = std::to_chars(digits, digits + sizeof digits, floatValue, std::chars_format::fixed, 3);
    std::string text = quarn::ScriptingFieldGetName(field);
    text += kSeparator;
    text.append(digits, written.ec == std::errc() ? written.ptr : digits);
    label = quarn::Str(text);
}

void TuningItem::SetFloat(float value)
{
    // An equal value leaves both the field and the label untouched; NaN never equals itself, so it
    // always goes on.
    if (value == floatValue)
        return;
    floatValue = value;
    const quarn::TypeKind kind = KindOf(field);
    if (kind == quarn::TypeKind::R4)
        StoreAt(Slot(), value);
    else if (kind == quarn::TypeKind::R8)
        StoreAt(Slot(), static_cast<double>(value));
    // The label contains the number, so it has to follow floatValue.
    BuildNumberLabel();
}

void TuningItem::SetBool(bool value)
{
    if (value == boolValue)
        return;
    // On a field of another kind only the item's copy changes. The label is just the field's name,
    // so it needs no rebuild.
    if (KindOf(field) == quarn::TypeKind::Boolean)
        StoreAt(Slot(), value);
    boolValue = value;
}

}  // namespace Game

QUARN_DEFINE(Game::TuningRange);
QUARN_DEFINE(Game::TuningHeader);
QUARN_DEFINE(Game::TuningSettings);
QUARN_DEFINE(Game::TuningItem);
