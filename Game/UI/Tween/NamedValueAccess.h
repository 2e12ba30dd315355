#pragma once
// What the by-name tween properties share: the setter and getter delegates
// of a value type, binding them through PropertyAccess, and the two rules
// every property with a configured value follows when its tween begins.
//
// - A to-tween runs from the current value to the configured one; a
//   from-tween from the configured value to the current one.
// - The change is the configured value itself for a relative property of a
//   to-tween (an offset added to the start), end - start otherwise: a
//   from-tween ignores the relative flag. Integer changes wrap as managed
//   arithmetic does.

#include <cstdint>

#include "Game/Foundation/PropertyAccess.h"
#include "Game/UI/Tween/Tween.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

template <class T>
using ValueSetter = quarn::Delegate<void(T)>;
template <class T>
using ValueGetter = quarn::Delegate<T()>;

namespace named_value
{

// The setter of target's public property `name` of type T, or null (after
// PropertyAccess's log line) when it has none.
template <class T>
quarn::Ref<ValueSetter<T>> SetterFor(const quarn::Ref<quarn::Object>& target, const quarn::Ref<quarn::String>& name)
{
    return PropertyAccess::CreateSetter<ValueSetter<T>>(target, name);
}

// Binds `setter` for a by-name property's ValidateTarget: whether one was found.
template <class T>
bool BindSetter(quarn::Ref<ValueSetter<T>>& setter, const quarn::Ref<quarn::Object>& target,
                const quarn::Ref<quarn::String>& name)
{
    setter = SetterFor<T>(target, name);
    return bool(setter);
}

template <class T>
quarn::Ref<ValueGetter<T>> GetterFor(const quarn::Ref<quarn::Object>& target, const quarn::Ref<quarn::String>& name)
{
    return PropertyAccess::CreateGetter<ValueGetter<T>>(target, name);
}

// The property's value now, read once through a getter made for the read. A
// write-only property leaves no getter: NullReferenceException.
template <class T>
T ReadCurrent(const quarn::Ref<Tween>& owner, const quarn::Ref<quarn::String>& name)
{
    return GetterFor<T>(owner->target, name)->Invoke();
}

template <class T>
void TakeStartAndEnd(bool isFrom, const T& configured, const T& current, T& start, T& end)
{
    start = isFrom ? configured : current;
    end = isFrom ? current : configured;
}

template <class T>
T Difference(const T& end, const T& start)
{
    return end - start;
}

inline std::int32_t Difference(std::int32_t end, std::int32_t start)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(start));
}

template <class T>
T ChangeOf(bool relative, bool isFrom, const T& start, const T& end)
{
    return relative && !isFrom ? end : Difference(end, start);
}

// Start, end and change of a property with a configured value, from the
// value it has now.
template <class T>
void Prepare(const quarn::Ref<Tween>& owner, bool relative, const T& configured, const T& current, T& start, T& end,
             T& change)
{
    const bool isFrom = owner->isFrom;
    TakeStartAndEnd(isFrom, configured, current, start, end);
    change = ChangeOf(relative, isFrom, start, end);
}

// The same, reading the value now through the owner target's property `name`.
template <class T>
void PrepareFromProperty(const quarn::Ref<Tween>& owner, const quarn::Ref<quarn::String>& name, bool relative,
                         const T& configured, T& start, T& end, T& change)
{
    Prepare(owner, relative, configured, ReadCurrent<T>(owner, name), start, end, change);
}

}  // namespace named_value

}  // namespace Game

// The operations every by-name property class declares (inside the class)
// and registers (inside its QuarnDescribe); the class has the fields
// `propertyName` and `setter`.
#define GAME_NAMED_TWEEN_PROPERTY_OPERATIONS()                      \
    quarn::Ref<quarn::String> GetPropertyName() override            \
    {                                                               \
        return propertyName;                                        \
    }                                                               \
    void SetPropertyName(quarn::Ref<quarn::String> name)            \
    {                                                               \
        propertyName = name;                                        \
    }                                                               \
    bool ValidateTarget(quarn::Ref<quarn::Object> target) override; \
    void Prepare() override;                                        \
    void Tick(float time) override

#define GAME_NAMED_TWEEN_PROPERTY_REGISTRATION()               \
    QUARN_IMPLEMENTS(INamedTweenProperty);                     \
    QUARN_METHOD(GetPropertyName);                             \
    QUARN_METHOD(SetPropertyName);                             \
    QUARN_METHOD(ValidateTarget, quarn::MethodFlags::Virtual); \
    QUARN_METHOD(Prepare, quarn::MethodFlags::Virtual);        \
    QUARN_METHOD(Tick, quarn::MethodFlags::Virtual)
