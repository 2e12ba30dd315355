/*
 * Gives a scene node an engine object of its own and keeps the two in step. The node stores the
 * wanted state, and its redraw pushes visibility, pose, colours and stroke scale to the object, in
 * that order. Joining a stage takes an object from a class-wide pool, or builds one, and registers
 * it with the node's render group; leaving undoes this and pools the object again. The object
 * remembers the colours last written to its material and skips equal ones, so cache and material
 * have to change together.
 */
#include "Game/Scene2D/Drawables/MeshObjectNode.h"

#include "Game/Foundation/ColourAlpha.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/ObjectDrawing.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

// ---- MeshObject ---------------------------------------------------------------------------

void MeshObject::QuarnDescribe(quarn::ClassBuilder<MeshObject>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(ExternalRenderable);
    QUARN_FIELD(queueOffset);
    QUARN_FIELD(color);
    QUARN_FIELD(secondaryColor);
    QUARN_FIELD(gameObject);
    QUARN_FIELD(meshFilter);
    QUARN_FIELD(meshRenderer);
    QUARN_FIELD(renderer);
    QUARN_FIELD(defaultShader);
    QUARN_FIELD(visible);
    QUARN_FIELD(strokeScaleId);
    QUARN_FIELD(sortKey);
    // Described as private, as is the pool below, although both C++ members are public.
    QUARN_FIELD(material, FieldFlags::Private);
    QUARN_STATIC_FIELD(pool, FieldFlags::Private);
    QUARN_METHOD(TakeFromPool);
    QUARN_METHOD(ReturnToPool);
    QUARN_METHOD(SetMesh);
    QUARN_METHOD(SetColor);
    QUARN_METHOD(SetSecondaryColor);
    QUARN_METHOD(SetStrokeScale);
    QUARN_METHOD(SetVisible);
    QUARN_METHOD(UpdateEnabled);
    QUARN_METHOD(SyncTransform);
    QUARN_METHOD(SetLayer);
    QUARN_METHOD(SetShader);
    QUARN_METHOD(UseAlternateShader);
    QUARN_METHOD(Release);
    QUARN_METHOD(GetOrderKey);
    QUARN_METHOD(SetRenderQueue);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(get_SecondaryColor);
    QUARN_METHOD(get_Layer);
    QUARN_METHOD(get_Visible);
    QUARN_METHOD(get_Renderer);
}

MeshObject::MeshObject() : color(OpaqueWhite())
{
    // The shader first: a missing one raises before any engine object exists.
    defaultShader = SceneShader::FindEngineShader(quarn::Str(EngineShaderOfSlot(SceneShaderSlot::kMeshObject)));
    // The property name is resolved to an id once, so the stroke scale written at each redraw
    // needs no lookup by name.
    strokeScaleId = OmbraEngine::Shader::PropertyToID(quarn::Str(kStrokeScaleProperty));
    gameObject = CreateObjectWithRenderer();
    // The new object arrives active with its renderer disabled. Now both switches are off, and
    // UpdateEnabled can later judge the pair by the renderer's flag alone.
    gameObject->SetActive(false);
    meshFilter = gameObject->GetComponent<OmbraEngine::MeshFilter>();
    meshRenderer = gameObject->GetComponent<OmbraEngine::MeshRenderer>();
    renderer = gameObject->GetComponent<OmbraEngine::Renderer>();
    material = quarn::New<OmbraEngine::Material>(defaultShader);
    renderer->set_sharedMaterial(material);
}

Ref<MeshObject> MeshObject::TakeFromPool()
{
    // An object whose game object went with its parent (the framework's
    // GameObject destroyed) can draw nothing again: it is dropped.
    while (pool && pool->Count() > 0)
    {
        // Taken out before the test, so a dead object leaves the pool for good and each round
        // shortens the list by one.
        Ref<MeshObject> last = (*pool)[pool->Count() - 1];
        pool->RemoveAt(pool->Count() - 1);
        if (!IsGone(last->gameObject))
            return last;
    }
    return nullptr;
}

void MeshObject::ReturnToPool(Ref<MeshObject> object)
{
    if (!pool)
        pool = quarn::New<Pool>();
    // Duplicates are not looked for. An object added twice could be handed to two nodes, so the
    // caller has to give up its own reference.
    pool->Add(object);
}

void MeshObject::SetMesh(Ref<MeshData> mesh, Ref<Stage> stage)
{
    meshFilter->set_sharedMesh(mesh->GetEngineMesh());
    // Material and cached colour turn white together, because SetColor compares with the cache and
    // would skip a needed write if it were stale. The enabled state is not touched here; the
    // SetVisible of the next redraw settles it.
    material->set_color(OmbraEngine::Color::get_white());
    color = OpaqueWhite();
    material->SetFloat(strokeScaleId, SceneFramework::pointsPerPixel);
    gameObject->get_transform()->set_parent(stage->GetInnermostTransform());
}

void MeshObject::SetColor(Color32 c)
{
    if (c == color)
        return;
    material->set_color(c);
    color = c;
    // The new alpha may have reached or left 0, which switches the object off or on.
    UpdateEnabled();
}

void MeshObject::SetSecondaryColor(Color32 c)
{
    if (c == secondaryColor)
        return;
    material->SetColor(quarn::Str(kSecondaryColorProperty), c);
    secondaryColor = c;
    UpdateEnabled();
}

void MeshObject::SetStrokeScale(float f)
{
    // Written on each call without a comparison, unlike the two colours.
    material->SetFloat(strokeScaleId, SceneFramework::pointsPerPixel * f);
}

void MeshObject::SetVisible(bool value)
{
    visible = value;
    UpdateEnabled();
}

void MeshObject::UpdateEnabled()
{
    // A visible object with alpha 1 is on; with alpha 0 it is off, as it would draw nothing.
    const bool on = visible && color.a != 0;
    // The renderer's flag stands for the game object's active state too, so code that changes one
    // of them alone has to bring the other into line afterwards.
    if (renderer->get_enabled() == on)
        return;
    renderer->set_enabled(on);
    gameObject->SetActive(on);
}

void MeshObject::SyncTransform(Ref<SceneNode> node)
{
    ApplyObjectPose(*gameObject->get_transform(), *node);
}

void MeshObject::SetLayer(std::int32_t layer)
{
    gameObject->set_layer(layer);
}

void MeshObject::SetShader(Ref<OmbraEngine::Shader> shader)
{
    Ref<OmbraEngine::Material> shared = renderer->get_sharedMaterial();
    if (OmbraEngine::Object::op_Equality(shared->get_shader(), shader))
        return;
    // The queue is carried over because queueOffset keeps its value: a later SetRenderQueue with
    // the same offset returns early and would not repair a lost queue.
    const std::int32_t queue = shared->get_renderQueue();
    auto replacement = quarn::New<OmbraEngine::Material>(shader);
    replacement->CopyPropertiesFromMaterial(shared);
    renderer = gameObject->GetComponent<OmbraEngine::Renderer>();
    renderer->set_sharedMaterial(replacement);
    replacement->set_renderQueue(queue);
    // Later colour, scale and queue writes go through this field. If it kept the old material,
    // they would no longer reach what the renderer draws.
    material = replacement;
}

void MeshObject::UseAlternateShader()
{
    SetShader(SceneShader::FindEngineShader(quarn::Str(EngineShaderOfSlot(SceneShaderSlot::kMeshObjectAlternate))));
}

void MeshObject::Release()
{
    // Pooled objects have to carry the default shader, because HandleAddedToStage sets the
    // alternate one when asked but does not set the default one back.
    SetShader(defaultShader);
    gameObject->SetActive(false);
}

void MeshObject::SetRenderQueue(Ref<RenderGroup>, std::int32_t offset)
{
    if (offset == queueOffset)
        return;
    queueOffset = offset;
    // If the base queue were 3000, an offset of 12 would give queue 3012.
    if (!IsGone(gameObject))
        material->set_renderQueue(offset + SceneFramework::baseRenderQueue);
}

// ---- MeshObjectNode -----------------------------------------------------------------------

void MeshObjectNode::QuarnDescribe(quarn::ClassBuilder<MeshObjectNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(groupNumber);
    QUARN_FIELD(engineLayer);
    QUARN_FIELD(mesh);
    QUARN_FIELD(meshObject);
    QUARN_FIELD(color);
    QUARN_FIELD(secondaryColor);
    QUARN_FIELD(transformDirty);
    QUARN_FIELD(alternateShader);
    QUARN_FIELD(sortKey);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_SecondaryColor);
    QUARN_METHOD(set_SecondaryColor);
    QUARN_METHOD(get_GroupNumber);
    QUARN_METHOD(set_GroupNumber);
    QUARN_METHOD(get_EngineLayer);
    QUARN_METHOD(set_EngineLayer);
    QUARN_METHOD(get_SortKey);
    QUARN_METHOD(set_SortKey);
    QUARN_METHOD(get_Mesh);
    QUARN_METHOD(set_Mesh);
    QUARN_METHOD(get_Renderer);
    QUARN_METHOD(get_HasMeshObject);
    QUARN_METHOD(UseAlternateShader);
    QUARN_METHOD(SetShader);
    // The Virtual flag goes to the four methods that override SceneNode's.
    QUARN_METHOD(HandleMatrixUpdated, MethodFlags::Virtual);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
}

MeshObjectNode::MeshObjectNode(Ref<MeshData> meshData, std::int32_t renderGroup, std::int32_t layer)
    : groupNumber(renderGroup), engineLayer(layer), mesh(meshData)
{
    // Runs at construction, so the mesh is finished before a stage can attach it to an object.
    mesh->Refresh();
}

void MeshObjectNode::set_Color(Color32 value)
{
    if (value == color)
        return;
    color = value;
    Invalidate(true);
}

void MeshObjectNode::set_SecondaryColor(Color32 value)
{
    if (value == secondaryColor)
        return;
    secondaryColor = value;
    Invalidate(true);
}

void MeshObjectNode::set_GroupNumber(std::int32_t value)
{
    if (value == groupNumber)
        return;
    if (meshObject)
    {
        // The new group is looked up first: a number the renderer lacks
        // raises before the object leaves its group.
        Ref<FacetRenderer> facets = stage->GetRenderer();
        Ref<RenderGroup> target = facets->GetGroup(value);
        // groupNumber still holds the old group here, which is where the object has to be removed
        // from; it takes the new value last.
        facets->RemoveExternal(groupNumber, meshObject);
        target->AddExternal(meshObject);
    }
    groupNumber = value;
}

void MeshObjectNode::set_EngineLayer(std::int32_t value)
{
    if (value == engineLayer)
        return;
    engineLayer = value;
    if (meshObject)
        meshObject->SetLayer(value);
}

void MeshObjectNode::set_SortKey(std::int32_t value)
{
    sortKey = value;
    // The object answers GetOrderKey from its own copy, so the two keys have to stay equal.
    if (meshObject)
        meshObject->sortKey = value;
}

void MeshObjectNode::set_Mesh(Ref<MeshData> value)
{
    if (meshObject)
    {
        meshObject->SetMesh(value, stage);
        // SetMesh turned the object white: the redraw gives it the node's
        // colours back.
        Invalidate(true);
    }
    mesh = value;
}

Ref<OmbraEngine::Renderer> MeshObjectNode::get_Renderer()
{
    return meshObject ? meshObject->renderer : nullptr;
}

void MeshObjectNode::UseAlternateShader()
{
    alternateShader = true;
    Invalidate(true);
}

void MeshObjectNode::SetShader(Ref<SceneShader> shader)
{
    if (meshObject)
        meshObject->SetShader(shader->shader);
}

void MeshObjectNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    // Cleared before the update, so that a redraw requested while it runs stays pending.
    redrawPending = false;
    // Comes first because the pose, colour and stroke scale below read the node's concatenated
    // matrix and alpha. It also runs for a node without an object.
    UpdateDepthMatrixAlpha(forceDirty, updateDepth, forceAlpha);
    if (!meshObject)
        return;
    // This also re-evaluates the enabled state after SetMesh. An object faded to alpha 0 and then
    // reset to white is switched on here, even when SetColor below finds white unchanged and
    // returns early.
    meshObject->SetVisible(isVisible);
    // A hidden node leaves with transformDirty still set, so its pose is caught up at the first
    // redraw after it is shown again.
    if (!isVisible)
        return;
    if (transformDirty)
    {
        meshObject->SyncTransform(this);
        transformDirty = false;
    }
    // A colour alpha of 200 under a concatenated alpha of 0.5 reaches the object as 100.
    meshObject->SetColor(MultiplyColourAlpha(color, concatenatedAlpha));
    meshObject->SetSecondaryColor(secondaryColor);
    // A node drawn at twice its size passes 0.5, which halves the fringe in mesh units and so
    // keeps its width on screen.
    meshObject->SetStrokeScale(1.0f / get_ConcatenatedScale());
}

void MeshObjectNode::HandleAddedToStage()
{
    // A second call while on stage would take another object and leave the first one registered in
    // the group with no owner.
    if (onStage)
        return;
    SceneNode::HandleAddedToStage();
    // A pooled object still has the pose of its last node, so the next redraw has to write a new
    // one.
    transformDirty = true;
    // Looked up before an object is taken: a missing group raises with the
    // pool untouched, and the node stays on the stage without an object.
    Ref<RenderGroup> group = stage->GetRenderer()->GetGroup(groupNumber);
    // set_Mesh accepts null while no object is attached, so the check is made here, before the
    // pool is touched.
    if (!mesh)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<MeshObject> object = MeshObject::TakeFromPool();
    if (!object)
        object = quarn::New<MeshObject>();
    object->SetMesh(mesh, stage);
    object->SetLayer(engineLayer);
    // Set before AddExternal, so the group does not meet the key of the object's former node.
    object->sortKey = sortKey;
    if (alternateShader)
        object->UseAlternateShader();
    group->AddExternal(object);
    // Assigned last: if a step above raises, the node stays without an object and its other
    // methods treat it as detached.
    meshObject = object;
}

void MeshObjectNode::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    // The stage reference has to outlast this base call, as the group is reached through it below.
    SceneNode::HandleRemovedFromStage();
    // There is no object when joining raised, for example over a missing group.
    if (!meshObject)
        return;
    stage->GetRenderer()->RemoveExternal(groupNumber, meshObject);
    meshObject->Release();
    MeshObject::ReturnToPool(meshObject);
    // Release deactivated the game object but left the renderer's flag alone. With the flag still
    // on, the next user's SetVisible(true) would find nothing to change, and the game object would
    // stay inactive.
    meshObject->SetVisible(false);
    meshObject = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::MeshObject);
QUARN_DEFINE(Game::MeshObjectNode);
