#pragma once
// ChoicePage: a timed main-menu page (TimedTwinLayerPanel) that asks one
// question and offers two answers side by side: a tick (LeftChosen) and an
// icon button (RightChosen). The page that asks opens it with the question
// and the buttons' looks; the page closes itself with Close.
//
// Layout (this build's mobile values): a panel kPanelWidth wide; the
// question centred in it (font slot kQuestionFont, palette entry 2, row
// type 3, gaps 4 and 4); the tick kButtonOffset x 1.57 left of the panel's
// middle, the icon button as far right; the panel aligned by (0.5, 0). When
// the page opens, h = the question's height + kQuestionGap: both buttons
// stand at y = -h and the panel at (0, h - 60), so a question of several
// lines pushes them down by its whole height.
// Main thread only; needs what ScrollPanel needs.

#include <cstdint>

#include "Game/App/Localisation/StringKey.h"
#include "Game/UI/Widgets/Buttons/PopIconButton.h"
#include "Game/UI/Widgets/Buttons/TickButton.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TimedTwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ChoicePage : public TimedTwinLayerPanel
{
public:
    using ChoiceHandler = quarn::Delegate<void()>;

    static constexpr float kPanelWidth = 525.0f;
    static constexpr std::int32_t kQuestionFont = 17;
    static constexpr float kButtonOffset = 70.0f;
    static constexpr float kButtonSpread = 1.57f;
    static constexpr float kQuestionGap = 112.0f;
    static constexpr float kPanelLift = 60.0f;
    static constexpr std::int32_t kTickKind = 1;
    static constexpr std::int32_t kDefaultRightIcon = 1;

    quarn::Ref<ScrollPanel> Panel;
    quarn::Ref<TextLabel> Question;
    quarn::Ref<TickButton> LeftButton;
    quarn::Ref<PopIconButton> RightButton;
    quarn::Ref<ChoiceHandler> LeftChosen;
    quarn::Ref<ChoiceHandler> RightChosen;

    ChoicePage(quarn::Ref<MainMenu> menu, float scale);

    void add_LeftChosen(quarn::Ref<ChoiceHandler> handler) { quarn::InterlockedCombine(LeftChosen, handler); }
    void remove_LeftChosen(quarn::Ref<ChoiceHandler> handler) { quarn::InterlockedRemove(LeftChosen, handler); }
    void add_RightChosen(quarn::Ref<ChoiceHandler> handler) { quarn::InterlockedCombine(RightChosen, handler); }
    void remove_RightChosen(quarn::Ref<ChoiceHandler> handler) { quarn::InterlockedRemove(RightChosen, handler); }

    // Asks `question` (with its parameters) with a tick of `leftIcon`'s depth
    // and an icon button of `rightIcon`'s kind, the page scaled by `scale`,
    // over `previous` (the page it was opened from).
    void Open(TextId question, quarn::Ref<StringKey::Parameters> parameters, std::int32_t leftIcon,
              std::int32_t rightIcon, float scale, quarn::Ref<MenuPage> previous);
    using TimedTwinLayerPanel::Open;
    void Enter(quarn::Ref<MenuPage> previous) override;

    quarn::Ref<ScrollPanel> get_Panel() { return Panel; }
    quarn::Ref<TextLabel> get_Question() { return Question; }
    quarn::Ref<TickButton> get_LeftButton() { return LeftButton; }
    quarn::Ref<PopIconButton> get_RightButton() { return RightButton; }

    // Described in ChoicePage.cpp.
    QUARN_CLASS("Game", ChoicePage, TimedTwinLayerPanel);

private:
    void Build(StringKey question, std::int32_t leftIcon, std::int32_t rightIcon);
    void OnLeft(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnRight(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void LayOut();
};

}  // namespace Game
