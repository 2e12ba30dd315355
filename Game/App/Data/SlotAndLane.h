#pragma once
// SlotAndLane: where a link end meets its station, as one value: the slot
// (the Direction8 index 0-7 in which the link leaves the station) and the
// lane (the side-by-side position among the links that share the slot, 0 in
// the middle). Stored link ends, preset line stops, link configurations and
// the router carry the two together.
//
// A plain value: two pairs are equal when both fields are; the hash mixes
// both. ToString is for logs: "SlotAndLane(East, -1)", the slot by its
// direction name (MapDataKeys::kDirectionNames), or by its number when it
// is no direction (-1 for "none").

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct SlotAndLane
{
    std::int32_t slot = 0;
    std::int32_t lane = 0;

    SlotAndLane() = default;
    SlotAndLane(std::int32_t slotIndex, std::int32_t laneIndex) : slot(slotIndex), lane(laneIndex) {}

    std::int32_t GetSlot() const { return slot; }
    std::int32_t GetLane() const { return lane; }

    bool Equals(const SlotAndLane& other) const { return slot == other.slot && lane == other.lane; }
    // False for null and for anything that is not a boxed SlotAndLane.
    bool Equals(quarn::Ref<quarn::Object> other) const;
    friend bool operator==(const SlotAndLane& a, const SlotAndLane& b) { return a.Equals(b); }
    friend bool operator!=(const SlotAndLane& a, const SlotAndLane& b) { return !a.Equals(b); }
    std::int32_t GetHashCode() const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot) ^ (static_cast<std::uint32_t>(lane) << 16));
    }
    quarn::Ref<quarn::String> ToString() const;

    // Described in SlotAndLane.cpp.
    QUARN_STRUCT("Game", SlotAndLane);
};

}  // namespace Game
