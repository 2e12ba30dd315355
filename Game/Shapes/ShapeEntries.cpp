// The managed metadata of the classes of ShapeEntries.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Shapes/ShapeEntries.h"

QUARN_DEFINE(Game::ThemedStationShape);
QUARN_DEFINE(Game::StationShapeEntry);
QUARN_DEFINE(Game::VehicleShapeEntry);
