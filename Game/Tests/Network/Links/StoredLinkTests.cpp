// The stored form of links: what ToStored records, the bytes of a record
// (golden), reading it back with its equality and hash, the damaged records
// a saved game can hold (one row per fault, each refused with its reason
// before anything is built), and links rebuilt from their records.

#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Network/World/MapView.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::stored_link_tests
{
namespace
{

using Game::Link;
using Game::LinkKind;
using Game::MapView;
using Game::SlotAndLane;
using Game::Station;
using Game::StoredLink;
using Game::StoredLinkEnd;
using Game::TransitLine;
using quarn::New;
using quarn::Ref;

// A record of link `id` between stations `from` and `to`.
Ref<StoredLink> Record(std::int32_t id, std::int32_t from, std::int32_t to)
{
    // The two ends differ in slot, lane and joined link, so a reader or writer that swaps the ends
    // or mixes up their fields is caught. The values are all within the ranges that Read accepts;
    // only the station ids depend on the caller.
    auto stored = New<StoredLink>();
    stored->id = id;
    stored->zone = 2;
    stored->kind = LinkKind::Built;
    stored->usesCrossing = true;
    (*stored->ends)[0] = New<StoredLinkEnd>(from, SlotAndLane(2, -1), -1);
    (*stored->ends)[1] = New<StoredLinkEnd>(to, SlotAndLane(6, 1), 9);
    return stored;
}

// The bytes of that record: the golden form of a saved link.
Bytes RecordBytes(std::int32_t id, std::int32_t from, std::int32_t to)
{
    // Eleven 32-bit numbers and one byte make 45. The flag byte shifts what follows, so the ends
    // begin at 13 and 29: station, slot, lane and joined link lie at 13, 17, 21 and 25 for end 0
    // and at 29, 33, 37 and 41 for end 1.
    return Cat({
        I32(id),     // id
        I32(2),      // zone
        I32(4),      // kind: built
        Flag(true),  // uses a crossing
        I32(from),   // end 0: station id
        I32(2),      //        slot (east)
        I32(-1),     //        lane
        I32(-1),     //        joined link id: none
        I32(to),     // end 1: station id
        I32(6),      //        slot (west)
        I32(1),      //        lane
        I32(9),      //        joined link id
    });
}

// Gives the message a refused record fails with, so that a table of faults can compare texts. The
// exception type is checked on the way, without ending the run of rows.
std::string ReadFailure(const Bytes& bytes)
{
    try
    {
        StoredLink::Read(ReaderOver(bytes));
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::IOException>()) << e.what();
        return e.GetException()->get_Message()->ToUtf8();
    }
    return "";
}

// A world with three stations in a row. The tests make their own lines, because some need stations
// that no link has touched yet.
class StoredLinkTest : public ::testing::Test
{
protected:
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(100, 0);
    quarn::Handle<Station> c = net.AddStation(200, 0);
};

// ---- ToStored ----

TEST_F(StoredLinkTest, OnlyBuiltAndRetiredLinksAreStored)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
    EXPECT_FALSE(first->ToStored()) << "pending";
    EXPECT_FALSE(line->CreateLinkAt(c, 0)->ToStored()) << "dangling";

    // Extends the line past the first link, which joins end 1 of the first to end 0 of the second.
    // The joined ids checked below come from this joint.
    Ref<Link> second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
    // Set by hand so that the stored slot and lane can be compared with known values.
    first->GetEnd0()->SetSlotAndLane(SlotAndLane(2, 1));
    first->SetKind(LinkKind::Built);
    second->SetKind(LinkKind::Built);
    first->usesCrossing = true;

    Ref<StoredLink> stored = first->ToStored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, first->GetId());
    EXPECT_EQ(stored->kind, LinkKind::Built);
    EXPECT_TRUE(stored->usesCrossing);
    EXPECT_EQ(stored->GetEnd(0)->stationId, a->GetId());
    EXPECT_EQ(stored->GetEnd(0)->GetSlotAndLane(), SlotAndLane(2, 1));
    // Link ids count from 1, so -1 cannot be mistaken for a link.
    EXPECT_EQ(stored->GetEnd(0)->joinedLinkId, -1) << "end 0 has no joint";
    EXPECT_EQ(stored->GetEnd(1)->stationId, b->GetId());
    EXPECT_EQ(stored->GetEnd(1)->joinedLinkId, second->GetId());
    // A joint is recorded from both sides, each end naming the other link's id.
    EXPECT_EQ(second->ToStored()->GetEnd(0)->joinedLinkId, first->GetId());

    second->SetKind(LinkKind::Retired);
    EXPECT_EQ(second->ToStored()->kind, LinkKind::Retired);
}

// ---- Bytes, equality and hash ----

TEST_F(StoredLinkTest, ARecordIsWrittenAsFortyFiveBytes)
{
    const Bytes golden = RecordBytes(12, 3, 4);
    // Ties the constant to the layout: a field added to the record without changing kBytes fails
    // here.
    ASSERT_EQ(golden.size(), static_cast<std::size_t>(StoredLink::kBytes));
    EXPECT_EQ(Written([&](auto writer) { Record(12, 3, 4)->Write(writer); }), golden);

    // Four extra bytes follow the record. They must still be there after reading, since the next
    // record in a saved game would begin at that place.
    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({golden, I32(77)}));
    Ref<StoredLink> back = StoredLink::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 4) << "a record reads its own bytes only";
    EXPECT_TRUE(back->Equals(Record(12, 3, 4).Get()));
    // Equal records must have equal hashes, also when one was read and the other was made in code.
    EXPECT_EQ(back->GetHashCode(), Record(12, 3, 4)->GetHashCode());
}

TEST_F(StoredLinkTest, RecordsCompareByEveryField)
{
    struct Row
    {
        const char* name;
        // Changes one field of a fresh record. Each new value differs from the one Record sets, so
        // a field left out of Equals makes its row fail.
        void (*change)(StoredLink&);
    };
    const Row rows[] = {
        {"id", [](StoredLink& s) { s.id = 13; }},
        {"zone", [](StoredLink& s) { s.zone = 0; }},
        {"kind", [](StoredLink& s) { s.kind = LinkKind::Retired; }},
        {"crossing", [](StoredLink& s) { s.usesCrossing = false; }},
        {"end station", [](StoredLink& s) { s.GetEnd(0)->stationId = 5; }},
        {"end slot", [](StoredLink& s) { s.GetEnd(1)->slot = 5; }},
        {"end lane", [](StoredLink& s) { s.GetEnd(1)->lane = 0; }},
        {"end joined link", [](StoredLink& s) { s.GetEnd(1)->joinedLinkId = -1; }},
    };
    Ref<StoredLink> base = Record(12, 3, 4);
    EXPECT_TRUE(base->Equals(Record(12, 3, 4).Get()));
    EXPECT_FALSE(base->Equals(nullptr));
    EXPECT_FALSE(base->Equals(base->GetEnd(0).Get())) << "an end is no link";
    for (const Row& row : rows)
    {
        Ref<StoredLink> other = Record(12, 3, 4);
        row.change(*other);
        EXPECT_FALSE(base->Equals(other.Get())) << row.name;
    }
    EXPECT_EQ(New<StoredLinkEnd>()->joinedLinkId, -1);
    // The expected hash is written out from end 1 of the record: station 4, slot 6 with lane 1,
    // joined link 9, combined by exclusive or.
    EXPECT_EQ(Record(12, 3, 4)->GetEnd(1)->GetHashCode(), 4 ^ SlotAndLane(6, 1).GetHashCode() ^ 9);
}

// ---- Damaged records ----

TEST_F(StoredLinkTest, ADamagedRecordIsRefusedWithItsReason)
{
    // Overwrites one 32-bit field of an otherwise good record at a byte offset, so a row holds a
    // single fault and its message can come from that fault alone. Offset 17, for example, is end
    // 0's slot: three numbers, the flag byte and the station id come before it.
    auto with = [](std::size_t at, std::int32_t value) {
        Bytes bytes = RecordBytes(12, 3, 4);
        const Bytes field = I32(value);
        std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    struct Row
    {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The cut row drops the last byte and leaves 44 of the 45 needed.
    const Bytes whole = RecordBytes(12, 3, 4);
    const Row rows[] = {
        {"cut short", Bytes(whole.begin(), whole.end() - 1), "A saved link is cut short: a link needs 45 bytes"},
        {"no bytes", Bytes{}, "A saved link is cut short: a link needs 45 bytes"},
        {"id 0", with(0, 0), "The saved link 0 has an id below 1; link ids count from 1"},
        {"kind 3", with(8, 3), "The saved link 12 has kind 3; only built (4) and retired (8) links are saved"},
        {"kind pending", with(8, 2), "The saved link 12 has kind 2; only built (4) and retired (8) links are saved"},
        {"slot 8", with(17, 8), "The saved link 12 has end 0 slot 8; a slot is a direction 0-7"},
        {"slot -1", with(33, -1), "The saved link 12 has end 1 slot -1; a slot is a direction 0-7"},
        {"lane 2", with(21, 2), "The saved link 12 has end 0 lane 2; a lane is -1, 0 or 1"},
        {"lane -7", with(37, -7), "The saved link 12 has end 1 lane -7; a lane is -1, 0 or 1"},
        {"joined link 0", with(41, 0), "The saved link 12 joins end 1 to link 0, which no link has"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadFailure(row.bytes), row.message) << row.name;
}

TEST_F(StoredLinkTest, ALinkNamingAMissingStationIsRefusedBeforeAnythingIsBuilt)
{
    // The line starts at a, which leaves b and c without any link end; the count below relies on
    // this.
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Game::SceneContainer> layer = net.world->GetView()->GetLayer(MapView::kLinkLayer);
    // The line may have views in the layer already, so the number of children is compared with
    // this count and not with zero.
    const std::int32_t children = layer->get_ChildCount();
    struct Row
    {
        const char* name;
        std::int32_t from;
        std::int32_t to;
        const char* message;
    };
    // Each row has one good and one missing station. In the first, end 0 is good, so attaching it
    // before end 1 has been looked up would show up as an end on b.
    const Row rows[] = {
        {"end 1", b->GetId(), 99, "The saved link 12 names station 99 at end 1, which is not on the map"},
        {"end 0", 0, c->GetId(), "The saved link 12 names station 0 at end 0, which is not on the map"},
    };
    for (const Row& row : rows)
    {
        std::string message;
        try
        {
            New<Link>(line, Record(12, row.from, row.to));
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_TRUE(e.Is<quarn::IOException>()) << row.name;
            message = e.GetException()->get_Message()->ToUtf8();
        }
        EXPECT_EQ(message, row.message) << row.name;
        EXPECT_EQ(b->GetLinkEnds()->Count() + c->GetLinkEnds()->Count(), 0) << row.name << ": no end attached";
        EXPECT_EQ(layer->get_ChildCount(), children) << row.name << ": no view made";
    }
    // This record never went through Read, so the link's constructor has to check the kind itself.
    Ref<StoredLink> bad = Record(12, b->GetId(), c->GetId());
    bad->kind = LinkKind::Pending;
    EXPECT_TRUE(Raises<quarn::IOException>([&] { New<Link>(line, bad); })) << "a record made in code is checked too";
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([&] { New<Link>(line, Ref<StoredLink>()); }));
}

// ---- Rebuilt links ----

TEST_F(StoredLinkTest, ASavedLinkIsRebuiltAtItsStations)
{
    // A known frame number, so that the attach frame of the rebuilt end can be checked below.
    EngineDouble::s_FrameCount = 5;
    Ref<TransitLine> line = net.NewLine(a);
    // The line runs from a, but the new link takes its stations from the record: b and c.
    auto link = New<Link>(line, Record(12, b->GetId(), c->GetId()));
    EXPECT_EQ(link->GetId(), 12);
    EXPECT_EQ(link->GetZone(), 2);
    EXPECT_EQ(link->GetKind(), LinkKind::Built);
    EXPECT_TRUE(link->UsesCrossing());
    EXPECT_EQ(link->GetEnd0()->GetStation(), b);
    EXPECT_EQ(link->GetEnd0()->GetSlotAndLane(), SlotAndLane(2, -1));
    EXPECT_TRUE(link->GetEnd0()->IsPlaced());
    EXPECT_EQ(link->GetEnd1()->GetStation(), c);
    EXPECT_EQ(link->GetEnd1()->GetSlotAndLane(), SlotAndLane(6, 1));
    EXPECT_EQ(link->GetEnd1()->GetAttachFrame(), 5);
    // The record names link 9, yet the end has no joint after construction.
    EXPECT_FALSE(link->GetEnd1()->GetJoint()) << "the line makes the joints";
    EXPECT_TRUE(b->GetLinkEnds()->Contains(link->GetEnd0()));
    // A rebuilt link comes with nothing computed, so layout, drawing and path must all be marked
    // as due.
    EXPECT_TRUE(link->NeedsLayout());
    EXPECT_TRUE(link->NeedsRedraw());
    EXPECT_TRUE(link->IsPathStale());
    EXPECT_EQ(link->GetView()->GetContainer(), net.world->GetView()->GetLayer(MapView::kLinkLayer));
    // The depth follows from the stored kind: a built link is drawn at the depth of the built
    // links.
    EXPECT_EQ(link->GetView()->GetDepth(), NetworkScope::Depth(Game::DrawLayers::kBuiltLinksLayerName));

    Ref<StoredLink> again = link->ToStored();
    // Without a joint ToStored writes -1 here, so the recorded 9 is put back before the
    // comparison. End 0 needs no such step, as its record says -1 already.
    again->GetEnd(1)->joinedLinkId = 9;
    EXPECT_TRUE(again->Equals(Record(12, b->GetId(), c->GetId()).Get())) << "stored again as it was read";
}

}  // namespace
}  // namespace GameTests::stored_link_tests
