#pragma once
// Stored-type conversions and the object layout check.
//
// The conversion table maps (stored type name, current type name) to a
// converter that reads the stored value at the field the checked reader
// stands on and writes the converted value to the destination: a stored "int"
// into a "float", a "UInt16" into an "int", a class id into a type pointer.
// RegisterAllConverters fills it with the engine's 79 pairs (the persistent
// manager does so when it is made; ClearConverters empties it). Fill and
// clear while no read runs; FindConverter may then run on any thread.

#include <cstdint>

class CheckedReadTransfer;
struct TypeRecord;

// Reads and converts the stored value into `destination`; true on success.
using ConversionFunction = bool (*)(void* destination, CheckedReadTransfer& transfer);

// Enters a pair (a pair already present takes the new converter).
void RegisterConverter(const char* storedType, const char* currentType, ConversionFunction converter);
ConversionFunction FindConverter(const char* storedType, const char* currentType);
void RegisterAllConverters();
void ClearConverters();
int GetConverterCount();

// Reports an object whose read consumed another number of bytes than its
// object-table entry records (error mode). For a script behaviour pass the
// full name parts of its script's class when the script is loaded (null
// otherwise); `type` null means an unknown class.
void ReportLayoutMismatch(const TypeRecord* type, int32_t expectedByteSize, int32_t bytesRead,
                          const char* scriptNamespace = nullptr, const char* scriptClassName = nullptr);
