#pragma once
// FilterParameterBinding: one public float field of a filter (or of any
// registered object), found by name once and then read and written as a
// float: how oscillators and data drive a filter's parameters.
//
// Contract:
// - Three ways to bind: a target and a field name; a track index, a slot and
//   a field name (the filter at that slot of the track's stack); a slot and a
//   field name (the filter at that slot of the player's output stack). A
//   null player (engine-object null test) means the toolkit's default player.
// - The field is a public instance field of the target's class or a base,
//   named exactly (letter case counts). Every failure raises
//   ToolkitException at construction, its text naming what is missing (the
//   track, the slot and track, the output slot, the field); a binding that
//   exists always has a target and a field.
// - set_Target accepts only objects that have the bound field.
// - get_Value reads the field; a field that is not a float raises
//   InvalidCastException. set_Value writes it; a field that is not a float
//   raises ArgumentException and is left as it was.
// - Bindings are made and written on the main thread; filters read their
//   fields on the audio thread without a lock, from the next sample or
//   block (a biquad makes its coefficients again at its next block).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace quarn
{
class FieldInfo;
}

namespace Game
{

class VoicePlayer;

class FilterParameterBinding final : public quarn::Object
{
public:
    FilterParameterBinding(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::String> fieldName);
    FilterParameterBinding(std::int32_t trackIndex, std::int32_t slot, quarn::Ref<quarn::String> fieldName,
                           quarn::Ref<VoicePlayer> player);
    FilterParameterBinding(std::int32_t slot, quarn::Ref<quarn::String> fieldName, quarn::Ref<VoicePlayer> player);

    float get_Value();
    void set_Value(float value);

    quarn::Ref<quarn::Object> get_Target() const { return target; }
    // A new target of the field's class (or a class derived from it); any
    // other object raises ArgumentException, since the field would not be
    // there. Null is stored, and reading or writing then raises
    // NullReferenceException.
    void set_Target(quarn::Ref<quarn::Object> value);
    quarn::Ref<quarn::Object> get_Tag() const { return tag; }
    void set_Tag(quarn::Ref<quarn::Object> value) { tag = value; }
    const quarn::FieldInfo* get_Field() const { return field; }

    quarn::Ref<quarn::Object> tag;
    quarn::Ref<quarn::Object> target;
    // Metadata lives as long as the process: a plain pointer.
    const quarn::FieldInfo* field = nullptr;

    QUARN_CLASS("Game", FilterParameterBinding, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(tag, FieldFlags::Private);
        QUARN_FIELD(target, FieldFlags::Private);
        QUARN_METHOD(get_Value);
        QUARN_METHOD(set_Value);
        QUARN_METHOD(get_Target);
        QUARN_METHOD(set_Target);
        QUARN_METHOD(get_Tag);
        QUARN_METHOD(set_Tag);
    }

private:
    // Finds the public instance field on the target's class, or raises.
    void BindField(const quarn::Ref<quarn::String>& fieldName);
    // The field's float inside the target, after the type check.
    float* FloatField(bool writing);
};

}  // namespace Game
