#pragma once
// Tuning settings: small objects that hold adjustable numbers and switches
// of a part of the game (the audio engine above all), listed and changed by
// field, so every public field becomes adjustable without code of its own.
//
// Contract:
// - A settings class derives from TuningSettings, declares public float,
//   double and bool fields with their defaults and registers them
//   (QUARN_FIELD): the registration is the only list of its fields.
//   TuningRange(min, max) on a field gives the view a slider range;
//   TuningHeader marks a field that starts a group.
// - GetItems gives one TuningItem per public instance field of the object's
//   class, in declaration order (the class's own fields, then those of its
//   bases below TuningSettings). Fields of another kind (ints, objects) give
//   items without value or label.
// - A number's label is its name, ": " and the value with three decimals
//   ("size: 0.036"); a switch's label is its name.
// - TuningItem::SetFloat and SetBool write the field only when the value
//   changes; a double field takes the float widened.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class TuningItem;

// The slider range of a number field.
class TuningRange final : public quarn::Attribute
{
public:
    float min = 0.0f;
    float max = 1.0f;

    TuningRange() = default;
    TuningRange(float low, float high) : min(low), max(high) {}

    QUARN_CLASS("Game", TuningRange, quarn::Attribute);
};

// A field that starts a group in the tuning view.
class TuningHeader final : public quarn::Attribute
{
public:
    QUARN_CLASS("Game", TuningHeader, quarn::Attribute);
};

class TuningSettings : public OmbraEngine::ScriptableObject
{
public:
    TuningSettings() = default;

    void SetSelectedIndex(std::int32_t index) { selectedIndex = index; }
    std::int32_t GetSelectedIndex() { return selectedIndex; }
    quarn::Ref<quarn::Array<quarn::Ref<TuningItem>>> GetItems();

    QUARN_CLASS("Game", TuningSettings, OmbraEngine::ScriptableObject);

private:
    std::int32_t selectedIndex = -1;
};

class TuningItem final : public quarn::Object
{
public:
    static constexpr const char* kSeparator = ": ";

    bool boolValue = false;
    const quarn::FieldInfo* field = nullptr;
    quarn::Ref<TuningRange> range;
    float floatValue = 0.0f;
    quarn::Ref<quarn::String> label;
    bool isHeader = false;
    quarn::Ref<TuningSettings> target;

    TuningItem(const quarn::FieldInfo* descriptor, quarn::Ref<TuningSettings> owner);

    float GetFloat() { return floatValue; }
    bool GetBool() { return boolValue; }
    quarn::Ref<quarn::String> GetLabel() { return label; }
    quarn::Ref<TuningRange> GetRange() { return range; }
    bool IsHeader() { return isHeader; }
    void SetFloat(float value);
    void SetBool(bool value);

    QUARN_CLASS("Game", TuningItem, quarn::Object);

private:
    // The field's address in the target.
    void* Slot();
    void BuildNumberLabel();
};

}  // namespace Game
