#pragma once
// HintPlate: a text label on a filled plate, the bubble of hints and of the
// notifications. The plate is the label's text rectangle grown by kMargin on
// every side; the plate is drawn first, the label over it.
//
// Contract:
// - The plate is dark (light plate, dark text) when the theme given is
//   dark, or, without a theme, while the profile's alternate palette is on;
//   else a dark plate with light text. Colours: the interface palette's
//   entry 10 for the plate and entry 0 for the text, their second colours
//   when dark.
// - The label is in kFontSlot's face for the text's locale, drawn in the
//   locale's direction, centred on the plate's origin, its words wrapped
//   at the framework's screen width less kWrapMargin (WrapWords); `value`
//   goes to both nodes as their draw-order depth. GetText is the text as
//   given, before the wrap.
// - Show fades the plate in from alpha 0 to 255 over kShowTime and posts
//   the bubble's sound event (kind kSoundEventKind at the sound director's
//   time, pan 0.5, level 1).
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class HintPlate final : public SceneContainer
{
public:
    static constexpr float kMargin = 5.0f;
    static constexpr float kWrapMargin = 250.0f;
    static constexpr std::int32_t kFontSlot = 19;
    static constexpr std::int32_t kTextColourEntry = 0;
    static constexpr std::int32_t kPlateColourEntry = 10;
    static constexpr float kShowTime = 1.0f;
    static constexpr std::uint64_t kSoundEventKind = 0x2000000;

    quarn::Ref<quarn::String> text;
    quarn::Ref<LabelNode> label;
    quarn::Ref<MeshNode> plate;
    OmbraEngine::Rect bounds;

    HintPlate(quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> shownText, quarn::Ref<MapTheme> theme,
              std::int32_t value);

    void Show();
    OmbraEngine::Rect GetBounds() { return bounds; }
    quarn::Ref<quarn::String> GetText() { return text; }

    QUARN_CLASS("Game", HintPlate, SceneContainer)
    {
        QUARN_FIELD(text);
        QUARN_FIELD(label);
        QUARN_FIELD(plate);
        QUARN_FIELD(bounds);
        QUARN_METHOD(Show);
        QUARN_METHOD(GetBounds);
        QUARN_METHOD(GetText);
    }
};

}  // namespace Game
