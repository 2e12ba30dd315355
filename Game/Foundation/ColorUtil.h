#pragma once
// ColorUtil: colour arithmetic on 32-bit colours that the map cards share.
//
// ToGrey is the cards' muted swatch colour: the luma
// (red × 54 >> 8) + (green × 182 >> 8) + (blue × 18 >> 8), each product
// shifted before the sum and the sum kept to its low 8 bits, in all three
// channels, alpha kept. The integer weights sum to 254/256, so white turns
// 251, not 255; the cards' look depends on that figure.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class ColorUtil final : public quarn::Object
{
public:
    static OmbraEngine::Color32 ToGrey(OmbraEngine::Color32 colour);

    QUARN_CLASS("Game", ColorUtil, quarn::Object) { QUARN_METHOD(ToGrey); }
};

}  // namespace Game
