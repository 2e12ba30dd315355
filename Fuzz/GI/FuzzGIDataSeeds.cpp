// Writes the seed corpora of the GI data fuzz targets from a GI data folder
// the data builder wrote: every file as "<kind byte><file>" into
// <corpus>/GIDataFiles, and the "ecm" and "pos" files (kind byte 0 and 1)
// into <corpus>/GITexelMapAndPositions.
//   FuzzGIDataSeeds <corpus folder> <GI data folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: FuzzGIDataSeeds <corpus folder> <GI data folder>\n");
        return 2;
    }
    const std::vector<std::string> kinds = {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"};
    const fs::path corpus(argv[1]);
    fs::create_directories(corpus / "GIDataFiles");
    fs::create_directories(corpus / "GITexelMapAndPositions");
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[2]))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        const std::string extension = name.substr(name.find('.') + 1);
        for (size_t kind = 0; kind < kinds.size(); ++kind)
        {
            if (extension != kinds[kind])
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto write = [&](const fs::path& path, char head) {
                std::ofstream out(path, std::ios::binary);
                out.put(head);
                out.write(bytes.data(), std::streamsize(bytes.size()));
                ++written;
            };
            const std::string seed = kinds[kind].substr(0, 3) + "-" + name.substr(0, 8);
            write(corpus / "GIDataFiles" / seed, char(kind));
            if (kind == 5 || kind == 7)
                write(corpus / "GITexelMapAndPositions" / seed, char(kind == 5 ? 0 : 1));
        }
    }
    std::printf("%d seeds written\n", written);
    return written != 0 ? 0 : 1;
}
