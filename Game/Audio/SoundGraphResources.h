#pragma once
// SoundGraphResources: the resource names of the sound graph definitions the
// library reads at start-up (SoundLibrary::LoadGraphs), in reading order.
// A graph names its parent by the parent's graph name, and the parent must
// have been read before it: parents come first in this table. The content
// under Assets/Game/Audio/Graphs offers its definitions as text resources
// under these names; a name without a resource is passed over. Plain
// constants, no runtime.

#include <array>
#include <string_view>

namespace Game::SoundGraphResources
{

// The definitions a reduced build reads: the first kReducedCount.
inline constexpr std::size_t kReducedCount = 4;

inline constexpr std::array<std::string_view, 24> kGraphResources = {{
    "Audio/Graphs/base",  "Audio/Graphs/demo",  "Audio/Graphs/menu",  "Audio/Graphs/tutorial", "Audio/Graphs/map01",
    "Audio/Graphs/map02", "Audio/Graphs/map03", "Audio/Graphs/map04", "Audio/Graphs/map05",    "Audio/Graphs/map06",
    "Audio/Graphs/map07", "Audio/Graphs/map08", "Audio/Graphs/map09", "Audio/Graphs/map10",    "Audio/Graphs/map11",
    "Audio/Graphs/map12", "Audio/Graphs/map13", "Audio/Graphs/map14", "Audio/Graphs/map15",    "Audio/Graphs/map16",
    "Audio/Graphs/map17", "Audio/Graphs/map18", "Audio/Graphs/map19", "Audio/Graphs/map20",
}};

}  // namespace Game::SoundGraphResources
