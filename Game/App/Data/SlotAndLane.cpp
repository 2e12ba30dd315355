/*
 * Holds the runtime description of the value, its equality with boxed objects and its log text.
 */
#include "Game/App/Data/SlotAndLane.h"

#include <string>

#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

void SlotAndLane::QuarnDescribe(quarn::ClassBuilder<SlotAndLane>& quarnBuilder)
{
    QUARN_FIELD(slot);
    QUARN_FIELD(lane);
    QUARN_METHOD(GetSlot);
    QUARN_METHOD(GetLane);
    // Equals is overloaded, so the cast selects the version that takes an object.
    QUARN_METHOD_AS("Equals",
                    static_cast<bool (SlotAndLane::*)(quarn::Ref<quarn::Object>) const>(&SlotAndLane::Equals));
    QUARN_METHOD(GetHashCode);
    QUARN_METHOD(ToString);
}

bool SlotAndLane::Equals(quarn::Ref<quarn::Object> other) const
{
    // The class is compared before unboxing, so Unbox only sees a boxed SlotAndLane.
    if (!other || other->GetClass() != quarn::ClassOf<SlotAndLane>())
        return false;
    return Equals(quarn::Unbox<SlotAndLane>(other));
}

quarn::Ref<quarn::String> SlotAndLane::ToString() const
{
    const auto& names = MapDataKeys::kDirectionNames;
    // The range test comes before the cast to size_t, which would turn -1 into a huge index. Slot
    // -1 with lane 0 prints as "SlotAndLane(-1, 0)".
    const std::string direction = slot >= 0 && slot < static_cast<std::int32_t>(names.size())
                                      ? std::string(names[static_cast<std::size_t>(slot)])
                                      : std::to_string(slot);
    return quarn::Str("SlotAndLane(" + direction + ", " + std::to_string(lane) + ")");
}

}  // namespace Game

QUARN_DEFINE(Game::SlotAndLane);
