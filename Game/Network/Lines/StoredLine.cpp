/*
 * Writes a line's record to a binary stream, reads it back and compares records. Read takes the
 * fields in exactly the order Write puts them, so the two must change together. Read bounds each
 * count by the bytes left before it loops on it, then passes the filled record to Check, which
 * resolves every link reference through FindLink. Check needs no stream, so a record built in
 * memory can be tested the same way before a line is made from it.
 */
#include "Game/Network/Lines/StoredLine.h"

#include <string>

#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

[[noreturn]] void RefuseLine(std::int32_t index, const std::string& what)
{
    quarn::Throw<quarn::IOException>("The saved line " + std::to_string(index) + " " + what);
}

// The bounds in Read rest on this difference, so the reader must sit on a stream that knows its
// length and position.
std::int64_t BytesLeft(const Ref<quarn::BinaryReader>& reader)
{
    Ref<quarn::Stream> stream = reader->get_BaseStream();
    return stream->get_Length() - stream->get_Position();
}

// The next int32, or the line's refusal when the data ends before it.
std::int32_t ReadCount(const Ref<quarn::BinaryReader>& reader, std::int32_t index, const char* what)
{
    // Four bytes are one int32. Testing first makes a cut-off record fail with the line's index in
    // the message instead of with the reader's own error.
    if (BytesLeft(reader) < 4)
        RefuseLine(index, std::string("is cut short before its ") + what);
    return reader->ReadInt32();
}

}  // namespace

StoredLine::StoredLine() : links(quarn::New<LinkList>()), trains(quarn::New<TrainList>()) {}

Ref<StoredLink> StoredLine::FindLink(std::int32_t id)
{
    // Empty entries are skipped because Check looks up the loop link before its own loop has
    // refused such entries.
    for (const Ref<StoredLink>& link : *links)
        if (link && link->id == id)
            return link;
    return nullptr;
}

void StoredLine::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(index);
    writer->Write(loopLinkId);
    writer->Write(loopEndIndex);
    writer->Write(links->Count());
    for (const Ref<StoredLink>& link : *links)
        link->Write(writer);
    writer->Write(trains->Count());
    for (const Ref<TrainRecord>& train : *trains)
        train->Write(writer);
}

Ref<StoredLine> StoredLine::Read(Ref<quarn::BinaryReader> reader)
{
    auto line = quarn::New<StoredLine>();
    // The header is four int32 values: index, loop link id, loop end index and link count. The
    // index has not been read at this point, so the message cannot name the line.
    if (BytesLeft(reader) < 4 * 4)
        quarn::Throw<quarn::IOException>("A saved line is cut short: its header needs 16 bytes");
    line->index = reader->ReadInt32();
    line->loopLinkId = reader->ReadInt32();
    line->loopEndIndex = reader->ReadInt32();
    const std::int32_t linkCount = reader->ReadInt32();
    // The product is taken in 64 bits because a damaged count near two billion would overflow 32
    // bits and could slip under the bound.
    if (linkCount < 0 || static_cast<std::int64_t>(linkCount) * StoredLink::kBytes > BytesLeft(reader))
        RefuseLine(line->index, "lists " + std::to_string(linkCount) + " links, more than the data holds");
    for (std::int32_t i = 0; i < linkCount; ++i)
        line->links->Add(StoredLink::Read(reader));

    const std::int32_t trainCount = ReadCount(reader, line->index, "train count");
    // Train records vary in length, so this is only a lower bound. With 100 bytes left, 3 trains
    // (84 bytes) pass and 4 (112 bytes) are refused; a longer record can still run out while it is
    // being read.
    if (trainCount < 0 || static_cast<std::int64_t>(trainCount) * kSmallestTrainBytes > BytesLeft(reader))
        RefuseLine(line->index, "lists " + std::to_string(trainCount) + " trains, more than the data holds");
    for (std::int32_t i = 0; i < trainCount; ++i)
    {
        Ref<TrainRecord> train = TrainRecord::Read(reader);
        if (!train)
            RefuseLine(line->index, "has a damaged record for train " + std::to_string(i));
        line->trains->Add(train);
    }
    line->Check();
    return line;
}

void StoredLine::Check()
{
    // A half-set pair is not open: link 5 with end -1 goes on to the tests below and is refused
    // for its end.
    const bool open = loopLinkId == -1 && loopEndIndex == -1;
    if (!open)
    {
        if (loopEndIndex != 0 && loopEndIndex != 1)
            RefuseLine(index, "closes its loop at end " + std::to_string(loopEndIndex) + "; a link has ends 0 and 1");
        if (!FindLink(loopLinkId))
            RefuseLine(index, "closes its loop at link " + std::to_string(loopLinkId) + ", which is not in the line");
    }
    for (const Ref<StoredLink>& link : *links)
    {
        if (!link)
            RefuseLine(index, "has an empty link record");
        for (std::int32_t i = 0; i < 2; ++i)
        {
            const std::int32_t joined = link->GetEnd(i)->joinedLinkId;
            // Only the existence of the joined link is required. It need not name this link back;
            // TransitLine::RestoreJoints handles such one-way joints.
            if (joined != -1 && !FindLink(joined))
                RefuseLine(index, "joins end " + std::to_string(i) + " of link " + std::to_string(link->id) +
                                      " to link " + std::to_string(joined) + ", which is not in the line");
        }
    }
}

bool StoredLine::Equals(quarn::Object* other)
{
    auto* line = quarn::As<StoredLine>(Ref<quarn::Object>(other)).Get();
    if (!line || index != line->index || loopLinkId != line->loopLinkId || loopEndIndex != line->loopEndIndex ||
        links->Count() != line->links->Count())
        return false;
    // The link counts already match, so looking up this record's links in the other one is enough
    // as long as ids are unique within a record.
    for (const Ref<StoredLink>& link : *links)
    {
        Ref<StoredLink> match = line->FindLink(link->id);
        if (!match || !link->Equals(match.Get()))
            return false;
    }
    return true;
}

std::int32_t StoredLine::GetHashCode()
{
    std::int32_t hash = index ^ loopLinkId ^ loopEndIndex;
    for (const Ref<StoredLink>& link : *links)
        hash ^= link->GetHashCode();
    return hash;
}

bool StoredLine::AreEqual(Ref<StoredLine> a, Ref<StoredLine> b)
{
    if (!a || !b)
        return !a && !b;
    return a->Equals(b.Get());
}

void StoredLine::QuarnDescribe(quarn::ClassBuilder<StoredLine>& quarnBuilder)
{
    QUARN_IMPLEMENTS(ReplayRecord);
    QUARN_FIELD(index);
    QUARN_FIELD(loopLinkId);
    QUARN_FIELD(loopEndIndex);
    QUARN_FIELD(links);
    QUARN_FIELD(trains);
    QUARN_METHOD(IsLoop);
    QUARN_METHOD(FindLink);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
    QUARN_METHOD(Check);
    QUARN_METHOD(AreEqual);
}

}  // namespace Game

QUARN_DEFINE(Game::StoredLine);
