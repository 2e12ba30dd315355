#pragma once
// Font content for the player's data in the game's player tests, built the
// way the game's build builds its own: bitmap faces rendered by the font tool
// from a fixture font list (their descriptions offered as text resources,
// their run-length pages copied into the streaming assets' "Fonts" folder),
// and the game's engine font (DejaVu Sans, rendered on demand).
//
// The font tool works in a temporary folder of the process, removed again
// before the content is returned.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Game/Scene2D/Text/FontFormat.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"
#include "Tools/FontBuilder/FontBuilder.h"

namespace GameTests
{

struct FontFixture
{
    // The font list's JSON, and the texts it names (file name, UTF-8 bytes).
    std::string fontList;
    std::vector<std::pair<std::string, std::string>> texts;
    std::span<const Game::FontFormat::FontSlot> slots;
    std::span<const Game::FontFormat::FontLevel> levels = Game::FontFormat::kLevels;
};

inline std::string FontFileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The game's engine font alone.
inline player_test_data::ExtraContent EngineFontContent()
{
    player_test_data::ExtraContent content;
    content.assets.emplace_back("Fonts/EngineFonts.json", FontFileBytes(std::filesystem::path(OMBRA_ASSETS_FOLDER) /
                                                                        "Game/Fonts/EngineFonts.json"));
    content.files = R"({"output": "fonts.assets", "content": "Fonts/EngineFonts.json"},)";
    return content;
}

// The files the game's content file (a path under Assets/) reads: every file
// of its folder and below, under the same paths.
inline void AddContentFolder(player_test_data::ExtraContent& content, const std::string& contentFile)
{
    namespace fs = std::filesystem;
    const fs::path assets(OMBRA_ASSETS_FOLDER);
    const fs::path folder = (assets / contentFile).parent_path();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            content.assets.emplace_back(fs::relative(entry.path(), assets).string(), FontFileBytes(entry.path()));
}

// What the application controller's start-up reads besides the font pages:
// the engine font, the locale tables, the game's atlases and textures, the
// map themes and the achievements, in the data files Assets/Build.json
// builds them into.
inline player_test_data::ExtraContent AppStartUpContent()
{
    player_test_data::ExtraContent content = EngineFontContent();
    const std::pair<const char*, const char*> files[] = {
        {"locales.assets", "Game/Locales/Locales.json"},
        {"resources.assets", "Game/Atlases/Atlases.json"},
        {"textures.assets", "Game/Textures/Textures.json"},
        {"themes.assets", "Game/Themes/Themes.json"},
        {"achievements.assets", "Game/Achievements/Achievements.json"},
    };
    for (const auto& [output, file] : files)
    {
        content.files += std::string(R"({"output": ")") + output + R"(", "content": ")" + file + R"("},)";
        AddContentFolder(content, file);
    }
    return content;
}

// The fixture's faces and the engine font.
inline player_test_data::ExtraContent FontContent(const FontFixture& fixture)
{
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("ombra-font-fixture-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "FontList.json") << fixture.fontList;
    for (const auto& [name, bytes] : fixture.texts)
        std::ofstream(work / name, std::ios::binary) << bytes;
    font_builder::FontBuildOptions options;
    options.fontList = (work / "FontList.json").string();
    options.outputFolder = (work / "out").string();
    options.contentPath = "Fonts/Built";
    options.slots = fixture.slots;
    options.levels = fixture.levels;
    options.jobs = 2;
    std::string error;
    EXPECT_TRUE(font_builder::BuildFonts(options, error)) << error;

    player_test_data::ExtraContent content = EngineFontContent();
    for (const auto& entry : fs::recursive_directory_iterator(work / "out"))
        if (entry.is_regular_file())
            content.assets.emplace_back("Fonts/Built/" + fs::relative(entry.path(), work / "out").string(),
                                        FontFileBytes(entry.path()));
    content.files += R"({"output": "fontfaces.assets", "content": "Fonts/Built/Fonts.json"},)";
    content.copies = R"({"from": "Fonts/Built/Raw", "to": "Raw/Fonts"})";
    fs::remove_all(work);
    return content;
}

}  // namespace GameTests
