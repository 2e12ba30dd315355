// Binds the transfer slots of game objects and components to their Transfer
// instances for the eight backends (see ObjectModelTransfers.cpp for why this
// lives with the serialization subsystem).

#include "Runtime/Persistence/Transfer/TransferBackends.h"

#include "Runtime/ObjectModel/GameObjects/GameObject.h"

OMBRA_INSTANTIATE_TRANSFER(GameObject);
OMBRA_INSTANTIATE_TRANSFER(Ombra::Component);
