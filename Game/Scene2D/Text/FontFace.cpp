#include "Game/Scene2D/Text/FontFace.h"

#include <algorithm>

#include "Game/Scene2D/SceneFramework.h"
#include "Game/Scene2D/Text/LabelNode.h"

namespace Game
{

using quarn::Ref;

namespace
{

// An offset in display pixels per asset pixel at the framework's scales.
float FaceOffsetAtScale(float offset)
{
    if (offset == 0.0f)
        return 0.0f;
    return offset * SceneFramework::pixelsPerPoint / SceneFramework::assetPixelsPerPoint;
}

}  // namespace

void FontFace::QuarnDescribe(quarn::ClassBuilder<FontFace>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(name);
    QUARN_FIELD(region);
    QUARN_FIELD(spacing);
    QUARN_FIELD(offsetX);
    QUARN_FIELD(offsetY);
    QUARN_FIELD(lineHeightFactor);
    QUARN_METHOD(RequestCharacters, MethodFlags::Virtual);
    QUARN_METHOD(AddLabel, MethodFlags::Virtual);
    QUARN_METHOD(RemoveLabel, MethodFlags::Virtual);
    QUARN_METHOD(LabelTextChanged, MethodFlags::Virtual);
    QUARN_METHOD(GetGlyph, MethodFlags::Virtual);
    QUARN_METHOD(LayoutText, MethodFlags::Virtual);
    QUARN_METHOD(GetCapitalHeight, MethodFlags::Virtual);
    QUARN_METHOD(MeasureWidth);
    QUARN_METHOD(get_Name);
    QUARN_METHOD(get_Region);
    QUARN_METHOD(set_Region);
    QUARN_METHOD(get_Spacing);
    QUARN_METHOD(get_OffsetX);
    QUARN_METHOD(get_OffsetY);
    QUARN_METHOD(get_LineHeightFactor);
    QUARN_METHOD(set_LineHeightFactor);
}

FontFace::FontFace(Ref<quarn::String> faceName, Ref<TextSpacing> faceSpacing, float faceOffsetX, float faceOffsetY)
    : name(faceName), spacing(faceSpacing), offsetX(FaceOffsetAtScale(faceOffsetX)),
      offsetY(FaceOffsetAtScale(faceOffsetY))
{
}

FontFace::FontFace(Ref<quarn::String> faceName, Ref<AtlasRegion> faceRegion)
    : name(faceName), region(faceRegion), spacing(quarn::New<TextSpacing>(0.0f, 0.0f))
{
}

Ref<FontFace::LineArray> FontFace::LayoutText(Ref<quarn::String>, Ref<TextSpacing>, std::int32_t)
{
    return nullptr;
}

float FontFace::MeasureWidth(Ref<quarn::String> text, Ref<TextSpacing> labelSpacing, std::int32_t rightToLeft)
{
    Ref<LineArray> lines = LayoutText(text, labelSpacing, rightToLeft);
    if (!lines)
        return 0.0f;
    float widest = 0.0f;
    for (std::int32_t i = 0; i < lines->Length(); ++i)
        widest = std::max(widest, (*lines)[i].bounds.width);
    return widest;
}

}  // namespace Game
