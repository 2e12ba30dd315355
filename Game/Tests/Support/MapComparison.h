/*
 * Checks that a map read back from its asset holds what was written, reporting differences through
 * GoogleTest. ExpectSameMap walks the fields and leans on the helpers, which turn texts into
 * printable strings and records into bytes before comparing. The check is not plain equality: some
 * absent values are expected back in another form, such as an empty text for a null one. An EXPECT
 * lets the walk go on after a difference, while an ASSERT leaves just the function it stands in.
 */
#pragma once
// Two maps compared field by field, as a map asset keeps them: texts, numbers
// and flags by value, the theme and the train set by name, records by the
// bytes their own writers give.

#include <gtest/gtest.h>

#include <string>

#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::map_test_support
{

using Game::MapDefinition;
using quarn::Ref;

template <class T>
Bytes RecordBytes(const Ref<T>& record)
{
    // A null record gives no bytes, so two null records match and a null one differs from a record
    // that writes anything.
    if (!record)
        return Bytes{};
    return Written([&](const Ref<quarn::BinaryWriter>& writer) { record->Write(writer); });
}

inline std::string Text(const Ref<quarn::String>& text)
{
    // The quotes keep an empty text ('') apart from a null one (null); a text that spells null
    // prints as 'null'.
    return text ? "'" + text->ToUtf8() + "'" : std::string("null");
}

template <class List>
void ExpectSameRecords(const Ref<List>& a, const Ref<List>& b, const char* what)
{
    SCOPED_TRACE(what);
    // The loop indexes both lists by the count of `a`, so unequal counts must stop it here. The
    // ASSERT returns from this helper alone, and the caller goes on with the next field.
    ASSERT_EQ(a->Count(), b->Count());
    for (std::int32_t i = 0; i < a->Count(); ++i)
        EXPECT_EQ(RecordBytes((*a)[i]), RecordBytes((*b)[i])) << "entry " << i;
}

inline void ExpectSameInts(const Ref<MapDefinition::IntList>& a, const Ref<MapDefinition::IntList>& b, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(a->Count(), b->Count());
    // Order and duplicates count: {1, 1, 2} against {1, 2, 1} fails at entries 1 and 2.
    for (std::int32_t i = 0; i < a->Count(); ++i)
        EXPECT_EQ((*a)[i], (*b)[i]) << "entry " << i;
}

inline void ExpectSameRect(const OmbraEngine::Rect& a, const OmbraEngine::Rect& b, const char* what)
{
    // Compared exactly, with no tolerance, so a value that loses precision on the way fails.
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.height, b.height) << what;
}

// Every stored field of `read` against `written` (what a map asset keeps).
inline void ExpectSameMap(const Ref<MapDefinition>& written, const Ref<MapDefinition>& read)
{
    const MapDefinition& w = *written;
    const MapDefinition& r = *read;
    // A null id or source name is expected back as an empty text. The leaderboard and locale names
    // below get no such substitution: null must stay null there.
    EXPECT_EQ(Text(r.id), Text(w.id.Get() ? w.id : quarn::Str("")));
    EXPECT_EQ(Text(r.sourceName), Text(w.sourceName.Get() ? w.sourceName : quarn::Str("")));
    EXPECT_EQ(r.nameTextId, w.nameTextId);
    EXPECT_EQ(r.thirdTextId, w.thirdTextId);
    EXPECT_EQ(r.captionTextId, w.captionTextId);
    EXPECT_EQ(Text(r.leaderboardName), Text(w.leaderboardName));
    EXPECT_EQ(Text(r.localeName), Text(w.localeName));
    EXPECT_EQ(Text(r.theme ? r.theme->GetId() : nullptr), Text(w.theme ? w.theme->GetId() : nullptr)) << "theme";
    EXPECT_EQ(r.order, w.order);
    EXPECT_EQ(r.hiddenInList, w.hiddenInList);
    for (std::int32_t i = 0; i < MapDefinition::kUnlockListCount; ++i)
    {
        // Unlike in the helpers, this ASSERT ends the whole map comparison, so a count mismatch
        // leaves the later fields unchecked.
        ASSERT_EQ(r.unlockLists[i]->Count(), w.unlockLists[i]->Count()) << "unlock list " << i;
        for (std::int32_t j = 0; j < r.unlockLists[i]->Count(); ++j)
            EXPECT_EQ(Text((*r.unlockLists[i])[j]), Text((*w.unlockLists[i])[j])) << "unlock list " << i;
    }
    EXPECT_EQ(r.lineColourCount, w.lineColourCount);
    EXPECT_EQ(r.itemStyle, w.itemStyle);
    EXPECT_EQ(r.sizeHint.x, w.sizeHint.x);
    EXPECT_EQ(r.sizeHint.y, w.sizeHint.y);
    ExpectSameRect(r.focusRect, w.focusRect, "focusRect");
    EXPECT_EQ(r.startZoom, w.startZoom);
    EXPECT_EQ(r.endZoom, w.endZoom);
    EXPECT_EQ(r.zoomCurveA, w.zoomCurveA);
    EXPECT_EQ(r.zoomCurveB, w.zoomCurveB);
    EXPECT_EQ(r.zoomStartDay, w.zoomStartDay);
    EXPECT_EQ(r.zoomDays, w.zoomDays);
    EXPECT_EQ(r.previewA, w.previewA);
    EXPECT_EQ(r.previewB, w.previewB);
    ExpectSameInts(r.startingItems, w.startingItems, "startingItems");
    for (std::int32_t i = 0; i < MapDefinition::kRewardListCount; ++i)
        ExpectSameRecords(read->GetRewardList(i), written->GetRewardList(i),
                          i == 0 ? "rewardLists[0]" : "rewardLists[1]");
    EXPECT_EQ(r.usesKind5, w.usesKind5);
    ExpectSameRecords(r.presetStations, w.presetStations, "presetStations");
    ASSERT_EQ(r.namedPoints->Count(), w.namedPoints->Count());
    // Points are looked up by name, so the two dictionaries may hold them in different orders.
    for (auto [name, point] : *w.namedPoints)
    {
        EXPECT_EQ(r.namedPoints->Get(name).x, point.x) << Text(name);
        EXPECT_EQ(r.namedPoints->Get(name).y, point.y) << Text(name);
    }
    EXPECT_EQ(Text(r.vehicleSpecs ? r.vehicleSpecs->GetName() : nullptr),
              Text(w.vehicleSpecs ? w.vehicleSpecs->GetName() : nullptr))
        << "train set";
    EXPECT_EQ(r.stationCapacity, w.stationCapacity);
    EXPECT_EQ(r.interchangeCapacity, w.interchangeCapacity);
    EXPECT_EQ(r.scale, w.scale);
    EXPECT_EQ(r.stopFlag, w.stopFlag);
    EXPECT_EQ(r.elementSize, w.elementSize);
    // An empty path table counts as none: whether the written table is null or has no entries,
    // null is expected back.
    const bool hasPaths = w.namedPaths && w.namedPaths->Count() > 0;
    EXPECT_EQ(static_cast<bool>(r.namedPaths), hasPaths) << "a dictionary only for paths";
    // The EXPECT above does not stop the function, so the read table can still be null here.
    if (hasPaths && r.namedPaths)
    {
        ASSERT_EQ(r.namedPaths->Count(), w.namedPaths->Count());
        for (auto [name, path] : *w.namedPaths)
            EXPECT_EQ(RecordBytes(read->GetNamedPath(name)), RecordBytes(path)) << Text(name);
    }
    ExpectSameRecords(r.waves, w.waves, "waves");
    ExpectSameInts(r.specialTypes, w.specialTypes, "specialTypes");
    EXPECT_EQ(r.minGapHours, w.minGapHours);
    ExpectSameRecords(r.zoneDefs, w.zoneDefs, "zoneDefs");
    ExpectSameRecords(r.areaFeatures, w.areaFeatures, "areaFeatures");
    // Compares pointers: each region must point at the map just read, not at the written one.
    for (const Ref<Game::MapRegionDef>& region : *r.areaFeatures)
        EXPECT_EQ(region->GetMap().Get(), read.Get()) << "a region belongs to its map";
    ExpectSameRecords(r.detailMeshes, w.detailMeshes, "detailMeshes");
    EXPECT_EQ(Text(r.musicGraphName), Text(w.musicGraphName.Get() ? w.musicGraphName : quarn::Str("")));
    ExpectSameRect(r.previewRect, w.previewRect, "previewRect");
    EXPECT_EQ(RecordBytes(r.iconMeshA), RecordBytes(w.iconMeshA)) << "iconMeshA";
    EXPECT_EQ(RecordBytes(r.iconMeshB), RecordBytes(w.iconMeshB)) << "iconMeshB";
    EXPECT_EQ(RecordBytes(r.iconMeshC), RecordBytes(w.iconMeshC)) << "iconMeshC";
    EXPECT_EQ(RecordBytes(r.iconMeshD), RecordBytes(w.iconMeshD)) << "iconMeshD";
    EXPECT_EQ(RecordBytes(r.iconMeshE), RecordBytes(w.iconMeshE)) << "iconMeshE";
    ExpectSameInts(r.markerKinds, w.markerKinds, "markerKinds");
    ExpectSameRecords(r.markerMeshes, w.markerMeshes, "markerMeshes");
    // A map without water is expected back with a water index whose writer gives the bytes of
    // I32(0), not with null.
    EXPECT_EQ(RecordBytes(r.water), w.water ? RecordBytes(w.water) : I32(0)) << "water";
}

}  // namespace GameTests::map_test_support
