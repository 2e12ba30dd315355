#pragma once
// StoredLine: a transit line's record in the saved game.
//
// Encoding (little-endian, the saved game's binary writer and reader):
//   int32 index, int32 loop link id, int32 loop end index (both -1 for an
//   open line), int32 link count, that many StoredLink records, int32
//   train count, that many TrainRecord records.
//
// Read checks the whole record before anything is made from it: every
// count is bounded by the bytes left, the loop fields are both -1 or name
// a link of the record and end 0 or 1, and every joined link id is -1 or
// a link of the record (each StoredLink checks its own fields, slots 0-7
// among them). A record that fails raises IOException naming the line and
// the fault; the saved-game loader's guard then discards the save.
//
// A replay frame's line records are stored lines (ReplayRecord).
//
// Equality: index, loop link id and loop end index, and the same links by
// id (in any order), each equal; trains are not compared. The hash
// combines the three integers and the links' hashes by exclusive or, so
// equal records hash alike. AreEqual takes two null records as equal and
// a null and a non-null one as different.
// Main thread only.

#include <cstdint>

#include "Game/Network/Links/StoredLink.h"
#include "Game/Scene2D/Replay/ReplayFrame.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TrainRecord;

class StoredLine final : public quarn::Object, public ReplayRecord
{
public:
    using LinkList = quarn::List<quarn::Ref<StoredLink>>;
    using TrainList = quarn::List<quarn::Ref<TrainRecord>>;

    // The smallest train record: six numbers and its vehicle count.
    static constexpr std::int64_t kSmallestTrainBytes = 7 * 4;

    std::int32_t index = 0;
    std::int32_t loopLinkId = -1;
    std::int32_t loopEndIndex = -1;
    quarn::Ref<LinkList> links;
    quarn::Ref<TrainList> trains;

    // An open line's record without links or trains.
    StoredLine();

    bool IsLoop() { return loopLinkId != -1 && loopEndIndex != -1; }
    // Whether the record keeps nothing of a line worth saving: null, or no
    // links (such a line would come back retiring, with nothing to run on).
    static bool IsEmpty(const quarn::Ref<StoredLine>& record) { return !record || record->links->Count() == 0; }
    // The first link record of that id, or null.
    quarn::Ref<StoredLink> FindLink(std::int32_t id);
    void Write(quarn::Ref<quarn::BinaryWriter> writer) override;
    static quarn::Ref<StoredLine> Read(quarn::Ref<quarn::BinaryReader> reader);
    // Raises IOException naming the line when the loop fields or a joined
    // link id name no link of the record (the checks Read makes after the
    // links' own).
    void Check();

    bool Equals(quarn::Object* other) override;
    std::int32_t GetHashCode() override;
    static bool AreEqual(quarn::Ref<StoredLine> a, quarn::Ref<StoredLine> b);

    // Described in StoredLine.cpp.
    QUARN_CLASS("Game", StoredLine, quarn::Object);
};

}  // namespace Game
