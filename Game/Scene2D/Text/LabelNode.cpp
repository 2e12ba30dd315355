#include "Game/Scene2D/Text/LabelNode.h"

#include "Game/Scene2D/Atlas.h"
#include "Game/Scene2D/FacetType.h"
#include "Game/Scene2D/SceneFramework.h"
#include "Game/Scene2D/SceneShader.h"
#include "Game/Scene2D/Text/FontFace.h"

namespace Game
{

using quarn::Ref;

void LabelNode::QuarnDescribe(quarn::ClassBuilder<LabelNode>& quarnBuilder)
{
    QUARN_STATIC_FIELD(defaultSpacing);
    QUARN_STATIC_FIELD(defaultAnchor);
    QUARN_FIELD(font);
    QUARN_FIELD(text);
    QUARN_FIELD(rightToLeft);
    QUARN_FIELD(colour);
    QUARN_FIELD(alphaColor);
    QUARN_FIELD(lines);
    QUARN_FIELD(needsFill);
    QUARN_FIELD(anchorX);
    QUARN_FIELD(anchorY);
    QUARN_FIELD(needsLayout);
    QUARN_FIELD(textRectDirty);
    QUARN_FIELD(pixelSnap);
    QUARN_FIELD(textRect);
    QUARN_FIELD(spacing);
    QUARN_METHOD(DefaultSpacing);
    QUARN_METHOD(get_Text);
    QUARN_METHOD(get_RightToLeft);
    QUARN_METHOD(get_Font);
    QUARN_METHOD(get_Lines);
    QUARN_METHOD(BuildQuads);
}

LabelNode::LabelNode(Ref<FontFace> face, Ref<quarn::String> labelText, Ref<TextSpacing> labelSpacing,
                     std::int32_t direction, std::int32_t renderGroup, std::int32_t engineLayer,
                     Ref<SceneNode> transformNode)
    : colour(SceneFramework::defaultColor), alphaColor(SceneFramework::defaultColor), anchorX(defaultAnchor.x),
      anchorY(defaultAnchor.y)
{
    font = face;
    text = labelText;
    spacing = labelSpacing;
    rightToLeft = direction;
    if (!face)
    {
        group = renderGroup;
        key = FacetKey(FacetType::quadType, SceneShader::defaultShader, nullptr, engineLayer, transformNode);
        return;
    }
    element = face->get_Region();
    Init(renderGroup,
         FacetKey(FacetType::quadType, SceneShader::defaultShader, element->atlas, engineLayer, transformNode), 0);
    BuildQuads();
}

LabelNode::LabelNode(Ref<FontFace> face, Ref<quarn::String> labelText, std::int32_t direction, std::int32_t renderGroup,
                     std::int32_t engineLayer, Ref<SceneNode> transformNode)
    : LabelNode(face, labelText, DefaultSpacing(), direction, renderGroup, engineLayer, transformNode)
{
}

Ref<TextSpacing> LabelNode::DefaultSpacing()
{
    if (!defaultSpacing)
        defaultSpacing = quarn::New<TextSpacing>(0.0f, 0.0f);
    return defaultSpacing;
}

void LabelNode::BuildQuads()
{
    needsLayout = false;
    lines = font->LayoutText(text, spacing, rightToLeft);
    std::int32_t count = 0;
    if (lines)
        for (std::int32_t i = 0; i < lines->Length(); ++i)
            count += (*lines)[i].quadCount;
    if (count == elementCount)
        return;
    elementCount = count;
    if (onStage)
        MarkKeyDirty();
}

}  // namespace Game
