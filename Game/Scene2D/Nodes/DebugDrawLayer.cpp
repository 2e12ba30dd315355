/*
 * Turns each draw call into one child node and files it in a map from id to node. Outlines and
 * lines go from a PointPath through AddStroke to AddMesh, filled shapes go to AddMesh directly,
 * and texts become labels; all of them end in Add, which settles the id, positions the node and
 * attaches it. The map is what Remove and Find go by, while the container's child list is what
 * holds the shapes in the scene, so code that changes one has to change the other too.
 */
#include "Game/Scene2D/Nodes/DebugDrawLayer.h"

#include <cmath>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Scene2D/Text/LabelNode.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

namespace
{
constexpr std::int32_t kDebugCentredStroke = 2;
constexpr std::int32_t kDebugEngineLayer = 0;
constexpr float kDebugTwoPi = 6.2831855f;
}  // namespace

void DebugDrawLayer::QuarnDescribe(quarn::ClassBuilder<DebugDrawLayer>& quarnBuilder)
{
    QUARN_FIELD(layerIndex);
    QUARN_FIELD(nextId);
    QUARN_FIELD(nodes);
    QUARN_METHOD(DrawCircle);
    QUARN_METHOD(FillRect);
    QUARN_METHOD(FillSquare);
    QUARN_METHOD(DrawLine);
    QUARN_METHOD(DrawRectOutline);
    QUARN_METHOD(DrawText);
    QUARN_METHOD(Add);
    QUARN_METHOD(Remove);
    QUARN_METHOD(Clear);
    QUARN_METHOD(GetLayerIndex);
    QUARN_METHOD(Find);
    QUARN_METHOD(CirclePath);
}

DebugDrawLayer::DebugDrawLayer(std::int32_t index) : layerIndex(index), nodes(New<NodeMap>()) {}

Color32 DebugDrawLayer::ToColour(float r, float g, float b, float a)
{
    return Color32::op_Implicit(OmbraEngine::Color(r, g, b, a));
}

Ref<PointPath> DebugDrawLayer::CirclePath(float radius)
{
    // The path is closed, so the last point joins the first by itself and the start point is not
    // added again at the end.
    auto path = New<PointPath>(true);
    for (std::int32_t i = 0; i < kCirclePoints; ++i)
    {
        // Dividing by the point count spaces the points evenly: i = 8 of 32 gives a quarter turn,
        // the point (0, radius) up to rounding, and i = 31 stops one step short of the full turn.
        const float angle = kDebugTwoPi * static_cast<float>(i) / static_cast<float>(kCirclePoints);
        path->AddPoint(radius * std::cos(angle), radius * std::sin(angle));
    }
    return path;
}

std::int32_t DebugDrawLayer::AddStroke(Ref<PointPath> path, float width, std::int32_t id, float x, float y,
                                       Color32 colour)
{
    Ref<MeshData> mesh =
        path->CreateStroke(New<ShapeParams>(width, -1.0f, -1.0f), kDebugCentredStroke, true, nullptr, true, 0.0f);
    return AddMesh(mesh, id, x, y, colour);
}

std::int32_t DebugDrawLayer::AddMesh(Ref<MeshData> mesh, std::int32_t id, float x, float y, Color32 colour)
{
    // A shape without area (a line of length 0, a rectangle of width 0)
    // gives no mesh; an empty container keeps its id drawn all the same, so
    // that callers remove it as usual.
    if (!mesh)
        return Add(New<SceneContainer>(), id, x, y);
    // Both the mesh and the empty container above pass through Add, so an id is replaced and
    // returned the same way in either case.
    auto node = New<MeshNode>(mesh, layerIndex, kDebugEngineLayer, nullptr);
    node->set_Color(colour);
    return Add(node, id, x, y);
}

std::int32_t DebugDrawLayer::DrawCircle(std::int32_t id, float x, float y, float radius, float r, float g, float b,
                                        float a)
{
    return AddStroke(CirclePath(radius), kCircleWidth, id, x, y, ToColour(r, g, b, a));
}

std::int32_t DebugDrawLayer::FillRect(std::int32_t id, float x, float y, float width, float height, float r, float g,
                                      float b, float a)
{
    // The corners lie around the origin and the node's position moves them to (x, y). A width of
    // 40 and a height of 20 give corners from (-20, -10) to (20, 10).
    auto path = New<PointPath>(true);
    path->AddPoint(-width / 2.0f, -height / 2.0f);
    path->AddPoint(-width / 2.0f, height / 2.0f);
    path->AddPoint(width / 2.0f, height / 2.0f);
    path->AddPoint(width / 2.0f, -height / 2.0f);
    // A rectangle is convex, so a fan of triangles from its first corner covers it exactly.
    return AddMesh(path->CreateFill(PointPath::kFillFanFromFirst, nullptr, false), id, x, y, ToColour(r, g, b, a));
}

std::int32_t DebugDrawLayer::FillSquare(std::int32_t id, float x, float y, float size, float r, float g, float b,
                                        float a)
{
    return FillRect(id, x, y, size, size, r, g, b, a);
}

std::int32_t DebugDrawLayer::DrawLine(std::int32_t id, float x1, float y1, float x2, float y2, float r, float g,
                                      float b, float a)
{
    // The end points are already in the layer's space, so the node itself stays at (0, 0). Moving
    // the node found under this id therefore shifts the line by an offset; it does not set where
    // the line starts.
    auto path = New<PointPath>(false);
    path->AddPoint(x1, y1);
    path->AddPoint(x2, y2);
    return AddStroke(path, kLineWidth, id, 0.0f, 0.0f, ToColour(r, g, b, a));
}

std::int32_t DebugDrawLayer::DrawRectOutline(std::int32_t id, OmbraEngine::Rect rect, float r, float g, float b,
                                             float a)
{
    // Like a line, the outline carries its place in its points and its node sits at (0, 0), unlike
    // FillRect, whose node sits at the centre.
    auto path = New<PointPath>(true);
    path->AddPoint(rect.get_xMin(), rect.get_yMin());
    path->AddPoint(rect.get_xMax(), rect.get_yMin());
    path->AddPoint(rect.get_xMax(), rect.get_yMax());
    path->AddPoint(rect.get_xMin(), rect.get_yMax());
    return AddStroke(path, kLineWidth, id, 0.0f, 0.0f, ToColour(r, g, b, a));
}

std::int32_t DebugDrawLayer::DrawText(Ref<quarn::String> text, std::int32_t id, float x, float y, float r, float g,
                                      float b, float a)
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetDefaultLocale();
    // Without a default locale the text runs left to right.
    const std::int32_t direction = locale && locale->IsRightToLeft() ? 1 : 0;
    // The text is shown as given: game data never reaches a markup parser.
    auto label = New<LabelNode>(FontSlots::Get(kFontSlot)->GetFont(locale), text ? text : quarn::Str(""), direction,
                                layerIndex, kDebugEngineLayer, nullptr);
    label->set_Scale(kTextScale);
    label->SetAnchor(0.0f, 1.0f);
    label->set_Color(ToColour(r, g, b, a));
    return Add(label, id, x, y);
}

std::int32_t DebugDrawLayer::Add(Ref<SceneNode> node, std::int32_t id, float x, float y)
{
    if (id <= 0)
        id = nextId++;
    else
        Remove(id);
    node->SetPosition(x, y);
    nodes->Set(id, node);
    AddChild(node);
    return id;
}

bool DebugDrawLayer::Remove(std::int32_t id)
{
    Ref<SceneNode> node;
    if (!nodes->TryGetValue(id, node))
        return false;
    // The node has to be looked up before its entry goes, since the map is the only way here from
    // the id to the node.
    node->RemoveFromContainer();
    nodes->Remove(id);
    return true;
}

void DebugDrawLayer::Clear()
{
    nodes->Clear();
    // Takes out every child of the container, including one attached by AddChild without an id.
    RemoveAllChildren();
}

Ref<SceneNode> DebugDrawLayer::Find(std::int32_t id)
{
    Ref<SceneNode> node;
    // The lookup's result can be ignored because an absent id leaves the reference null, which is
    // the answer for the caller.
    nodes->TryGetValue(id, node);
    return node;
}

}  // namespace Game

QUARN_DEFINE(Game::DebugDrawLayer);
