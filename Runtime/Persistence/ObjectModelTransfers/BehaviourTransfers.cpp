// Binds the transfer slots of Behaviour to its Transfer instances for the eight
// backends (see ObjectModelTransfers.cpp for why this lives with the
// serialization subsystem). Concrete behaviours without stored fields of
// their own use these slots.

#include "Runtime/Persistence/Transfer/TransferBackends.h"

#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

OMBRA_INSTANTIATE_TRANSFER(Behaviour);
