#pragma once
// The game's maps in the player's data, for the tests that boot the player:
// every map source (the shipped maps and the test maps) compiled by the map
// compiler (the program the build runs) into a text asset of its own name
// under the map catalogue's prefix, next to what the application's start-up
// reads and the train sets. MapCatalog::LoadMap then finds the test maps by
// name ("test-river", "test-plain"); the catalogue lists only the shipped
// ones. GameContent adds the game's font pages.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/Tests/Support/FontPlayerContent.h"

namespace GameTests::map_player_content
{

struct Source
{
    std::string name;  // the asset's name: the file's without ".map.json"
    std::filesystem::path file;
};

inline std::vector<Source> MapSources()
{
    namespace fs = std::filesystem;
    std::vector<Source> sources;
    for (const fs::path& folder : {fs::path(OMBRA_ASSETS_FOLDER) / "Game/Maps", fs::path(OMBRA_TEST_MAPS)})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        {
            const std::string file = entry.path().filename().string();
            if (file.ends_with(".map.json"))
                sources.push_back({file.substr(0, file.size() - std::string(".map.json").size()), entry.path()});
        }
    return sources;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

inline player_test_data::ExtraContent MapContent()
{
    namespace fs = std::filesystem;
    namespace keys = Game::MapDataKeys;
    player_test_data::ExtraContent content = AppStartUpContent();
    content.files += R"({"output": "trains.assets", "content": "Game/Trains/TrainSets.json"},)";
    AddContentFolder(content, "Game/Trains/TrainSets.json");

    const fs::path work = fs::temp_directory_path() / ("ombra-map-content-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::string objects;
    for (const Source& source : MapSources())
    {
        const fs::path compiled = work / (source.name + ".map");
        const std::string command = std::string(OMBRA_MAPC) + " --assets " + OMBRA_ASSETS_FOLDER + " --source " +
                                    source.file.string() + " --out " + compiled.string();
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        content.assets.emplace_back("Maps/Compiled/" + source.name + ".map", ReadFile(compiled));
        objects += std::string(objects.empty() ? "" : ",") + R"({"name": ")" + source.name +
                   R"(", "class": "TextAsset", "text": "Maps/Compiled/)" + source.name + R"(.map", "resource": ")" +
                   std::string(keys::kMapResourcePrefix) + source.name + R"("})";
    }
    fs::remove_all(work);
    content.assets.emplace_back("Maps/Maps.json", R"({"objects": [)" + objects + "]}");
    content.files += R"({"output": "maps.assets", "content": "Maps/Maps.json"},)";
    return content;
}

// The maps with the game's font slots rendered for Latin text at both
// levels, as the game's build renders them: what a game's HUD (its clock's
// day name, its corner and counter) draws with.
inline player_test_data::ExtraContent GameContent()
{
    player_test_data::ExtraContent content = MapContent();
    FontFixture fixture;
    fixture.fontList = R"({"families": {"NotoSans": "Noto Sans", "DejaVuSans": "DejaVu Sans"},
      "localeFonts": [{"name": "latin", "characters": ["0020-007E", "00A0-00FF"]}]})";
    fixture.slots = Game::FontFormat::kFontSlots;
    const player_test_data::ExtraContent fonts = FontContent(fixture);
    for (const auto& asset : fonts.assets)
        if (asset.first.starts_with("Fonts/Built/"))
            content.assets.push_back(asset);
    content.files += R"({"output": "fontfaces.assets", "content": "Fonts/Built/Fonts.json"},)";
    content.copies = fonts.copies;
    return content;
}

}  // namespace GameTests::map_player_content
