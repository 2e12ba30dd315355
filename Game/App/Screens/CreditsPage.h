#pragma once
// CreditsPage: the main menu's credits page (slot 7): one long column of
// headed sections (the project's credits, the translators of every language
// the build loads in one or two columns, the version line) that rolls from
// the top to the end in one minute once the page is reached and can be
// dragged by the player. From its second showing in a process it also shows
// a small tilted button that starts a game on one fixed map.
//
// Contract:
// - Built (menu, x, y, scale); the corner button leads to page 0 (icon 2,
//   Escape). The page stands at (x - scale / 0.67185 x 2 x W, y), W the
//   stage width.
// - Translator columns: one; a second when there is more than one group and
//   the layout is not the phone layout. Each group goes, in list order, to
//   the column whose cursor is lowest (the first on a tie). With two
//   columns each lies g = (W - s) / 2.5 x 0.7 from its side of the screen,
//   s the sum of their widths.
// - A group: its language's display name as a heading in its own font, its
//   lines, and the block of lines centred under the heading: every line is
//   moved by -(lo + hi) / 2 of the offsets its rows report. A group with a
//   pair line lays its text lines out right-aligned beside the centre.
// - BuildTranslationCredits: 36 language groups in a fixed order, 94 lines
//   (71 text lines of the base language, 2 in the group's own language, 21
//   pairs), of which only the groups of loaded languages with a display
//   name are kept.
// - Enter activates the page, shows the opening block centred and counts
//   the showing (OpenCount, for the process); the hidden button is visible
//   from the second showing on. Arrive restarts the roll (ScrollTo 1 over
//   60 s from the top); Leave locks the input and stops the roll. Update
//   advances the scroller on the menu's time step.
// - The hidden button posts the start event and starts a mode 1 game on
//   the fixed map; without that map in the catalogue it reports and does
//   nothing.
// Needs AppMain's instance (UI scale, layout mode, stage layers), the scene
// framework's screen manager and the shape library. Main thread only.

#include <cstdint>
#include <string>

#include "Game/App/Localisation/LocalizedString.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/UI/Widgets/Buttons/EmblemButton.h"
#include "Game/UI/Widgets/Controls/SnapScroller.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// One line of a translation group: it adds its rows to a panel and reports
// the horizontal offset of its visual centre from the panel's centre line.
class ICreditLine : public quarn::Object
{
public:
    virtual bool IsPair() = 0;
    virtual float AddToPanel(quarn::Ref<ScrollPanel> panel, bool pairLayout) = 0;
    virtual void ShiftX(float dx) = 0;

    QUARN_CLASS("Game", ICreditLine, quarn::Object);
};

class CreditTextLine final : public ICreditLine
{
public:
    LocalizedString Text;
    quarn::Ref<TextLabel> Node;

    // A literal of the base language.
    explicit CreditTextLine(const std::string& literal);
    explicit CreditTextLine(LocalizedString text);

    bool IsPair() override { return false; }
    float AddToPanel(quarn::Ref<ScrollPanel> panel, bool pairLayout) override;
    void ShiftX(float dx) override;

    QUARN_CLASS("Game", CreditTextLine, ICreditLine);
};

class CreditPairLine final : public ICreditLine
{
public:
    LocalizedString First;
    LocalizedString Second;
    quarn::Ref<ScrollPanel::LabelList> Nodes;

    CreditPairLine(const char* first, const char* second);
    CreditPairLine(LocalizedString first, LocalizedString second);

    bool IsPair() override { return true; }
    float AddToPanel(quarn::Ref<ScrollPanel> panel, bool pairLayout) override;
    void ShiftX(float dx) override;

    QUARN_CLASS("Game", CreditPairLine, ICreditLine);
};

class TranslationCredit final : public quarn::Object
{
public:
    using LineList = quarn::List<quarn::Ref<ICreditLine>>;

    quarn::Ref<quarn::String> Language;
    quarn::Ref<LineList> Lines;

    explicit TranslationCredit(quarn::Ref<quarn::String> language);

    void AddLine(quarn::Ref<ICreditLine> line) { Lines->Add(line); }
    void AddToPanel(quarn::Ref<ScrollPanel> panel);

    QUARN_CLASS("Game", TranslationCredit, quarn::Object);
};

class CreditsPage final : public MenuPage
{
public:
    using CreditList = quarn::List<quarn::Ref<TranslationCredit>>;
    using PanelList = quarn::List<quarn::Ref<ScrollPanel>>;

    static constexpr std::int32_t kLanguageCount = 36;
    static constexpr std::int32_t kCornerIcon = 2;
    static constexpr std::int32_t kEscapeKey = 27;
    static constexpr float kRollSeconds = 60.0f;
    static constexpr float kHiddenButtonX = -170.0f;
    static constexpr float kHiddenButtonY = -150.0f;
    static constexpr float kHiddenButtonRotation = -14.0f;
    static constexpr float kColumnGap = 10.0f;
    static constexpr float kPageWidthShare = 0.67185f;
    // The start event of a game begun from the menu.
    static constexpr std::uint64_t kStartEvent = 0x4000000000ull;
    static constexpr std::int32_t kHiddenGameMode = 1;
    // The map the hidden button starts.
    static constexpr const char* kHiddenMapId = "vessmouth";

    quarn::Ref<EmblemButton> HiddenButton;
    quarn::Ref<ScrollPanel> MainPanel;
    OmbraEngine::Vector2 Offset;
    quarn::Ref<SnapScroller> Scroller;
    quarn::Ref<PanelList> Columns;

    // How often a credits page has been shown in this process.
    static inline std::int32_t OpenCount = 0;

    CreditsPage(quarn::Ref<MainMenu> menu, float x, float y, float scale);

    static quarn::Ref<CreditList> BuildTranslationCredits();
    // The index of the column a group goes to: the lowest cursor, the
    // first on a tie.
    static std::int32_t ShortestColumn(quarn::Ref<PanelList> columns);

    void Enter(quarn::Ref<MenuPage> previous) override { Show(); }
    void Arrive() override { RestartScroll(); }
    void Leave(quarn::Ref<MenuPage> next) override { Hide(); }
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void Update(quarn::Ref<TimeStep> step) override;
    void Show();
    void RestartScroll();
    void Hide();

    void OnScrollMoved(bool fast, OmbraEngine::Vector2 point, float fraction);
    void OnScrollFinished() {}
    void OnHiddenButton(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);

    quarn::Ref<PanelList> GetColumns() { return Columns; }
    quarn::Ref<EmblemButton> GetHiddenButton() { return HiddenButton; }
    quarn::Ref<SnapScroller> GetScroller() { return Scroller; }

    QUARN_CLASS("Game", CreditsPage, MenuPage);

private:
    void BuildColumns();
    // The page point of -Offset: where the opening block starts centred.
    OmbraEngine::Vector2 TopPoint();
};

}  // namespace Game
