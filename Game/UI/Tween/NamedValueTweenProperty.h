#pragma once
// NamedValueTweenProperty: the one body of the by-name tween properties that
// keep a configured value of their own: NamedIntTweenProperty,
// NamedVector2TweenProperty, NamedVector4TweenProperty (NamedTweenProperties.h)
// and FloatPropertyTween. It carries their fields, their managed description,
// the target check, the preparation and the tick; each class adds only how
// its value type is interpolated.
//
//   class NamedVector2TweenProperty final
//       : public NamedValueTweenProperty<NamedVector2TweenProperty, OmbraEngine::Vector2>
//   {
//       Vector2 Interpolate(float time, Vector2 start, Vector2 change);   // written by Tick
//       QUARN_CLASS("Game", NamedVector2TweenProperty, TweenProperty);   // described by DescribeMembers
//   };
//
// Contract (on top of NamedTweenProperties.h's):
// - Self is the managed class, final, with TweenProperty as its managed base;
//   its QuarnDescribe calls DescribeMembers, which registers the six fields
//   in their declared order, then the by-name operations.
// - Fields holds the six fields under the names the class has always had,
//   which its managed metadata and the code that reads them use:
//   NamedValueFields<T> (propertyName, setter, configuredEnd, start, end,
//   change) for every class but FloatPropertyTween. The fields follow the
//   two bases, so a class's layout is what it was with its own fields.
// - Tick writes Self::Interpolate(time, start, change) through the setter
//   once; Prepare reads the current value once (NamedValueAccess.h's rules).

#include "Game/UI/Tween/NamedValueAccess.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// The fields of most by-name properties with a configured value.
template <class T>
struct NamedValueFields
{
    quarn::Ref<quarn::String> propertyName;
    quarn::Ref<ValueSetter<T>> setter;
    T configuredEnd{};
    T start{};
    T end{};
    T change{};

    T& Configured() { return configuredEnd; }
    T& Start() { return start; }
    T& End() { return end; }
    T& Change() { return change; }

    template <class QuarnSelf>
    static void DescribeFields(quarn::ClassBuilder<QuarnSelf>& quarnBuilder)
    {
        QUARN_FIELD(propertyName);
        QUARN_FIELD(setter);
        QUARN_FIELD(configuredEnd);
        QUARN_FIELD(start);
        QUARN_FIELD(end);
        QUARN_FIELD(change);
    }
};

template <class Self, class T, class Fields = NamedValueFields<T>>
class NamedValueTweenProperty : public TweenProperty, public INamedTweenProperty, public Fields
{
public:
    NamedValueTweenProperty(quarn::Ref<quarn::String> name, T configured, bool relative) : TweenProperty(relative)
    {
        this->propertyName = name;
        this->Configured() = configured;
    }

    quarn::Ref<quarn::String> GetPropertyName() override { return this->propertyName; }
    void SetPropertyName(quarn::Ref<quarn::String> name) { this->propertyName = name; }

    bool ValidateTarget(quarn::Ref<quarn::Object> target) override
    {
        return named_value::BindSetter(this->setter, target, this->propertyName);
    }

    void Prepare() override
    {
        named_value::PrepareFromProperty(owner, this->propertyName, isRelative, this->Configured(), this->Start(),
                                         this->End(), this->Change());
    }

    void Tick(float time) override
    {
        this->setter->Invoke(static_cast<Self*>(this)->Interpolate(time, this->Start(), this->Change()));
    }

    // Self's managed members: the fields, then the by-name operations.
    static void DescribeMembers(quarn::ClassBuilder<Self>& quarnBuilder)
    {
        using QuarnSelf = Self;
        Fields::DescribeFields(quarnBuilder);
        GAME_NAMED_TWEEN_PROPERTY_REGISTRATION();
    }

protected:
    quarn::Ref<TweenProperty> MemberwiseCopy() override { return quarn::New<Self>(static_cast<const Self&>(*this)); }
};

}  // namespace Game
