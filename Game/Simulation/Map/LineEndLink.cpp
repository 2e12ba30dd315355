/*
 * Keeps a line's end handle drawn and ready for hit tests: the link's own view carries the stub,
 * and a second view, capNode, carries the crossbar. LayOut lets the base work first and then
 * places the free end out from the station end; Redraw adds the stub and has BuildCap refill the
 * crossbar and endSegments. HitDistance and GetHandlePoint read those stored segments, so they
 * answer for the last BuildCap and not for ends moved since. The geometry steps start from
 * GetStationEnd and do nothing when it is null.
 */
#include "Game/Simulation/Map/LineEndLink.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkRouter.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Takes the line as a parameter because the constructor needs the depth for its Link base, before
// any member of the handle can be read.
std::int32_t CapDepth(const Ref<TransitLine>& line)
{
    return DrawLayers::IndexOf(line->GetWorld()->IsPresetMode() ? DrawLayers::kPresetLinksLayerName
                                                                : DrawLayers::kBuiltLinksLayerName);
}

Ref<PointPath> OpenPath(OmbraEngine::Vector2 from, OmbraEngine::Vector2 to)
{
    auto path = quarn::New<PointPath>(2, false);
    path->SetPoint(0, from.x, from.y);
    path->SetPoint(1, to.x, to.y);
    return path;
}

}  // namespace

LineEndLink::LineEndLink(Ref<TransitLine> owner, std::int32_t linkId, float stubLengthFactor)
    : Link(owner, owner->GetZone(), LinkKind::Built, linkId, CapDepth(owner)),
      endSegments(quarn::Array<Segment2D>::New(2)), lengthFactor(stubLengthFactor)
{
    Ref<WorldController> world = GetWorld();
    // Only preset mode passes the map's order on; otherwise -1 goes to the view.
    const std::int32_t mapValue = world->IsPresetMode() ? world->GetMap()->GetOrder() : -1;
    capNode = quarn::New<LinkView>(world->GetView()->GetLayer(MapView::kCapLayer), world->GetTheme(), CapDepth(owner),
                                   mapValue, world->GetVariant());
    capNode->SetColor(GetColor());
    // Has to follow the creation of capNode, which RefreshVisibility dereferences.
    RefreshVisibility();
}

// An open line's handle is shown without asking the game. A loop needs a game whose mode is not 2:
// mode 0 shows it, mode 2 hides it, and with no game it is hidden and the hook is not called.
bool LineEndLink::IsShown()
{
    if (!line->IsLoop())
        return true;
    Ref<quarn::Object> game = GetWorld()->GetGame();
    return game && g_GameControllerHooks.GetGameMode(game) != kHiddenLoopMode;
}

void LineEndLink::RefreshVisibility()
{
    const bool shown = IsShown();
    view->set_IsVisible(shown);
    capNode->set_IsVisible(shown);
}

// A position alone does not mark the station end, since PlaceFarEnd gives the free end one as
// well; the station test tells the two apart.
Ref<LinkEnd> LineEndLink::GetStationEnd()
{
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<LinkEnd> end = (*ends)[i];
        if (end->GetStation() && end->HasPosition())
            return end;
    }
    return nullptr;
}

// Needs a station end with its slot and lane already chosen. At length factor 1 a stub in lane 0
// reaches 54 units from its anchor point, one in lane 2 reaches 54 - 24 = 30.
void LineEndLink::PlaceFarEnd()
{
    Ref<LinkEnd> s = GetStationEnd();
    if (!s)
        return;
    const Vector2 d = Direction8::ToVector(s->GetSlot());
    // IsUpdating reports true just while the far end's fields are written; the flag is down again
    // before OnEndsChanged runs, so whatever that calls sees finished ends.
    updating = true;
    Ref<LinkEnd> far = s->GetOtherEnd();
    const float lane = static_cast<float>(s->GetLane()) * LinkEnd::kLaneSpacing;
    const Vector2 at = s->GetAnchorPoint() + d * (kStubLength * lengthFactor - lane);
    far->x = at.x;
    far->y = at.y;
    far->hasPosition = true;
    updating = false;
    OnEndsChanged();
    GetPath();
}

// Without a station end the previous crossbar and segments stay as they were.
void LineEndLink::BuildCap()
{
    Ref<LinkEnd> s = GetStationEnd();
    if (!s)
        return;
    Ref<LinkEnd> far = s->GetOtherEnd();
    const Vector2 c = Direction8::ToVector(CompassDirection::Opposite(far->GetSlot()));
    const Vector2 p = far->GetPosition();
    // A quarter turn of c: (0, 1) gives (1, 0), so the crossbar lies across the direction. The
    // opposite sign would only swap a and b.
    const Vector2 n(c.y, -c.x);
    const Vector2 a = p + n * kCrossbarHalfLength;
    const Vector2 b = p - n * kCrossbarHalfLength;
    // Every Redraw comes through here, so without the clearing the old crossbars would pile up in
    // capNode.
    capNode->ClearSections();
    capNode->AddSection(OpenPath(a, b), true, false, false);
    (*endSegments)[0] = Segment2D(s->GetPosition(), p);
    (*endSegments)[1] = Segment2D(a, b);
}

// A point 10 units from the nearer segment gives 4, one 3 units away gives 0. With both segments
// unset the infinity survives the subtraction and the max.
float LineEndLink::HitDistance(float x, float y)
{
    float nearest = std::numeric_limits<float>::infinity();
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Segment2D segment = (*endSegments)[i];
        // An unset segment would otherwise be measured as a point at the map's origin and attract
        // touches there.
        if (!segment.IsZero())
            nearest = std::min(nearest, Geometry2D::PointSegmentDistance(segment, Vector2(x, y)));
    }
    return std::max(0.0f, nearest - kHitMargin);
}

OmbraEngine::Vector2 LineEndLink::GetHandlePoint()
{
    Segment2D crossbar = (*endSegments)[1];
    if (crossbar.IsZero())
    {
        Ref<LinkEnd> s = GetStationEnd();
        return s ? s->GetPosition() : Vector2(0.0f, 0.0f);
    }
    // The two ends lie equally far on either side of the far end, so the middle is the far end's
    // position at the last BuildCap.
    return (crossbar.GetStart() + crossbar.GetEnd()) * 0.5f;
}

void LineEndLink::OnTouch(Ref<quarn::Object> controller, float x, float y)
{
    if (!controller || !IsShown())
        return;
    const Vector2 at = GetWorld()->GetView()->ScreenToMap(x, y);
    g_GameControllerHooks.LineEndTouchDown(controller, Ref<LineEndLink>(this), at.x, at.y);
}

// The colour tween acts on capNode, so it is ended before the node is hidden.
void LineEndLink::Destroy(bool animate)
{
    Link::Destroy(animate);
    if (capColorTween)
    {
        capColorTween->Destroy();
        capColorTween = nullptr;
    }
    capNode->Hide(animate);
}

void LineEndLink::TweenColor(float duration)
{
    Link::TweenColor(duration);
    // The running tween is dropped ahead of both branches; otherwise it could go on writing its
    // colour over the one set at once below, or compete with the new tween.
    if (capColorTween)
    {
        capColorTween->Destroy();
        capColorTween = nullptr;
    }
    if (duration <= 0.0f)
    {
        capNode->SetColor(GetColor());
        return;
    }
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddColor32Property(quarn::Str(LinkView::kColorProperty), GetColor(), false)
                                  ->SetEaseType(0);
    capColorTween = TweenManager::To(capNode, duration, config);
}

// The path is marked stale before routing, whatever the router answers.
bool LineEndLink::TryRoute()
{
    pathStale = true;
    return LinkRouter::GetInstance()->RouteCap(Ref<LineEndLink>(this));
}

void LineEndLink::LayOut()
{
    Link::LayOut();
    PlaceFarEnd();
}

// The stub and the crossbar are redrawn whatever withSections says; that flag goes to the base
// alone.
void LineEndLink::Redraw(bool withSections)
{
    Link::Redraw(withSections);
    // The stub: from the station end's lane point to the far end.
    if (Ref<LinkEnd> s = GetStationEnd())
        view->AddSection(OpenPath(s->GetAnchorPoint(), s->GetOtherEnd()->GetPosition()), true, false, false);
    BuildCap();
}

Ref<quarn::String> LineEndLink::ToString()
{
    return quarn::Str("LineEndLink " + std::to_string(id) + " of line " + std::to_string(line->GetIndex()));
}

void LineEndLink::QuarnDescribe(quarn::ClassBuilder<LineEndLink>& quarnBuilder)
{
    QUARN_IMPLEMENTS(TouchTarget);
    QUARN_FIELD(endSegments);
    QUARN_FIELD(capNode);
    QUARN_FIELD(updating);
    QUARN_FIELD(capColorTween);
    QUARN_FIELD(lengthFactor);
    QUARN_METHOD(IsShown);
    QUARN_METHOD(RefreshVisibility);
    QUARN_METHOD(GetStationEnd);
    QUARN_METHOD(PlaceFarEnd);
    QUARN_METHOD(BuildCap);
    QUARN_METHOD(HitDistance);
    QUARN_METHOD(GetHandlePoint);
    QUARN_METHOD(OnTouch);
    QUARN_METHOD(GetCapNode);
    QUARN_METHOD(IsUpdating);
    QUARN_METHOD(GetEndSegment);
    QUARN_METHOD(Destroy, quarn::MethodFlags::Virtual);
    QUARN_METHOD(TweenColor, quarn::MethodFlags::Virtual);
    QUARN_METHOD(TryRoute, quarn::MethodFlags::Virtual);
    QUARN_METHOD(LayOut, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Redraw, quarn::MethodFlags::Virtual);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
}

}  // namespace Game

QUARN_DEFINE(Game::LineEndLink);
