#pragma once
// The records the shape library caches its built-on-request shapes in:
// StationShapeEntry (one per station type asked for) with its
// ThemedStationShape list (one two-colour mesh per map theme object), and
// VehicleShapeEntry (one per distinct vehicle body request). Plain managed
// records with read-write properties; the library fills them once and never
// changes a mesh after it is stored. Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ThemedStationShape final : public quarn::Object
{
public:
    // The theme object the mesh was built for, compared by identity.
    quarn::Ref<MapTheme> key;
    quarn::Ref<MeshData> mesh;

    quarn::Ref<MapTheme> get_Key() { return key; }
    void set_Key(quarn::Ref<MapTheme> value) { key = value; }
    quarn::Ref<MeshData> get_Mesh() { return mesh; }
    void set_Mesh(quarn::Ref<MeshData> value) { mesh = value; }

    QUARN_CLASS("Game", ThemedStationShape, quarn::Object)
    {
        QUARN_FIELD(key, quarn::FieldFlags::Private);
        QUARN_FIELD(mesh, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Key);
        QUARN_METHOD(set_Key);
        QUARN_METHOD(get_Mesh);
        QUARN_METHOD(set_Mesh);
    }
};

class StationShapeEntry final : public quarn::Object
{
public:
    using ThemedList = quarn::List<quarn::Ref<ThemedStationShape>>;

    std::int32_t type = 0;
    // The small outline at size 15, filled.
    quarn::Ref<MeshData> smallSymbol;
    // The station outline at size 36 as a band 14 wide centred on it.
    quarn::Ref<MeshData> outlineBand;
    // The station outline at size 36, filled.
    quarn::Ref<MeshData> stationFill;
    quarn::Ref<ThemedList> themedSymbols;

    std::int32_t get_Type() { return type; }
    void set_Type(std::int32_t value) { type = value; }
    quarn::Ref<MeshData> get_SmallSymbol() { return smallSymbol; }
    void set_SmallSymbol(quarn::Ref<MeshData> value) { smallSymbol = value; }
    quarn::Ref<MeshData> get_OutlineBand() { return outlineBand; }
    void set_OutlineBand(quarn::Ref<MeshData> value) { outlineBand = value; }
    quarn::Ref<MeshData> get_StationFill() { return stationFill; }
    void set_StationFill(quarn::Ref<MeshData> value) { stationFill = value; }
    quarn::Ref<ThemedList> get_ThemedSymbols() { return themedSymbols; }
    void set_ThemedSymbols(quarn::Ref<ThemedList> value) { themedSymbols = value; }

    QUARN_CLASS("Game", StationShapeEntry, quarn::Object)
    {
        QUARN_FIELD(type, quarn::FieldFlags::Private);
        QUARN_FIELD(smallSymbol, quarn::FieldFlags::Private);
        QUARN_FIELD(outlineBand, quarn::FieldFlags::Private);
        QUARN_FIELD(stationFill, quarn::FieldFlags::Private);
        QUARN_FIELD(themedSymbols, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Type);
        QUARN_METHOD(set_Type);
        QUARN_METHOD(get_SmallSymbol);
        QUARN_METHOD(set_SmallSymbol);
        QUARN_METHOD(get_OutlineBand);
        QUARN_METHOD(set_OutlineBand);
        QUARN_METHOD(get_StationFill);
        QUARN_METHOD(set_StationFill);
        QUARN_METHOD(get_ThemedSymbols);
        QUARN_METHOD(set_ThemedSymbols);
    }
};

class VehicleShapeEntry final : public quarn::Object
{
public:
    std::int32_t kind = 0;
    std::int32_t capacity = 0;
    bool pointed = false;
    quarn::Ref<MeshData> mesh;

    VehicleShapeEntry(std::int32_t vehicleKind, std::int32_t vehicleCapacity, bool pointedFront,
                      quarn::Ref<MeshData> body)
        : kind(vehicleKind), capacity(vehicleCapacity), pointed(pointedFront), mesh(body)
    {
    }

    std::int32_t get_Kind() { return kind; }
    void set_Kind(std::int32_t value) { kind = value; }
    std::int32_t get_Capacity() { return capacity; }
    void set_Capacity(std::int32_t value) { capacity = value; }
    bool get_Pointed() { return pointed; }
    void set_Pointed(bool value) { pointed = value; }
    quarn::Ref<MeshData> get_Mesh() { return mesh; }
    void set_Mesh(quarn::Ref<MeshData> value) { mesh = value; }

    QUARN_CLASS("Game", VehicleShapeEntry, quarn::Object)
    {
        QUARN_FIELD(kind, quarn::FieldFlags::Private);
        QUARN_FIELD(capacity, quarn::FieldFlags::Private);
        QUARN_FIELD(pointed, quarn::FieldFlags::Private);
        QUARN_FIELD(mesh, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Kind);
        QUARN_METHOD(set_Kind);
        QUARN_METHOD(get_Capacity);
        QUARN_METHOD(set_Capacity);
        QUARN_METHOD(get_Pointed);
        QUARN_METHOD(set_Pointed);
        QUARN_METHOD(get_Mesh);
        QUARN_METHOD(set_Mesh);
    }
};

}  // namespace Game
