#pragma once
// StoredLink and StoredLinkEnd: a link's record in the saved game. Only
// Built and Retired links are saved (Link::ToStored gives null for the
// others).
//
// Encoding (little-endian, the saved game's binary writer and reader):
//   StoredLink     int32 id, int32 zone, int32 kind, bool crossing (one
//                  byte), then end 0 and end 1;
//   StoredLinkEnd  int32 station id, int32 slot, int32 lane, int32 joined
//                  link id (-1: the end has no own joint, or its joint's
//                  other end no link).
// 45 bytes a link.
//
// Read checks what it reads before anything is made from it: the bytes of
// a whole record must be there, the id at least 1, the kind Built (4) or
// Retired (8), each slot 0-7, each lane one the router can give (-1 to 1)
// and each joined link id -1 or at least 1. A record that fails raises
// IOException naming the link and the fault; the saved-game loader's guard
// then discards the save. That the stations and the joined links exist is
// checked where the world is known (the stored-link constructor of Link and
// the line).
//
// Equality: ends by station id, joined link id, slot and lane; links by id,
// kind, zone, crossing flag and both ends. Hashes combine by exclusive or.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/SlotAndLane.h"
#include "Game/Network/Links/LinkKind.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StoredLinkEnd final : public quarn::Object
{
public:
    static constexpr std::int32_t kBytes = 16;

    std::int32_t stationId = 0;
    std::int32_t slot = 0;
    std::int32_t lane = 0;
    std::int32_t joinedLinkId = -1;

    StoredLinkEnd() = default;
    StoredLinkEnd(std::int32_t station, SlotAndLane slotAndLane, std::int32_t joinedLink)
        : stationId(station), slot(slotAndLane.slot), lane(slotAndLane.lane), joinedLinkId(joinedLink)
    {
    }

    SlotAndLane GetSlotAndLane() { return SlotAndLane(slot, lane); }
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    // The four integers, unchecked (StoredLink::Read checks them).
    static quarn::Ref<StoredLinkEnd> Read(quarn::Ref<quarn::BinaryReader> reader);

    bool Equals(quarn::Object* other) override;
    std::int32_t GetHashCode() override;

    // Described in StoredLink.cpp.
    QUARN_CLASS("Game", StoredLinkEnd, quarn::Object);
};

class StoredLink final : public quarn::Object
{
public:
    static constexpr std::int32_t kBytes = 4 + 4 + 4 + 1 + 2 * StoredLinkEnd::kBytes;
    // The lanes the router gives an end at a station.
    static constexpr std::int32_t kMinLane = -1;
    static constexpr std::int32_t kMaxLane = 1;

    std::int32_t id = 0;
    std::int32_t zone = 0;
    LinkKind kind = LinkKind::Built;
    bool usesCrossing = false;
    quarn::Ref<quarn::Array<quarn::Ref<StoredLinkEnd>>> ends;

    // Two default ends.
    StoredLink();

    quarn::Ref<StoredLinkEnd> GetEnd(std::int32_t i) { return (*ends)[i]; }
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<StoredLink> Read(quarn::Ref<quarn::BinaryReader> reader);
    // Raises IOException naming the link when a value is one no link can
    // have (the checks Read makes).
    void Check();

    bool Equals(quarn::Object* other) override;
    std::int32_t GetHashCode() override;

    // Described in StoredLink.cpp.
    QUARN_CLASS("Game", StoredLink, quarn::Object);
};

}  // namespace Game
