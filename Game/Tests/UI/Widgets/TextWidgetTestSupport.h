#pragma once
// What the text label and scroll panel tests share: a font face whose
// numbers can be followed by hand, the framework state the widgets read
// (the font table, the stage layers of an application controller, the 31
// font slots) and two locales in the localisation manager, all undone at
// the end of a test.
//
// The grid face ("Grid"; "Grid2" is a second, equal one):
//   advance      space 5, every other character 10 (no kerning, no spacing)
//   glyph box    upper case 14 tall, lower case 10, '|' 50, others 12; each
//                hangs from its line's top
//   lines        20 apart; a line's bounds are its advances wide and 20 tall
// so "ab" is 20 wide, "ab cd" 45, and a label of n lines is 20·n tall. With
// `noLinesForEmpty` an empty text lays out to no line at all.

#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Tests/Scene2D/Text/TextFixture.h"
#include "Game/Tests/UI/Widgets/WidgetTestSupport.h"
#include "Game/UI/Widgets/Core/TextLabel.h"

namespace GameTests::text_widgets
{

using Game::LetterQuadLine;
using OmbraEngine::Color32;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;
using quarn::Str;

class GridFace final : public Game::FontFace
{
public:
    static constexpr float kLineHeight = 20.0f;

    GridFace(const char* name, bool noLines)
        : FontFace(Str(name), text_fixture::Region()), noLinesForEmpty(noLines), glyph(New<Game::GlyphInfo>())
    {
    }

    bool noLinesForEmpty;
    Ref<Game::GlyphInfo> glyph;
    std::int32_t lastDirection = -1;

    static float Advance(char16_t c) { return c == u' ' ? 5.0f : 10.0f; }
    static float BoxHeight(char16_t c)
    {
        if (c >= u'A' && c <= u'Z')
            return 14.0f;
        if (c >= u'a' && c <= u'z')
            return 10.0f;
        return c == u'|' ? 50.0f : 12.0f;
    }

    Ref<Game::GlyphInfo> GetGlyph(std::int32_t) override { return glyph; }
    float GetCapitalHeight() override { return 14.0f; }
    Ref<LineArray> LayoutText(Ref<quarn::String> text, Ref<Game::TextSpacing>, std::int32_t rightToLeft) override
    {
        lastDirection = rightToLeft;
        const std::u16string_view units = text->View();
        if (units.empty() && noLinesForEmpty)
            return LineArray::New(0);
        std::int32_t lineCount = 1;
        for (char16_t c : units)
            lineCount += c == u'\n' ? 1 : 0;
        auto lines = LineArray::New(lineCount);
        std::size_t start = 0;
        for (std::int32_t i = 0; i < lineCount; ++i)
        {
            const std::size_t end = std::min(units.find(u'\n', start), units.size());
            Fill((*lines)[i], units.substr(start, end - start), -kLineHeight * static_cast<float>(i));
            start = end + 1;
        }
        return lines;
    }

    QUARN_CLASS("GameTests", GridFace, Game::FontFace) {}

private:
    void Fill(LetterQuadLine& line, std::u16string_view units, float top)
    {
        line.quads = quarn::Array<Game::LetterQuad>::New(static_cast<std::int32_t>(units.size()));
        line.quadCount = static_cast<std::int32_t>(units.size());
        float pen = 0.0f;
        for (std::size_t i = 0; i < units.size(); ++i)
        {
            Game::LetterQuad& quad = (*line.quads)[static_cast<std::int32_t>(i)];
            quad.charInfo = glyph;
            const float height = BoxHeight(units[i]);
            quad.rect = Rect(pen, top - height, Advance(units[i]), height);
            pen += Advance(units[i]);
        }
        line.bounds = Rect(0.0f, top - kLineHeight, pen, kLineHeight);
    }
};

// A theme whose main colour is `main` (dark when every channel is below 128).
inline Ref<Game::MapTheme> Theme(Color32 main)
{
    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(main, main);
    return theme;
}

inline Ref<Game::LocaleInfo> Locale(const char* name, bool rightToLeft = false)
{
    auto locale = New<Game::LocaleInfo>(Str(name));
    locale->rightToLeft = rightToLeft;
    return locale;
}

inline void SetText(const Ref<Game::LocaleInfo>& locale, std::int32_t id, const char* text)
{
    auto forms = New<Game::LocaleInfo::TextForms>();
    forms->Add(Str(text));
    locale->texts->Set(id, forms);
}

// The framework, the two grid faces, the font slots (every slot a fixed
// font spec of the grid face), the application controller with its
// stage layers, and the manager with "en" current and default and an "rtl"
// locale. Widget scene first: it makes the framework.
class TextWidgetScene
{
public:
    TextWidgetScene()
    {
        m_Kept = New<quarn::List<Ref<quarn::Object>>>();
        Game::SceneFramework::stages = New<Game::SceneFramework::StageList>();
        Game::SceneFramework::Atlases = New<Game::AtlasRegistry>();
        grid = Keep(AddFace("Grid", false));
        grid2 = Keep(AddFace("Grid2", false));
        AddFace("Empty", true);
        gridSpec = Keep(New<Game::FontSpec>(Str("Grid"), Str("unused"), 0, 20));
        grid2Spec = Keep(New<Game::FontSpec>(Str("Grid2"), Str("unused"), 0, 20));
        emptySpec = Keep(New<Game::FontSpec>(Str("Empty"), Str("unused"), 0, 20));
        Game::FontSlots::specs = New<Game::FontRegistry::SpecList>();
        for (std::int32_t slot = 0; slot < Game::FontSlots::kCount; ++slot)
            Game::FontSlots::specs->Add(New<Game::FontSpec>(Str("Grid"), Str("unused"), 0, slot));
        Game::AppMain::instance = New<Game::AppMain>();
        Game::AppMain::instance->stageLayers = New<Game::StageLayers>();
        english = Keep(Locale("en"));
        rightToLeft = Keep(Locale("rtl", true));
        Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
        manager->current = english;
        manager->fallback = english;
        manager->listeners->Clear();
    }
    ~TextWidgetScene()
    {
        Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
        manager->current = nullptr;
        manager->fallback = nullptr;
        manager->listeners->Clear();
        Game::AppMain::instance = nullptr;
        Game::FontSlots::specs = nullptr;
        Game::SceneFramework::Atlases = nullptr;
        Game::SceneFramework::stages = nullptr;
    }
    TextWidgetScene(const TextWidgetScene&) = delete;
    TextWidgetScene& operator=(const TextWidgetScene&) = delete;

    // Puts a node on the main stage of the controller's stage layers, the
    // stage the game draws its widgets on: every draw layer a widget names
    // is registered there. (The widget scene's own stage has none, so a
    // node that draws cannot go there.)
    void AddToStage(const Ref<Game::SceneNode>& node)
    {
        Game::AppMain::instance->stageLayers->GetMainStack()->AddChild(node);
    }

    widgets::WidgetScene widgets;
    Ref<GridFace> grid;
    Ref<GridFace> grid2;
    Ref<Game::FontSpec> gridSpec;
    Ref<Game::FontSpec> grid2Spec;
    Ref<Game::FontSpec> emptySpec;
    Ref<Game::LocaleInfo> english;
    Ref<Game::LocaleInfo> rightToLeft;

private:
    // The scene lives in native memory, where the collector does not look:
    // everything its members name is also kept in a list held by a GC handle.
    template <class T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Kept.Get()->Add(object);
        return object;
    }

    quarn::Handle<quarn::List<Ref<quarn::Object>>> m_Kept;

    static Ref<GridFace> AddFace(const char* name, bool noLines)
    {
        auto face = New<GridFace>(name, noLines);
        Game::SceneFramework::Atlases->fonts->Add(face);
        Game::SceneFramework::Atlases->fontsByName->Set(Str(name), face);
        return face;
    }
};

// What the manager does for its listeners when the locale changes: every
// live registration, in order, told the new locale.
inline void NotifyLocaleChanged(const Ref<Game::LocaleInfo>& locale)
{
    Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
    manager->SetCurrentTable(locale);
    for (const Ref<Game::LocaleListenerEntry>& entry : *manager->listeners)
        if (Game::LocaleChangeListener* listener = quarn::AsInterface<Game::LocaleChangeListener>(entry->GetTarget()))
            listener->OnLocaleChanged(locale);
}

}  // namespace GameTests::text_widgets

QUARN_DEFINE_INLINE(GameTests::text_widgets::GridFace);
