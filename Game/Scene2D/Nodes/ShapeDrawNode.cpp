// The managed metadata of the classes of ShapeDrawNode.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Scene2D/Nodes/ShapeDrawNode.h"

QUARN_DEFINE(Game::ShapeDrawNode);
