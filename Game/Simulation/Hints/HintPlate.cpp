/*
 * Builds a hint bubble completely in the constructor and leaves its fade and sound to a separate
 * call. The text is wrapped first, the anchored label is then measured, and the plate is cut to
 * that measurement, so these steps can't be reordered. Colours and wrap width are read once,
 * during construction; nothing here updates them afterwards.
 */
#include "Game/Simulation/Hints/HintPlate.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/WordWrap.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

namespace
{
constexpr float kCentrePan = 0.5f;
constexpr float kFullLevel = 1.0f;
}  // namespace

// The theme may be null, but the locale is dereferenced and must not be.
HintPlate::HintPlate(Ref<LocaleInfo> locale, Ref<quarn::String> shownText, Ref<MapTheme> theme, std::int32_t value)
    : text(shownText)
{
    const bool dark = theme ? theme->IsDark() : ColorPair::IsAlternatePaletteOn();
    Ref<StageLayers> layers = ShapeLibrary::Layers();
    Ref<ColorPair> textColour = UiPalette::Get(kTextColourEntry);
    Ref<ColorPair> plateColour = UiPalette::Get(kPlateColourEntry);

    Ref<FontFace> face = FontSlots::Get(kFontSlot)->GetFont(locale);
    const float wrapWidth = SceneFramework::ScreenManager->width - kWrapMargin;
    Ref<quarn::String> wrapped = WrapWords(face, LabelNode::DefaultSpacing(), locale, shownText, wrapWidth);
    label = quarn::New<LabelNode>(face, wrapped, locale->IsRightToLeft() ? 1 : 0, layers->GetLayer25Index(), value,
                                  nullptr);
    label->set_Color(dark ? textColour->get_Second() : textColour->get_First());
    label->SetAnchor(0.5f, 0.5f);

    // Measured after the wrap and the anchor, since the plate depends on both. A text rectangle at
    // (-100, -20) of 200 x 40 gives bounds at (-105, -25) of 210 x 50.
    const OmbraEngine::Rect textRect = label->GetTextRect();
    bounds = OmbraEngine::Rect(textRect.x - kMargin, textRect.y - kMargin, textRect.width + 2.0f * kMargin,
                               textRect.height + 2.0f * kMargin);
    auto outline = quarn::New<PointPath>(true);
    outline->AddPoint(bounds.x, bounds.y);
    outline->AddPoint(bounds.x, bounds.y + bounds.height);
    outline->AddPoint(bounds.x + bounds.width, bounds.y + bounds.height);
    outline->AddPoint(bounds.x + bounds.width, bounds.y);
    // A rectangle is convex, so a fan from its first corner covers it.
    plate = quarn::New<MeshNode>(outline->CreateFill(PointPath::kFillFanFromFirst, nullptr, false),
                                 layers->GetLayer20Index(), value, nullptr);
    plate->set_Color(dark ? plateColour->get_Second() : plateColour->get_First());

    AddChild(plate);
    AddChild(label);
}

// Nothing here remembers an earlier call: calling it again starts another fade and posts the sound
// again.
void HintPlate::Show()
{
    NodeTweens::FadeIn(Ref<HintPlate>(this), kShowTime, 0.0f);
    g_SoundHooks.PostLinkEvent(kSoundEventKind, nullptr, nullptr, g_SoundHooks.GetDspTime(), kCentrePan, kFullLevel);
}

}  // namespace Game

QUARN_DEFINE(Game::HintPlate);
