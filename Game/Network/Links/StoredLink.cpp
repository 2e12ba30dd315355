/*
 * Turns a link's saved record into bytes and back, and refuses values no link can have.
 * StoredLink::Read makes sure a whole record is left in the stream, reads the link's own fields
 * and both ends in the order Write puts them, then runs Check before it hands the object out.
 * Check passes each end to CheckEnd, and a fault found by either goes through Refuse, which
 * raises. Write checks nothing itself.
 */
#include "Game/Network/Links/StoredLink.h"

#include <string>

namespace Game
{

using quarn::Ref;

namespace
{

// Does not return, so the code after a call may rely on the tested value: Check uses an end right
// after its null test on that ground.
[[noreturn]] void Refuse(std::int32_t id, const std::string& what)
{
    quarn::Throw<quarn::IOException>("The saved link " + std::to_string(id) + " " + what);
}

// The first fault ends the check, so a message names one fault even when the end has several.
void CheckEnd(std::int32_t id, std::int32_t index, const Ref<StoredLinkEnd>& end)
{
    const std::string which = "end " + std::to_string(index) + " ";
    if (end->slot < 0 || end->slot > 7)
        Refuse(id, "has " + which + "slot " + std::to_string(end->slot) + "; a slot is a direction 0-7");
    if (end->lane < StoredLink::kMinLane || end->lane > StoredLink::kMaxLane)
        Refuse(id, "has " + which + "lane " + std::to_string(end->lane) + "; a lane is -1, 0 or 1");
    // Of the values below 1 just -1 is let through: -1 and 1 pass, 0 and -2 are refused.
    if (end->joinedLinkId != -1 && end->joinedLinkId < 1)
        Refuse(id, "joins " + which + "to link " + std::to_string(end->joinedLinkId) + ", which no link has");
}

}  // namespace

// ---- StoredLinkEnd ----

void StoredLinkEnd::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(stationId);
    writer->Write(slot);
    writer->Write(lane);
    writer->Write(joinedLinkId);
}

Ref<StoredLinkEnd> StoredLinkEnd::Read(Ref<quarn::BinaryReader> reader)
{
    auto end = quarn::New<StoredLinkEnd>();
    end->stationId = reader->ReadInt32();
    end->slot = reader->ReadInt32();
    end->lane = reader->ReadInt32();
    end->joinedLinkId = reader->ReadInt32();
    return end;
}

bool StoredLinkEnd::Equals(quarn::Object* other)
{
    auto* end = quarn::As<StoredLinkEnd>(Ref<quarn::Object>(other)).Get();
    return end && stationId == end->stationId && joinedLinkId == end->joinedLinkId && slot == end->slot &&
           lane == end->lane;
}

// Built from the same four fields as Equals, so equal ends have equal hashes.
std::int32_t StoredLinkEnd::GetHashCode()
{
    return stationId ^ GetSlotAndLane().GetHashCode() ^ joinedLinkId;
}

// ---- StoredLink ----

StoredLink::StoredLink() : ends(quarn::Array<Ref<StoredLinkEnd>>::New(2))
{
    (*ends)[0] = quarn::New<StoredLinkEnd>();
    (*ends)[1] = quarn::New<StoredLinkEnd>();
}

void StoredLink::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(id);
    writer->Write(zone);
    writer->Write(static_cast<std::int32_t>(kind));
    writer->Write(usesCrossing);
    (*ends)[0]->Write(writer);
    (*ends)[1]->Write(writer);
}

Ref<StoredLink> StoredLink::Read(Ref<quarn::BinaryReader> reader)
{
    // Tested once for the whole record and before its first field, so a short record raises here
    // and not halfway through an end. With 44 bytes left the read is refused, with 45 it goes on.
    // The stream must be able to tell its length and position.
    Ref<quarn::Stream> stream = reader->get_BaseStream();
    if (stream->get_Length() - stream->get_Position() < kBytes)
        quarn::Throw<quarn::IOException>("A saved link is cut short: a link needs " + std::to_string(kBytes) +
                                         " bytes");
    auto link = quarn::New<StoredLink>();
    link->id = reader->ReadInt32();
    link->zone = reader->ReadInt32();
    // The cast takes whatever integer was saved; Check, below, narrows it to the two kinds
    // allowed.
    link->kind = static_cast<LinkKind>(reader->ReadInt32());
    link->usesCrossing = reader->ReadBoolean();
    (*link->ends)[0] = StoredLinkEnd::Read(reader);
    (*link->ends)[1] = StoredLinkEnd::Read(reader);
    link->Check();
    return link;
}

void StoredLink::Check()
{
    if (id < 1)
        Refuse(id, "has an id below 1; link ids count from 1");
    if (kind != LinkKind::Built && kind != LinkKind::Retired)
        Refuse(id, "has kind " + std::to_string(static_cast<std::int32_t>(kind)) +
                       "; only built (4) and retired (8) links are saved");
    for (std::int32_t i = 0; i < 2; ++i)
    {
        // The constructor and Read both fill the two ends, but the array is a public field, so an
        // end may have been cleared since.
        Ref<StoredLinkEnd> end = (*ends)[i];
        if (!end)
            Refuse(id, "has no end " + std::to_string(i));
        CheckEnd(id, i, end);
    }
}

// Ends are compared by position: the same link with its ends swapped is not equal.
bool StoredLink::Equals(quarn::Object* other)
{
    auto* link = quarn::As<StoredLink>(Ref<quarn::Object>(other)).Get();
    return link && id == link->id && kind == link->kind && zone == link->zone && usesCrossing == link->usesCrossing &&
           (*ends)[0]->Equals((*link->ends)[0].Get()) && (*ends)[1]->Equals((*link->ends)[1].Get());
}

// The order of the ends does not count here, so a link with its ends swapped has the same hash and
// Equals tells the two apart. For id 5, zone 1, kind 4 and a crossing, the link's own part is 5 ^
// 1 ^ 4 ^ 1 = 1.
std::int32_t StoredLink::GetHashCode()
{
    return id ^ zone ^ static_cast<std::int32_t>(kind) ^ (usesCrossing ? 1 : 0) ^ (*ends)[0]->GetHashCode() ^
           (*ends)[1]->GetHashCode();
}

void StoredLinkEnd::QuarnDescribe(quarn::ClassBuilder<StoredLinkEnd>& quarnBuilder)
{
    QUARN_FIELD(stationId);
    QUARN_FIELD(slot);
    QUARN_FIELD(lane);
    QUARN_FIELD(joinedLinkId);
    QUARN_METHOD(GetSlotAndLane);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
}

void StoredLink::QuarnDescribe(quarn::ClassBuilder<StoredLink>& quarnBuilder)
{
    QUARN_FIELD(id);
    QUARN_FIELD(zone);
    QUARN_FIELD(kind);
    QUARN_FIELD(usesCrossing);
    QUARN_FIELD(ends);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
    QUARN_METHOD(Check);
}

}  // namespace Game

QUARN_DEFINE(Game::StoredLinkEnd);
QUARN_DEFINE(Game::StoredLink);
