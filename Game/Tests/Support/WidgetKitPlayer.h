#pragma once
// The widget kit's small controls in the running player: the shape
// library's player (application controller, stage layers, a fresh library)
// with a tween manager of its own, every font slot a fixed engine-font face
// of the slot's size (so a slot's face size is its size: slot 2 is 90,
// slot 8 45, slot 11 30), the interface events the sound director receives
// traced as "tag:subtype" of their source widget, and touches in scene
// units on the 1024 x 768 screen (one pixel a point, the origin at its
// centre).

#include <cstdio>
#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Widgets/Core/Widget.h"

namespace GameTests::widget_kit_player
{

using Game::ColorPair;
using Game::MapTheme;
using Game::UiPalette;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;
using namespace shape_player;

inline Ref<MapTheme> ThemeOf(Color32 main)
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(main, main);
    return theme;
}
inline Ref<MapTheme> ThemeFor(bool dark)
{
    return ThemeOf(dark ? Color32(36, 38, 44, 255) : Color32(240, 238, 232, 255));
}

// The entry's colour as a widget picks it.
inline Color32 Entry(std::int32_t entry, bool dark)
{
    return dark ? UiPalette::Get(entry)->get_Second() : UiPalette::Get(entry)->get_First();
}

inline std::string Text(Color32 c)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}
inline std::string Text(Rect r)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
    return text;
}

// Every slot a fixed face of the engine font at the slot's size.
inline void UseEngineFontSlots()
{
    Game::FontSlots::specs = New<Game::FontRegistry::SpecList>();
    for (std::size_t slot = 0; slot < Game::FontFormat::kFontSlots.size(); ++slot)
    {
        auto spec = New<Game::FontSpec>(quarn::Str("Slot" + std::to_string(slot)),
                                        quarn::Str(Game::FontFormat::kFixedFontResource), 0,
                                        Game::FontFormat::kFontSlots[slot].size);
        spec->Load();
        Game::FontSlots::specs->Add(spec);
    }
}

// A face of the engine font under a name of its own.
inline Ref<Game::FontSpec> EngineFace(const std::string& name, std::int32_t bold, std::int32_t size)
{
    auto spec = New<Game::FontSpec>(quarn::Str(name), quarn::Str(Game::FontFormat::kFixedFontResource), bold, size);
    spec->Load();
    return spec;
}

// Every slot an engine-font face of one size: pictures drawn on a device
// need faces smaller than the large slots' own, whose glyphs do not fit the
// engine font's texture.
inline void UseSmallEngineFontSlots(std::int32_t size)
{
    Game::FontSlots::specs = New<Game::FontRegistry::SpecList>();
    for (std::size_t slot = 0; slot < Game::FontFormat::kFontSlots.size(); ++slot)
        Game::FontSlots::specs->Add(EngineFace("Face" + std::to_string(slot), 0, size));
}

// The start-up trace that gives every font slot the engine font just before
// the first screen opens (for contents without font pages that start the
// whole application, whose menu lays out texts).
inline void EngineFontsBeforeFirstScreen(const char* step)
{
    if (std::string(step) == "FirstScreen")
        UseEngineFontSlots();
}

class WidgetKitPlayerTest : public ShapeLibraryInPlayer
{
protected:
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
        UseEngineFontSlots();
        s_Events.clear();
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_Listener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                Ref<Game::Widget> source = quarn::As<Game::Widget>(event->widget);
                s_Events.push_back(std::to_string(source ? source->get_AudioTag() : -1) + ":" +
                                   std::to_string(event->uiKind));
            }),
            everything);
    }
    void TearDown() override
    {
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_Listener);
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    static void UseEngineFontSlots() { widget_kit_player::UseEngineFontSlots(); }

    static Ref<Game::Stage> Stage() { return Layers()->GetMainStack(); }

    // One frame with the finger at (x, y) in scene units.
    void Finger(std::int32_t phase, float x, float y) { Frame({ScriptedFinger(5, phase, x + 512, y + 384)}); }
    // A tap: down in one frame, up in the next, and a frame without a touch
    // (in which the hover ends).
    void Tap(float x, float y)
    {
        Finger(TouchPhase::Began, x, y);
        Finger(TouchPhase::Ended, x, y);
        Frame({});
    }

    static inline std::vector<std::string> s_Events;

private:
    std::int32_t m_Listener = 0;
};

}  // namespace GameTests::widget_kit_player
