// Labels off stage (their drawing is tested in the player): text changes and
// when they lay out, anchors and alignment with the text rectangle, the
// face's offsets, replacing the face, labels without a face, and the fixed
// texts.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/Tests/Scene2D/Text/TextFixture.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::label_node_tests
{

using Game::FontFace;
using Game::LabelNode;
using Game::LetterQuadLine;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::Ref;
using quarn::Str;

// A face that lays every text out into the lines it was given (one quad
// per line covering the line's bounds), counting its calls.
class ScriptedFace final : public FontFace
{
public:
    using FontFace::FontFace;

    // One line is made from each entry, in fresh arrays on every layout, so labels sharing a face
    // do not share quads.
    std::vector<Rect> bounds;
    std::int32_t layouts = 0;
    // Counted apart from layouts, so that a test can tell a new layout of the same text from a
    // change of text.
    std::int32_t textChanges = 0;
    // Starts at -1, which is neither of the directions the tests pass (0 and 1), so it also shows
    // that no layout has run.
    std::int32_t lastDirection = -1;

    Ref<Game::GlyphInfo> GetGlyph(std::int32_t) override { return nullptr; }
    float GetCapitalHeight() override { return 0.0f; }
    void LabelTextChanged(Ref<LabelNode>) override { ++textChanges; }
    Ref<LineArray> LayoutText(Ref<quarn::String> text, Ref<Game::TextSpacing>, std::int32_t rightToLeft) override
    {
        // Raised before the counters move, so a null text never counts as a layout.
        if (!text)
            quarn::Throw<quarn::NullReferenceException>();
        ++layouts;
        lastDirection = rightToLeft;
        auto lines = LineArray::New(static_cast<std::int32_t>(bounds.size()));
        for (std::int32_t i = 0; i < lines->Length(); ++i)
        {
            LetterQuadLine& line = (*lines)[i];
            // Line and quad get the same rectangle, so the quad's corners show directly how far
            // the label shifted that line.
            line.bounds = bounds[static_cast<std::size_t>(i)];
            line.quadCount = 1;
            line.quads = quarn::Array<Game::LetterQuad>::New(1);
            (*line.quads)[0].charInfo = quarn::New<Game::GlyphInfo>();
            (*line.quads)[0].rect = line.bounds;
        }
        return lines;
    }

    QUARN_CLASS("GameTests", ScriptedFace, FontFace) {}
};

class LabelsOffStage : public ::testing::Test
{
protected:
    void SetUp() override { text_fixture::SetScales(); }
    void TearDown() override { text_fixture::ClearScales(); }

    static Ref<ScriptedFace> Scripted(std::vector<Rect> lineBounds, float offsetX = 0.0f, float offsetY = 0.0f)
    {
        auto face =
            quarn::New<ScriptedFace>(Str("Scripted"), quarn::New<Game::TextSpacing>(0.0f, 0.0f), offsetX, offsetY);
        // The constructor used above takes spacing and offsets but no region, so the region is set
        // afterwards. Region and bounds must both be there before a label is made, because a label
        // lays its text out while it is being constructed.
        face->set_Region(text_fixture::Region());
        face->bounds = std::move(lineBounds);
        return face;
    }
    static Ref<LabelNode> Label(const Ref<FontFace>& face, const char* text)
    {
        // A null text is passed on as a null string, so that tests can construct a label with it.
        // The last argument is the spacing; null selects the shared default.
        return quarn::New<LabelNode>(face, text ? Str(text) : nullptr, 0, 0, 0, nullptr);
    }
};

TEST_F(LabelsOffStage, TheTextRectangleFollowsTheAnchors)
{
    // "AB" of the fixture face: one line (0, -10, 6.5, 10).
    Ref<LabelNode> label = Label(text_fixture::Face(), "AB");
    // Counts glyph quads, one each for "A" and "B", not lines.
    EXPECT_EQ(label->elementCount, 2);
    struct Case
    {
        float anchorX, anchorY;
        Rect textRect;
        Vector2 firstTopLeft;  // A's box (0, -8, 4, 6), aligned
    };
    // The rectangle's origin is minus anchor times size: at 0.5 that is -3.25 and -5. The line
    // hangs from 0 down to -10, so glyphs move up by 10 x (1 - anchorY). The top of A, at -8 + 6 =
    // -2, ends at 8, 3 and -2 for anchors 0, 0.5 and 1.
    const Case cases[] = {
        {0.0f, 0.0f, Rect(0, 0, 6.5f, 10), Vector2(0, 8)},
        {0.5f, 0.5f, Rect(-3.25f, -5, 6.5f, 10), Vector2(-3.25f, 3)},
        {1.0f, 1.0f, Rect(-6.5f, -10, 6.5f, 10), Vector2(-6.5f, -2)},
        {0.0f, 1.0f, Rect(0, -10, 6.5f, 10), Vector2(0, -2)},
    };
    for (const Case& c : cases)
    {
        label->SetAnchor(c.anchorX, c.anchorY);
        // Has to come before the corners are read: SetAnchor leaves the realignment pending until
        // the rectangle is asked for. One label serves all rows, so shifts must not add up either;
        // the last row is back at x = 0.
        const Rect rect = label->GetTextRect();
        const std::string name = std::to_string(c.anchorX) + ", " + std::to_string(c.anchorY);
        EXPECT_EQ(rect.x, c.textRect.x) << name;
        EXPECT_EQ(rect.y, c.textRect.y) << name;
        EXPECT_EQ(rect.width, c.textRect.width) << name;
        EXPECT_EQ(rect.height, c.textRect.height) << name;
        const Game::LetterQuad& a = (*(*label->get_Lines())[0].quads)[0];
        EXPECT_EQ(a.topLeft.x, c.firstTopLeft.x) << name;
        EXPECT_EQ(a.topLeft.y, c.firstTopLeft.y) << name;
        EXPECT_EQ(a.bottomRight.x, c.firstTopLeft.x + 4.0f) << name;
        EXPECT_EQ(a.bottomRight.y, c.firstTopLeft.y - 6.0f) << name;
    }
    EXPECT_EQ(label->get_Anchor(), Vector2(0.0f, 1.0f));
}

TEST_F(LabelsOffStage, EachLineIsAlignedOnItsOwnAndTheFaceOffsetsMoveOnlyTheCorners)
{
    // Lines 10 and 20 wide; the face's offsets (2, 1) at 2 display pixels
    // per point and 2 asset pixels per point are stored as they are.
    Ref<ScriptedFace> face = Scripted({Rect(3, -10, 10, 10), Rect(0, -20, 20, 10)}, 2.0f, 1.0f);
    Ref<LabelNode> label = Label(face, "two lines");
    const Rect rect = label->GetTextRect();
    // With the default centre anchor, x is -20 / 2, from the widest line. The face's offset of 2
    // is left out, otherwise this would be -8.
    EXPECT_EQ(rect.x, -10.0f);
    EXPECT_EQ(rect.width, 20.0f);
    EXPECT_EQ(rect.y, -10.0f);
    EXPECT_EQ(rect.height, 20.0f);
    // Shifts -5 and -10 (the line's x is not used), -(-20 + 10) = +10 up,
    // then the offsets.
    const Game::LetterQuad& first = (*(*label->get_Lines())[0].quads)[0];
    // Horizontal shifts differ by line but the vertical one is shared, so the lines keep touching:
    // the first one's bottom and the second one's top both end at 1.
    const Game::LetterQuad& second = (*(*label->get_Lines())[1].quads)[0];
    EXPECT_EQ(first.topLeft, Vector2(3 - 5 + 2, 0 + 10 + 1));
    EXPECT_EQ(first.bottomRight, Vector2(13 - 5 + 2, -10 + 10 + 1));
    EXPECT_EQ(second.topLeft, Vector2(0 - 10 + 2, -10 + 10 + 1));
    EXPECT_EQ(second.bottomLeft, Vector2(0 - 10 + 2, -20 + 10 + 1));
}

TEST_F(LabelsOffStage, AlignmentIsAnchorXAndOtherValuesAreIgnored)
{
    Ref<LabelNode> label = Label(Scripted({Rect(0, -10, 10, 10)}), "x");
    EXPECT_EQ(label->get_Alignment(), 0);
    struct Case
    {
        std::int32_t set;
        float anchorX;
        std::int32_t read;
    };
    // The rows build on each other: 3 and -1 are ignored, so they still read the anchor of 1 left
    // by the row that set 2. Moving a row changes what the next ones expect.
    const Case cases[] = {{1, 0.0f, 1}, {2, 1.0f, 2}, {3, 1.0f, 2}, {-1, 1.0f, 2}, {0, 0.5f, 0}};
    for (const Case& c : cases)
    {
        label->set_Alignment(c.set);
        EXPECT_EQ(label->get_AnchorX(), c.anchorX) << c.set;
        EXPECT_EQ(label->get_Alignment(), c.read) << c.set;
    }
    label->set_AnchorX(0.25f);
    // 3 is what an anchor other than 0, 0.5 or 1 reads as; it can be read but not set.
    EXPECT_EQ(label->get_Alignment(), 3);
    // An anchor change is applied when the rectangle is asked for.
    EXPECT_TRUE(label->textRectDirty);
    // Minus 0.25 x the width of 10.
    EXPECT_EQ(label->GetTextRect().x, -2.5f);
    EXPECT_FALSE(label->textRectDirty);
    label->textRectDirty = false;
    // Setting the anchor it already has must not mark the rectangle for another update.
    label->set_AnchorX(0.25f);
    EXPECT_FALSE(label->textRectDirty);
}

TEST_F(LabelsOffStage, TheSameTextAndDirectionLayOutOnce)
{
    Ref<ScriptedFace> face = Scripted({Rect(0, -10, 10, 10)});
    Ref<LabelNode> label = Label(face, "one");
    // This one layout comes from the constructor, which does not report its first text to the face
    // as a change.
    EXPECT_EQ(face->layouts, 1);
    label->set_Text(Str("one"), 0);
    EXPECT_EQ(face->layouts, 1);
    EXPECT_EQ(face->textChanges, 0);
    // The direction alone lays out again, without a text change.
    label->set_Text(Str("one"), 1);
    EXPECT_EQ(face->layouts, 2);
    EXPECT_EQ(face->lastDirection, 1);
    EXPECT_EQ(face->textChanges, 0);
    label->set_Text(Str("two"), 1);
    EXPECT_EQ(face->layouts, 3);
    EXPECT_EQ(face->textChanges, 1);
    EXPECT_EQ(Utf8(label->get_Text()), "two");

    // A localised text takes the locale's direction.
    auto arabic = quarn::New<Game::LocaleInfo>(Str("ar"));
    arabic->rightToLeft = true;
    // The label is at direction 1 with "two". The first locale has no right-to-left flag set and
    // turns it to 0, the second turns it back to 1; the text stays the same, so each call adds one
    // layout for the direction alone, 3 + 2 = 5.
    label->SetLocalizedText(quarn::New<Game::LocaleInfo>(Str("en")), Str("two"));
    EXPECT_EQ(label->get_RightToLeft(), 0);
    label->SetLocalizedText(arabic, Str("two"));
    EXPECT_EQ(label->get_RightToLeft(), 1);
    EXPECT_EQ(face->layouts, 5);
}

TEST_F(LabelsOffStage, ReplacingTheFaceClearsTheText)
{
    Ref<LabelNode> label = Label(text_fixture::Face(), "AB");
    Ref<ScriptedFace> other = Scripted({Rect(0, -10, 10, 10)});
    // A new face does not lay the old text out again: text, lines and count are dropped and the
    // new face is not called. Whoever replaces a face has to set the text afterwards.
    label->set_Font(other);
    EXPECT_EQ(label->get_Font(), other);
    EXPECT_FALSE(label->get_Text());
    EXPECT_FALSE(label->get_Lines());
    EXPECT_EQ(label->elementCount, 0);
    EXPECT_EQ(label->get_Element(), other->get_Region());
    EXPECT_EQ(other->layouts, 0);
    label->set_Text(Str("again"), 0);
    // One element for five letters, because the scripted face gives one quad per line.
    EXPECT_EQ(label->elementCount, 1);
    // The same face again changes nothing; no face at all raises.
    label->set_Font(other);
    EXPECT_EQ(Utf8(label->get_Text()), "again");
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { label->set_Font(nullptr); }));
}

TEST_F(LabelsOffStage, NullTextsFaceslessLabelsAndTheFixedTexts)
{
    Ref<ScriptedFace> face = Scripted({Rect(0, -10, 10, 10)});
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { Label(face, nullptr); }));
    Ref<LabelNode> label = Label(face, "x");
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { label->set_Text(nullptr, 0); }));

    // Without a face: the text is kept, nothing is laid out.
    auto faceless = quarn::New<LabelNode>(nullptr, Str("kept"), 0, 3, 0, nullptr);
    // The render group is the fourth constructor argument. It is kept without a face, whereas the
    // key has no atlas, as there is no face to take a region from.
    EXPECT_EQ(faceless->get_RenderGroup(), 3);
    EXPECT_FALSE(faceless->get_Key().atlas);
    faceless->set_Text(Str("new"), 0);
    EXPECT_EQ(Utf8(faceless->get_Text()), "new");
    EXPECT_FALSE(faceless->get_Lines());
    EXPECT_EQ(faceless->elementCount, 0);
    // Asking for the rectangle without any lines gives zero width and does not raise.
    EXPECT_EQ(faceless->GetTextRect().width, 0.0f);

    // Still "x", so the null text that raised above left the old text in place.
    EXPECT_EQ(Utf8(label->ToString()), "LabelNode: x");
    // Raises even on a label that is laid out; its extent is read with GetTextRect.
    EXPECT_TRUE(Raises<quarn::Exception>([&] { label->get_boundsRect(); }));
    // Labels made without a spacing share one of zeros.
    EXPECT_EQ(label->spacing, LabelNode::DefaultSpacing());
    // Labels share this object, so a change to it would show in every label made without its own
    // spacing.
    EXPECT_EQ(LabelNode::DefaultSpacing()->get_LetterSpacingOffset(), 0.0f);
}

TEST_F(LabelsOffStage, ColourAndSnappingChangesAskForARedraw)
{
    Ref<LabelNode> label = Label(text_fixture::Face(), "A");
    EXPECT_EQ(label->get_Color(), Game::SceneFramework::defaultColor);
    // The flags are cleared by hand so that whatever the constructor left in them cannot pass for
    // the setter's effect. Setting the current colour must then leave both alone.
    label->alphaDirty = false;
    label->redrawPending = false;
    label->set_Color(Game::SceneFramework::defaultColor);
    EXPECT_FALSE(label->alphaDirty);
    EXPECT_FALSE(label->redrawPending);
    label->set_Color(OmbraEngine::Color32(10, 20, 30, 40));
    EXPECT_TRUE(label->alphaDirty);
    EXPECT_TRUE(label->redrawPending);

    label->needsFill = false;
    label->redrawPending = false;
    // Snapping is off to begin with, so this changes nothing; only the switch to on asks for a
    // fill and a redraw.
    label->set_PixelSnap(false);
    EXPECT_FALSE(label->redrawPending);
    label->set_PixelSnap(true);
    EXPECT_TRUE(label->get_PixelSnap());
    EXPECT_TRUE(label->needsFill);
    EXPECT_TRUE(label->redrawPending);
}

}  // namespace GameTests::label_node_tests

QUARN_DEFINE(GameTests::label_node_tests::ScriptedFace);
