// Sprites of the content (see SpriteContent.h).

#include "Tools/DataBuilder/SpriteContent.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/MeshRendering/Sprites/Sprite.h"

namespace
{
// `count` finite numbers of an array member; false (reported) otherwise.
bool ReadNumbers(const rapidjson::Value& description, const char* key, int count, float* out,
                 const MeshContentFailure& fail)
{
    // The member has to exist: rapidjson's operator[] asserts on a missing key, so the callers ask
    // HasMember first.
    const rapidjson::Value& value = description[key];
    bool ok = value.IsArray() && value.Size() == rapidjson::SizeType(count);
    // The loop stops at the first bad element, with the earlier ones already stored in `out`. The
    // finite test runs after the conversion to float, because a JSON number beyond float's range
    // can turn infinite there.
    for (int i = 0; ok && i < count; ++i)
    {
        ok = value[rapidjson::SizeType(i)].IsNumber();
        if (ok)
        {
            out[i] = value[rapidjson::SizeType(i)].GetFloat();
            ok = std::isfinite(out[i]);
        }
    }
    if (!ok)
        fail(key, "must be an array of " + std::to_string(count) + " finite numbers");
    return ok;
}
}  // namespace

// Collects errors rather than stopping at the first, so one run can report several keys. Only a
// non-object returns at once, since it has no members to walk. `out` may be partly filled when the
// answer is false. The texture key is accepted here but its value is not looked at.
bool ReadSpriteDescription(const rapidjson::Value& description, SpriteDescription& out, const MeshContentFailure& fail)
{
    if (!description.IsObject())
    {
        fail("", "must be an object");
        return false;
    }
    bool ok = true;
    for (auto member = description.MemberBegin(); member != description.MemberEnd(); ++member)
    {
        const std::string name = member->name.GetString();
        if (name != "texture" && name != "rect" && name != "pivot" && name != "border" && name != "pixelsPerUnit")
        {
            fail(name, "unknown key");
            ok = false;
        }
    }
    float rect[4] = {};
    if (!description.HasMember("rect"))
    {
        fail("rect", "is required");
        ok = false;
    }
    else if (ReadNumbers(description, "rect", 4, rect, fail))
    {
        out.rect = Rectf(rect[0], rect[1], rect[2], rect[3]);
        if (!(rect[2] > 0.0f && rect[3] > 0.0f))
        {
            fail("rect", "must have a width and a height above 0");
            ok = false;
        }
    }
    else
        ok = false;
    // Both components are written through the address of x, which relies on Vector2f holding y
    // right after x. ReadNumbers stands before `&& ok` so that it still runs, and reports, after
    // an earlier error.
    if (description.HasMember("pivot"))
        ok = ReadNumbers(description, "pivot", 2, &out.pivot.x, fail) && ok;
    if (description.HasMember("border"))
    {
        float border[4] = {};
        ok = ReadNumbers(description, "border", 4, border, fail) && ok;
        out.border = Vector4f(border[0], border[1], border[2], border[3]);
    }
    if (description.HasMember("pixelsPerUnit"))
    {
        const rapidjson::Value& value = description["pixelsPerUnit"];
        // IsNumber comes first because GetFloat asserts on other types.
        if (!value.IsNumber() || !(value.GetFloat() > 0.0f) || !std::isfinite(value.GetFloat()))
        {
            fail("pixelsPerUnit", "must be a number above 0");
            ok = false;
        }
        else
            out.pixelsPerUnit = value.GetFloat();
    }
    return ok;
}

// Divides by pixelsPerUnit, so that must be above 0, as ReadSpriteDescription ensures. The sprite
// is untouched when the rectangle is refused.
bool BuildSprite(const SpriteDescription& description, int textureWidth, int textureHeight, Sprite& sprite,
                 const MeshContentFailure& fail)
{
    const Rectf& rect = description.rect;
    // A rectangle that ends exactly on the texture's edge passes: x 96 with width 32 fits a
    // texture 128 wide. Refusing sizes of 0 or less also guards the UV divisions below.
    if (textureWidth <= 0 || textureHeight <= 0 || rect.x < 0.0f || rect.y < 0.0f ||
        rect.x + rect.width > float(textureWidth) || rect.y + rect.height > float(textureHeight))
    {
        fail("rect", "must lie inside the texture (" + std::to_string(textureWidth) + " x " +
                         std::to_string(textureHeight) + " pixels)");
        return false;
    }
    const float unitsPerPixel = 1.0f / description.pixelsPerUnit;
    const Vector2f& pivot = description.pivot;
    sprite.m_Rect = rect;
    sprite.m_Pivot = pivot;
    sprite.m_Border = description.border;
    sprite.m_PixelsToUnits = description.pixelsPerUnit;
    // The bounds are centred at minus the offset: the rectangle's centre
    // relative to the pivot.
    sprite.m_Offset = Vector2f((pivot.x - 0.5f) * rect.width, (pivot.y - 0.5f) * rect.height);

    SpriteRenderData& data = sprite.GetRenderData();
    data.textureRect = rect;
    data.MakeMeshDataUnique();
    SharedMeshData& mesh = data.GetMeshData();
    // With width 100, pivot 0.5 and 100 pixels per unit the quad runs from -0.5 to 0.5; pivot 0
    // makes it 0 to 1.
    const float left = -pivot.x * rect.width * unitsPerPixel, right = (1.0f - pivot.x) * rect.width * unitsPerPixel;
    const float bottom = -pivot.y * rect.height * unitsPerPixel, top = (1.0f - pivot.y) * rect.height * unitsPerPixel;
    // For x 32 and width 64 in a texture 128 wide, u runs from 0.25 to 0.75.
    const float u0 = rect.x / float(textureWidth), u1 = (rect.x + rect.width) / float(textureWidth);
    const float v0 = rect.y / float(textureHeight), v1 = (rect.y + rect.height) / float(textureHeight);
    // The corner order is left bottom, left top, right top, right bottom. The uvs and the indices
    // below depend on it.
    const Vector3f positions[4] = {Vector3f(left, bottom, 0), Vector3f(left, top, 0), Vector3f(right, top, 0),
                                   Vector3f(right, bottom, 0)};
    const Vector2f uvs[4] = {Vector2f(u0, v0), Vector2f(u0, v1), Vector2f(u1, v1), Vector2f(u1, v0)};
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    mesh.m_VertexData.Resize(4, channels, ~channels, kSingleStreamLayout, kDefaultVertexChannelFormats);
    StrideIterator<Vector3f> position = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<Vector2f> uv = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (int i = 0; i < 4; ++i, ++position, ++uv)
    {
        std::memcpy(position.GetPointer(), &positions[i], sizeof(Vector3f));
        std::memcpy(uv.GetPointer(), &uvs[i], sizeof(Vector2f));
    }
    // Two triangles share the diagonal from corner 0 to corner 2. The buffer is sized in bytes,
    // here 12.
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh.m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(mesh.m_IndexBuffer.data(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.vertexCount = 4;
    // Centre and half size: edges at 0 and 1 give 0.5 and 0.5.
    subMesh.localAABB =
        AABB(Vector3f((left + right) / 2, (bottom + top) / 2, 0), Vector3f((right - left) / 2, (top - bottom) / 2, 0));
    // Cleared first, so that building into the same sprite again still leaves one submesh.
    mesh.m_SubMeshes.clear();
    mesh.m_SubMeshes.push_back(subMesh);
    return true;
}
