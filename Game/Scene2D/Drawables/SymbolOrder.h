#pragma once
// SymbolOrder: the ten station-type kinds in the order their pictures sit in
// the symbol atlas (the frames of the instanced marker texture): 1, 4, 2, 8,
// 16, 32, 64, 128, 512, 256. IndexOf gives a kind's cell, or -1 for a value
// that is no kind (0, a combination of bits, any other number); GetAt gives
// the kind of a cell, or 0 past the end.
//
// A small immutable table: every instance holds the same list, made by its
// constructor. Main thread only, as every managed object of the game.

#include <cstdint>
#include <iterator>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SymbolOrder final : public quarn::Object
{
public:
    // The one statement of the order.
    static constexpr std::int32_t kKinds[] = {1, 4, 2, 8, 16, 32, 64, 128, 512, 256};
    static constexpr std::int32_t kKindCount = static_cast<std::int32_t>(std::size(kKinds));

    quarn::Ref<quarn::List<std::int32_t>> kinds;

    SymbolOrder();

    // The kind's position, or -1.
    std::int32_t IndexOf(std::int32_t kind);
    // The kind at a position, or 0 for a position outside the order.
    std::int32_t GetAt(std::int32_t index);
    std::int32_t get_Count() { return kinds->Count(); }

    QUARN_CLASS("Game", SymbolOrder, quarn::Object)
    {
        QUARN_FIELD(kinds);
        QUARN_METHOD(IndexOf);
        QUARN_METHOD(GetAt);
        QUARN_METHOD(get_Count);
    }
};

}  // namespace Game
