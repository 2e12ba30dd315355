// The stored form of a line: the bytes of a record (golden), reading it back
// with its equality and hash, and the damaged records a saved game can hold
// (one row per fault, each refused with its reason naming the line).

#include <string>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/TrackTestSupport.h"

namespace GameTests::stored_line_tests
{
namespace
{

using Game::Link;
using Game::LinkKind;
using Game::SlotAndLane;
using Game::Station;
using Game::StoredLine;
using Game::StoredLink;
using Game::StoredLinkEnd;
using Game::TrainRecord;
using Game::TransitLine;
using quarn::New;
using quarn::Ref;

// Link `id` from station `from` to station `to`, its ends joined to the
// links `joined0` and `joined1` (-1: none).
Ref<StoredLink> LinkRecord(std::int32_t id, std::int32_t from, std::int32_t to, std::int32_t joined0,
                           std::int32_t joined1)
{
    // Each end carries its joined link as a plain id, so a joint between two links has to be named
    // in both records; a caller that fills in one side gets a one-sided joint. The slots 2 and 6
    // lie half of the eight directions apart.
    auto stored = New<StoredLink>();
    stored->id = id;
    stored->kind = LinkKind::Built;
    (*stored->ends)[0] = New<StoredLinkEnd>(from, SlotAndLane(2, 0), joined0);
    (*stored->ends)[1] = New<StoredLinkEnd>(to, SlotAndLane(6, 0), joined1);
    return stored;
}

// The bytes come from the link's own Write, so the golden line record checks what surrounds the
// links and in which order they stand, not the layout inside a link.
Bytes LinkBytes(std::int32_t id, std::int32_t from, std::int32_t to, std::int32_t joined0, std::int32_t joined1)
{
    return Written([&](auto writer) { LinkRecord(id, from, to, joined0, joined1)->Write(writer); });
}

// Line 3 of A-B-C: links 12 (A-B) and 13 (B-C) joined at B, with one
// train on link 12.
Ref<StoredLine> LineRecord()
{
    // The loop fields keep their defaults, which makes this an open line. End 1 of link 12 names
    // 13 and end 0 of link 13 names 12, so both ids resolve within the record, as reading and
    // rebuilding demand.
    auto line = New<StoredLine>();
    line->index = 3;
    line->links->Add(LinkRecord(12, 1, 2, -1, 13));
    line->links->Add(LinkRecord(13, 2, 3, 12, -1));
    auto train = New<TrainRecord>();
    train->index = 0;
    train->linkId = 12;
    train->direction = 1;
    train->offset = 0.5f;
    train->speed = 2.0f;
    train->specId = 7;
    line->trains->Add(train);
    return line;
}

// Seven fields of four bytes, 28 in all, in the order they are written: index, link id, direction,
// offset, speed, spec id and a last 0 for which LineRecord sets no value.
Bytes TrainBytes()
{
    return Cat({I32(0), I32(12), I32(1), F32(0.5f), F32(2.0f), I32(7), I32(0)});
}

// The bytes of LineRecord, with the header fields and counts given.
Bytes LineBytes(std::int32_t loopLink = -1, std::int32_t loopEnd = -1)
{
    // Four header fields take bytes 0 to 15, so the link count sits at offset 12. The damage tests
    // patch fields by such offsets and must follow any change of this order.
    return Cat({
        I32(3),         // index
        I32(loopLink),  // loop link id
        I32(loopEnd),   // loop end index
        I32(2),         // link count
        LinkBytes(12, 1, 2, -1, 13),
        LinkBytes(13, 2, 3, 12, -1),
        I32(1),  // train count
        TrainBytes(),
    });
}

// Returns the refusal's message, or an empty text when the record is accepted, so a damaged record
// that slips through fails the caller's comparison. An exception of another kind is not caught
// here and fails the test by itself.
std::string ReadFailure(const Bytes& bytes)
{
    try
    {
        StoredLine::Read(ReaderOver(bytes));
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::IOException>()) << e.what();
        return e.GetException()->get_Message()->ToUtf8();
    }
    return "";
}

TEST(StoredLineTest, ARecordIsWrittenAndReadBackWhole)
{
    // A new record must start with -1 in both loop fields: 0 would be a valid end index, so a
    // zeroed record could not say that it has no loop.
    auto fresh = New<StoredLine>();
    EXPECT_EQ(fresh->loopLinkId, -1);
    EXPECT_EQ(fresh->loopEndIndex, -1);
    EXPECT_FALSE(fresh->IsLoop());

    const Bytes golden = LineBytes();
    // 16 bytes of header, two links of fixed size, 4 bytes of train count and 28 bytes for the one
    // train.
    ASSERT_EQ(golden.size(), static_cast<std::size_t>(16 + 2 * StoredLink::kBytes + 4 + 28));
    EXPECT_EQ(Written([&](auto writer) { LineRecord()->Write(writer); }), golden);

    // The extra number after the record stands for whatever follows it in a stream. A reader that
    // took too much or too little would not leave exactly these 4 bytes.
    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({golden, I32(77)}));
    Ref<StoredLine> back = StoredLine::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 4) << "a record reads its own bytes only";
    EXPECT_TRUE(back->Equals(LineRecord().Get()));
    EXPECT_EQ(back->GetHashCode(), LineRecord()->GetHashCode());
    // Equality and hash pass over the trains, so the checks above would hold even if the train had
    // been lost; it is looked at separately.
    ASSERT_EQ(back->trains->Count(), 1);
    EXPECT_EQ((*back->trains)[0]->linkId, 12);
    EXPECT_EQ((*back->trains)[0]->specId, 7);

    // Reading asks that the loop's link is in the record and that the end is 0 or 1. It does not
    // compare stations: end 1 of link 13 is at station 3, not at the line's first station, and the
    // record is still accepted.
    Ref<StoredLine> loop = StoredLine::Read(ReaderOver(LineBytes(13, 1)));
    EXPECT_TRUE(loop->IsLoop());
    EXPECT_EQ(loop->loopLinkId, 13);
    EXPECT_EQ(loop->loopEndIndex, 1);
}

TEST(StoredLineTest, RecordsCompareByLinksAndLoopButNotTrains)
{
    struct Row
    {
        const char* name;
        void (*change)(StoredLine&);
        bool equal;
    };
    // Each row changes one thing in a fresh LineRecord. The rows that stay equal also fix what the
    // hash may depend on: neither the order of the links nor anything about the trains.
    const Row rows[] = {
        {"index", [](StoredLine& s) { s.index = 4; }, false},
        {"loop link", [](StoredLine& s) { s.loopLinkId = 12; }, false},
        {"loop end", [](StoredLine& s) { s.loopEndIndex = 0; }, false},
        {"a link fewer", [](StoredLine& s) { s.links->RemoveAt(1); }, false},
        {"a link changed", [](StoredLine& s) { (*s.links)[1]->zone = 1; }, false},
        {"a link of another id", [](StoredLine& s) { (*s.links)[1]->id = 14; }, false},
        {"links in another order",
         [](StoredLine& s) {
             // The reference is taken before the removal so that the link can be added again at
             // the back, giving the order 13, 12.
             Ref<StoredLink> first = (*s.links)[0];
             s.links->RemoveAt(0);
             s.links->Add(first);
         },
         true},
        {"no trains", [](StoredLine& s) { s.trains->Clear(); }, true},
        {"another train", [](StoredLine& s) { (*s.trains)[0]->speed = 9.0f; }, true},
    };
    Ref<StoredLine> base = LineRecord();
    EXPECT_FALSE(base->Equals(nullptr));
    EXPECT_FALSE(base->Equals((*base->links)[0].Get())) << "a link is no line";
    for (const Row& row : rows)
    {
        // Built anew for each row, so that one row's change does not carry over into the next.
        Ref<StoredLine> other = LineRecord();
        row.change(*other);
        EXPECT_EQ(base->Equals(other.Get()), row.equal) << row.name;
        // Equality has to hold both ways. With a link fewer, a comparison that merely looked up
        // its own links in the other record would find 12 and call the shorter record equal to the
        // longer one.
        EXPECT_EQ(other->Equals(base.Get()), row.equal) << row.name << " (turned round)";
        // Hashes are compared for equal records alone, since unequal ones may share a hash.
        if (row.equal)
        {
            EXPECT_EQ(base->GetHashCode(), other->GetHashCode()) << row.name;
        }
    }

    // The static form takes null on either side: two nulls are equal, a null and a record are not.
    EXPECT_TRUE(StoredLine::AreEqual(nullptr, nullptr));
    EXPECT_FALSE(StoredLine::AreEqual(base, nullptr));
    EXPECT_FALSE(StoredLine::AreEqual(nullptr, base));
    EXPECT_TRUE(StoredLine::AreEqual(base, LineRecord()));
}

TEST(StoredLineTest, ADamagedRecordIsRefusedWithItsReason)
{
    const Bytes whole = LineBytes();
    // Overwrites the four bytes at the given offset in a copy; the length stays the same and the
    // whole record is left intact for the next row.
    auto with = [&](std::size_t at, std::int32_t value) {
        Bytes bytes = whole;
        const Bytes field = I32(value);
        std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    // Links have a fixed size, so the train count starts right after the header and two of them.
    const std::size_t trainCountAt = 16 + 2 * StoredLink::kBytes;
    struct Row
    {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The counts are checked against the bytes that remain. With 3 links, the two real ones leave
    // 4 + 28 = 32 bytes, too few for a third; with one byte cut off, 27 remain for a train of 28.
    // The largest count would overflow a 32-bit product with the link size, and -1 must not pass
    // as small. Within a link, end 0 starts at byte 13, with its slot at 4 and its joined id at 12
    // from there.
    const Row rows[] = {
        {"no bytes", Bytes{}, "A saved line is cut short: its header needs 16 bytes"},
        {"link count past the data", with(12, 3), "The saved line 3 lists 3 links, more than the data holds"},
        {"huge link count", with(12, 0x7fffffff), "The saved line 3 lists 2147483647 links, more than the data holds"},
        {"negative link count", with(12, -1), "The saved line 3 lists -1 links, more than the data holds"},
        {"no train count", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(trainCountAt)),
         "The saved line 3 is cut short before its train count"},
        {"train count past the data", with(trainCountAt, 2),
         "The saved line 3 lists 2 trains, more than the data holds"},
        {"train cut short", Bytes(whole.begin(), whole.end() - 1),
         "The saved line 3 lists 1 trains, more than the data holds"},
        {"loop end 2", LineBytes(13, 2), "The saved line 3 closes its loop at end 2; a link has ends 0 and 1"},
        {"loop end without link", LineBytes(-1, 0),
         "The saved line 3 closes its loop at link -1, which is not in the line"},
        {"loop link not in the line", LineBytes(40, 0),
         "The saved line 3 closes its loop at link 40, which is not in the line"},
        {"joined link not in the line", with(16 + StoredLink::kBytes + 13 + 12, 40),
         "The saved line 3 joins end 0 of link 13 to link 40, which is not in the line"},
        {"link slot 9", with(16 + 13 + 4, 9), "The saved link 12 has end 0 slot 9; a slot is a direction 0-7"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadFailure(row.bytes), row.message) << row.name;
}

// ---- A line's record ----

// Which links a line's record holds, by the links' kinds, the retiring
// flag and `includeAll`; and the loop end it names.
TEST(StoredLineTest, ALineRecordsItsBuiltLinksAndItsLoop)
{
    NetworkScope net;
    Ref<Station> a = net.AddStation(0, 0);
    Ref<Station> b = net.AddStation(100, 0);
    Ref<Station> c = net.AddStation(200, 0);
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
    Ref<Link> second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
    first->SetKind(LinkKind::Built);
    second->SetKind(LinkKind::Built);
    second->SetKind(LinkKind::Retired);
    // A third link with a free end, neither Built nor Retired. It appears in none of the lists
    // expected below, not even in the one that takes in the Retired link.
    Ref<Link> dangling = line->CreateLinkAt(c, 0);

    // The ids in list order with a space after each, so the comparison checks the order as well as
    // the membership.
    auto ids = [](const Ref<StoredLine>& stored) {
        std::string out;
        for (const Ref<StoredLink>& link : *stored->links)
            out += std::to_string(link->id) + " ";
        return out;
    };
    const std::string firstId = std::to_string(first->GetId()) + " ";
    const std::string secondId = std::to_string(second->GetId()) + " ";

    Ref<StoredLine> stored = line->ToStored(false, true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->index, line->GetIndex());
    EXPECT_FALSE(stored->IsLoop());
    EXPECT_EQ(ids(stored), firstId) << "only built links";
    EXPECT_EQ(stored->trains->Count(), 0);
    EXPECT_EQ(ids(line->ToStored(true, false)), firstId + secondId) << "every link that has a record";

    // The loop is hung on the Retired link, so it is saved in the form that lists that link; a
    // record whose loop names an unlisted link would be refused on reading.
    line->loopEnd = second->GetEnd1();
    stored = line->ToStored(true, false);
    EXPECT_EQ(stored->loopLinkId, second->GetId());
    EXPECT_EQ(stored->loopEndIndex, 1);

    // The flag is set directly rather than through Retire, which would also turn the links
    // Retired; so the flag alone decides the two results below.
    line->retiring = true;
    EXPECT_FALSE(line->ToStored(false, true)) << "a retiring line is left out";
    EXPECT_TRUE(line->ToStored(true, true)) << "unless every line is asked for";
    line->loopEnd = nullptr;
    line->retiring = false;
    line->RemoveLink(dangling, false);
}

// ---- Rebuilding a line ----

// A line is saved, taken down and rebuilt from its record: the same links,
// joints, loop, caps and trains, and a record equal to the one it came
// from.
class RebuildTest : public ::testing::Test
{
public:
    // Declared before the stations because they are created from it; members are initialised in
    // this order and destroyed in the reverse one.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(200, 0);
    quarn::Handle<Station> c = net.AddStation(400, 0);

    // Has to be in place before Build, whose finished edit puts a train on the line.
    void SetUp() override { net.world->GetMap()->vehicleSpecs = track_test_support::OneSpecSet(4, 2.0f, 1.0f, 1.0f); }

    // A-B-C (closed back to A with `loop`), finished with its first train.
    Ref<TransitLine> Build(bool loop)
    {
        Ref<TransitLine> line = net.NewLine(a, 2);
        Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
        Ref<Link> last = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        if (loop)
            last = NetworkScope::Finish(line->ExtendFrom(last, false, true), a);
        // The closing link, C to A, is what makes the line a loop; with null it stays open with
        // two links.
        line->FinishEdit(false, loop ? last : nullptr, true, false);
        return line;
    }

    // Takes the line down and rebuilds it from the record.
    Ref<TransitLine> Rebuild(const Ref<TransitLine>& line, const Ref<StoredLine>& stored)
    {
        // The old line goes first: the record brings back the same link ids and the same slots at
        // the stations, which the two lines would otherwise hold at once.
        net.world->RemoveLine(line);
        auto back = New<TransitLine>(net.world.Get(), stored);
        // Entered in the world's list by hand, so that RemoveLine can later take the rebuilt line
        // down like any other.
        net.world->lines->Add(back);
        return back;
    }

    // "<id>:<joined id at end 0>/<joined id at end 1>" per link, with "+"
    // after a joined id the end holds as its own joint and "~" as a
    // secondary one.
    static std::string Joints(const Ref<TransitLine>& line)
    {
        // Two links joined from both sides read "12:-/13+ 13:12+/- ". Comparing such texts shows
        // not just which links are joined but which end owns the joint.
        std::string out;
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        {
            Ref<Link> link = line->GetLink(i);
            out += std::to_string(link->GetId()) + ":";
            for (std::int32_t e = 0; e < 2; ++e)
            {
                Ref<Game::LinkEnd> end = link->GetEnd(e);
                Ref<Game::LinkEnd> joined = end->GetJoinedEnd();
                out += joined ? std::to_string(joined->GetLink()->GetId()) + "+" : "-";
                for (std::int32_t j = 0; j < end->GetSecondaryJointCount(); ++j)
                {
                    Ref<Game::LinkEnd> other = end->GetSecondaryJoint(j)->GetOther(end);
                    // Caps are links too and hang on the chain's ends, but they are not part of
                    // the record and have ids of their own, so they are left out of the text.
                    if (other && other->GetLink() && !quarn::Is<Game::LineEndLink>(other->GetLink()))
                        out += std::to_string(other->GetLink()->GetId()) + "~";
                }
                out += e == 0 ? "/" : " ";
            }
        }
        return out;
    }
};

TEST_F(RebuildTest, ASavedLineComesBackWhole)
{
    for (bool loop : {false, true})
    {
        Ref<TransitLine> line = Build(loop);
        // The joints and the train's link are noted now, because Rebuild takes this line down
        // before the new one exists.
        const std::string joints = Joints(line);
        const std::int32_t trainLink = line->GetTrain(0)->GetDirectedLink().link->GetId();
        Ref<StoredLine> stored = line->ToStored(false, true);
        Ref<TransitLine> back = Rebuild(line, stored);

        EXPECT_TRUE(back->ToStored(false, true)->Equals(stored.Get())) << "loop " << loop;
        EXPECT_EQ(Joints(back), joints) << "loop " << loop;
        EXPECT_TRUE(back->IsChainValid()) << "loop " << loop;
        EXPECT_FALSE(back->IsRetiring());
        EXPECT_FALSE(back->startedByPlayer);
        EXPECT_EQ(back->IsLoop(), loop);
        if (loop)
        {
            EXPECT_EQ(back->GetLoopEnd()->GetLink()->GetId(), stored->loopLinkId);
            EXPECT_EQ(back->GetLoopEnd()->GetIndex(), stored->loopEndIndex);
        }
        EXPECT_TRUE(back->GetCap(0)) << "loop " << loop;
        EXPECT_EQ(bool(back->GetCap(1)), !loop) << "a loop has one cap";
        // The record comparison above ignores trains, so a train lost or set on another link would
        // show up here alone.
        ASSERT_EQ(back->GetTrainCount(), 1);
        EXPECT_EQ(back->GetTrain(0)->GetIndex(), 0);
        EXPECT_EQ(back->GetTrain(0)->GetDirectedLink().link->GetId(), trainLink);
        // Clears the stations and the world's list before the loop variant is built on the same
        // map.
        net.world->RemoveLine(back);
    }
}

TEST_F(RebuildTest, ALineOfRetiredLinksOrNoneLoadsRetiringWithoutCaps)
{
    Ref<TransitLine> line = Build(false);
    Ref<StoredLine> stored = line->ToStored(false, false);
    // The record has no field for a retiring line. The rebuilt line works it out from its links,
    // so marking every one Retired is enough; the links themselves are still loaded.
    for (const Ref<StoredLink>& link : *stored->links)
        link->kind = LinkKind::Retired;
    Ref<TransitLine> back = Rebuild(line, stored);
    EXPECT_TRUE(back->IsRetiring());
    EXPECT_FALSE(back->GetCap(0));
    EXPECT_FALSE(back->GetCap(1));
    EXPECT_EQ(back->GetLinkCount(), 2);

    // A fresh record has no links at all, which counts the same as having no live one.
    Ref<TransitLine> empty = New<TransitLine>(net.world.Get(), New<StoredLine>());
    EXPECT_TRUE(empty->IsRetiring());
    EXPECT_EQ(empty->GetLinkCount(), 0);
    EXPECT_FALSE(empty->GetCap(0));
}

// A joint is the other end's own only when that end's record names the
// link back; otherwise the other end holds it as a secondary joint.
TEST_F(RebuildTest, AJointNamedFromOneSideOnlyIsSecondaryOnTheOther)
{
    auto stored = New<StoredLine>();
    stored->index = 1;
    stored->links->Add(LinkRecord(12, a->GetId(), b->GetId(), -1, 13));
    stored->links->Add(LinkRecord(13, b->GetId(), c->GetId(), -1, -1));
    Ref<TransitLine> line = New<TransitLine>(net.world.Get(), stored);
    // Link 12 has no joint at end 0 and owns the one to 13 at end 1. Link 13 owns none at end 0,
    // hence "-", but holds the joint to 12 as a secondary one, hence "12~".
    EXPECT_EQ(Joints(line), "12:-/13+ 13:-12~/- ");
    EXPECT_EQ(JointHoldingFaults({line->GetLink(0), line->GetLink(1)}), "");

    (*stored->links)[1]->GetEnd(0)->joinedLinkId = 12;
    // With both records naming each other, the two ends share a joint as their own and no
    // secondary one is left over.
    Ref<TransitLine> mutual = New<TransitLine>(net.world.Get(), stored);
    EXPECT_EQ(Joints(mutual), "12:-/13+ 13:12+/- ");
}

// A Built link's end joined to a link the record leaves out is saved as no
// joint, so the game reads back every record it writes.
TEST_F(RebuildTest, AJointToALinkLeftOutIsSavedAsNone)
{
    Ref<TransitLine> line = Build(false);
    Ref<Link> first = line->GetFirstLink();
    Ref<Link> extra = line->ExtendFrom(first, true, false);
    NetworkScope::Finish(extra, c);
    // Joined by hand so that the Built link owns the joint. The extra link is never committed, so
    // it does not become Built and the record leaves it out.
    auto joint = New<Game::LinkJoint>(first->GetEnd0(), extra->GetEnd1());
    first->GetEnd0()->SetJoint(joint);
    extra->GetEnd1()->AddSecondaryJoint(joint);
    Ref<StoredLine> stored = line->ToStored(false, false);
    ASSERT_TRUE(stored->FindLink(first->GetId()));
    EXPECT_EQ(stored->FindLink(first->GetId())->GetEnd(0)->joinedLinkId, -1);
    // Had the extra link's id been written, reading would refuse the record for joining a link
    // that is not in the line.
    const Bytes bytes = Written([&](auto writer) { stored->Write(writer); });
    EXPECT_TRUE(StoredLine::Read(ReaderOver(bytes))->Equals(stored.Get()));
}

// A record the world cannot hold is refused whole: nothing of the line is
// attached to the world's stations.
TEST_F(RebuildTest, ARefusedRecordLeavesNothingBehind)
{
    struct Row
    {
        const char* name;
        void (*damage)(StoredLine&);
        const char* message;
    };
    // Each row damages one value and keeps the rest valid: the loop at link 41 uses the valid end
    // 0, and the loop at end 2 uses link 12, which is in the line.
    const Row rows[] = {
        {"a station that is not on the map", [](StoredLine& s) { (*s.links)[1]->GetEnd(1)->stationId = 99; },
         "The saved link 13 names station 99 at end 1, which is not on the map"},
        {"a joined link not in the line", [](StoredLine& s) { (*s.links)[0]->GetEnd(1)->joinedLinkId = 40; },
         "The saved line 3 joins end 1 of link 12 to link 40, which is not in the line"},
        {"a loop at a link not in the line",
         [](StoredLine& s) {
             s.loopLinkId = 41;
             s.loopEndIndex = 0;
         },
         "The saved line 3 closes its loop at link 41, which is not in the line"},
        {"a loop at end 2",
         [](StoredLine& s) {
             s.loopLinkId = 12;
             s.loopEndIndex = 2;
         },
         "The saved line 3 closes its loop at end 2; a link has ends 0 and 1"},
    };
    for (const Row& row : rows)
    {
        Ref<StoredLine> stored = LineRecord();
        // Without trains, a refusal can come only from the links or the loop.
        stored->trains->Clear();
        row.damage(*stored);
        // Stays empty if the constructor accepts the record, which then fails the comparison with
        // the expected message.
        std::string message;
        try
        {
            New<TransitLine>(net.world.Get(), stored);
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_TRUE(e.Is<quarn::IOException>()) << row.name;
            message = e.GetException()->get_Message()->ToUtf8();
        }
        EXPECT_EQ(message, row.message) << row.name;
        // In the first row just end 1 of link 13 is wrong; the other three ends name real
        // stations. A constructor that attached ends while still checking would leave some of them
        // behind here.
        for (const Ref<Station>& station : {Ref<Station>(a), Ref<Station>(b), Ref<Station>(c)})
            EXPECT_EQ(station->GetLinkEnds()->Count(), 0) << row.name << ": nothing attached";
    }
}

}  // namespace
}  // namespace GameTests::stored_line_tests
