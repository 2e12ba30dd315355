#pragma once
// Carriage: one vehicle of a train, the scene container drawn on the map
// that carries its riding passengers in a seat grid. A passenger refers to
// the vehicle it is boarding or riding (Peep::GetVehicle). Main thread only.

#include "Game/Scene2D/Nodes/SceneContainer.h"

namespace Game
{

class Carriage : public SceneContainer
{
public:
    Carriage() = default;

    QUARN_CLASS("Game", Carriage, SceneContainer) {}
};

}  // namespace Game
