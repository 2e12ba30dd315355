// gikit_light <folder> --out <file.png> [--workers N] [--light x,y,z]
// Runs the GI kit over every system of a scene's GI data folder: the systems
// are laid out in one square atlas (shelves in hash order), lit by one white
// directional light for 10 updates on N "GIWorker" threads, and the
// irradiance atlas is written as a PNG (each channel clamped to 1, gamma
// 2.2). Exit status: 0 written, 1 no system loaded or the PNG not written,
// 2 usage.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Platform/System/ProgramOptions.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Tools/GIDump/GIFolder.h"

namespace
{
using namespace Enlighten;

// The update loop in main runs this many times. The usage text in main spells the same number out
// by hand, so a change here needs one there too.
constexpr int kUpdates = 10;
const Geo::GeoGuid kEnvironmentId{0, 8};

// Writes a system's irradiance into its place in the atlas.
class AtlasRegionUpdater final : public IGpuTextureUpdater
{
public:
    // The region points into the atlas vector owned by main, at the first texel of one system; it
    // is borrowed, so the vector must not be resized while the updater is in use. The pitch is in
    // bytes and spans a whole atlas row, not the system's width: 256 for an atlas 64 texels wide.
    AtlasRegionUpdater(uint32_t* region, int32_t pitch) : m_Region(region), m_Pitch(pitch) {}
    void Release() override {}
    // The target is ordinary memory that stays mapped, which is why the begin, end and flush calls
    // have nothing to do and the updater is ready at once.
    void* GetTargetPointer() override { return m_Region; }
    int32_t GetRowPitch() override { return m_Pitch; }
    int32_t GetPendingByteCount() override { return 0; }
    bool IsReadyForUpdate() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    void Flush() override {}
    // Other formats are refused because the atlas holds one uint32_t per texel and main decodes
    // each of them with DecodeRgb9e5.
    bool IsFormat(int32_t format) override { return format == kTextureFormatRgb9e5; }

private:
    uint32_t* m_Region;
    int32_t m_Pitch;
};

class AtlasRegion final : public IGpuTexture
{
public:
    AtlasRegion(uint32_t* region, int32_t pitch) : m_Updater(region, pitch) {}
    // Does nothing because main deletes the region itself during cleanup; freeing it here as well
    // would delete it twice.
    void Release() override {}
    IGpuTextureUpdater* GetUpdater() override { return &m_Updater; }

private:
    AtlasRegionUpdater m_Updater;
};

// Plain pointers without a destructor, so copying one into the vector frees nothing and main must
// release them by hand. LayOut fills x and y, in texels; space and region stay null for a system
// the manager does not take.
struct LoadedSystem
{
    InputWorkspace* workspace = nullptr;
    PrecomputedVisibilityData* visibility = nullptr;
    RadSystemCore* core = nullptr;
    int32_t x = 0, y = 0;
    SystemSolutionSpace* space = nullptr;
    AtlasRegion* region = nullptr;
};

// The count returned by sscanf must be exactly three: "0.3,-1" converts two numbers and is
// refused. The vector is passed on as typed, without being normalised.
bool ParseVector(const std::string& text, float (&out)[3])
{
    return std::sscanf(text.c_str(), "%f,%f,%f", &out[0], &out[1], &out[2]) == 3;
}

// Shelves of the systems' outputs in a square of the smallest power of two side.
int32_t LayOut(std::vector<LoadedSystem>& systems)
{
    // Each side is tried from scratch. With two systems of 40x30 and 40x20, side 32 fails on the
    // width; at side 64 the first goes to (0, 0), the second would end at 80, so it opens a shelf
    // at y = 30 and ends at 50, which fits, and 64 is returned.
    for (int32_t side = 1; side <= 4096; side *= 2)
    {
        int32_t x = 0, y = 0, shelf = 0;
        bool fits = true;
        for (LoadedSystem& system : systems)
        {
            const int32_t w = int32_t(system.core->m_Header.m_OutputWidth);
            const int32_t h = int32_t(system.core->m_Header.m_OutputHeight);
            // Opening a new shelf comes before the size test, so a system that merely misses the
            // rest of this shelf does not fail the whole side. The new shelf starts below the
            // tallest system of the old one.
            if (x + w > side)
            {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            if (w > side || y + h > side)
            {
                fits = false;
                break;
            }
            // Written during failing tries too; the next side starts again at the first system and
            // overwrites these places, so only the fitting try counts.
            system.x = x;
            system.y = y;
            x += w;
            shelf = std::max(shelf, h);
        }
        if (fits)
            return side;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("gikit_light",
                               "Lights the GI systems of a scene's GI data folder with one directional light for 10 "
                               "updates of the GI kit and writes the irradiance atlas as a PNG.\nExit status: 0 "
                               "written, 1 nothing to light or the PNG not written, 2 usage.");
    CLI::App& app = commandLine.App();
    std::string folder, out, lightText = "0.3,-1,-0.5";
    int workers = 2;
    app.add_option("folder", folder, "The GI data folder")->required()->type_name("FOLDER");
    app.add_option("--out", out, "The PNG to write")->required()->type_name("FILE");
    app.add_option("--workers", workers, "GIWorker threads (1 to 64)")->check(CLI::Range(1, 64));
    app.add_option("--light", lightText, "The light's direction (x,y,z)")->type_name("X,Y,Z");
    // A result of zero or more ends the program with that status; a negative one means carry on.
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    float direction[3];
    if (!ParseVector(lightText, direction))
        return commandLine.Fail("--light must be three numbers x,y,z");

    // Both scopes must be open before ReadGIFolder, which needs the file system and the kit's
    // services. They close in reverse order when main returns, the kit first.
    StartupScope engine(StartupStep::FileSystem);
    GIKitServicesScope kit;
    const core::string absolute = std::filesystem::absolute(folder).string().c_str();
    std::vector<LoadedSystem> systems;
    for (const GIFolderEntry& entry : ReadGIFolder(absolute.c_str()))
    {
        const bool hasCore = std::any_of(entry.files.begin(), entry.files.end(),
                                         [](const GIFolderFile& file) { return file.kind == "rsc"; });
        if (!hasCore)
            continue;
        LoadedSystem system;
        ReadInputWorkspaceFile(system.workspace, absolute, entry.hash, -1, false);
        ReadVisibilityDataFile(system.visibility, absolute, entry.hash, -1, false);
        ReadRadSystemCoreFile(system.core, absolute, entry.hash, -1, false);
        // The workspace and the core are both required, while visibility may be missing. A
        // rejected entry never enters the vector, so whatever did load has to be released here.
        if (system.workspace == nullptr || system.core == nullptr)
        {
            ReleaseInputWorkspace(system.workspace);
            ReleasePrecomputedVisibilityData(system.visibility);
            ReleaseRadSystemCore(system.core);
            continue;
        }
        systems.push_back(system);
    }
    if (systems.empty())
    {
        std::fprintf(stderr, "gikit_light: no GI system in '%s'\n", folder.c_str());
        return 1;
    }
    // Needs the loaded cores, whose headers give the output sizes, and must precede the regions,
    // which are built from the places it assigns.
    const int32_t side = LayOut(systems);
    std::vector<uint32_t> atlas(size_t(side) * size_t(side), 0);

    HLRTThreadGroup* group = HLRTThreadGroup::Create(workers);
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    auto* manager = Geo::GeoNew<MultithreadCpuUpdateManager>("gikit_light manager", properties, nullptr);
    for (LoadedSystem& system : systems)
    {
        BaseSystem* kitSystem = manager->AllocateSystem(system.workspace, system.visibility, 1);
        if (kitSystem == nullptr || !manager->AddSystem(kitSystem))
            continue;
        // The offset counts texels because the pointer is to uint32_t, whereas the pitch counts
        // bytes. For a place of (40, 30) in an atlas of side 64, the offset is 30 * 64 + 40 = 1960
        // texels and the pitch 256 bytes.
        system.region = new AtlasRegion(atlas.data() + size_t(system.y) * size_t(side) + size_t(system.x), side * 4);
        IGpuTexture* textures[4] = {system.region, nullptr, nullptr, nullptr};
        system.space = manager->AllocateSystemSolutionSpace(system.core, textures, kIrradianceOutputRgb9e5);
        // Passes the address of a field inside the vector's element; it stays valid because
        // systems is not resized after loading.
        static_cast<CpuSystem*>(kitSystem)->SetSolutionSpaces(&system.space, 1);
        PostCommand<SetParameterCommand<BaseSystem, Geo::GeoGuid>>(*manager->GetWorker(), kitSystem->GetId(),
                                                                   kEnvironmentId, &BaseSystem::SetEnvironmentId);
    }
    UpdateManagerWorkerProperties worker;
    worker.m_MaxQueuedUpdates = 2;
    manager->SetWorkerProperties(worker);
    manager->SetUpdateCounters(-1);
    DirectionalLight light;
    std::copy(direction, direction + 3, light.m_Direction);
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = light.m_Colour[3] = 1.0f;
    // Posted once, ahead of the loop, so the same light holds for all the updates.
    PostCommand<UpdateLightCommandGeneric<DirectionalLight>>(*manager->GetWorker(), light, Geo::GeoGuid{1, 1},
                                                             uint8_t(1), uint8_t(1), 0, 1);
    for (int i = 0; i < kUpdates; ++i)
    {
        manager->Update();
        manager->FlushCommands();
    }
    // Teardown runs from user to used: the spaces go while their manager still exists, then the
    // manager, then the thread group its properties point to. The regions and the loaded data come
    // last, since the manager's systems and spaces were built on them.
    for (LoadedSystem& system : systems)
        if (system.space != nullptr)
            manager->ReleaseSystemSolutionSpaces(&system.space, 1);
    manager->Stop();
    manager->Release();
    group->Release();
    for (LoadedSystem& system : systems)
    {
        delete system.region;
        ReleaseInputWorkspace(system.workspace);
        ReleasePrecomputedVisibilityData(system.visibility);
        ReleaseRadSystemCore(system.core);
    }

    Image image(side, side, kTexFormatRGBA32);
    for (int32_t y = 0; y < side; ++y)
    {
        // PNG rows run top down; the atlas's row 0 is its bottom.
        uint8_t* row = image.GetRowPtr(side - 1 - y);
        for (int32_t x = 0; x < side; ++x)
        {
            float rgb[3];
            // Clamping comes before the power and the scaling, so no channel can pass 255 and wrap
            // in its byte. A value of 0.5 becomes 0.73 after the gamma and is stored as 186; 1 and
            // anything above it are stored as 255.
            DecodeRgb9e5(atlas[size_t(y) * size_t(side) + size_t(x)], rgb);
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = uint8_t(std::lround(std::pow(std::clamp(rgb[c], 0.0f, 1.0f), 1.0f / 2.2f) * 255.0f));
            row[x * 4 + 3] = 255;
        }
    }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    // A file that could not be opened is caught here too, because writing to a failed stream
    // fails. The PNG is encoded first, and a failure there skips the write.
    if (!EncodeImageToPNG(image, png) ||
        !file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size())))
    {
        std::fprintf(stderr, "gikit_light: '%s' could not be written\n", out.c_str());
        return 1;
    }
    std::printf("%zu systems lit in a %dx%d atlas: %s\n", systems.size(), int(side), int(side), out.c_str());
    return 0;
}
