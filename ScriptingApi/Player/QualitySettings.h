#pragma once
// OmbraEngine.QualitySettings: the active colour space, as the player
// settings give it (-1 before any player settings exist).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

enum class ColorSpace : std::int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};
QUARN_ENUM("OmbraEngine", ColorSpace);

class QualitySettings final : public quarn::Object
{
public:
    static ColorSpace get_activeColorSpace();

    QUARN_CLASS("OmbraEngine", QualitySettings, quarn::Object) { QUARN_METHOD(get_activeColorSpace); }
};

}  // namespace OmbraEngine
