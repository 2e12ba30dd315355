// The text mesh refresh: the text laid out through the cache, then copied
// into the text mesh's own mesh, scaled and placed by its anchor.

#include "Runtime/MeshRendering/Text/TextMesh.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Strings/UTFConversion.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

namespace TextRendering
{
namespace text_mesh_detail
{
// Keeps a list of the live text meshes and turns each one's text into a mesh of its own. The
// constructor and destructor enter and remove the object in this shared list, which
// ApplyToAllTextMeshes walks to refresh them together. A refresh converts the text to UTF-16, asks
// the TextMeshGenerator cache for a laid-out mesh and copies that through a matrix that scales it,
// turns y upwards and brings the anchor to the origin. The cached mesh stays with the cache; the
// text mesh destroys just its copy.
dynamic_array<TextMesh*>* s_TextMeshes = nullptr;

// Null for id 0, for an object that is gone and for one that is not a Mesh, so a stored id can
// outlive its mesh.
Mesh* ResolveMesh(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}
}  // namespace text_mesh_detail

using namespace text_mesh_detail;

TextMesh::TextMesh()
{
    if (s_TextMeshes == nullptr)
        s_TextMeshes = OMBRA_NEW(dynamic_array<TextMesh*>, kMemFont)(kMemFont);
    s_TextMeshes->push_back(this);
}

TextMesh::~TextMesh()
{
    auto* it = std::find(s_TextMeshes->begin(), s_TextMeshes->end(), this);
    // The constructor enters each object and copying is deleted, so the search finds exactly this
    // entry.
    s_TextMeshes->erase(it);
    if (s_TextMeshes->empty())
    {
        OMBRA_DELETE(s_TextMeshes, kMemFont);
        s_TextMeshes = nullptr;
    }
    if (Mesh* mesh = GetMesh())
        DestroySingleObject(mesh);
}

Mesh* TextMesh::GetMesh() const
{
    return ResolveMesh(m_MeshID);
}

void TextMesh::ApplyToAllTextMeshes()
{
    if (s_TextMeshes == nullptr)
        return;
    // A copy: a refresh may rebuild a font texture, which refreshes again.
    const dynamic_array<TextMesh*> textMeshes(*s_TextMeshes);
    for (TextMesh* textMesh : textMeshes)
        textMesh->ApplyToMesh();
}

void TextMesh::ApplyToMesh()
{
    ASSERT_MAIN_THREAD();
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
    {
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        mesh->SetHideFlags(kTextMeshHideFlags);
        // Just the id is kept. If the mesh is destroyed elsewhere, GetMesh gives null and the next
        // refresh makes a new one.
        m_MeshID = mesh->GetInstanceID();
    }

    dynamic_array<uint16_t> units(kMemTempAlloc);
    units.resize_uninitialized(m_Text.size());
    size_t count = 0;
    if (!ConvertUTF8toUTF16(m_Text.c_str(), m_Text.size(), units.data(), units.size(), count))
        ErrorString("TextMesh: the text is not valid UTF-8");

    Font* font = m_Font.Resolve();
    TextMeshGenerator::Settings settings;
    settings.anchor = m_Anchor;
    settings.alignment = m_Alignment;
    settings.richText = m_RichText;
    settings.color = m_Color;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    settings.pixelCorrect = false;
    settings.wrapWidth = 0.0f;
    settings.renderScale = 1.0f;
    TextMeshGenerator* generated =
        TextMeshGenerator::Get(units.data(), int32_t(count), font != nullptr ? &font->GetImpl() : nullptr, settings);
    Mesh* source = generated->GetMesh();
    // Without a source the mesh keeps what it held before.
    if (source == nullptr)
        return;

    // The anchor point of the text block at the origin: lines are laid out
    // around x = 0 by their alignment, so a centred or right-aligned block
    // first moves back by half or all of its width.
    const Rectf& rect = generated->GetRect();
    // With x = 0 and a width of -w, the anchor columns give 0, -w/2 and -w; with a height of 2h,
    // the rows give 0, h/2 and h. For w = 100, a centre anchor gives -50, and centred alignment
    // adds 50 back, so the lines run from -50 to 50.
    Vector2f offset = TextMeshGenerator::GetTextOffset(*generated, Rectf(0.0f, 0.0f, -rect.width, 2.0f * rect.height));
    if (generated->GetAlignment() == 1)
        offset.x += rect.width / 2.0f;
    else if (generated->GetAlignment() == 2)
        offset.x += rect.width;

    Object* used = InstanceIDToObject(generated->GetFontInstanceID());
    const float pixelScale =
        used != nullptr && used->Is<Font>() ? static_cast<Font*>(used)->GetImpl().m_PixelScale : 1.0f;
    const float scale = pixelScale * m_CharacterSize;
    Matrix4x4f matrix;
    // Layout y grows downwards, so the negative y scale turns the text upright. The offset is in
    // layout units and needs the same scale; m_OffsetZ is applied unscaled.
    matrix.SetScale(Vector3f(scale, -scale, scale));
    matrix.SetPosition(Vector3f(offset.x * scale, offset.y * scale, m_OffsetZ));

    mesh->CopyTransformed(*source, matrix);
    AABB bounds;
    TransformAABB(source->GetBounds(), matrix, bounds);
    mesh->SetBounds(bounds);
    if (GameObject* gameObject = m_GameObject.Resolve())
        if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
            filter->SetSharedMesh(m_MeshID);
}
}  // namespace TextRendering
