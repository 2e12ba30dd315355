#pragma once
// The six transfer backends, for the translation units that instantiate
// Transfer functions (see Runtime/CoreServices/Serialize/TransferSlots.h):
//
//   #include "Runtime/Persistence/TransferBackends.h"
//   #include "MyClass.h"                  // with the Transfer definition
//   OMBRA_INSTANTIATE_TRANSFER(MyClass);

#include "Runtime/CoreServices/Serialize/TransferSlots.h"
#include "Runtime/Persistence/BinaryReadTransfer.h"
#include "Runtime/Persistence/BinaryWriteTransfer.h"
#include "Runtime/Persistence/CheckedReadTransfer.h"
#include "Runtime/Persistence/PPtrRemapTransfer.h"
#include "Runtime/Persistence/TypeTreeTransfer.h"
