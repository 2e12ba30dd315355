// TextLabel on the grid face: the word wrap, the colour with its theme and
// blend, the key form (resolution, registration, language changes) and the
// literal form, and font and key changes.

#include <string>
#include <vector>

#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Widgets/Core/TextLabel.h"

namespace GameTests::text_label_tests
{

using Game::ColorPair;
using Game::StringKey;
using Game::TextId;
using Game::TextLabel;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;
using quarn::Str;
using text_widgets::Theme;

// The tests pass the same numbers, 4001 and 4002, as plain integers to SetText, so a changed id
// must be changed there too.
constexpr TextId kTitle{4001};
constexpr TextId kOther{4002};

const Color32 kWhite(255, 255, 255, 255);
const Color32 kBlack(0, 0, 0, 255);

// Builds labels in the two forms under test. GoogleTest makes a new fixture for each test, so the
// listener counts checked below start from that test's own scene.
class TextLabelTest : public ::testing::Test
{
protected:
    // Without a width the label doesn't wrap, and without a locale it takes the scene's English
    // one. The theme is null, so a test that blends has to set one first.
    Ref<TextLabel> Literal(const char* text, float wrapWidth = -1.0f, Ref<Game::LocaleInfo> locale = nullptr)
    {
        // The wrap flag comes from the sign of the width: -1 turns wrapping off, while 0 would
        // still turn it on.
        return New<TextLabel>(nullptr, locale ? locale : scene.english, Str(text), scene.gridSpec,
                              New<ColorPair>(kBlack, kWhite), wrapWidth >= 0.0f, 0, wrapWidth, 1, nullptr);
    }
    // The last numbers are in another order than in the literal form: here the 1 comes before the
    // 0.0f.
    Ref<TextLabel> Keyed(TextId id, Ref<Game::MapTheme> theme = nullptr)
    {
        return New<TextLabel>(theme, StringKey::FromTextId(id), scene.gridSpec, New<ColorPair>(kBlack, kWhite), false,
                              0, 1, 0.0f, nullptr);
    }

    text_widgets::TextWidgetScene scene;
};

TEST_F(TextLabelTest, WrapJoinsWordsWhileTheyFitTheWidth)
{
    struct Case
    {
        const char* name;
        const char* text;
        // A negative width means no wrapping. The limit is inclusive: "ab cd" measures 45 and
        // stays on one line at 45, but breaks at 30, with the space kept at the end of the first
        // line.
        float width;
        const char* wrapped;
    };
    // Letters are 10 wide and spaces 5: "ab" 20, "ab cd" 45.
    const std::vector<Case> cases = {
        {"no wrap: line breaks and all", "ab cd\n\nef  ", -1.0f, "ab cd\n\nef  "},
        {"both fit", "ab cd", 45.0f, "ab cd"},
        {"between one word and both: two lines", "ab cd", 30.0f, "ab \ncd"},
        {"two line breaks give two lines", "ab\n\ncd", 100.0f, "ab\ncd"},
        {"a word wider than the width stays whole", "abcdefgh", 30.0f, "abcdefgh"},
        {"a long word after a short one gets its own line", "ab abcdefgh cd", 30.0f, "ab \nabcdefgh \ncd"},
        {"trailing spaces stay", "ab  ", 100.0f, "ab  "},
        {"leading line breaks go", "\n\nab", 100.0f, "ab"},
        {"spaces alone", "   ", 100.0f, "   "},
        {"nothing", "", 100.0f, ""},
        {"carriage returns and tabs are part of words", "a\rb\tc de", 45.0f, "a\rb\tc \nde"},
        {"three lines", "ab cd ef", 25.0f, "ab \ncd \nef"},
    };
    for (const Case& c : cases)
    {
        Ref<TextLabel> label = Literal(c.text, c.width);
        // Wrap gets the raw text again but uses the width the label was built with, so this checks
        // the method itself and the next line checks the constructor's use of it.
        EXPECT_EQ(Utf8(label->Wrap(scene.english, Str(c.text))), c.wrapped) << c.name;
        EXPECT_EQ(Utf8(label->get_Text()), c.wrapped) << c.name << ": the label shows the wrapped text";
    }
}

TEST_F(TextLabelTest, WrapBreaksWhereTheLocalesSetsAllowAndMeasuresInItsDirection)
{
    Ref<Game::LocaleInfo> chinese = text_widgets::Locale("zh");
    chinese->noBreakBefore = Str("。");
    // Each character is a run, but the full stop sticks to the one before it.
    Ref<TextLabel> label = Literal("", 35.0f, chinese);
    // The label's own text is empty because Wrap takes its text as an argument; the label supplies
    // only the width of 35. The last line must hold two characters, never the full stop alone.
    EXPECT_EQ(Utf8(label->Wrap(chinese, Str("你好你好。"))), "你好你\n好。");

    // The same text and width as a left-to-right case above: the direction must not move the
    // break.
    Ref<TextLabel> rightToLeft = Literal("ab cd", 30.0f, scene.rightToLeft);
    EXPECT_EQ(Utf8(rightToLeft->get_Text()), "ab \ncd");
    EXPECT_EQ(rightToLeft->get_RightToLeft(), 1);
    // The face keeps only the latest direction it was given, so no other label may be laid out
    // between building this one and this check.
    EXPECT_EQ(scene.grid->lastDirection, 1);
}

TEST_F(TextLabelTest, TheColourFollowsTheThemeAndTheBlend)
{
    const Ref<Game::MapTheme> light = Theme(kWhite);
    const Ref<Game::MapTheme> dark = Theme(Color32(20, 20, 20, 255));
    const Color32 red(200, 0, 0, 128);
    const Color32 blue(0, 0, 200, 255);
    struct Case
    {
        const char* name;
        Ref<Game::MapTheme> theme;
        Color32 first;
        Color32 second;
        // The text colour's share out of 255; -1 means the weight is never set. For example, red
        // 100 over 0 at weight 100 gives 100 * 100 / 255 = 39, the fraction dropped.
        std::int32_t weight;
        Color32 expected;
    };
    // Text colour pair (first, second); blend pair (black, blue).
    const quarn::GcVector<Case> cases = {
        {"no theme: the first colour", nullptr, kWhite, kBlack, -1, kWhite},
        {"a light theme: the first colour", light, kWhite, kBlack, -1, kWhite},
        {"a dark theme: the second colour", dark, kWhite, kBlack, -1, kBlack},
        {"weight 255: the text colour", light, kWhite, kBlack, 255, kWhite},
        {"weight 0: the blend colour", light, kWhite, kBlack, 0, kBlack},
        {"weight 128, white over black: mid grey", light, kWhite, kBlack, 128, Color32(128, 128, 128, 255)},
        {"the text colour's alpha stays", light, red, red, 0, Color32(0, 0, 0, 128)},
        {"a dark theme blends toward the blend pair's second", dark, kWhite, kWhite, 0, blue},
        {"integer division", light, Color32(100, 0, 0, 255), kWhite, 100, Color32(39, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        auto label = New<TextLabel>(c.theme, scene.english, Str("ab"), scene.gridSpec,
                                    New<ColorPair>(c.first, c.second), false, 0, 0.0f, 1, nullptr);
        // Set in every case, so the rows with weight -1 also show that a blend colour alone
        // changes nothing.
        label->SetBlendColour(New<ColorPair>(kBlack, blue));
        if (c.weight >= 0)
            label->SetBlendWeight(c.weight);
        const Color32 colour = label->get_Color();
        // Compared as ints so that a failure prints all four channels as numbers.
        EXPECT_EQ((std::vector<int>{colour.r, colour.g, colour.b, colour.a}),
                  (std::vector<int>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}))
            << c.name;
    }
}

TEST_F(TextLabelTest, ABlendWithoutAThemeRaisesNullReference)
{
    Ref<TextLabel> label = Literal("ab");
    label->SetBlendColour(New<ColorPair>(kBlack, kBlack));
    // The exception comes from setting the weight; the blend colour before it is accepted without
    // a theme.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { label->SetBlendWeight(128); }));
    // Without a weight there is no blend, so no theme is needed.
    Ref<TextLabel> unblended = Literal("ab");
    unblended->SetBlendColour(New<ColorPair>(kBlack, kBlack));
    EXPECT_EQ(unblended->get_Color().r, 0);
    // The theme has to come before the weight, or the next call would raise as above.
    unblended->SetTheme(Theme(kWhite));
    unblended->SetBlendWeight(0);
    // Zero is a real weight, the full blend colour, and not a sign for "no blend".
    EXPECT_EQ(unblended->GetBlendWeight(), 0);
}

TEST_F(TextLabelTest, AKeyedLabelResolvesItsKeyAndFollowsLanguageChanges)
{
    // The texts go in before the label is built, because the constructor already resolves the key.
    text_widgets::SetText(scene.english, 4001, "Hello");
    text_widgets::SetText(scene.rightToLeft, 4001, "Salaam");
    Ref<TextLabel> label = Keyed(kTitle);
    EXPECT_EQ(Utf8(label->get_Text()), "Hello");
    EXPECT_EQ(label->get_Font().Get(), scene.grid.Get());
    // An ASSERT, since the next check indexes the first listener and must not run on an empty
    // list.
    ASSERT_EQ(Game::LocalisationManager::GetInstance()->listeners->Count(), 1);
    EXPECT_EQ((*Game::LocalisationManager::GetInstance()->listeners)[0]->GetTarget().Get(),
              static_cast<quarn::Object*>(label.Get()));

    text_widgets::NotifyLocaleChanged(scene.rightToLeft);
    EXPECT_EQ(Utf8(label->get_Text()), "Salaam");
    EXPECT_EQ(label->get_RightToLeft(), 1);

    // An id the current table lacks: the default locale's text.
    text_widgets::SetText(scene.english, 4002, "Other");
    // The right-to-left locale is still current, but the direction goes back to 0: it follows the
    // locale that supplied the text.
    label->SetKey(StringKey::FromTextId(kOther));
    EXPECT_EQ(Utf8(label->get_Text()), "Other");
    EXPECT_EQ(label->get_RightToLeft(), 0);
}

TEST_F(TextLabelTest, ALiteralLabelKeepsItsTextThroughFontAndLanguageChanges)
{
    Ref<TextLabel> label = Literal("Fixed");
    EXPECT_TRUE(label->IsLiteral());
    EXPECT_EQ(Game::LocalisationManager::GetInstance()->listeners->Count(), 0) << "not registered";

    label->SetFont(scene.grid2Spec);
    // GetFont returns the font spec, while get_Font, used in the keyed tests, returns the resolved
    // face.
    EXPECT_EQ(label->GetFont().Get(), scene.grid2Spec.Get());
    EXPECT_EQ(Utf8(label->get_Text()), "Fixed");
    // An unregistered label gets no notice from the manager, so the test calls Refresh itself.
    label->Refresh();
    EXPECT_EQ(Utf8(label->get_Text()), "Fixed");
}

TEST_F(TextLabelTest, SetFontOnAKeyedLabelLaysTheKeyOutInTheNewFace)
{
    text_widgets::SetText(scene.english, 4001, "Hello");
    Ref<TextLabel> label = Keyed(kTitle);
    label->SetFont(scene.grid2Spec);
    EXPECT_EQ(label->get_Font().Get(), scene.grid2.Get());
    EXPECT_EQ(Utf8(label->get_Text()), "Hello");
    // Five letters at 10 each.
    EXPECT_FLOAT_EQ(label->GetTextRect().width, 50.0f);
}

}  // namespace GameTests::text_label_tests
