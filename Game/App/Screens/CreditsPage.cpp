/*
 * Turns fixed tables of names into the credits column and rolls it. The constructor does all the
 * building: headed sections go straight into MainPanel, while the translation groups become line
 * objects that BuildColumns lays out in separate panels hung inside MainPanel's content. The
 * scroller sits in a second panel and reports a point; OnScrollMoved copies that point to
 * MainPanel, which is how both the timed roll and a drag move the text. On a visit Show comes
 * first and puts the text at its start, RestartScroll then sets the scroller's track and begins
 * the roll, and Hide stops it.
 */
#include "Game/App/Screens/CreditsPage.h"

#include <algorithm>
#include <array>
#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MapPreview.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/UI/Screens/ToolkitRecords.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// Ties a literal to the default locale, so the text is shown as written and not looked up through
// a TextId as the headings are.
LocalizedString BaseText(const std::string& literal)
{
    return LocalizedString(LocalisationManager::GetInstance()->GetDefaultLocale(), quarn::Str(literal));
}

// One language's group: its locale name, its number of text lines in the
// base language and in its own language, and its number of pair lines.
struct TranslationRow
{
    const char* language;
    std::int32_t baseLines;
    // A row with ownLines above 0 must also give ownText, because BuildTranslationCredits hands
    // that pointer to quarn::Str once per own line. Rows with 0 can leave it null.
    std::int32_t ownLines;
    std::int32_t pairLines;
    // The line in the language's own words, for the groups that have one.
    const char* ownText;
};

// The 36 groups in the order they are listed. The names are placeholders
// until the translators of each language are credited by name.
constexpr std::array<TranslationRow, CreditsPage::kLanguageCount> kTranslationRows{{
    {"ar", 3, 0, 1, nullptr}, {"bg", 2, 0, 0, nullptr},    {"ca", 1, 1, 0, "Gràcies a tothom"},
    {"cs", 2, 0, 0, nullptr}, {"da", 1, 0, 3, nullptr},    {"de", 2, 0, 0, nullptr},
    {"el", 2, 0, 1, nullptr}, {"es", 4, 0, 0, nullptr},    {"et", 2, 0, 0, nullptr},
    {"fi", 3, 0, 2, nullptr}, {"fr", 1, 0, 0, nullptr},    {"he", 2, 0, 2, nullptr},
    {"hr", 1, 0, 0, nullptr}, {"hu", 2, 0, 0, nullptr},    {"id", 0, 0, 1, nullptr},
    {"it", 1, 0, 1, nullptr}, {"ja", 4, 0, 0, nullptr},    {"ko", 5, 1, 1, "모두에게 감사합니다"},
    {"lt", 2, 0, 0, nullptr}, {"lv", 0, 0, 1, nullptr},    {"ms", 5, 0, 0, nullptr},
    {"nb", 3, 0, 0, nullptr}, {"nl", 4, 0, 0, nullptr},    {"pl", 3, 0, 0, nullptr},
    {"pt", 1, 0, 0, nullptr}, {"pt_BR", 3, 0, 3, nullptr}, {"ro", 1, 0, 1, nullptr},
    {"ru", 1, 0, 0, nullptr}, {"sk", 1, 0, 0, nullptr},    {"sl", 1, 0, 1, nullptr},
    {"sr", 1, 0, 0, nullptr}, {"sv", 1, 0, 0, nullptr},    {"th", 2, 0, 0, nullptr},
    {"tr", 2, 0, 0, nullptr}, {"uk", 2, 0, 1, nullptr},    {"zh_CN", 0, 0, 2, nullptr},
}};

// Lines several groups share.
constexpr const char* kCommunityLine = "The Ombra Metro community";
constexpr const char* kReviewRole = "Review";
constexpr const char* kReviewers = "Volunteer reviewers";

// The project's own credits: a heading and its two-part rows.
struct RoleSection
{
    TextId heading;
    // Only the first rowCount entries are filled; the rest stay null pointers. The constructor
    // loops to rowCount for that reason, since BaseText would otherwise build a std::string from
    // null. A section with a fifth row needs a larger array.
    std::array<std::array<const char*, 2>, 4> rows;
    std::int32_t rowCount;
};

const std::array<RoleSection, 6> kRoleSections{{
    {TextId::CreditsEngine,
     {{{"Ombra engine", "runtime and player"},
       {"Quarn", "managed runtime"},
       {"Boehm GC", "garbage collector"},
       {"Mesa", "OpenGL ES"}}},
     4},
    {TextId::CreditsTools, {{{"CMake and Ninja", "build"}}}, 1},
    {TextId::CreditsTesting,
     {{{"GoogleTest", "unit tests"}, {"Google Benchmark", "benchmarks"}, {"llvmpipe", "picture tests"}}},
     3},
    {TextId::CreditsFonts, {{{"Noto Sans", "SIL Open Font License"}, {"Liberation Sans", "SIL Open Font License"}}}, 2},
    {TextId::CreditsLibraries,
     {{{"zlib, libpng, FreeType", "files, images, type"}, {"SDL2, libvorbis", "windows, sound"}}},
     2},
    {TextId::CreditsProduction, {{{"The Ombra Metro team", "2026"}}}, 1},
}};

std::string VersionLine()
{
    return "Version " + BuildInfo::GetVersionText()->ToUtf8() + " (" + std::to_string(BuildInfo::GetBuildStamp()) + ")";
}

bool IsPhoneLayout()
{
    // The layout mode is a set of bits, so the phone bit is tested on its own. Without an app
    // instance the answer is false, which allows the second translator column.
    Ref<AppMain> app = AppMain::GetInstance();
    return app && (app->GetLayoutMode() & LayoutModes::kPhone) != 0;
}

}  // namespace

// ---- Lines ----

void ICreditLine::QuarnDescribe(quarn::ClassBuilder<ICreditLine>& quarnBuilder)
{
    QUARN_METHOD(IsPair, quarn::MethodFlags::Virtual);
    QUARN_METHOD(AddToPanel, quarn::MethodFlags::Virtual);
    QUARN_METHOD(ShiftX, quarn::MethodFlags::Virtual);
}

void CreditTextLine::QuarnDescribe(quarn::ClassBuilder<CreditTextLine>& quarnBuilder)
{
    QUARN_FIELD(Text);
    QUARN_FIELD(Node);
}

CreditTextLine::CreditTextLine(const std::string& literal) : Text(BaseText(literal)) {}

CreditTextLine::CreditTextLine(LocalizedString text) : Text(text) {}

// Centred text has its centre on the panel's centre line, so its offset is 0. In a pair layout the
// text ends at that line instead, so its centre lies half its width to the left: a label 120 wide
// reports -60. When the panel returns no label, Node is null and the offset is 0.
float CreditTextLine::AddToPanel(Ref<ScrollPanel> panel, bool pairLayout)
{
    if (!pairLayout)
    {
        Node = panel->AddCentredText(Text);
        return 0.0f;
    }
    Ref<ScrollPanel::LabelList> nodes = panel->AddRightText(Text);
    Node = nodes->Count() > 0 ? (*nodes)[0] : nullptr;
    return Node ? -Node->GetTextRect().width / 2.0f : 0.0f;
}

void CreditTextLine::ShiftX(float dx)
{
    // Node is null until AddToPanel has run, and stays null if that call produced no label.
    if (Node)
        Node->set_X(Node->get_X() + dx);
}

void CreditPairLine::QuarnDescribe(quarn::ClassBuilder<CreditPairLine>& quarnBuilder)
{
    QUARN_FIELD(First);
    QUARN_FIELD(Second);
    QUARN_FIELD(Nodes);
}

CreditPairLine::CreditPairLine(const char* first, const char* second) : First(BaseText(first)), Second(BaseText(second))
{
}

CreditPairLine::CreditPairLine(LocalizedString first, LocalizedString second) : First(first), Second(second) {}

// The left text ends at the centre line and the right one starts there, so the row reaches from
// -first to second and its middle is half the difference. Widths of 100 and 160 report 30, a row
// leaning to the right. The layout flag is ignored because a pair is placed the same way in either
// case.
float CreditPairLine::AddToPanel(Ref<ScrollPanel> panel, bool /*pairLayout*/)
{
    Nodes = panel->AddPairText(First, Second);
    // The list holds the first (left) text, then the second.
    const float first = Nodes->Count() > 0 ? (*Nodes)[0]->GetTextRect().width : 0.0f;
    const float second = Nodes->Count() > 1 ? (*Nodes)[1]->GetTextRect().width : 0.0f;
    return (second - first) / 2.0f;
}

void CreditPairLine::ShiftX(float dx)
{
    // There are no labels before AddToPanel has run. Both labels then move by the same amount,
    // which keeps the space between them.
    if (!Nodes)
        return;
    for (const Ref<TextLabel>& node : *Nodes)
        node->set_X(node->get_X() + dx);
}

// ---- Groups ----

void TranslationCredit::QuarnDescribe(quarn::ClassBuilder<TranslationCredit>& quarnBuilder)
{
    QUARN_FIELD(Language);
    QUARN_FIELD(Lines);
    QUARN_METHOD(AddLine);
    QUARN_METHOD(AddToPanel);
}

TranslationCredit::TranslationCredit(Ref<quarn::String> language) : Language(language), Lines(New<LineList>()) {}

// Works in three passes. Whether the group holds a pair must be known before the first line is
// placed, because it decides how text lines are aligned; and the shift needs the offsets of all
// lines, so nothing moves until the last one is in. With a text line at -100 and a pair at 30,
// every line moves by 35 and the two end at -65 and 65.
void TranslationCredit::AddToPanel(Ref<ScrollPanel> panel)
{
    // A language without a locale gets no heading, but its lines are still added.
    if (Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->FindLocale(Language))
        panel->AddHeadingText(LocalizedString(locale, locale->GetDisplayName()));
    bool pairLayout = false;
    for (const Ref<ICreditLine>& line : *Lines)
        pairLayout = pairLayout || line->IsPair();
    float lo = 0.0f;
    float hi = 0.0f;
    // The first offset must replace the starting zeros, not be compared with them. A group with a
    // single pair at 30 would otherwise get the range 0 to 30 and move by -15 where -30 centres
    // it.
    bool first = true;
    for (const Ref<ICreditLine>& line : *Lines)
    {
        const float offset = line->AddToPanel(panel, pairLayout);
        lo = first ? offset : std::min(lo, offset);
        hi = first ? offset : std::max(hi, offset);
        first = false;
    }
    for (const Ref<ICreditLine>& line : *Lines)
        line->ShiftX(-(lo + hi) / 2.0f);
}

// ---- The page ----

void CreditsPage::QuarnDescribe(quarn::ClassBuilder<CreditsPage>& quarnBuilder)
{
    QUARN_FIELD(HiddenButton);
    QUARN_FIELD(MainPanel);
    QUARN_FIELD(Offset);
    QUARN_FIELD(Scroller);
    QUARN_FIELD(Columns);
    QUARN_STATIC_FIELD(OpenCount);
    QUARN_METHOD(BuildTranslationCredits);
    QUARN_METHOD(Show);
    QUARN_METHOD(RestartScroll);
    QUARN_METHOD(Hide);
    QUARN_METHOD(OnScrollMoved);
    QUARN_METHOD(OnScrollFinished);
    QUARN_METHOD(OnHiddenButton);
}

Ref<CreditsPage::CreditList> CreditsPage::BuildTranslationCredits()
{
    Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
    auto groups = New<CreditList>();
    for (const TranslationRow& row : kTranslationRows)
    {
        Ref<quarn::String> language = quarn::Str(row.language);
        // Skips the whole group, so the result can hold fewer groups than the table has rows, or
        // none.
        if (!manager->IsLocaleSelectable(language))
            continue;
        auto group = New<TranslationCredit>(language);
        // The first base line is the shared community line and the others are numbered from 1: a
        // count of 3 gives the community line, Translator 1 and Translator 2.
        for (std::int32_t i = 0; i < row.baseLines; ++i)
            group->AddLine(
                New<CreditTextLine>(i == 0 ? std::string(kCommunityLine) : "Translator " + std::to_string(i)));
        for (std::int32_t i = 0; i < row.ownLines; ++i)
            group->AddLine(
                New<CreditTextLine>(LocalizedString(manager->FindLocale(language), quarn::Str(row.ownText))));
        // The first pair names the reviewers and later ones are numbered proofreaders, so a count
        // of 3 ends with Volunteer 1 and Volunteer 2.
        for (std::int32_t i = 0; i < row.pairLines; ++i)
            group->AddLine(
                i == 0 ? New<CreditPairLine>(kReviewRole, kReviewers)
                       : New<CreditPairLine>(BaseText("Proofreading"), BaseText("Volunteer " + std::to_string(i))));
        groups->Add(group);
    }
    return groups;
}

std::int32_t CreditsPage::ShortestColumn(Ref<PanelList> columns)
{
    // Column 0 is the starting candidate, so the list must hold at least one panel; BuildColumns
    // adds one before it asks.
    std::int32_t best = 0;
    for (std::int32_t i = 1; i < columns->Count(); ++i)
        if ((*columns)[i]->GetCursor() < (*columns)[best]->GetCursor())
            best = i;
    return best;
}

// The order of the steps matters, because the panel's cursor is read twice on the way: once for
// Offset and once in BuildColumns. Columns is created in the initialiser list because BuildColumns
// and SetTheme use it without a null check.
CreditsPage::CreditsPage(Ref<MainMenu> menu, float x, float y, float scale) : MenuPage(menu), Columns(New<PanelList>())
{
    SetCornerTarget(MainMenu::kRootPage, kCornerIcon, kEscapeKey);
    MainPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    MainPanel->set_BatchLabels(true);

    MainPanel->AddHeading(TextId::CreditsCreatedBy);
    MainPanel->AddCentredText(BaseText("The Ombra Metro team"));
    MainPanel->AddCentredText(BaseText("with the Ombra engine"));
    MainPanel->AddCentredText(BaseText("built from its written specification"));
    MainPanel->AddHeading(TextId::CreditsArt);
    MainPanel->AddCentredText(BaseText("Drawn in code by the game's shape library"));
    MainPanel->AddHeading(TextId::Sound);
    MainPanel->AddCentredText(BaseText("Synthesised by the project's sound tools"));
    MainPanel->AddHeading(TextId::CreditsMusic);
    MainPanel->AddCentredText(BaseText("Generated as you play"));
    // Read here, while the cursor covers the opening block alone, so half of it is the middle of
    // that block: a cursor of 400 gives an Offset of (0, 200). Content added above this line
    // changes where the roll starts.
    Offset = Vector2(0.0f, 0.5f * MainPanel->GetCursor());
    MainPanel->AddLargeSpace();

    for (const RoleSection& section : kRoleSections)
    {
        MainPanel->AddHeading(section.heading);
        for (std::int32_t i = 0; i < section.rowCount; ++i)
            MainPanel->AddPairText(BaseText(section.rows[i][0]), BaseText(section.rows[i][1]));
    }
    MainPanel->AddLargeSpace();
    MainPanel->AddHeading(TextId::CreditsTranslations);

    // Has to run between the translations heading and the thanks: it hangs the columns at the
    // current cursor and then moves the cursor below them.
    BuildColumns();

    MainPanel->AddLargeSpace();
    MainPanel->AddHeading(TextId::CreditsThanks);
    MainPanel->AddCentredText(BaseText("Everyone who drew a line"));
    MainPanel->AddCentredText(BaseText("and everyone who waited for a train"));
    MainPanel->AddLargeSpace();
    MainPanel->AddHeading(TextId::CreditsPlayers);
    MainPanel->AddCentredText(BaseText("Every city"));
    MainPanel->AddCentredText(BaseText("is a puzzle"));
    MainPanel->AddCentredText(BaseText("of lines and people"));
    MainPanel->AddLargeSpace();
    MainPanel->AddLargeSpace();
    MainPanel->AddCentredText(BaseText("No passengers were harmed"));
    MainPanel->AddCentredText(BaseText("in the making of this game"));
    MainPanel->AddCentredText(BaseText("though some waited quite long"));
    MainPanel->AddLargeSpace();
    MainPanel->AddCentredText(BaseText("Made on Linux"));
    MainPanel->AddCentredText(BaseText("with Debian's libraries"));
    MainPanel->AddCentredText(BaseText("and free fonts"));
    MainPanel->AddLargeSpace();
    MainPanel->AddCentredText(BaseText(VersionLine()));
    MainPanel->UpdateContentPosition(0.0f, 0.0f);
    get_Front()->AddPanel(MainPanel);

    // The scroller and the hidden button get a panel of their own, because OnScrollMoved moves
    // MainPanel and they must not travel with the text.
    auto controls = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    const Vector2 start = TopPoint();
    const float height = MainPanel->get_Bounds().height;
    // The track is the content height less Offset: with a height of 3000 and an Offset of 200, the
    // end lies 2800 below the start value in y.
    const Vector2 end = start - (Vector2(0.0f, height) - Offset);
    Scroller = controls->AddSnapScroller(start.x, start.y, end.x, end.y);
    Ref<CreditsPage> self(this);
    Scroller->add_Moved(ScrollMovedHandler::FromCallable(
        [self](bool fast, Vector2 point, float fraction) { self->OnScrollMoved(fast, point, fraction); }));
    Scroller->add_ScrollFinished(ScrollFinishedHandler::FromCallable([self] { self->OnScrollFinished(); }));
    HiddenButton = controls->AddEmblemButton(quarn::MakeDelegate(self, &CreditsPage::OnHiddenButton));
    HiddenButton->SetPosition(kHiddenButtonX, kHiddenButtonY);
    HiddenButton->set_Rotation(kHiddenButtonRotation);
    // Stays hidden until Show decides by the number of showings.
    HiddenButton->set_IsVisible(false);
    get_Front()->AddPanelAt(controls, 0.0f, 0.0f);

    SetScale(scale);
    const float stageWidth = SceneFramework::ScreenManager->width;
    SetPosition(x - scale / kPageWidthShare * 2.0f * stageWidth, y);
}

// Fills the columns first and positions them afterwards, because the placing needs their final
// widths and heights.
void CreditsPage::BuildColumns()
{
    Ref<CreditList> groups = BuildTranslationCredits();
    auto column = [this] {
        auto panel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
        panel->set_BatchLabels(true);
        Columns->Add(panel);
    };
    column();
    if (!IsPhoneLayout() && groups->Count() > 1)
        column();
    // Each group raises the cursor of the column it joins, so the choice is made afresh for every
    // group and the columns stay close in height.
    for (const Ref<TranslationCredit>& group : *groups)
        group->AddToPanel((*Columns)[ShortestColumn(Columns)]);

    float tallest = 0.0f;
    float widths = 0.0f;
    for (const Ref<ScrollPanel>& panel : *Columns)
    {
        panel->UpdateContentPosition(0.0f, 0.0f);
        // MainPanel's cursor does not change inside this loop, so all columns start at the same
        // height. They become children of its content and therefore scroll with it.
        panel->SetPosition(0.0f, -(MainPanel->GetCursor() + kColumnGap));
        tallest = std::max(tallest, panel->get_Bounds().height);
        widths += panel->get_Bounds().width;
        MainPanel->GetContent()->AddChild(panel);
    }
    if (Columns->Count() == 2)
    {
        const float stage = SceneFramework::ScreenManager->width;
        // For a stage of 1000 and columns of 280 and 320, the gap is 400 / 2.5 x 0.7 = 112. The
        // left column's centre is then at 112 - 500 + 140 = -248 and the right one's at 500 - 112
        // - 160 = 228, which leaves 176 between them.
        const float gap = (stage - widths) / (2.0f + 0.5f) * 0.7f;
        Ref<ScrollPanel> left = (*Columns)[0];
        Ref<ScrollPanel> right = (*Columns)[1];
        left->set_X(gap - stage / 2.0f + left->get_Bounds().width / 2.0f);
        right->set_X(stage / 2.0f - gap - right->get_Bounds().width / 2.0f);
    }
    // The cursor is moved past the tallest column by hand, so that the sections added next start
    // below the columns and not over them.
    MainPanel->SetCursor(MainPanel->GetCursor() + tallest);
}

Vector2 CreditsPage::TopPoint()
{
    // Worked out anew on each call: the constructor asks before it sets the page's scale and
    // position, Show and RestartScroll ask afterwards.
    return LocalToPage(-Offset.x, -Offset.y, 0.0f, 0.0f);
}

void CreditsPage::SetTheme(Ref<MapTheme> theme)
{
    TwinLayerPanel::SetTheme(theme);
    // The columns hang in MainPanel's content and were not added to a layer themselves, so the
    // theme is handed to each of them here.
    for (const Ref<ScrollPanel>& panel : *Columns)
        panel->SetTheme(theme);
}

void CreditsPage::Update(Ref<TimeStep> step)
{
    MenuPage::Update(step);
    if (Scroller)
        Scroller->Update(step);
}

void CreditsPage::Show()
{
    Activate();
    // Places the panel directly, without the scroller, so the opening block is already in view
    // before RestartScroll runs. The sign of y is flipped as in OnScrollMoved.
    const Vector2 top = TopPoint();
    MainPanel->SetPosition(top.x, -top.y);
    // Counted before the test below: the first showing makes it 1 and keeps the button hidden, the
    // second makes it 2 and reveals it.
    ++OpenCount;
    HiddenButton->set_IsVisible(OpenCount > 1);
}

void CreditsPage::RestartScroll()
{
    if (!Scroller)
        return;
    // Both ends are computed again because those from the constructor predate the page's final
    // scale and position. The bounds are set before the scroller is put at the start and sent to
    // fraction 1, the end. A track of 2800 covered in 60 s averages about 47 units a second.
    const Vector2 start = TopPoint();
    const float height = MainPanel->get_Bounds().height;
    const Vector2 end = start - (Vector2(0.0f, height) - Offset);
    Scroller->SetBounds(start.x, start.y, end.x, end.y);
    Scroller->SetPosition(start.x, start.y);
    Scroller->ScrollTo(1.0f, kRollSeconds, 0.0f);
}

// The text stays where the roll stopped; the next Show puts it back at the start.
void CreditsPage::Hide()
{
    LockInput();
    if (Scroller)
        Scroller->StopScrollTo();
}

void CreditsPage::OnScrollMoved(bool /*fast*/, Vector2 point, float /*fraction*/)
{
    // The scroller's y runs opposite to the panel's: a point at y -500 puts the panel at y 500,
    // which brings later credits into view.
    MainPanel->SetPosition(point.x, -point.y);
}

void CreditsPage::OnHiddenButton(Ref<Button> /*button*/, Ref<SceneTouch> /*touch*/)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    Ref<MapPreview> preview = Menu->GetPreview();
    // Without a preview world the event is created with a null clock.
    Ref<WorldController> previewWorld = preview ? preview->GetWorld() : nullptr;
    // Posted before the map is looked up, so the event goes out even when no game follows.
    director->PostEvent(GameEvent::Create(kStartEvent, previewWorld ? previewWorld->GetClock() : nullptr, nullptr,
                                          director->GetDspTime(), 0.5f, 1.0f));
    Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(quarn::Str(kHiddenMapId));
    if (!map)
    {
        OmbraEngine::Debug::LogWarning(
            quarn::Str(std::string("CreditsPage: the map \"") + kHiddenMapId + "\" is not in the catalogue"));
        return;
    }
    auto world = New<WorldController>(map, nullptr, 0, false);
    Menu->StartGame(New<GameController>(kHiddenGameMode, nullptr, world, nullptr, false, nullptr));
}

}  // namespace Game

QUARN_DEFINE(Game::ICreditLine);
QUARN_DEFINE(Game::CreditTextLine);
QUARN_DEFINE(Game::CreditPairLine);
QUARN_DEFINE(Game::TranslationCredit);
QUARN_DEFINE(Game::CreditsPage);
