#pragma once
// AssetIcon and KindCaption: what a notice shows when the player receives
// items of a kind. AssetIcon draws the kind's symbol on a coloured disc with
// the number beside it; KindCaption lays out the localised title and, when
// asked, a subtitle naming what was received. Both are plain containers
// their owner places.
//
// Contract:
// - AssetIcon (world, kind, count, kindColour, size): a size of 0 or less
//   is half DiscSize (142 on this build: 71). The disc (the shape library's
//   disc, scaled by the size, layer 20) is palette entry 2 for the world's
//   theme, or entry 6 for a special kind (1, 7, 9) with kindColour. The
//   symbol (kind 7 as shape 9 under item style 0) is on layer 25 in entry 0
//   on the disc's colour. A count of 2 or more adds the number (font slot
//   6 on this build, entry 2) at x = DiscSize / 2 x 14 / 11 and y = x x 5 / 14
//   (90.4, 32.3); a count of 1 shows none.
// - KindCaption: title ids by kind 2-5: 4139-4142 (counted by Count), 6:
//   4143, 7: 4146 (counted) or, under item style 0, 4145 (counted), 8: 4144,
//   any other kind 4137. Subtitles: 2-5: 4147-4150, 6: 4153, 7: 4155, 8:
//   4154, others 4151. The title (font slot 9 on this build) hangs from
//   y = -f / 2 with f its font size; the subtitle (slot 21) hangs 0.2 f
//   plus the title's height below it. Both wrap at WrapWidth (230 on this
//   build). Relocalise sets both texts again in the locale.
// - A kind outside 1-9 raises ArgumentOutOfRangeException (AssetIcon); a
//   caption shows any kind, others with the fallback texts. No world raises
//   NullReferenceException.
// Main thread only.

#include <cstdint>

#include "Game/App/Localisation/StringKey.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AssetIcon final : public SceneContainer
{
public:
    std::int32_t Kind = 0;

    // Desktop and mobile: the disc's size and the number's font slot.
    static inline quarn::Ref<PlatformValue<float>> DiscSize;
    static inline quarn::Ref<PlatformValue<std::int32_t>> CountFont;

    AssetIcon(quarn::Ref<WorldController> world, std::int32_t kind, std::int32_t count, bool kindColour, float size);

    std::int32_t get_Kind() { return Kind; }
    std::int32_t GetKind() { return Kind; }
    // This build's disc size, the statics made on first use.
    static float GetDiscSize();
    static std::int32_t GetCountFontSlot();
    // The number's label, or null for a count below 2.
    quarn::Ref<LabelNode> get_CountLabel() { return CountLabel; }

    QUARN_CLASS("Game", AssetIcon, SceneContainer);

private:
    quarn::Ref<LabelNode> CountLabel;
};

class KindCaption final : public SceneContainer
{
public:
    quarn::Ref<WorldController> World;
    std::int32_t Kind = 0;
    std::int32_t Count = 0;
    quarn::Ref<TextLabel> Title;
    quarn::Ref<TextLabel> Subtitle;

    // Desktop and mobile: the font slots and the wrap width.
    static inline quarn::Ref<PlatformValue<std::int32_t>> TitleFont;
    static inline quarn::Ref<PlatformValue<std::int32_t>> SubtitleFont;
    static constexpr std::int32_t AltSubtitleFont = 19;
    static inline quarn::Ref<PlatformValue<float>> WrapWidth;

    KindCaption(quarn::Ref<WorldController> world, std::int32_t kind, bool withSubtitle, std::int32_t count);

    StringKey GetTitleKey(std::int32_t count);
    StringKey GetSubtitleKey();
    void Relocalise(quarn::Ref<LocaleInfo> locale);

    std::int32_t get_Kind() { return Kind; }
    quarn::Ref<TextLabel> get_Title() { return Title; }
    quarn::Ref<TextLabel> get_Subtitle() { return Subtitle; }
    static std::int32_t GetTitleFontSlot();
    static std::int32_t GetSubtitleFontSlot();
    static float GetWrapWidth();

    QUARN_CLASS("Game", KindCaption, SceneContainer);
};

}  // namespace Game
