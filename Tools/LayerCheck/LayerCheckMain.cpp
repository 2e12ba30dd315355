// ombra-layer-check --root <source root> --libraries <file>
// Lists every include of production code that reaches above its library's
// dependencies (LayerCheck.h) and exits 1 when there is one; 2 on bad input.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Tools/LayerCheck/LayerCheck.h"

int main(int argc, char** argv)
{
    const char* root = nullptr;
    const char* librariesPath = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--root") == 0)
            root = argv[i + 1];
        else if (std::strcmp(argv[i], "--libraries") == 0)
            librariesPath = argv[i + 1];
    }
    if (root == nullptr || librariesPath == nullptr)
    {
        std::fprintf(stderr, "usage: ombra-layer-check --root <source root> --libraries <file>\n");
        return 2;
    }
    std::ifstream file(librariesPath);
    if (!file)
    {
        std::fprintf(stderr, "layer-check: cannot read %s\n", librariesPath);
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<layer_check::Library> libraries;
    std::string error;
    if (!layer_check::ParseLibraries(text.str(), libraries, error))
    {
        std::fprintf(stderr, "layer-check: %s: %s\n", librariesPath, error.c_str());
        return 2;
    }
    const std::vector<layer_check::Violation> violations = layer_check::CheckLayers(root, libraries);
    for (const layer_check::Violation& violation : violations)
        std::printf("%s\n", violation.Describe().c_str());
    if (!violations.empty())
    {
        std::printf("layer-check: %zu includes reach outside their library's dependencies\n", violations.size());
        return 1;
    }
    std::printf("layer-check: %zu libraries, every include within its library's dependencies\n", libraries.size());
    return 0;
}
