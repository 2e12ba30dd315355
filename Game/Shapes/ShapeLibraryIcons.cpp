// ShapeLibrary: the interface icons. Each outline is built into a shared
// mesh on its first request (a multi-slot icon all at once when its slot 0 is
// empty; the triangles one slot at a time) and every request returns a new
// node over it; the check mark and the two badges are built anew at their
// size on every call.

#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

namespace outlines = ShapeOutlines;

// A filled circle about the origin: CircleSegments x detail points.
Ref<MeshData> IconDisc(float radius, float detail, const char* shape)
{
    auto path = New<PointPath>(true);
    path->AddCircle(0.0f, 0.0f, radius, detail);
    // The mesh comes back unfinished, so each caller passes it through Finish before giving it to
    // a node.
    return ShapeLibrary::Fill(path, PointPath::kFillFanFromCentre, shape);
}

// The band along the path, finished; where nothing of it shows (a path
// shrunk to one point, as the check mark and the badge ring are at size 0)
// one zero-area triangle at the path's first point instead, so a MeshNode
// over it draws nothing, has empty bounds and never meets a null mesh.
Ref<MeshData> StrokeOrPoint(const Ref<PointPath>& path, float width, std::int32_t alignment)
{
    // Stroke gives a null mesh when no part of the band shows, and that result picks the branch. A
    // real band is finished here, so callers get a finished mesh either way and must not finish it
    // again.
    if (Ref<MeshData> band = ShapeLibrary::Stroke(path, width, alignment))
        return ShapeLibrary::Finish(band);
    // A path without points has no first point to read, so the origin stands in for it.
    const Vector2 at = path->points->Count() > 0 ? (*path->points)[0] : Vector2(0.0f, 0.0f);
    auto point = New<MeshData>(FacetType::triangleType, false);
    // All three corners share one position, which gives the triangle no area while the mesh still
    // has vertices to take bounds from.
    for (std::int32_t corner = 0; corner < 3; ++corner)
        point->AddVertex(true, at.x, at.y);
    return ShapeLibrary::Finish(point);
}

// A container scaled by the size, with one unscaled node per mesh.
Ref<SceneContainer> IconContainer(float size)
{
    // A new container is made on every request, so a caller can move or scale its icon without
    // touching others that use the same cached meshes. Size is applied only here; the parts added
    // later carry no scale of their own.
    auto container = New<SceneContainer>();
    container->set_Scale(size);
    return container;
}

// The colour is set on the new node and not in the mesh. That is what lets one cached mesh appear
// in different colours at the same time. Engine layer 1 is fixed for every part added this way.
void AddIconPart(const Ref<SceneContainer>& container, const Ref<MeshData>& mesh, Color32 colour,
                 std::int32_t drawOrder)
{
    auto node = New<MeshObjectNode>(mesh, drawOrder, 1);
    node->set_Color(colour);
    container->AddChild(node);
}

}  // namespace

// ---- Single-piece icons ------------------------------------------------------------------

Ref<MeshObjectNode> ShapeLibrary::CreateWalkerIcon(Ref<MapTheme> theme, float size)
{
    // The outline is built at scale 1 and the requested size goes to IconNode below, so the cached
    // mesh serves every size. Building it at the size asked for would freeze the first caller's
    // size into the cache.
    if (!walkerIcon)
        walkerIcon = BuildPieces(outlines::kWalkerIcon, 1.0f);
    // Palette entry 2 is resolved against the theme on each call, so a change of theme reaches new
    // icons although the mesh is cached. This icon goes on engine layer 0, unlike the
    // single-colour icons below that fix theirs at 1.
    return IconNode(walkerIcon, UiPalette::Get(2)->Resolve(theme), Layers()->GetLayer21Index(), 0, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateArrowIcon(std::int32_t direction, Color32 colour, std::int32_t drawOrder,
                                                  std::int32_t engineLayer, float size)
{
    if (!arrowIcon)
    {
        // Pointing along +x: the tip, the head's lower side, the shaft, and
        // the same mirrored about the x axis.
        const Vector2 tip(0.5f, 0.0f);
        // Equal steps in x and y make the head's edge run at 45 degrees: with a step of 0.3 the
        // barb would lie at (0.2, -0.3). The next point goes back by the same rule but upwards,
        // which gives the head's cut end a right angle to that edge.
        const Vector2 barb = tip + Vector2(-kArrowHeadStep, -kArrowHeadStep);
        const Vector2 back = barb + Vector2(-kArrowHeadBack, kArrowHeadBack);
        const Vector2 neck(kArrowShaftX, -kArrowShaftHalfWidth);
        const Vector2 tail(-0.5f, -kArrowShaftHalfWidth);
        auto path = New<PointPath>(true);
        // The lower half is added from tip to tail and the upper half from tail back to barb, so
        // the nine points follow the outline round without crossing it. The tip lies on the x axis
        // and is its own mirror image, so the second loop leaves it out.
        for (Vector2 p : {tip, barb, back, neck, tail})
            path->AddPoint(p.x, p.y);
        for (Vector2 p : {tail, neck, back, barb})
            path->AddPoint(p.x, -p.y);
        arrowIcon = Finish(Fill(path, PointPath::kFillTriangulated, "arrow"));
    }
    // The cached arrow points along +x; the direction is applied to this node alone, as a
    // rotation, so one mesh is enough for all directions.
    Ref<MeshObjectNode> node = IconNode(arrowIcon, colour, drawOrder, engineLayer, size);
    // The scene graph turns a rotation of -a degrees counter-clockwise by a.
    node->set_Rotation(Direction8::ToAngle(direction) * kDegreesPerRadian);
    return node;
}

Ref<MeshObjectNode> ShapeLibrary::CreateTriangleIcon(std::int32_t flip, Color32 colour, std::int32_t drawOrder,
                                                     std::int32_t engineLayer, float size)
{
    // This check has to come before anything else, because flip indexes the cache and also becomes
    // an unsigned offset into the outline table, where a negative value would turn into a huge
    // one.
    if (flip < 0 || flip >= triangleIcons->Length())
        quarn::Throw<quarn::IndexOutOfRangeException>("ShapeLibrary.CreateTriangleIcon: flip " + std::to_string(flip) +
                                                      " is outside 0-1");
    // BuildPieces takes a run of pieces, so a run of length one, starting at flip, builds just the
    // requested triangle. The other slot stays empty until it is asked for.
    if (!triangleIcons[flip])
        triangleIcons[flip] = BuildPieces(outlines::kTriangleIcons.subspan(static_cast<std::size_t>(flip), 1), 1.0f);
    return IconNode(triangleIcons[flip], colour, drawOrder, engineLayer, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateCrossIcon(Color32 colour, std::int32_t drawOrder, std::int32_t engineLayer,
                                                  float size)
{
    if (!crossIcon)
    {
        // The plus sign turned by an eighth of a turn.
        auto path = New<PointPath>(true);
        // Sine and cosine of 45 degrees are equal, so one factor does for both terms of the
        // rotation. The point (0.5, 0.5) goes to (0, 0.707), at the same distance from the origin,
        // so the cross keeps the arm length of the plus sign.
        for (const outlines::Point& p : outlines::kCrossIcon.points)
            path->AddPoint((p.x - p.y) * kEighthTurnCosine, (p.x + p.y) * kEighthTurnCosine);
        crossIcon = Finish(Fill(path, outlines::kCrossIcon.fillMode, outlines::kCrossIcon.name));
    }
    return IconNode(crossIcon, colour, drawOrder, engineLayer, size);
}

Ref<MeshObjectNode> ShapeLibrary::BuildPlusSign(Color32 colour, std::int32_t drawOrder, std::int32_t engineLayer,
                                                float scale)
{
    // The plus sign uses the cross's outline table unrotated and keeps its own cached mesh.
    // Editing kCrossIcon therefore changes both icons.
    if (!plusSign)
    {
        auto path = New<PointPath>(true);
        for (const outlines::Point& p : outlines::kCrossIcon.points)
            path->AddPoint(p.x, p.y);
        plusSign = Finish(Fill(path, outlines::kCrossIcon.fillMode, "plus sign"));
    }
    return IconNode(plusSign, colour, drawOrder, engineLayer, scale);
}

Ref<MeshObjectNode> ShapeLibrary::CreatePeopleIcon(Color32 colour, float size)
{
    // A mesh from BuildPieces is stored as it comes, whereas one from FillPiece is put through
    // Finish first. The icons below keep to this pairing; follow it when an outline changes from
    // one piece to several.
    if (!peopleIcon)
        peopleIcon = BuildPieces(outlines::kPeopleIcon, 1.0f);
    // The layer index is asked for on every call and given to the node, so nothing about draw
    // order is held in the cached mesh.
    return IconNode(peopleIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateLineGraphIcon(Color32 colour, float size)
{
    if (!lineGraphIcon)
        lineGraphIcon = BuildPieces(outlines::kLineGraphIcon, 1.0f);
    return IconNode(lineGraphIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateVideoCameraIcon(Color32 colour, float size)
{
    if (!videoCameraIcon)
        videoCameraIcon = Finish(FillPiece(outlines::kVideoCameraIcon, 1.0f));
    return IconNode(videoCameraIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateMedalIcon(Color32 colour, float size)
{
    if (!medalIcon)
        medalIcon = BuildPieces(outlines::kMedalIcon, 1.0f);
    return IconNode(medalIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateShareIcon(Color32 colour, float size)
{
    if (!shareIcon)
        shareIcon = BuildPieces(outlines::kShareIcon, 1.0f);
    return IconNode(shareIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateSpeakerIcon(Color32 colour, float size)
{
    if (!speakerIcon)
        speakerIcon = Finish(FillPiece(outlines::kSpeakerIcon, 1.0f));
    return IconNode(speakerIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateMoonIcon(Color32 colour, float size)
{
    if (!moonIcon)
        moonIcon = Finish(FillPiece(outlines::kMoonIcon, 1.0f));
    return IconNode(moonIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateSunIcon(Color32 colour, float size)
{
    if (!sunIcon)
        sunIcon = BuildPieces(outlines::kSunIcon, 1.0f);
    return IconNode(sunIcon, colour, Layers()->GetLayer25Index(), 1, size);
}

Ref<MeshObjectNode> ShapeLibrary::CreateBarChartIcon(Color32 colour, std::int32_t drawOrder, float size)
{
    if (!barChartIcon)
    {
        // One four-point path: the first bar added point by point, the
        // others written over it.
        const float half = outlines::kBarChartScale;
        auto path = New<PointPath>(true);
        Ref<MeshData> bars;
        for (std::size_t bar = 0; bar < outlines::kBarChartIcon.size(); ++bar)
        {
            const outlines::Piece& piece = outlines::kBarChartIcon[bar];
            for (std::size_t i = 0; i < piece.points.size(); ++i)
            {
                const outlines::Point& p = piece.points[i];
                // Overwriting works only while every bar has as many points as the first: a
                // shorter bar would keep leftover corners of the one before, and a longer one
                // would write to points that were never added.
                if (bar == 0)
                    path->AddPoint(p.x * half, p.y * half);
                else
                    path->SetPoint(static_cast<std::int32_t>(i), p.x * half, p.y * half);
            }
            // The fill must happen inside the loop, before the next bar replaces the path's
            // points.
            Ref<MeshData> mesh = Fill(path, piece.fillMode, piece.name);
            // The first bar has nothing to be merged with and becomes the mesh that the others are
            // merged into. Finish then runs once, on the complete set.
            bars = bar == 0 ? mesh : Merge(bars, mesh);
        }
        barChartIcon = Finish(bars);
    }
    // An order of -1 asks for the default layer; any other value, negative ones included, is
    // passed on unchanged.
    if (drawOrder == -1)
        drawOrder = Layers()->GetLayer25Index();
    return IconNode(barChartIcon, colour, drawOrder, 1, size);
}

// ---- Icons of several colours ------------------------------------------------------------

Ref<SceneContainer> ShapeLibrary::CreateCameraIcon(Color32 first, Color32 second, float size)
{
    // Slot 0 answers for all three slots, since they are filled together in this block. A part
    // added to the icon must be built here too, or it would be missing when the container is put
    // together.
    if (!cameraIcon[0])
    {
        cameraIcon[0] = Finish(FillPiece(outlines::kCameraBody, 1.0f));
        // A detail of 0.5 gives the lens discs half the points of a full-detail circle.
        cameraIcon[1] = Finish(IconDisc(0.18f, 0.5f, "camera, lens"));
        cameraIcon[2] = Finish(IconDisc(0.0625f, 0.5f, "camera, lens centre"));
    }
    Ref<SceneContainer> container = IconContainer(size);
    const std::int32_t drawOrder = Layers()->GetLayer20Index();
    AddIconPart(container, cameraIcon[0], first, drawOrder);
    AddIconPart(container, cameraIcon[1], second, drawOrder);
    // The lens centre takes the first colour again, so the second colour shows as a ring between
    // radius 0.0625 and 0.18 of the icon's size.
    AddIconPart(container, cameraIcon[2], first, drawOrder);
    return container;
}

Ref<SceneContainer> ShapeLibrary::CreateKeyholePanelIcon(Color32 first, Color32 second, float size)
{
    if (!keyholePanelIcon[0])
    {
        keyholePanelIcon[0] = Finish(FillPiece(outlines::kKeyholePanel, 1.0f));
        // All detail pieces go into one mesh and so share one colour. A detail that needs a colour
        // of its own needs its own slot and its own AddIconPart call.
        keyholePanelIcon[1] = BuildPieces(outlines::kKeyholeDetails, 1.0f);
    }
    Ref<SceneContainer> container = IconContainer(size);
    const std::int32_t drawOrder = Layers()->GetLayer25Index();
    AddIconPart(container, keyholePanelIcon[0], first, drawOrder);
    AddIconPart(container, keyholePanelIcon[1], second, drawOrder);
    return container;
}

Ref<SceneContainer> ShapeLibrary::CreateMutedSpeakerIcon(Color32 first, Color32 second, float size)
{
    // As with the other icons of several parts, testing slot 0 is enough because both slots are
    // set in the same block.
    if (!mutedSpeakerIcon[0])
    {
        mutedSpeakerIcon[0] = Finish(FillPiece(outlines::kMutedSpeakerFrame, 1.0f));
        mutedSpeakerIcon[1] = BuildPieces(outlines::kMutedSpeakerInside, 1.0f);
    }
    Ref<SceneContainer> container = IconContainer(size);
    const std::int32_t drawOrder = Layers()->GetLayer25Index();
    AddIconPart(container, mutedSpeakerIcon[0], first, drawOrder);
    AddIconPart(container, mutedSpeakerIcon[1], second, drawOrder);
    return container;
}

// ---- The check mark and the badges -------------------------------------------------------

Ref<MeshNode> ShapeLibrary::CreateCheckMark(Color32 colour, std::int32_t drawOrder, std::int32_t engineLayer,
                                            float size)
{
    // Outline and band width both grow with the size, so the mark keeps its proportions. As the
    // size is already in the vertices, the node below gets no scale; setting one as well would
    // apply the size twice.
    Ref<MeshData> mark = StrokeOrPoint(PathOf(outlines::kCheckMark, size), kCheckMarkWidth * size, 2);
    auto node = New<MeshNode>(mark, drawOrder, engineLayer, nullptr);
    node->set_Color(colour);
    return node;
}

Ref<SceneContainer> ShapeLibrary::CreateConfirmBadge(Ref<MapTheme> theme, std::int32_t engineLayer, float size)
{
    // A ring from radius 0.85 x size inward, 2.5 wide at every size.
    auto circle = New<PointPath>(true);
    circle->AddCircle(0.0f, 0.0f, kBadgeRadius * size, 1.0f);
    Ref<StageLayers> layers = Layers();
    auto badge = New<SceneContainer>();
    // Only the radius follows the size: at size 40 the ring runs from 34 in to 31.5, at size 100
    // from 85 in to 82.5. It gets no colour here, while the check mark is coloured from the theme.
    badge->AddChild(
        New<MeshNode>(StrokeOrPoint(circle, kBadgeRingWidth, 0), layers->GetLayer20Index(), engineLayer, nullptr));
    badge->AddChild(CreateCheckMark(UiPalette::Get(2)->Resolve(theme), layers->GetLayer25Index(), engineLayer, size));
    return badge;
}

Ref<SceneContainer> ShapeLibrary::CreateCloseBadge(Ref<MapTheme> theme, std::int32_t engineLayer, float size)
{
    Ref<StageLayers> layers = Layers();
    auto badge = New<SceneContainer>();
    badge->AddChild(New<MeshNode>(Finish(IconDisc(kBadgeRadius * size, 1.0f, "close badge, disc")),
                                  layers->GetLayer20Index(), engineLayer, nullptr));
    // The disc above is built at its final size, but the cross is the cached unit mesh scaled by
    // its node. That cache belongs to the library object, hence the call through GetInstance.
    badge->AddChild(GetInstance()->CreateCrossIcon(UiPalette::Get(0)->Resolve(theme), layers->GetLayer25Index(),
                                                   engineLayer, size));
    return badge;
}

}  // namespace Game
