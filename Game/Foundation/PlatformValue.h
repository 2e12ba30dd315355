#pragma once
// PlatformValue<T>: a value that differs between build kinds, element 0 for
// desktop builds and element 1 for mobile builds. Tuning classes build them
// in their statics from two-element arrays and read them where they lay out:
//
//   static inline quarn::Ref<PlatformValue<float>> s_WrapWidth =
//       quarn::New<PlatformValue<float>>(quarn::Array<float>::From({180.0f, 230.0f}));
//   float width = *s_WrapWidth;   // 230: this is a mobile build
//
// Reading from a null holder raises NullReferenceException, from an array
// too short for the build's index IndexOutOfRangeException.

#include <cstdint>

#include "Game/Foundation/BuildSwitches.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

template <class T>
class PlatformValue final : public quarn::Object
{
public:
    using QuarnSelf = PlatformValue;
    using Values = quarn::Ref<quarn::Array<T>>;

    static quarn::Class* StaticClass()
    {
        static quarn::Class* const klass = quarn::detail::DeclareGenericClass<PlatformValue, quarn::Object>(
            "Game", "PlatformValue`1", {quarn::ClassOf<T>()});
        return klass;
    }
    static void QuarnDescribe(quarn::ClassBuilder<PlatformValue>& quarnBuilder)
    {
        QUARN_FIELD(values, quarn::FieldFlags::Private);
        QUARN_METHOD(Get);
        QUARN_METHOD(op_Implicit);
    }

    explicit PlatformValue(Values values) : values(values) {}

    // The entry of this build kind.
    T Get() const { return (*values)[BuildSwitches::kIsMobileBuild ? 1 : 0]; }
    operator T() const { return Get(); }
    static T op_Implicit(quarn::Ref<PlatformValue> value) { return value->Get(); }

private:
    Values values;
};

// A point of a layout table that differs between build kinds, as a plain
// constant row (desktop x, y, then mobile x, y); Get gives this build's.
struct PlatformPoint
{
    float desktopX, desktopY;
    float mobileX, mobileY;

    OmbraEngine::Vector2 Get() const
    {
        return BuildSwitches::kIsMobileBuild ? OmbraEngine::Vector2(mobileX, mobileY)
                                             : OmbraEngine::Vector2(desktopX, desktopY);
    }
};

}  // namespace Game
