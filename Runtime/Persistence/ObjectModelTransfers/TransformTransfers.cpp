// Binds the transfer slots of transforms to their Transfer instances for the
// eight backends (see ObjectModelTransfers.cpp for why this lives with the
// serialization subsystem).

#include "Runtime/Persistence/Transfer/TransferBackends.h"

#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/TransformTransfer.h"

OMBRA_INSTANTIATE_TRANSFER(Transform);
OMBRA_INSTANTIATE_TRANSFER(UI::RectTransform);
