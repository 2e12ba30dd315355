#pragma once
// MultiIconButton: a regular circle button that holds several icons and
// shows one of them, the icon at Index, on its disc.
//
// - The disc (draw order 1 on the widget layer) takes OnColour, the icons
//   OffColour; the icons sit in the body like IconCircleButton's (layer 25,
//   depth 1, size 2.2 of the radius).
// - AddIcon appends an icon and shows it only when its index is Index; it
//   returns that index. SetIndex with the current index changes nothing;
//   another index takes the shown icon off the body and shows the icon at
//   the new one. An index with no icon yet shows nothing: the icon added
//   later at that index shows at once.
// - SetIconsSize and SetIconsAlpha apply to every icon, their getters read
//   icon 0. SetTheme stores the theme, colours the disc from OnColour for
//   it and hands it to every icon (a null theme raises
//   NullReferenceException).
// - AudioTag is 4096 (the switches' family); the button sounds its own
//   hover changes (PlaysOwnSound is true).
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MultiIconButton : public CircleButton
{
public:
    static constexpr std::int32_t kAudioTag = 4096;
    static constexpr std::int32_t kDiscOrder = 1;

    using IconList = quarn::List<quarn::Ref<IconWidget>>;

    quarn::Ref<IconList> Icons;
    std::int32_t Index = 0;
    quarn::Ref<ColorPair> OnColour;
    quarn::Ref<ColorPair> OffColour;

    MultiIconButton(quarn::Ref<MapTheme> theme, std::int32_t firstIconKind, quarn::Ref<ColorPair> onColour,
                    quarn::Ref<ColorPair> offColour, quarn::Ref<FocusGroup> group);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    bool PlaysOwnSound(UiEventType) override { return true; }

    std::int32_t AddIcon(std::int32_t kind);
    void SetIndex(std::int32_t index);
    std::int32_t get_Index() { return Index; }
    quarn::Ref<IconList> get_Icons() { return Icons; }
    void SetIconsSize(float size);
    float GetIconsSize() { return (*Icons)[0]->get_Size(); }
    void SetIconsAlpha(std::int32_t alpha);
    std::int32_t GetIconsAlpha() { return (*Icons)[0]->get_Alpha(); }
    std::int32_t GetDiscAlpha() { return Disc->get_Alpha(); }
    void SetDiscAlpha(std::int32_t alpha) { Disc->set_Alpha(alpha); }

    QUARN_CLASS("Game", MultiIconButton, CircleButton);

private:
    // The icon at `index`, or null when there is none.
    quarn::Ref<IconWidget> IconAt(std::int32_t index);
};

}  // namespace Game
