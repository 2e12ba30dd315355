// libFuzzer target over the map file's barrier block (BarrierIndex::Read).
// Whatever the bytes, Read either refuses them with the reader's IOException
// (or EndOfStreamException for data cut short) or gives an index that
// writes back to a block of the same shape (the boxes are kept as corner and
// size, so their far corners may round), and every query on it answers
// without another error: crossing parameters come back ascending without
// repeats, and a path that crosses nothing leaves the point (0, 0). The
// seeds in
// Corpus/BarrierIndexRead were written by BarrierIndex::Write
// (Game/Tests/Services/Gameplay/MapBlockFuzzSeeds.cpp).

#include <cmath>

#include "Fuzz/Game/BinaryFormFuzzSupport.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Services/Gameplay/BarrierIndex.h"

namespace barrier_index_read_fuzzer
{

constexpr const char* kTarget = "BarrierIndexReadFuzzer";

using Game::BarrierIndex;
using Game::BarrierNode;
using Game::Segment2D;

quarn::Ref<BarrierIndex> ReadFrom(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
{
    try
    {
        return BarrierIndex::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false)));
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::IOException>())
            GameFuzz::Fail(kTarget, "a block was refused with another error than the reader's");
        return nullptr;
    }
}

// Nodes, items and triangle corners of a tree, so two trees can be compared.
void Count(const quarn::Ref<BarrierNode>& node, std::int64_t& nodes, std::int64_t& items, std::int64_t& corners)
{
    ++nodes;
    items += node->items ? node->items->Count() : 0;
    corners += node->triangles ? node->triangles->Count() : 0;
    if (node->children)
    {
        Count(node->children[0], nodes, items, corners);
        Count(node->children[1], nodes, items, corners);
    }
}

bool Finite(const Segment2D& s)
{
    return std::isfinite(s.start.x) && std::isfinite(s.start.y) && std::isfinite(s.end.x) && std::isfinite(s.end.y);
}

void CheckAscending(const quarn::Ref<quarn::List<float>>& list)
{
    if (!list)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        if ((*list)[i] == -1.0f)
            GameFuzz::Fail(kTarget, "a crossing list holds the value for none");
        if (i > 0 && !((*list)[i - 1] < (*list)[i]))
            GameFuzz::Fail(kTarget, "a crossing list is not strictly ascending");
    }
}

// The queries a world asks, along the block's own barriers and across them.
void Query(const quarn::Ref<BarrierIndex>& index)
{
    const std::int32_t count = index->GetSegmentCount();
    auto path = quarn::New<Game::LinkPath>(nullptr);
    for (std::int32_t i = 0; i < count && i < 8; ++i)
    {
        const Segment2D barrier = (*index->segments)[i];
        if (!Finite(barrier))
            continue;
        const OmbraEngine::Vector2 mid = (barrier.start + barrier.end) * 0.5f;
        const Segment2D across(mid.x - 7.0f, mid.y - 5.0f, mid.x + 6.0f, mid.y + 8.0f);
        index->ContainsPoint(mid.x, mid.y);
        float t = 0.0f;
        if (!index->FirstHitParameter(across, t) && t != -1.0f)
            GameFuzz::Fail(kTarget, "no hit leaves a parameter other than -1");
        index->ClearTested();
        CheckAscending(index->root->CollectParameters(across, index));
        if (path->count < Game::LinkPath::kPieceCapacity)
            (*path->pieces)[path->count++] = across;
    }
    for (bool reverse : {false, true})
    {
        OmbraEngine::Vector2 point(1, 1);
        const bool hit = index->FirstCrossingPoint(path, reverse, point);
        if (!hit && (point.x != 0.0f || point.y != 0.0f))
            GameFuzz::Fail(kTarget, "no crossing leaves a point other than (0, 0)");
    }
    index->Crosses(path);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzz::StartRuntime();
    quarn::Ref<BarrierIndex> index = ReadFrom(GameFuzz::BytesOf(data, size));
    if (!index)
        return 0;
    if ((index->GetSegmentCount() == 0) != !index->root)
        GameFuzz::Fail(kTarget, "an index has segments without a tree or a tree without segments");

    quarn::Ref<quarn::Array<std::uint8_t>> written = GameFuzz::Written(index);
    quarn::Ref<BarrierIndex> again = ReadFrom(written);
    if (!again)
        GameFuzz::Fail(kTarget, "a written block does not read back");
    if (again->GetSegmentCount() != index->GetSegmentCount())
        GameFuzz::Fail(kTarget, "a written block reads back with another segment count");
    if (index->root)
    {
        std::int64_t a[3] = {};
        std::int64_t b[3] = {};
        Count(index->root, a[0], a[1], a[2]);
        Count(again->root, b[0], b[1], b[2]);
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
            GameFuzz::Fail(kTarget, "a written block reads back to another tree");
        Query(index);
    }
    return 0;
}

}  // namespace barrier_index_read_fuzzer
