// Binds the transfer slots of the object model's classes to their Transfer
// instances for the eight backends. It lives with the serialization subsystem
// because the object model links below the backends and may not instantiate
// against them (see Runtime/CoreServices/Serialize/TransferSlots.h).

#include "Runtime/Persistence/Transfer/TransferBackends.h"

#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Named/TagManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// Object's slots serve every class that adds no stored field of its own
// (EditorExtension, the game-manager bases).
OMBRA_INSTANTIATE_TRANSFER(Object);
OMBRA_INSTANTIATE_TRANSFER(NamedObject);
OMBRA_INSTANTIATE_TRANSFER(TagManager);
