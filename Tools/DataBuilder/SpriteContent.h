#pragma once
// Sprites of the content: a texture and a pixel rectangle of it become a
// sprite with a quad mesh, written with the sprite's stored form.
//
// A sprite object:
//   { "name": ..., "class": "Sprite",
//     "sprite": { "texture": { "ref": "<Texture2D>" },    required, a texture of the build
//                 "rect": [x, y, width, height],         required, pixels, inside the texture
//                 "pivot": [x, y],                       optional, 0-1 of the rectangle, default [0.5, 0.5]
//                 "border": [left, bottom, right, top],  optional, pixels, default 0
//                 "pixelsPerUnit": 100 } }               optional, above 0, default 100
// The quad spans the rectangle in world units with the pivot at the origin,
// faces -z in the engine's clockwise winding, and maps the rectangle of the
// texture.
//
// Errors go to `fail` as (key below the object, message); the functions
// answer false after any.

#include <rapidjson/document.h>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Tools/DataBuilder/MeshContent.h"

class Sprite;

struct SpriteDescription
{
    Rectf rect;
    Vector2f pivot{0.5f, 0.5f};
    Vector4f border{0.0f, 0.0f, 0.0f, 0.0f};
    float pixelsPerUnit = 100.0f;
};

// Reads everything of a "sprite" object but its texture reference.
bool ReadSpriteDescription(const rapidjson::Value& description, SpriteDescription& out, const MeshContentFailure& fail);

// Fills `sprite` for a texture of the given size (its reference is the
// caller's); false when the rectangle does not lie inside the texture.
bool BuildSprite(const SpriteDescription& description, int textureWidth, int textureHeight, Sprite& sprite,
                 const MeshContentFailure& fail);
