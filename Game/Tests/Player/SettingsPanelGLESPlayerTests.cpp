// A settings-like panel of the widget kit drawn by the running player on
// OpenGL ES (llvmpipe) and read back through the scene graph's rendering:
// a heading, a wrapped paragraph, a dashed separator, two banded rows and two
// text buttons (one with a minimum width, one disabled with a side icon),
// once in a left-to-right test locale (left half) and once in a right-to-left
// one (right half, Hebrew), in the engine font's faces.
//
// The picture is Data/SettingsPanel.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what the kit
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='SettingsPanelOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"

namespace GameTests::shape_player::settings_panel_gles_tests
{
namespace
{

using Game::ColorPair;
using Game::FontSpec;
using Game::LocaleInfo;
using Game::LocalizedString;
using Game::MapTheme;
using Game::ScrollPanel;
using Game::StringKey;
using Game::TextButton;
using Game::TextId;
using Game::UiPalette;
using quarn::Str;

constexpr TextId kContinue{9001};
constexpr TextId kReset{9002};

// The texts of one panel; the two captions go into the locale's table.
struct PanelTexts
{
    const char* heading;
    const char* paragraph;
    const char* firstRow;
    const char* secondRow;
    const char* continueCaption;
    const char* resetCaption;
};

const PanelTexts kEnglish = {
    "Settings", "Music and sound follow the volume of the device; the game pauses while you are away.",
    "Music",    "Sound effects",
    "Continue", "Open credits",
};

const PanelTexts kHebrew = {
    "\u05D4\u05D2\u05D3\u05E8\u05D5\u05EA",
    "\u05D4\u05DE\u05D5\u05D6\u05D9\u05E7\u05D4 \u05D5\u05D4\u05E6\u05DC\u05D9\u05DC\u05D9\u05DD "
    "\u05E2\u05D5\u05E7\u05D1\u05D9\u05DD \u05D0\u05D7\u05E8 \u05E2\u05D5\u05E6\u05DE\u05EA "
    "\u05D4\u05E9\u05DE\u05E2 \u05E9\u05DC \u05D4\u05DE\u05DB\u05E9\u05D9\u05E8.",
    "\u05DE\u05D5\u05D6\u05D9\u05E7\u05D4",
    "\u05E6\u05DC\u05D9\u05DC\u05D9\u05DD",
    "\u05D4\u05DE\u05E9\u05DA",
    "\u05E7\u05E8\u05D3\u05D9\u05D8\u05D9\u05DD",
};

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class SettingsPanelOnGLES : public GLESPlayerTest<ShapeLibraryInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;
    static constexpr float kPanelWidth = 400.0f;

    SettingsPanelOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        ResetTweenManager();
        GLESPlayerTest::SetUp();
    }
    void TearDown() override
    {
        Game::LocalisationManager::GetInstance()->SetCurrentTable(
            Game::LocalisationManager::GetInstance()->GetDefaultLocale());
        GLESPlayerTest::TearDown();
        ResetTweenManager();
    }

    // A face of the engine font at the size, registered under its name.
    static Ref<FontSpec> EngineFont(const char* name, std::int32_t bold, std::int32_t size)
    {
        auto spec = New<FontSpec>(Str(name), Str(Game::FontFormat::kFixedFontResource), bold, size);
        spec->Load();
        return spec;
    }

    static Ref<LocaleInfo> TestLocale(const char* name, bool rightToLeft, const PanelTexts& texts)
    {
        auto locale = New<LocaleInfo>(Str(name));
        locale->rightToLeft = rightToLeft;
        for (const auto& [id, text] : {std::pair{kContinue, texts.continueCaption}, {kReset, texts.resetCaption}})
        {
            auto forms = New<LocaleInfo::TextForms>();
            forms->Add(Str(text));
            locale->texts->Set(static_cast<std::int32_t>(id), forms);
        }
        return locale;
    }

    // One panel in the locale, made current while its buttons are built,
    // centred on x; the faces are the heading's, the body's and the
    // buttons'.
    static void DrawPanel(const Ref<MapTheme>& theme, const Ref<LocaleInfo>& locale, const PanelTexts& texts, float x,
                          const Ref<FontSpec>& heading, const Ref<FontSpec>& body, const Ref<FontSpec>& caption)
    {
        Game::LocalisationManager::GetInstance()->SetCurrentTable(locale);
        const Ref<ColorPair> ink = UiPalette::Get(2);
        const auto text = [&locale](const char* value) { return LocalizedString(locale, Str(value)); };

        auto panel = New<ScrollPanel>(theme, false, nullptr, kPanelWidth);
        panel->AddLocalizedRow(text(texts.heading), heading, ink, ScrollPanel::kRowBlock, false, 20.0f, 3.0f);
        panel->AddLocalizedRow(text(texts.paragraph), body, ink, ScrollPanel::kRowBlock, true, 10.0f, 10.0f);
        panel->AddSeparator(10.0f, 6.0f, 12.0f);
        panel->BeginBand();
        panel->AddLocalizedRow(text(texts.firstRow), body, ink, ScrollPanel::kRowBlock, false, 0.0f, 8.0f);
        panel->EndBand(UiPalette::Get(13)->Resolve(theme));
        panel->BeginBand();
        panel->AddLocalizedRow(text(texts.secondRow), body, ink, ScrollPanel::kRowBlock, false, 0.0f, 8.0f);
        panel->EndBand(UiPalette::Get(14)->Resolve(theme));
        panel->AddSpace(16.0f);

        auto play = New<TextButton>(theme, StringKey::FromTextId(kContinue), caption, UiPalette::Get(1),
                                    UiPalette::Get(3), nullptr, nullptr, 0.0f, 0.5f, 1);
        play->SetMinWidth(kPanelWidth);
        panel->AddItemAt(play, 0.0f, -panel->GetCursor() - play->GetBounds().height / 2.0f);
        panel->AddSpace(play->GetBounds().height + 12.0f);

        auto icon = New<Game::IconWidget>(theme, Game::IconWidget::kMedal, UiPalette::Get(2), false, 1, 0.0f);
        auto credits = New<TextButton>(theme, StringKey::FromTextId(kReset), caption, UiPalette::Get(1),
                                       UiPalette::Get(4), icon, nullptr, 0.0f, 0.5f, 1);
        credits->set_IsEnabled(false);
        panel->AddItemAt(credits, icon->get_Size(), -panel->GetCursor() - credits->GetBounds().height / 2.0f);
        panel->AddSpace(credits->GetBounds().height);

        panel->UpdateContentPosition(0.5f, 0.5f);
        panel->SetPosition(x, 0.0f);
        Layers()->GetMainStack()->AddChild(panel);
    }
};

TEST_F(SettingsPanelOnGLES, HeadingParagraphSeparatorBandsAndButtonsLeftToRightAndRightToLeft)
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(Color32(240, 238, 232, 255), Color32(240, 238, 232, 255));
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(theme->GetColour()->Resolve(theme));
    Layers()->GetMainStack()->AddChild(backdrop);

    Ref<FontSpec> heading = EngineFont("SettingsHeading", 1, 44);
    Ref<FontSpec> body = EngineFont("SettingsBody", 0, 26);
    Ref<FontSpec> caption = EngineFont("SettingsButton", 1, 36);
    DrawPanel(theme, TestLocale("test-ltr", false, kEnglish), kEnglish, -256.0f, heading, body, caption);
    DrawPanel(theme, TestLocale("test-rtl", true, kHebrew), kHebrew, 256.0f, heading, body, caption);
    // The engine font renders the glyphs its labels asked for; the labels
    // are laid out again at the next update.
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/SettingsPanel.png");
}

}  // namespace
}  // namespace GameTests::shape_player::settings_panel_gles_tests
