#pragma once
// Every font slot an engine-font face of 30 units: smaller faces than the
// slots' own, because the engine font's glyphs of the large slots do not
// fit its texture. For the pictures of pages drawn on OpenGL ES.

#include <cstdint>
#include <string>

#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"

namespace GameTests
{

inline quarn::Ref<Game::FontSpec> SmallEngineFace(const std::string& name, std::int32_t bold, std::int32_t size)
{
    auto spec =
        quarn::New<Game::FontSpec>(quarn::Str(name), quarn::Str(Game::FontFormat::kFixedFontResource), bold, size);
    spec->Load();
    return spec;
}

inline void UseSmallEngineFaces()
{
    Game::FontSlots::specs = quarn::New<Game::FontRegistry::SpecList>();
    for (std::size_t slot = 0; slot < Game::FontFormat::kFontSlots.size(); ++slot)
        Game::FontSlots::specs->Add(SmallEngineFace("Face" + std::to_string(slot), 0, 30));
}

}  // namespace GameTests
