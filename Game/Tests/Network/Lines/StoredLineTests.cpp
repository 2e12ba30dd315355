// The stored form of a line: the bytes of a record (golden), reading it back
// with its equality and hash, and the damaged records a saved game can hold
// (one row per fault, each refused with its reason naming the line).

#include <string>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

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
    auto stored = New<StoredLink>();
    stored->id = id;
    stored->kind = LinkKind::Built;
    (*stored->ends)[0] = New<StoredLinkEnd>(from, SlotAndLane(2, 0), joined0);
    (*stored->ends)[1] = New<StoredLinkEnd>(to, SlotAndLane(6, 0), joined1);
    return stored;
}

Bytes LinkBytes(std::int32_t id, std::int32_t from, std::int32_t to, std::int32_t joined0, std::int32_t joined1)
{
    return Written([&](auto writer) { LinkRecord(id, from, to, joined0, joined1)->Write(writer); });
}

// Line 3 of A-B-C: links 12 (A-B) and 13 (B-C) joined at B, with one
// train on link 12.
Ref<StoredLine> LineRecord()
{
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

Bytes TrainBytes()
{
    return Cat({I32(0), I32(12), I32(1), F32(0.5f), F32(2.0f), I32(7), I32(0)});
}

// The bytes of LineRecord, with the header fields and counts given.
Bytes LineBytes(std::int32_t loopLink = -1, std::int32_t loopEnd = -1)
{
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
    auto fresh = New<StoredLine>();
    EXPECT_EQ(fresh->loopLinkId, -1);
    EXPECT_EQ(fresh->loopEndIndex, -1);
    EXPECT_FALSE(fresh->IsLoop());

    const Bytes golden = LineBytes();
    ASSERT_EQ(golden.size(), static_cast<std::size_t>(16 + 2 * StoredLink::kBytes + 4 + 28));
    EXPECT_EQ(Written([&](auto writer) { LineRecord()->Write(writer); }), golden);

    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({golden, I32(77)}));
    Ref<StoredLine> back = StoredLine::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 4) << "a record reads its own bytes only";
    EXPECT_TRUE(back->Equals(LineRecord().Get()));
    EXPECT_EQ(back->GetHashCode(), LineRecord()->GetHashCode());
    ASSERT_EQ(back->trains->Count(), 1);
    EXPECT_EQ((*back->trains)[0]->linkId, 12);
    EXPECT_EQ((*back->trains)[0]->specId, 7);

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
    const Row rows[] = {
        {"index", [](StoredLine& s) { s.index = 4; }, false},
        {"loop link", [](StoredLine& s) { s.loopLinkId = 12; }, false},
        {"loop end", [](StoredLine& s) { s.loopEndIndex = 0; }, false},
        {"a link fewer", [](StoredLine& s) { s.links->RemoveAt(1); }, false},
        {"a link changed", [](StoredLine& s) { (*s.links)[1]->zone = 1; }, false},
        {"a link of another id", [](StoredLine& s) { (*s.links)[1]->id = 14; }, false},
        {"links in another order",
         [](StoredLine& s) {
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
        Ref<StoredLine> other = LineRecord();
        row.change(*other);
        EXPECT_EQ(base->Equals(other.Get()), row.equal) << row.name;
        EXPECT_EQ(other->Equals(base.Get()), row.equal) << row.name << " (turned round)";
        if (row.equal)
        {
            EXPECT_EQ(base->GetHashCode(), other->GetHashCode()) << row.name;
        }
    }

    EXPECT_TRUE(StoredLine::AreEqual(nullptr, nullptr));
    EXPECT_FALSE(StoredLine::AreEqual(base, nullptr));
    EXPECT_FALSE(StoredLine::AreEqual(nullptr, base));
    EXPECT_TRUE(StoredLine::AreEqual(base, LineRecord()));
}

TEST(StoredLineTest, ADamagedRecordIsRefusedWithItsReason)
{
    const Bytes whole = LineBytes();
    auto with = [&](std::size_t at, std::int32_t value) {
        Bytes bytes = whole;
        const Bytes field = I32(value);
        std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const std::size_t trainCountAt = 16 + 2 * StoredLink::kBytes;
    struct Row
    {
        const char* name;
        Bytes bytes;
        const char* message;
    };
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
    Ref<Link> dangling = line->CreateLinkAt(c, 0);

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

    line->loopEnd = second->GetEnd1();
    stored = line->ToStored(true, false);
    EXPECT_EQ(stored->loopLinkId, second->GetId());
    EXPECT_EQ(stored->loopEndIndex, 1);

    line->retiring = true;
    EXPECT_FALSE(line->ToStored(false, true)) << "a retiring line is left out";
    EXPECT_TRUE(line->ToStored(true, true)) << "unless every line is asked for";
    line->loopEnd = nullptr;
    line->retiring = false;
    line->RemoveLink(dangling, false);
}

}  // namespace
}  // namespace GameTests::stored_line_tests
