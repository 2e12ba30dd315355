#pragma once
// EngineString::Format: the managed library's one text formatting, used by
// the ToString of every value type.
//
// Composite formatting without a culture: "{index[,alignment][:format]}"
// items, "{{" and "}}" for literal braces. Arguments are boxed values or
// references: singles and doubles format with "G" (default; 7 and 15
// significant digits) or "F<n>" (n decimals, 2 when n is left out); ints
// (32-bit signed and unsigned, 64-bit) with "G"/"D<n>"; strings as they
// are; null as ""; a boxed value type through its own ToString (one without
// prints its class name); any other object through its ToString. A
// malformed format text or an index outside the arguments raises
// FormatException; a null format ArgumentNullException.

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class EngineString final : public quarn::Object
{
public:
    static quarn::Ref<quarn::String> Format(quarn::Ref<quarn::String> format,
                                            quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>> args);

    // Format with the arguments boxed from C++ values.
    template <class... Args>
    static quarn::Ref<quarn::String> FormatValues(const char* format, const Args&... args)
    {
        auto array = quarn::Array<quarn::Ref<quarn::Object>>::New(static_cast<std::int32_t>(sizeof...(Args)));
        std::int32_t index = 0;
        (((*array)[index++] = quarn::Box(args)), ...);
        return Format(quarn::Str(format), array);
    }

    QUARN_CLASS("OmbraEngine", EngineString, quarn::Object) { QUARN_METHOD(Format); }
};

}  // namespace OmbraEngine
