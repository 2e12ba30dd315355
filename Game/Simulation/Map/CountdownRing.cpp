/*
 * Draws a station's countdown by changing how much of a fixed triangle fan is shown and by feeding
 * a few values to the ring shader. Init places the ring and calls BuildMesh, which saves the whole
 * triangle list and leaves the mesh empty. The fill setters pass through CountdownFade, which may
 * start a tween on the fade, and then call Refresh. Refresh, also run by each Redraw, turns fill
 * and fade into a triangle count, an edge and two alphas. Detach ends the ring's use by stopping
 * the tween and destroying the mesh.
 */
#include "Game/Simulation/Map/CountdownRing.h"

#include <algorithm>
#include <cmath>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Simulation/Map/CountdownFade.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Loading/Resources.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Mesh.h"

namespace Game
{

using OmbraEngine::Vector2;
using OmbraEngine::Vector4;
using quarn::Ref;

namespace
{

constexpr float kRingPi = 3.14159265358979f;

}  // namespace

OmbraEngine::Color32 CountdownRing::InkColour()
{
    return ColorPair::ResolveCurrent(UiPalette::Get(kInkEntry));
}

// Three straight stretches that meet at 0.5 and 0.75: the share climbs from 0.3 to 0.5, then to
// 0.7, then to 0.9, twice as steeply after the half. A fill of 0.6 gives 0.58, and 0.58 x 255 is
// cut down to 147.
std::int32_t CountdownRing::RingAlpha(float f)
{
    float a = 0.0f;
    if (f < 0.5f)
        a = 0.3f + 0.4f * f;
    else if (f < 0.75f)
        a = 0.5f + 0.8f * (f - 0.5f);
    else
        a = 0.7f + 0.8f * (f - 0.75f);
    return static_cast<std::int32_t>(a * 255.0f);
}

void CountdownRing::Init(Ref<Station> station)
{
    Ref<WorldController> world = station->GetWorld();
    // 1. At the station, in the map's timer layer.
    fade = 1.0f;
    // Size, render layer and layer mode have to be set before BuildMesh, which hands them to the
    // ring node.
    size = kStationRingSize;
    renderLayer = DrawLayers::IndexOf(DrawLayers::kCountdownRingLayerName);
    layerMode = world->GetVariant();
    const Vector2 at = station->GetPosition();
    SetPosition(at.x, at.y);
    world->GetView()->GetLayer(MapView::kTimerLayer)->AddChild(Ref<CountdownRing>(this));
    // 2. The ring shader's material.
    Ref<OmbraEngine::Shader> shader = OmbraEngine::Shader::Find(quarn::Str(kRingShaderName));
    if (!OmbraEngine::Object::op_Equality(shader, nullptr))
        material = quarn::New<OmbraEngine::Material>(shader);
    // 3.-8. The fan, its node and its channels.
    BuildMesh();
    // 7. The texture, when there is one.
    texture = quarn::Cast<OmbraEngine::Texture2D>(
        OmbraEngine::Resources::Load(quarn::Str(kRingTextureName), quarn::TypeOf<OmbraEngine::Texture2D>()));
    // 9. The property ids.
    ringFillProperty = OmbraEngine::Shader::PropertyToID(quarn::Str(kRingFillProperty));
    ringEdgeProperty = OmbraEngine::Shader::PropertyToID(quarn::Str(kRingEdgeProperty));
    ringTintProperty = OmbraEngine::Shader::PropertyToID(quarn::Str(kRingTintProperty));
}

void CountdownRing::BuildMesh()
{
    auto path = quarn::New<PointPath>(true);
    path->AddCircle(0.0f, 0.0f, 1.0f, kRingDetail);
    Ref<MeshData> mesh = path->CreateFill(PointPath::kFillFanFromCentre, nullptr, false);
    mesh->Refresh();
    ringNode = quarn::New<MeshObjectNode>(mesh, renderLayer, layerMode);
    ringNode->set_Color(InkColour());
    ringNode->set_Alpha(RingAlpha(fill));
    ringNode->set_Scale(size);
    ringNode->set_Rotation(kRotation);
    AddChild(ringNode);
    Ref<OmbraEngine::Mesh> engineMesh = mesh->GetEngineMesh();
    Ref<quarn::Array<std::int32_t>> triangles = engineMesh->get_triangles();
    // The full list is copied before the mesh's own list is emptied below; Refresh cuts its
    // prefixes from this copy.
    savedTriangles = quarn::New<quarn::List<std::int32_t>>(triangles->Length());
    for (std::int32_t index : *triangles)
        savedTriangles->Add(index);
    // Channel 0 maps the disc onto the texture; channel 1 carries each
    // vertex's own position, 0 at the centre and 1 on the rim, and its rim
    // number.
    MeshData::Vector2Array positions = mesh->GetPositions();
    const std::int32_t count = positions->Length();
    auto disc = quarn::New<quarn::List<Vector2>>(count);
    auto rim = quarn::New<quarn::List<Vector4>>(count);
    const float rimCount = static_cast<float>(count - 1);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const Vector2 p = (*positions)[k];
        if (k == 0)
        {
            disc->Add(Vector2(0.5f, 0.5f));
            rim->Add(Vector4(p.x, p.y, 0.0f, 0.0f));
            continue;
        }
        // Vertex 0 is the centre, so the rim starts at k = 1. With 64 rim vertices, k = 17 gives a
        // quarter turn: texture point (0.5, 1) and rim number 16.
        const float t = 2.0f * kRingPi * static_cast<float>(k - 1) / rimCount;
        disc->Add(Vector2(0.5f - 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(t)));
        rim->Add(Vector4(p.x, p.y, 1.0f, static_cast<float>(k - 1)));
    }
    segmentCount = count - 1;
    engineMesh->set_triangles(quarn::Array<std::int32_t>::New(0));
    // Matches the emptied mesh. Refresh wants at least one triangle, so its first full run sees a
    // difference and fills the list.
    shownTriangles = 0;
    engineMesh->SetUVs(0, disc);
    engineMesh->SetUVs(1, rim);
    engineMesh->UploadMeshData(false);
}

void CountdownRing::StopFade()
{
    CountdownFade::Stop(*this);
}

void CountdownRing::SetFillImmediate(float f)
{
    CountdownFade::SetImmediate(*this, f);
    Refresh();
}

// An unchanged fill skips the refresh. Going from 0.6 to 0.4 starts the fade-out, further falls
// leave that tween running, and a rise to 0.5 turns it back towards 1.
void CountdownRing::SetFill(float f)
{
    if (CountdownFade::Set(*this, f))
        Refresh();
}

// The time scales with the distance left: from a fade of 0.25 back to 1 takes 0.75 x 1.33, about 1
// s.
void CountdownRing::FadeTo(float target)
{
    CountdownFade::To(*this, target);
}

// Does not call Refresh itself; a tweened fade reaches the shader values with the next Redraw.
void CountdownRing::SetFade(float v)
{
    fade = v;
    if (ringNode)
        ringNode->set_Alpha(255);
}

void CountdownRing::ApplyTheme()
{
    if (ringNode)
        ringNode->set_Color(InkColour());
}

void CountdownRing::Detach()
{
    // Stopped first, so no tween goes on driving the fade of a ring that has left the map.
    StopFade();
    RemoveFromContainer();
    if (!ringNode)
        return;
    // The mesh is the ring's own: its engine side goes with the ring rather
    // than waiting for the collector.
    Ref<MeshData> mesh = ringNode->get_Mesh();
    ringNode->RemoveFromContainer();
    if (mesh && !OmbraEngine::Object::op_Equality(mesh->engineMesh, nullptr))
        OmbraEngine::Object::Destroy(mesh->engineMesh);
    // With the node cleared, a second Detach returns early, and SetFade, ApplyTheme and Refresh
    // pass over the missing node.
    ringNode = nullptr;
}

std::int32_t CountdownRing::GetDrawnTriangles()
{
    // The added one is the partly filled triangle: of 64, a fill of 0.3 is 19.2 and draws 20. A
    // full ring would ask for 65, hence the limit.
    return std::min(static_cast<std::int32_t>(fill * static_cast<float>(segmentCount)) + 1, segmentCount);
}

void CountdownRing::Refresh()
{
    if (!ringNode || !ringNode->get_IsVisible() || !ringNode->meshObject)
        return;
    Ref<MeshObject> object = ringNode->meshObject;
    if (material)
        object->SetShader(material->get_shader());
    // The ring's own material only supplies the shader; the values below are written to the mesh
    // object's material.
    Ref<OmbraEngine::Material> shared = object->material;
    // The edge stays at 0.8 for the first half of a fade-out, then moves in: fade 0.25 gives 0.775
    // and fade 0 gives 0.75.
    const float edge =
        fade > 0.5f ? kEdge : kEdge - std::lerp(0.0f, kEdgeShrink, std::clamp((0.5f - fade) * 2.0f, 0.0f, 1.0f));
    const float a = static_cast<float>(RingAlpha(fill));
    // Passed in triangles rather than as a share, so the fraction tells the shader where to cut
    // the last one.
    shared->SetFloat(ringFillProperty, fill * static_cast<float>(segmentCount));
    shared->SetFloat(ringEdgeProperty, edge);
    shared->set_mainTexture(texture);
    // Only the first alpha, the inner disc's, follows the fade; the rim's depends on the fill
    // alone and stays visible when the fade reaches 0.
    shared->SetVector(ringTintProperty, Vector4(a * fade / 255.0f, a / 255.0f, 0.0f, 0.0f));
    // Only a change of the count swaps the triangle list.
    const std::int32_t n = GetDrawnTriangles();
    if (n != shownTriangles)
    {
        auto prefix = quarn::Array<std::int32_t>::New(3 * n);
        for (std::int32_t i = 0; i < 3 * n; ++i)
            (*prefix)[i] = (*savedTriangles)[i];
        ringNode->get_Mesh()->GetEngineMesh()->set_triangles(prefix);
        shownTriangles = n;
    }
    if (fill >= 1.0f)
        ringNode->set_Color(InkColour());
}

void CountdownRing::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    // The container redraws first, so Refresh works on the mesh object as that redraw leaves it.
    SceneContainer::Redraw(forceDirty, updateDepth, forceAlpha);
    Refresh();
}

void CountdownRing::QuarnDescribe(quarn::ClassBuilder<CountdownRing>& quarnBuilder)
{
    QUARN_FIELD(renderLayer);
    QUARN_FIELD(layerMode);
    QUARN_FIELD(size);
    QUARN_FIELD(fill);
    QUARN_FIELD(fadingOut);
    QUARN_FIELD(fade);
    QUARN_FIELD(fadeTween);
    QUARN_FIELD(segmentCount);
    QUARN_FIELD(material);
    QUARN_FIELD(savedTriangles);
    QUARN_FIELD(ringNode);
    QUARN_FIELD(texture);
    QUARN_FIELD(ringFillProperty);
    QUARN_FIELD(ringEdgeProperty);
    QUARN_FIELD(ringTintProperty);
    QUARN_FIELD(shownTriangles);
    QUARN_METHOD(Init);
    QUARN_METHOD(SetFillImmediate);
    QUARN_METHOD(SetFill);
    QUARN_METHOD(FadeTo);
    QUARN_METHOD(GetFill);
    QUARN_METHOD(GetFade);
    QUARN_METHOD(SetFade);
    QUARN_METHOD(IsFadingOut);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(Detach);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(GetDrawnTriangles);
    QUARN_METHOD(GetRingNode);
    QUARN_METHOD(RingAlpha);
    QUARN_METHOD(InkColour);
    // These names pair with the "Fade" property that CountdownFade gives to the tween, so the two
    // sides have to change together.
    QUARN_METHOD_AS("get_Fade", &CountdownRing::GetFade);
    QUARN_METHOD_AS("set_Fade", &CountdownRing::SetFade);
    QUARN_METHOD(Redraw, quarn::MethodFlags::Virtual);
    QUARN_METHOD(StopFade, quarn::MethodFlags::Private);
    QUARN_METHOD(BuildMesh, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::CountdownRing);
