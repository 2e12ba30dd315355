#pragma once
// Track: one straight piece of a link's drawn path. A link keeps its pieces
// in travel order from end 0 to end 1; trains and every measure along a line
// follow them. Pieces along the curve through a joint carry the curve flag.
//
// Contract:
// - Each piece takes its id from a process-wide counter (the first piece
//   ever made has id 1).
// - `previous` and `next` chain the pieces inside their link (the link's
//   Redraw sets them from its list; ClearNeighbours clears them). GetNext
//   and GetPrevious continue across the joint into the neighbouring link of
//   the line; while the joint is held by only one of its ends (a line being
//   edited), the neighbouring link's piece that begins (ends) where this one
//   ends (begins) is taken when there is one.
// - The start link end marks the piece that begins at a station stop, the
//   end link end the piece that ends at one (the link's AddJointTracks).
// - GetNextBounded and GetPreviousBounded cross into the neighbouring link
//   only at a joint where the line turns by at most 90 degrees (a joint
//   that needs no bend is one the train cannot take smoothly).
// - Walk follows the chain by a signed distance measured from this piece's
//   start; it never fails: past either end of the line it gives null with
//   the remainder left in the distance. A chain broken into a loop (a line
//   half edited) ends the walk, as the line's end would, after as many
//   pieces as the line holds.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;
class LinkEnd;

class Track final : public quarn::Object
{
public:
    static inline std::int32_t nextId = 1;

    quarn::Ref<Link> link;
    Segment2D segment;
    quarn::Ref<Track> previous;
    quarn::Ref<Track> next;
    quarn::Ref<LinkEnd> startLinkEnd;
    quarn::Ref<LinkEnd> endLinkEnd;
    std::int32_t id = 0;
    bool flag = false;

    Track(quarn::Ref<Link> owner, bool curve, float x0, float y0, float x1, float y1);

    quarn::Ref<Link> GetLink() { return link; }
    Segment2D GetSegment() { return segment; }
    // Read without a call while the segment is up to date: walks ask it of
    // every piece they cross.
    float GetLength() { return segment.dirty ? segment.GetLength() : segment.length; }
    std::int32_t GetId() { return id; }
    bool GetFlag() { return flag; }
    void SetFlag(bool value) { flag = value; }
    void SetPrevious(quarn::Ref<Track> value) { previous = value; }
    void SetNext(quarn::Ref<Track> value) { next = value; }
    quarn::Ref<LinkEnd> GetStartLinkEnd() { return startLinkEnd; }
    void SetStartLinkEnd(quarn::Ref<LinkEnd> value) { startLinkEnd = value; }
    quarn::Ref<LinkEnd> GetEndLinkEnd() { return endLinkEnd; }
    void SetEndLinkEnd(quarn::Ref<LinkEnd> value) { endLinkEnd = value; }
    void ClearNeighbours();

    quarn::Ref<Track> GetNext();
    quarn::Ref<Track> GetPrevious();
    quarn::Ref<Track> GetNextBounded();
    quarn::Ref<Track> GetPreviousBounded();
    // How many pieces a walk along this piece's line may visit: the pieces
    // of the line's links and end caps, at least 1. Walks stop after it.
    std::int32_t GetWalkLimit();
    // A walk's bound of `scale` x GetWalkLimit + `extra` steps, counted only
    // once the walk gets past the least it can be (scale + extra): most
    // walks cross a piece or two, and counting the line's pieces costs more
    // than that. Allows (steps) is steps < the bound.
    class WalkBound
    {
    public:
        WalkBound(Track* from, std::int32_t scale, std::int32_t extra) : m_From(from), m_Scale(scale), m_Extra(extra) {}
        bool Allows(std::int32_t steps)
        {
            if (steps < m_Scale + m_Extra)
                return true;
            if (m_Limit < 0)
                m_Limit = m_Scale * m_From->GetWalkLimit() + m_Extra;
            return steps < m_Limit;
        }

    private:
        Track* m_From;
        std::int32_t m_Scale;
        std::int32_t m_Extra;
        std::int32_t m_Limit = -1;
    };
    // Tests that count ids from 1 again.
    static void ResetIds() { nextId = 1; }
    // The piece `distance` along the line from this piece's start; the
    // distance becomes the offset on it (or the remainder past the line).
    quarn::Ref<Track> Walk(float& distance);

    quarn::Ref<quarn::String> ToString() override;

    // Described in Track.cpp.
    QUARN_CLASS("Game", Track, quarn::Object);
};

}  // namespace Game
