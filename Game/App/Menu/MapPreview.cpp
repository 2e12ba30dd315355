#include "Game/App/Menu/MapPreview.h"

#include "Game/App/Json/MapDataKeys.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Network/Maps/MapCatalog.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

void MapPreview::QuarnDescribe(quarn::ClassBuilder<MapPreview>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(World, FieldFlags::Private);
    QUARN_FIELD(MapAnchors, FieldFlags::Private);
    QUARN_FIELD(Offset, FieldFlags::Private);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetView);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(SetOffset);
    QUARN_METHOD(GetMapAnchors);
    QUARN_METHOD(AddMapAnchors);
    QUARN_METHOD(CountVisibleMaps);
}

MapPreview::MapPreview(Ref<WorldController> world) : World(world), MapAnchors(quarn::New<PointList>())
{
    if (!world)
        return;
    Ref<MapDefinition> map = world->GetMap();
    Ref<MapDefinition::PointTable> points = map->GetNamedPoints();
    const Ref<quarn::String> name = quarn::Str(MapDataKeys::kMenuAnchorPoint);
    const Vector2 base = points && points->ContainsKey(name) ? map->GetNamedPoint(name) : Vector2(0.0f, 0.0f);
    AddMapAnchors(base, CountVisibleMaps());
}

std::int32_t MapPreview::CountVisibleMaps()
{
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < catalogue->GetMapCount(); ++i)
        if (!catalogue->GetMap(i)->IsHiddenInList())
            ++count;
    return count;
}

void MapPreview::AddMapAnchors(Vector2 base, std::int32_t count)
{
    const float spacing = kAnchorSpacing[BuildSwitches::kIsMobileBuild ? 1 : 0];
    MapAnchors->Clear();
    MapAnchors->Add(base);
    for (std::int32_t j = 1; j < count; ++j)
        MapAnchors->Add(base + Vector2(spacing * static_cast<float>(j), -spacing * static_cast<float>(j)));
}

void MapPreview::SetOffset(float x, float y)
{
    const Vector2 next(x, y);
    if (next == Offset)
        return;
    Offset = next;
    if (Ref<MapView> view = GetView())
    {
        const float zoom = view->GetZoom();
        view->SetPosition(-x * zoom, -y * zoom);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::MapPreview);
