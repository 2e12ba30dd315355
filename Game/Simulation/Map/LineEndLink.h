#pragma once
// LineEndLink: the end handle of a line, a short Built link attached to the
// line's end station with one end and free with the other, drawn as a stub
// along the station end's direction with a crossbar at its far end; the
// player drags it to extend the line. A line holds its two in its cap
// slots.
//
// Geometry (PlaceFarEnd, BuildCap): the far end lies at the station end's
// lane point plus its direction times (54 x lengthFactor - lane x 12), so
// stubs of every lane end on one line across the station; the crossbar is
// 39.15 long, centred on the far end, across the far end's direction. The
// stub's segment (station end to far end) and the crossbar's are kept for
// hit tests: HitDistance is the distance to the nearer of them minus half a
// lane, never below 0, and +infinity before the first BuildCap (a handle
// that was never laid out is never the nearest thing to a touch).
//
// Visibility: shown when the line has no head end (it is not a loop), or
// in a game that is not in mode 2. A hidden handle ignores touches.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/TouchTarget.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LinkView;

class LineEndLink final : public Link, public TouchTarget
{
public:
    // The stub's length at length factor 1, in map units.
    static constexpr float kStubLength = 54.0f;
    static constexpr float kCrossbarHalfLength = 19.575f;
    // Half the network's lane width: how far a touch may miss a segment.
    static constexpr float kHitMargin = 6.0f;
    // The game mode whose loops hide their handles.
    static constexpr std::int32_t kHiddenLoopMode = 2;

    // [0] the stub from the station end to the far end, [1] the crossbar;
    // the zero segment is unset.
    quarn::Ref<quarn::Array<Segment2D>> endSegments;
    quarn::Ref<LinkView> capNode;
    bool updating = false;
    quarn::Ref<Tween> capColorTween;
    float lengthFactor = 1.0f;

    LineEndLink(quarn::Ref<TransitLine> owner, std::int32_t linkId, float stubLengthFactor);

    bool IsShown();
    void RefreshVisibility();
    // The first end (0, then 1) at a station with a position; null when
    // neither is.
    quarn::Ref<LinkEnd> GetStationEnd();
    void PlaceFarEnd();
    void BuildCap();
    float HitDistance(float x, float y);
    // The crossbar's middle; before the first BuildCap the station end's
    // point, or (0, 0) without one.
    Vector2 GetHandlePoint();
    // Only while shown: the screen point goes to the game's line editor as
    // a map point.
    void OnTouch(quarn::Ref<quarn::Object> controller, float x, float y);
    // As the game's touch handling drives it (TouchTarget): a press is the
    // touch.
    void OnPress(quarn::Ref<quarn::Object> controller, float x, float y) override { OnTouch(controller, x, y); }
    quarn::Ref<LinkView> GetCapNode() { return capNode; }
    bool IsUpdating() { return updating; }
    Segment2D GetEndSegment(std::int32_t i) { return (*endSegments)[i]; }

    // ---- The link's virtual operations ----
    void Destroy(bool animate) override;
    // The station end takes a free slot beside the line's end there
    // (LinkRouter::RouteCap); a cap is never refused.
    bool TryRoute() override;
    void TweenColor(float duration) override;
    // The base layout, then the far end placed.
    void LayOut() override;
    // The base redraw, the stub drawn, then the crossbar (BuildCap).
    void Redraw(bool withSections) override;

    quarn::Ref<quarn::String> ToString() override;

    // Described in LineEndLink.cpp.
    QUARN_CLASS("Game", LineEndLink, Link);
};

}  // namespace Game
