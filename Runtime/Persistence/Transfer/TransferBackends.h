#pragma once
// The eight transfer backends, for the translation units that instantiate
// Transfer functions (see Runtime/CoreServices/Serialize/TransferSlots.h):
//
//   #include "Runtime/Persistence/Transfer/TransferBackends.h"
//   #include "MyClass.h"                  // with the Transfer definition
//   OMBRA_INSTANTIATE_TRANSFER(MyClass);

#include "Runtime/CoreServices/Serialize/TransferSlots.h"
#include "Runtime/Persistence/Transfer/BinaryReadTransfer.h"
#include "Runtime/Persistence/Transfer/BinaryWriteTransfer.h"
#include "Runtime/Persistence/Transfer/CheckedReadTransfer.h"
#include "Runtime/Persistence/Transfer/JsonReadTransfer.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Persistence/Transfer/TypeTreeTransfer.h"
