// ScrollPanel on the grid face (TextWidgetTestSupport.h: letters 10 wide,
// lines 20 tall, upper-case boxes 14, lower-case 10, '|' 50): rows in,
// cursor, row positions and the aligned rectangle out; bands, separators,
// the row operations' fonts and offsets, widths, the closed panel, the
// input lock, themes and the panel's focus group.

#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"

namespace GameTests::scroll_panel_tests
{

using Game::LocalizedString;
using Game::ScrollPanel;
using Game::StringKey;
using Game::TextId;
using Game::TextLabel;
using OmbraEngine::Color32;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;
using quarn::Str;

// What a layout case does, in order.
struct Op
{
    // Run switches on these values. Row puts a label on the list whose y values Run returns; the
    // other kinds act on the panel and return nothing.
    enum Kind
    {
        Row,
        BeginBand,
        EndBand,
        EndBandColoured,
        Space,
        Gap,
        EnsureGap,
        Separator,
    };
    // It has no default initialiser, while the fields below have theirs, so an Op is made from at
    // least a kind.
    Kind kind;
    const char* text = "";
    // Run reads it for Row alone, so Do and Separator can leave 0 here without choosing a row
    // type.
    std::int32_t rowType = ScrollPanel::kRowBlock;
    // For Space, Gap and EnsureGap this is the amount itself; for Row and Separator it is the gap
    // wanted above.
    float before = 0.0f;
    float after = 0.0f;
};

// The type comes last so that a plain block row needs only text and gaps: Row("ab", 0, 3) is a 20
// high row with a gap of 3 after it.
Op Row(const char* text, float before, float after, std::int32_t rowType = ScrollPanel::kRowBlock)
{
    return Op{Op::Row, text, rowType, before, after};
}
// The amount travels in the before field, which is where Run looks for it. BeginBand and the two
// EndBand kinds ignore it.
Op Do(Op::Kind kind, float amount = 0.0f)
{
    return Op{kind, "", 0, amount, 0.0f};
}

// Shared ground for the panel tests: makers for panels and texts, and Run, which plays a list of
// ops against a panel so that a layout case can be written as data. The focus tests below derive
// from it.
class ScrollPanelTest : public ::testing::Test
{
protected:
    // The panel gets no theme; tests that look at colours build their own panel with one. A null
    // group leaves the panel to run its own, while a group passed here stays the caller's.
    Ref<ScrollPanel> Panel(float width = 300.0f, bool growToFit = false, Ref<Game::FocusGroup> group = nullptr)
    {
        return New<ScrollPanel>(nullptr, growToFit, group, width);
    }
    LocalizedString Text(const char* text) { return LocalizedString(scene.english, Str(text)); }
    // Rows use the grid spec, so their sizes can be worked out by hand: "a\nb" is two lines and 40
    // high, "ab" is 20 wide and 20 high.
    Ref<TextLabel> AddRow(const Ref<ScrollPanel>& panel, const Op& op)
    {
        return panel->AddLocalizedRow(Text(op.text), scene.gridSpec, Game::UiPalette::Get(2), op.rowType, false,
                                      op.before, op.after);
    }
    // Runs the ops; the y of every row label, in order.
    std::vector<float> Run(const Ref<ScrollPanel>& panel, const std::vector<Op>& ops)
    {
        // The positions are read after the last op and not as each row is added, so a later op
        // that moved an earlier row would show up in the result.
        std::vector<float> ys;
        quarn::GcVector<Ref<TextLabel>> labels;
        for (const Op& op : ops)
        {
            switch (op.kind)
            {
            case Op::Row: labels.push_back(AddRow(panel, op)); break;
            case Op::BeginBand: panel->BeginBand(); break;
            case Op::EndBand: panel->EndBand(); break;
            case Op::EndBandColoured: panel->EndBand(Color32(1, 2, 3, 255)); break;
            case Op::Space: panel->AddSpace(op.before); break;
            case Op::Gap: panel->AddGap(op.before); break;
            case Op::EnsureGap: panel->EnsureGap(op.before); break;
            // The inset is fixed at 10, since it has no part in the cursor; the layout cases vary
            // just the two gaps.
            case Op::Separator: panel->AddSeparator(10.0f, op.before, op.after); break;
            }
        }
        for (const Ref<TextLabel>& label : labels)
            ys.push_back(label->get_Y());
        return ys;
    }

    // It supplies the English strings and the grid and empty font specs that the helpers above
    // pass on.
    text_widgets::TextWidgetScene scene;
};

// Unlike Do it fills both gaps: Separator(12, 6) asks for 12 above the line and leaves 6 below it.
Op Separator(float before, float after)
{
    return Op{Op::Separator, "", 0, before, after};
}

// The cursor already contains the gap after the last row, so a new row adds just what its own gap
// has in excess of that. With 3 after and 20 before, the cursor stands at 43, 17 is added and the
// row starts at 60. With 20 after and 3 before it stands at 60 and nothing is added.
TEST_F(ScrollPanelTest, RowsGoDownByTheCursorAndTheLargerGap)
{
    struct Case
    {
        const char* name;
        // Ops run in this order on a fresh panel, so no case depends on the one before it.
        std::vector<Op> ops;
        // One value for each Row op; bands, gaps and separators add none. Rows go down, so the
        // values are zero or negative.
        std::vector<float> ys;
        // The distance below the top as a positive number, with the last gap after included: a 50
        // high row with 3 after it gives 53.
        float cursor;
        // What the next row's gap before is measured against. It is 0 after a closed band,
        // although the gap after the band's rows is in the cursor: 60 + 3 = 63.
        float lastGap;
        // The share of the width that lies left of the panel's origin: 0.5 of 300 puts x at -150,
        // and 1 puts it at -300.
        float fx;
        // The same for the height, taken without the last gap after: 1 with a cursor of 53 and a
        // gap of 3 gives y = -50 and not -53.
        float fy;
        Rect view;
    };
    // Worked sums for the longer cases. Spaces and gaps: 20 + 5 + 7 = 32, ensuring 10 adds 3 to
    // the 7, and the row's own 4 adds nothing, so it starts at 35. Separator: the row ends at 23,
    // a gap of 12 adds 9, the line has no height of its own, and 6 after it gives 38. Band below a
    // row: both rows start at 25 and the larger of 40 + 3 and 20 + 3 counts, so the cursor ends at
    // 68.
    const std::vector<Case> cases = {
        {"gap after 3 then gap before 20: 20 apart",
         {Row("a\nb", 0, 3), Row("a\nb", 20, 0)},
         {0, -60},
         100,
         0,
         0.5f,
         0.5f,
         Rect(-150, -50, 300, 100)},
        {"gap after 20 then gap before 3: 20 apart",
         {Row("a\nb", 0, 20), Row("a\nb", 3, 0)},
         {0, -60},
         100,
         0,
         0,
         0,
         Rect(0, 0, 300, 100)},
        {"the first row gets no gap before it", {Row("ab", 50, 4)}, {0}, 24, 4, 0, 0, Rect(0, 0, 300, 20)},
        {"the content ends before the last gap after", {Row("|", 0, 3, 0)}, {0}, 53, 3, 1, 1, Rect(-300, -50, 300, 50)},
        {"type 0, one line: the tallest glyph box",
         {Row("Ab", 0, 0, 0), Row("ab", 0, 0, 0)},
         {0, -14},
         24,
         0,
         0,
         0,
         Rect(0, 0, 300, 24)},
        {"type 0, two lines: the label's height", {Row("a\nb", 0, 0, 0)}, {0}, 40, 0, 0, 0, Rect(0, 0, 300, 40)},
        {"type 2 overlays: no gap, no advance",
         {Row("ab", 0, 3), Row("xy", 10, 10, 2), Row("ab", 0, 0)},
         {0, -23, -23},
         43,
         0,
         0,
         0,
         Rect(0, 0, 300, 43)},
        {"a band of a 40 and a 60 high row: 60 and its gap after",
         {Do(Op::BeginBand), Row("a\nb", 0, 3), Row("a\nb\nc", 0, 3), Do(Op::EndBand)},
         {0, 0},
         63,
         0,
         0,
         0,
         Rect(0, 0, 300, 63)},
        {"a band below a row starts at the cursor",
         {Row("ab", 0, 5), Do(Op::BeginBand), Row("a\nb", 0, 3), Row("ab", 0, 3), Do(Op::EndBand)},
         {0, -25, -25},
         68,
         0,
         0,
         0,
         Rect(0, 0, 300, 68)},
        {"spaces, gaps and ensured gaps",
         {Row("ab", 0, 0), Do(Op::Space, 5), Do(Op::Gap, 7), Do(Op::EnsureGap, 10), Row("ab", 4, 0)},
         {0, -35},
         55,
         0,
         0,
         0,
         Rect(0, 0, 300, 55)},
        {"a separator takes the gap rule and its gap after",
         {Row("ab", 0, 3), Separator(12, 6), Row("ab", 0, 0)},
         {0, -38},
         58,
         0,
         0,
         0,
         Rect(0, 0, 300, 58)},
        {"an empty panel aligned at its centre", {}, {}, 0, 0, 0.5f, 0.5f, Rect(-150, 0, 300, 0)},
    };
    for (const Case& c : cases)
    {
        Ref<ScrollPanel> panel = Panel();
        EXPECT_EQ(Run(panel, c.ops), c.ys) << c.name;
        EXPECT_FLOAT_EQ(panel->GetCursor(), c.cursor) << c.name;
        EXPECT_FLOAT_EQ(panel->LastGap, c.lastGap) << c.name;
        // Each band that a case opens is closed again by its last op, so the field must be back at
        // its marker for no open band.
        EXPECT_FLOAT_EQ(panel->Band, ScrollPanel::kNoBand) << c.name;
        // Aligning comes after the cursor checks because it ends the layout: it fixes the
        // rectangle and closes the panel, as the last check of the loop shows.
        panel->UpdateContentPosition(c.fx, c.fy);
        const Rect view = panel->get_Bounds();
        EXPECT_EQ((std::vector<float>{view.x, view.y, view.width, view.height}),
                  (std::vector<float>{c.view.x, c.view.y, c.view.width, c.view.height}))
            << c.name;
        EXPECT_FLOAT_EQ(panel->GetContent()->get_X(), c.view.x) << c.name;
        // The content's y has the opposite sign of the rectangle's: a rectangle at y = -50 goes
        // with content at 50, from where the rows hang down.
        EXPECT_FLOAT_EQ(panel->GetContent()->get_Y(), -c.view.y) << c.name;
        EXPECT_FALSE(panel->IsOpen) << c.name;
    }
}

// Rows can be placed by the cursor alone because a label's origin is its top left corner. An
// anchor elsewhere would make its y depend on its own height.
TEST_F(ScrollPanelTest, RowsArePlacedByTheirTopLeftCorner)
{
    Ref<ScrollPanel> panel = Panel();
    Ref<TextLabel> label = AddRow(panel, Row("ab", 0, 0));
    EXPECT_FLOAT_EQ(label->get_AnchorX(), 0.0f);
    EXPECT_FLOAT_EQ(label->get_AnchorY(), 1.0f);
    const Rect rect = label->GetTextRect();
    // Two letters of 10 give the width of 20, and the one line reaches from 0 down to -20.
    EXPECT_EQ((std::vector<float>{rect.x, rect.y, rect.width, rect.height}), (std::vector<float>{0, -20, 20, 20}));
    EXPECT_EQ(label->get_Container().Get(), panel->GetContent().Get());
    EXPECT_EQ(panel->Labels->Count(), 1);
    EXPECT_EQ(label->get_RenderGroup(), Game::AppMain::instance->stageLayers->GetLayer25Index());
}

// A label without lines has a height of 0, so the cursor moves by the gap after alone: 0 + 3 = 3.
TEST_F(ScrollPanelTest, ATextThatLaysOutToNoLineTakesNoRoom)
{
    Ref<ScrollPanel> panel = Panel();
    panel->AddLocalizedRow(Text(""), scene.emptySpec, Game::UiPalette::Get(2), ScrollPanel::kRowText, false, 0.0f,
                           3.0f);
    EXPECT_FLOAT_EQ(panel->GetCursor(), 3.0f);
}

TEST_F(ScrollPanelTest, AColouredBandDrawsBehindItsRowsAndAnUncolouredOneDrawsNothing)
{
    Ref<ScrollPanel> plain = Panel();
    Run(plain, {Do(Op::BeginBand), Row("a\nb", 0, 3), Row("a\nb\nc", 0, 3), Do(Op::EndBand)});
    // The two children are the two labels; a band without a colour adds no node for itself.
    EXPECT_EQ(plain->GetContent()->get_ChildCount(), 2);

    Ref<ScrollPanel> panel = Panel();
    Run(panel, {Row("ab", 0, 5), Do(Op::BeginBand), Row("a\nb", 0, 3), Do(Op::EndBandColoured)});
    // Two labels and the band's mesh. The mesh is made when the band closes, as its height is not
    // known earlier, so it is the last child. It lies behind the rows by its render group and not
    // by its place among the children.
    ASSERT_EQ(panel->GetContent()->get_ChildCount(), 3);
    Ref<Game::MeshNode> band = quarn::As<Game::MeshNode>(panel->GetContent()->GetChildAt(2));
    ASSERT_TRUE(band);
    // The band starts at the cursor left by the first row, 20 + 5.
    EXPECT_FLOAT_EQ(band->get_Y(), -25.0f);
    EXPECT_EQ(band->get_Color().b, 3);
    EXPECT_EQ(band->get_RenderGroup(), panel->BackLayer);
    const Rect bounds = band->get_Bounds();
    EXPECT_NEAR(bounds.width, 300.0f, 1e-3f);
    // The gap after the row belongs to the coloured area: 40 + 3. The cursor then moves by the
    // same 43, from 25 to 68.
    EXPECT_NEAR(bounds.height, 43.0f, 1e-3f);
    EXPECT_FLOAT_EQ(panel->GetCursor(), 68.0f);

    // Nothing open: EndBand does nothing; BeginBand closes an open band first.
    Ref<ScrollPanel> idle = Panel();
    idle->EndBand(Color32(1, 2, 3, 255));
    EXPECT_FLOAT_EQ(idle->GetCursor(), 0.0f);
    // The second BeginBand must first bank the open band's 40, or the next row would lie on top of
    // the first one.
    Run(idle, {Do(Op::BeginBand), Row("a\nb", 0, 0), Do(Op::BeginBand)});
    EXPECT_FLOAT_EQ(idle->GetCursor(), 40.0f);
    // An open band with no rows yet is 0 high, which differs from the marker for no band.
    EXPECT_FLOAT_EQ(idle->Band, 0.0f);
}

// The separator is drawn in the second colour of palette entry 2 and sticks out on both sides of
// the 300 wide panel by its inset of 10, so it runs from -10 to 310.
TEST_F(ScrollPanelTest, ASeparatorIsADashedInkLineAcrossThePanelAndItsInsets)
{
    Ref<ScrollPanel> panel = New<ScrollPanel>(text_widgets::Theme(Color32(20, 20, 20, 255)), false, nullptr, 300.0f);
    panel->AddSeparator(10.0f, 0.0f, 6.0f);
    ASSERT_EQ(panel->GetContent()->get_ChildCount(), 1);
    Ref<Game::MeshNode> line = quarn::As<Game::MeshNode>(panel->GetContent()->GetChildAt(0));
    ASSERT_TRUE(line);
    const Color32 ink = Game::UiPalette::Get(2)->get_Second();
    // The alpha is left out of the comparison; just red, green and blue must match the ink.
    EXPECT_EQ((std::vector<int>{line->get_Color().r, line->get_Color().g, line->get_Color().b}),
              (std::vector<int>{ink.r, ink.g, ink.b}));
    EXPECT_EQ(line->get_RenderGroup(), panel->RowLayer);
    const Rect bounds = line->get_Bounds();
    EXPECT_GE(bounds.get_xMin(), -11.0f);
    EXPECT_LE(bounds.get_xMin(), -9.0f);
    // Dashes and gaps repeat every 8, which makes 40 repeats in 320. The last dash runs from 302
    // to 307 and a gap fills the rest, so the mesh may end short of 310.
    EXPECT_GE(bounds.get_xMax(), 305.0f) << "dashes of 5 with gaps of 3 reach the far inset";
    EXPECT_LE(bounds.get_xMax(), 311.0f);
    EXPECT_FLOAT_EQ(panel->GetCursor(), 6.0f);
    EXPECT_FLOAT_EQ(panel->LastGap, 6.0f);
}

// The rows go into one panel in turn, so each position depends on those before it. Reordering the
// calls changes the expected numbers.
TEST_F(ScrollPanelTest, TheRowOperationsChooseTheirFontsGapsAndOffsets)
{
    text_widgets::SetText(scene.english, 4001, "Title");
    Ref<ScrollPanel> panel = Panel();
    Ref<TextLabel> label = panel->AddLabel(Text("ab"), nullptr, false, 0.0f, 3.0f);
    EXPECT_EQ(label->GetFont().Get(), Game::FontSlots::Get(21).Get());

    Ref<TextLabel> heading = panel->AddHeading(TextId{4001});
    EXPECT_EQ(heading->GetFont().Get(), Game::FontSlots::Get(11).Get());
    EXPECT_EQ(Utf8(heading->get_Text()), "Title");
    EXPECT_FLOAT_EQ(heading->get_AnchorX(), 0.5f);
    EXPECT_FLOAT_EQ(heading->get_Y(), -40.0f) << "gap 20 after the label's 3";
    // The heading starts at 40, is one line of 20 high and leaves a gap of 3.
    EXPECT_FLOAT_EQ(panel->GetCursor(), 63.0f);

    Ref<TextLabel> text = panel->AddText(StringKey::FromTextId(TextId{4001}), nullptr, ScrollPanel::kRowBlock, 0, 0);
    EXPECT_EQ(text->GetFont().Get(), Game::FontSlots::Get(0).Get());
    EXPECT_EQ(text->WrapWidth, TextLabel::kNoWrap);

    Ref<TextLabel> centred = panel->AddCentredText(Text("abcd"));
    EXPECT_EQ(centred->GetFont().Get(), Game::FontSlots::Get(17).Get());
    // Centred on the panel's zero line and not within its width: four letters are 40 wide, so the
    // left edge is at -20.
    EXPECT_FLOAT_EQ(centred->get_X(), -20.0f);

    const float before = panel->GetCursor();
    Ref<ScrollPanel::LabelList> right = panel->AddRightText(Text("abc"));
    ASSERT_EQ(right->Count(), 1);
    // The text ends 10 left of the zero line: three letters of 10 start at -10 - 30 = -40.
    EXPECT_FLOAT_EQ((*right)[0]->get_X(), -40.0f);
    EXPECT_FLOAT_EQ((*right)[0]->get_Y(), -before);

    // Remembered because both texts of a pair share this top, while the cursor moves on in
    // between.
    const float pairTop = panel->GetCursor();
    Ref<ScrollPanel::LabelList> pair = panel->AddPairText(Text("Score"), Text("120"));
    ASSERT_EQ(pair->Count(), 2);
    EXPECT_EQ(Utf8((*pair)[0]->get_Text()), "Score");
    // The left text ends 10 before the middle, -10 - 50 = -60, and the right one starts 10 after
    // it, which leaves 20 between them whatever their lengths.
    EXPECT_FLOAT_EQ((*pair)[0]->get_X(), -60.0f);
    EXPECT_FLOAT_EQ((*pair)[0]->get_Y(), -pairTop);
    EXPECT_EQ(Utf8((*pair)[1]->get_Text()), "120");
    EXPECT_EQ((*pair)[1]->GetFont().Get(), Game::FontSlots::Get(19).Get());
    EXPECT_FLOAT_EQ((*pair)[1]->get_X(), 10.0f);
    // The right text has another font slot and is set 3 lower than the left one.
    EXPECT_FLOAT_EQ((*pair)[1]->get_Y(), -pairTop - 3.0f);
    EXPECT_FLOAT_EQ(panel->GetCursor(), pairTop + 23.0f) << "only the left text advances";
    // Label, heading, text, centred text, right text and the two of the pair: both halves of a
    // pair are counted.
    EXPECT_EQ(panel->Labels->Count(), 7);
}

TEST_F(ScrollPanelTest, KeyRowsWrapAtThePanelWidthSnapAndBatchInTheContent)
{
    text_widgets::SetText(scene.english, 4001, "ab cd ef");
    Ref<ScrollPanel> panel = Panel(30.0f);
    // Switched on before the row is added, since the row's batch key is checked below for the
    // content as its transform node.
    panel->set_BatchLabels(true);
    Ref<TextLabel> label = panel->AddTextRow(StringKey::FromTextId(TextId{4001}), scene.gridSpec,
                                             Game::UiPalette::Get(2), ScrollPanel::kRowBlock, true, true, 0, 0);
    // Each line holds two letters and the space after them, 30 in all, so the space stays at the
    // end of its line. Three lines of 20 give the cursor of 60.
    EXPECT_EQ(Utf8(label->get_Text()), "ab \ncd \nef");
    EXPECT_TRUE(label->get_PixelSnap());
    EXPECT_EQ(label->get_Key().transformNode.Get(), static_cast<Game::SceneNode*>(panel->GetContent().Get()));
    EXPECT_FLOAT_EQ(panel->GetCursor(), 60.0f);

    Ref<TextLabel> keyed = panel->AddLabelKey(StringKey::FromTextId(TextId{4001}), nullptr, true, 0, 0);
    EXPECT_FLOAT_EQ(keyed->WrapWidth, 30.0f);
    EXPECT_EQ(keyed->GetFont().Get(), Game::FontSlots::Get(21).Get());
}

// The panel's width and the widest label are separate values: a panel fixed at 500 keeps 500 while
// it reports a label of 700.
TEST_F(ScrollPanelTest, TheWidthGrowsFromZeroOrToFitAndTheWidestLabelIsKnown)
{
    struct Case
    {
        const char* name;
        float width;
        bool growToFit;
        float after;
    };
    // The row is 70 letters, 700 wide.
    const std::vector<Case> cases = {
        {"a fixed width stays", 500.0f, false, 500.0f},
        {"a width of 0 takes the first row's", 0.0f, false, 700.0f},
        {"growing to fit", 500.0f, true, 700.0f},
        {"a wider panel does not shrink", 900.0f, true, 900.0f},
    };
    const std::string wide(70, 'a');
    for (const Case& c : cases)
    {
        Ref<ScrollPanel> panel = Panel(c.width, c.growToFit);
        AddRow(panel, Row(wide.c_str(), 0, 0));
        // A second, 20 wide row must change neither value. It would catch a panel that takes the
        // width of the latest row instead of the largest.
        AddRow(panel, Row("ab", 0, 0));
        EXPECT_FLOAT_EQ(panel->get_Width(), c.after) << c.name;
        EXPECT_FLOAT_EQ(panel->GetMaxLabelWidth(), 700.0f) << c.name;
    }
    // With no labels the widest one counts as 0.
    EXPECT_FLOAT_EQ(Panel()->GetMaxLabelWidth(), 0.0f);
}

// Aligning closes the panel for further alignment but not for rows. Those still go to the cursor,
// outside the rectangle already fixed, until Clear opens the panel again.
TEST_F(ScrollPanelTest, AClosedPanelTakesRowsAtTheCursorWithoutAligningAgain)
{
    LogCapture log;
    Ref<ScrollPanel> panel = Panel();
    AddRow(panel, Row("ab", 0, 3));
    panel->UpdateContentPosition(0.0f, 0.0f);
    const Rect aligned = panel->get_Bounds();

    Ref<TextLabel> late = AddRow(panel, Row("ab", 0, 3));
    panel->AddSeparator(0.0f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(late->get_Y(), -23.0f) << "added at the cursor all the same";
    EXPECT_EQ(panel->Labels->Count(), 2);
    // The late row goes from 23 to 43 and leaves 3, and the separator adds its gap of 2: 48.
    EXPECT_FLOAT_EQ(panel->GetCursor(), 48.0f);
    panel->UpdateContentPosition(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(panel->get_Bounds().x, aligned.x) << "a second alignment changes nothing";
    EXPECT_FLOAT_EQ(panel->get_Bounds().height, aligned.height);
    EXPECT_TRUE(log.Texts().empty()) << "the failed assertion is silent";

    panel->Clear();
    EXPECT_TRUE(panel->IsOpen);
    EXPECT_EQ(panel->GetContent()->get_ChildCount(), 0);
    EXPECT_EQ(panel->Labels->Count(), 0);
    EXPECT_FLOAT_EQ(panel->GetCursor(), 0.0f);
    EXPECT_FLOAT_EQ(panel->get_Bounds().height, aligned.height) << "Clear keeps the rectangle";
    // The gap of 9 is dropped because Clear has made this the first row again, so the new
    // rectangle is 40 high and half of that lies below zero.
    AddRow(panel, Row("a\nb", 9, 3));
    panel->UpdateContentPosition(0.5f, 0.5f);
    EXPECT_EQ((std::vector<float>{panel->get_Bounds().x, panel->get_Bounds().y, panel->get_Bounds().height}),
              (std::vector<float>{-150.0f, -20.0f, 40.0f}));
}

// A widget that counts the calls of the operations panels make on items.
class ProbeWidget final : public Game::Widget
{
public:
    // Counts the calls and not the changes: adding an item to an unlocked panel already makes one
    // call.
    std::int32_t lockCalls = 0;
    std::int32_t themeCalls = 0;
    Ref<Game::MapTheme> theme;

    void OnInputLockChanged() override { ++lockCalls; }
    // Keeps the latest theme and the number of calls, so a test can tell a theme that was handed
    // down from one that was just there.
    void SetTheme(Ref<Game::MapTheme> value) override
    {
        theme = value;
        ++themeCalls;
    }

    // Goes with the QUARN_DEFINE for this class at the end of the file, outside the namespaces.
    QUARN_CLASS("GameTests", ProbeWidget, Game::Widget) {}
};

TEST_F(ScrollPanelTest, ItemsTakeThePanelsLockAndThemes)
{
    Ref<Game::MapTheme> light = text_widgets::Theme(Color32(250, 250, 250, 255));
    Ref<Game::MapTheme> dark = text_widgets::Theme(Color32(20, 20, 20, 255));
    Ref<ScrollPanel> panel = New<ScrollPanel>(light, false, nullptr, 300.0f);
    auto first = New<ProbeWidget>();
    panel->AddItemAt(first, 12.0f, -7.0f);
    // The call comes with the adding, even though the lock does not change from its unlocked
    // state.
    EXPECT_EQ(first->lockCalls, 1);
    EXPECT_FALSE(first->get_InputLocked());
    EXPECT_FLOAT_EQ(first->get_X(), 12.0f);
    EXPECT_FLOAT_EQ(first->get_Y(), -7.0f);

    panel->set_InputLocked(true);
    EXPECT_TRUE(first->get_InputLocked());
    EXPECT_EQ(first->lockCalls, 2);
    // Locking also switches the panel's focus handling off, and unlocking further down switches it
    // on again.
    EXPECT_FALSE(panel->get_FocusActive());
    panel->set_InputLocked(true);
    EXPECT_EQ(first->lockCalls, 2) << "an unchanged lock is not handed down";

    auto second = New<ProbeWidget>();
    panel->AddItemAt(second, 0.0f, 0.0f);
    EXPECT_TRUE(second->get_InputLocked()) << "a new item takes the panel's lock";
    panel->set_InputLocked(false);
    EXPECT_TRUE(panel->get_FocusActive());

    Ref<TextLabel> label = AddRow(panel, Row("ab", 0, 0));
    const Color32 lightInk = label->get_Color();
    panel->SetTheme(dark);
    EXPECT_EQ(first->theme.Get(), dark.Get());
    // One call in total: SetTheme made it, and adding the item handed over no theme.
    EXPECT_EQ(second->themeCalls, 1);
    EXPECT_EQ(label->GetTheme().Get(), dark.Get());
    EXPECT_NE(label->get_Color().r, lightInk.r) << "the label is coloured again";
    EXPECT_EQ(panel->GetThemeContext().Get(), light.Get()) << "the panel's own theme stays";

    panel->RemoveItem(first);
    EXPECT_EQ(panel->Items->Count(), 1);
    EXPECT_FALSE(first->get_Container());

    // Built outside the panel, so AddLabelAt has to enter it in the label list. It takes the
    // position as given, here even above the top, and does not ask the cursor.
    auto free = New<TextLabel>(nullptr, scene.english, Str("ab"), scene.gridSpec, Game::UiPalette::Get(2), false, 0,
                               0.0f, 1, nullptr);
    panel->AddLabelAt(free, 5.0f, 6.0f);
    EXPECT_EQ(panel->Labels->Count(), 2);
    EXPECT_FLOAT_EQ(free->get_Y(), 6.0f);
}

// An icon button is placed by its centre. Half its height goes below the cursor for the centre and
// the full height is then added: after the text row the cursor is 40, the centre lies at -60 and
// the cursor ends at 80.
TEST_F(ScrollPanelTest, AnIconButtonRowAdvancesByItsHeightWithoutTheGapRule)
{
    struct Case
    {
        const char* name;
        bool textFirst;  // a row "ab" with gap after 20 first
        bool groupGiven;
        bool locked;
        // The width of 20 is the button's right edge, as its centre sits at x = 0 and half of 40
        // lies to the right. The 20 wide text row leads to the same number.
        float cursor, y, lastGap, width;
    };
    // A 40 icon: bounds (-20, -20, 40, 40); the button's top edge at the cursor.
    const Case cases[] = {
        {"the first row of an unsized panel", false, false, false, 40.0f, -20.0f, 0.0f, 20.0f},
        {"after a text row: no gap rule, the gap after stays", true, false, false, 80.0f, -60.0f, 20.0f, 20.0f},
        {"a group handed in and a locked panel", false, true, true, 40.0f, -20.0f, 0.0f, 20.0f},
    };
    Ref<Game::MapTheme> light = text_widgets::Theme(Color32(250, 250, 250, 255));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Game::FocusGroup> given = c.groupGiven ? New<Game::FocusGroup>() : nullptr;
        Ref<ScrollPanel> panel = Panel(0.0f, false, given);
        // Locked before the button exists, so the button has to pick the lock up when it is added.
        panel->set_InputLocked(c.locked);
        if (c.textFirst)
            AddRow(panel, Row("ab", 0, 20));
        auto icon = New<Game::IconWidget>(light, Game::IconWidget::kSun, Game::UiPalette::Get(2), false, 0, 40.0f);
        Ref<Game::IconButton> button = panel->AddIconButton(icon, nullptr, 13, 5.0f);
        EXPECT_FLOAT_EQ(panel->GetCursor(), c.cursor);
        EXPECT_FLOAT_EQ(panel->LastGap, c.lastGap);
        EXPECT_FLOAT_EQ(panel->get_Width(), c.width);
        EXPECT_FLOAT_EQ(button->get_X(), 0.0f);
        EXPECT_FLOAT_EQ(button->get_Y(), c.y);
        EXPECT_EQ(button->get_Icon().Get(), icon.Get());
        EXPECT_EQ(button->get_Key(), 13);
        EXPECT_EQ(button->get_InputLocked(), c.locked);
        const Rect hit = button->get_HitRect();
        EXPECT_FLOAT_EQ(hit.x, -25.0f) << "the touch margin on every side";
        // The margin of 5 counts on both sides: 40 + 5 + 5.
        EXPECT_FLOAT_EQ(hit.width, 50.0f);
        EXPECT_EQ(button->get_Container().Get(), panel->GetContent().Get());
        EXPECT_TRUE(panel->Items->Contains(button));
        // Fatal, because the checks below go through this pointer.
        ASSERT_TRUE(panel->Group);
        EXPECT_EQ(panel->OwnsGroup, !c.groupGiven);
        if (c.groupGiven)
        {
            EXPECT_EQ(panel->Group.Get(), given.Get());
        }
        EXPECT_TRUE(panel->Group->get_Members()->Contains(button));
    }
}

class ScrollPanelFocusTest : public ScrollPanelTest
{
protected:
    // The widgets must hang on a real stage here, since the test waits for the framework's
    // per-frame update.
    ScrollPanelFocusTest() : stage(scene2d::StageOnFramework()) {}

    // A panel on the stage whose group (its own, or one handed in) holds
    // button A over the origin; the trace of one touch on A. A takes no
    // touches itself (a touch it takes updates its group's focus), so only
    // the panel's per-frame update can give it the focus.
    std::vector<std::string> TouchA(bool ownGroup, bool locked, bool focusActive)
    {
        // The button needs its group when it is built, so the test makes the group in both modes.
        // In own mode it is put into the panel's field, which leaves OwnsGroup as the constructor
        // set it.
        auto group = New<Game::FocusGroup>();
        Ref<ScrollPanel> panel = ownGroup ? Panel() : Panel(300.0f, false, group);
        if (ownGroup)
            panel->Group = group;
        Ref<widgets::TraceButton> button = New<widgets::TraceButton>(group, 'A', 0.0f, 0.0f, 0);
        panel->AddItemAt(button, 0.0f, 0.0f);
        stage->AddChild(panel);
        button->DisableTouch();
        panel->set_InputLocked(locked);
        // Set after the lock, since set_InputLocked changes the focus flag too, and just to switch
        // it off: a locked panel must be left with the state that its lock gave it.
        if (!focusActive)
            panel->set_FocusActive(false);
        // Cleared after the set-up, so the trace returned holds what the one touch caused.
        widgets::s_Trace.clear();
        widgets::s_Recorded = {"focus+"};
        scene.widgets.Run({widgets::Finger(OmbraEngine::TouchPhase::Began, 0.0f, 0.0f)});
        // Taken off so that a later call does not run this panel and its button A as well.
        stage->RemoveChild(panel);
        return widgets::s_Trace;
    }

    quarn::Handle<Game::Stage> stage;
};

TEST_F(ScrollPanelFocusTest, ThePanelRunsOnlyItsOwnGroupAndOnlyWhileFocusIsActive)
{
    EXPECT_EQ(TouchA(true, false, true), (std::vector<std::string>{"A:focus+"}));
    EXPECT_EQ(TouchA(true, true, true), (std::vector<std::string>{})) << "locked";
    EXPECT_EQ(TouchA(true, false, false), (std::vector<std::string>{})) << "focus switched off";
    EXPECT_EQ(TouchA(false, false, true), (std::vector<std::string>{})) << "a group handed in";
}

// A panel may reset a group that was handed in, but releasing its members is left to whoever owns
// it. Clear follows the same line: the panel's item list is emptied either way, but a group from
// outside still holds its button.
TEST_F(ScrollPanelFocusTest, ClearAndDisposeTouchOnlyTheGroupThePanelOwns)
{
    widgets::s_Recorded = {"release", "reset"};
    for (const bool own : {true, false})
    {
        auto group = New<Game::FocusGroup>();
        Ref<ScrollPanel> panel = own ? Panel() : Panel(300.0f, false, group);
        if (own)
            panel->Group = group;
        // Checked after Group was assigned: ownership follows from what the constructor got and
        // not from which group sits in the field.
        EXPECT_EQ(panel->OwnsGroup, own);
        panel->AddItemAt(New<widgets::TraceButton>(group, 'B', 0.0f, 0.0f, 0), 0.0f, 0.0f);
        widgets::s_Trace.clear();
        panel->ResetGroup(false);
        panel->DisposeGroup();
        EXPECT_EQ(widgets::s_Trace,
                  own ? (std::vector<std::string>{"B:reset", "B:release"}) : (std::vector<std::string>{"B:reset"}))
            << (own ? "own group" : "group handed in");
        panel->Clear();
        EXPECT_EQ(group->get_Members()->Count(), own ? 0 : 1);
        EXPECT_EQ(panel->Items->Count(), 0);
    }
}

}  // namespace GameTests::scroll_panel_tests

QUARN_DEFINE(GameTests::scroll_panel_tests::ProbeWidget);
