// The procedural materials' seams into the player and the textures, all of
// which do nothing while there is no SubstanceSystem (always, in the
// player): the per-frame update as the player loop's procedural step, the
// waits of loading (a load counts as done once the system is idle; the
// preload manager updates the system while it is busy; loads and
// Resources.Load wait for it), the load counter, and the rebuild of every
// procedural material when the textures are reloaded.

#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture.h"

namespace
{
class ProceduralPreloadHooks final : public PreloadIntegrationHooks
{
public:
    void BeforeIntegrationStep(bool stopping) override
    {
        (void)stopping;
        if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && system->IsProcessing())
            system->Update();
    }
    bool HasPendingGenerationWork() override
    {
        const SubstanceSystem* system = GetSubstanceSystem();
        return system != nullptr && system->IsProcessing();
    }
    void LoadOperationStarted() override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->LoadStarted();
    }
    void WaitForGenerationWork() override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->WaitForCompletion();
    }
};

class ProceduralServices final : public ProceduralTextureServices
{
public:
    void UpdateProceduralMaterials() override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update();
    }
    void RebuildAllProceduralTextures(bool unload, bool reload) override
    {
        ::RebuildAllProceduralTextures(unload, reload);
    }
};

ProceduralPreloadHooks s_PreloadHooks;
ProceduralServices s_Services;
bool s_InstalledPreloadHooks = false;
}  // namespace

void InstallProceduralMaterialHooks()
{
    // Hooks that a program or a test installed stay.
    s_InstalledPreloadHooks = !g_PreloadIntegrationHooks.IsInstalled();
    if (s_InstalledPreloadHooks)
        g_PreloadIntegrationHooks.Set(&s_PreloadHooks);
    g_ProceduralTextureServices.Set(&s_Services);
}

void RemoveProceduralMaterialHooks()
{
    if (g_ProceduralTextureServices.GetInstalled() == &s_Services)
        g_ProceduralTextureServices.Set(nullptr);
    if (s_InstalledPreloadHooks && g_PreloadIntegrationHooks.GetInstalled() == &s_PreloadHooks)
        g_PreloadIntegrationHooks.Set(nullptr);
    s_InstalledPreloadHooks = false;
}
