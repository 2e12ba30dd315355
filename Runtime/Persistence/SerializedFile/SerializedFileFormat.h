#pragma once
// The on-disk form of serialized data files: the 20-byte header, the records
// of the metadata block and the constants both the reader
// (SerializedObjectFile.h) and the writer (SerializedFileWriter.h) follow.
//
// File layout (offsets from the start of the serialized file, which may lie
// inside a larger container):
//
//   header      20 bytes, always big-endian (SerializedFileHeader)
//   metadata    version 9 and above: right after the header; below 9: the
//               last `metadataSize` bytes of the file, its first byte being
//               the endianness
//   objects     each at data offset + its byte start, up to the data end
//
// Metadata, in the file's byte order, in this order (version ranges noted):
//   engine version string (>= 7), target platform UInt32 (>= 8), type-tree
//   flag UInt8 (>= 13), the type table, 4 skipped bytes (7..13), the object
//   table, the script references (>= 11), the external references, a
//   trailing string (>= 5). Strings end with a zero byte; "align" means the
//   next multiple of 4 counted from the start of the metadata block.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Utilities/BuildIdentity.h"

inline constexpr uint32_t kSerializedFileHeaderSize = 20;
inline constexpr uint32_t kNewestSerializedFileVersion = kSerializedFileFormatVersion;
// Metadata after the header and the endianness byte in the header from this version on.
inline constexpr uint32_t kMetadataAfterHeaderVersion = 9;
inline constexpr uint8_t kLittleEndianFile = 0;
inline constexpr uint8_t kBigEndianFile = 1;

// Results of SerializedObjectFile::Init.
enum SerializedFileLoadResult : int
{
    kSerializedFileInvalid = -1,
    kSerializedFileLoaded = 0,
    kSerializedFileTooNew = 1,
};

// How an object is read (SerializedObjectFile::ReadObject).
enum SerializedReadMode : int
{
    kReadPlain = 0,
    // For the persistent manager: reads run threaded, so reference lookups
    // must not start loads.
    kReadForPersistentManager = 1,
};

// Open options (transfer instruction flags the file adds to every read).
inline constexpr uint32_t kSerializedFileSwapOption = 0x200;        // provisional swap flag at open
inline constexpr uint32_t kSerializedFileReadOption = 0x100;        // set on every read from a file
inline constexpr uint32_t kBuiltinResourcesFileOption = 0x1000000;  // objects of a built-in resource file
// The hide flags of every object read from a built-in resource file: hide
// flag bits 0-5 (hidden everywhere, not editable, never saved or unloaded).
inline constexpr int kBuiltinResourceHideFlags = 63;

// Class ids the reader treats specially.
inline constexpr int32_t kQuarnBehaviourClassID = 114;
inline constexpr int32_t kBuiltinScriptReplacementClassID = 218;
inline constexpr int64_t kBuiltinScriptLocalIdentifier = 12000;
// The built-in resource file, as external references name it.
inline constexpr const char* kDefaultResourcesPath = "library/ombra default resources";
inline constexpr const char* kEditorResourcesPath = "library/ombra editor resources";
inline constexpr uint32_t kDefaultResourcesGUID[4] = {0, 0, 14, 0};

struct SerializedFileHeader
{
    uint32_t metadataSize = 0;
    uint32_t fileSize = 0;
    uint32_t version = 0;
    uint32_t dataOffset = 0;
    uint8_t endianness = 0;
};

// The 20 header bytes from big-endian and back (reserved bytes written as 0).
SerializedFileHeader DecodeSerializedFileHeader(const uint8_t bytes[kSerializedFileHeaderSize]);
void EncodeSerializedFileHeader(const SerializedFileHeader& header, uint8_t bytes[kSerializedFileHeaderSize]);

// A reference from an object of the file to a script object: the file it is
// in (0 this file, n external reference n) and its path id there.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;

    bool operator==(const LocalSerializedObjectIdentifier&) const = default;
};

// Another file that objects of this file refer to.
struct ExternalReference
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};

    bool operator==(const ExternalReference& other) const
    {
        return pathName == other.pathName && type == other.type && guid[0] == other.guid[0] &&
               guid[1] == other.guid[1] && guid[2] == other.guid[2] && guid[3] == other.guid[3];
    }
};

// One object of the object table. byteStart counts from the start of the
// serialized file (the data offset already added).
struct ObjectEntry
{
    int64_t pathID = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    uint32_t typeIndex = 0;
};

// Whether a type record of this class id carries the 16-byte script id
// (version 13 and above): for classes this build does not know, and for
// script components. Reader and writer both decide by this one rule.
bool StoredTypeHasScriptID(int32_t classID);

// Class ids that older files use for classes this build reads under another
// id; the class id itself when it stays. One table, read by the reader and
// by the tests.
#define OMBRA_SERIALIZED_CLASS_REMAPS(X) \
    X(241, 240)                          \
    X(243, 273)                          \
    X(245, 272)                          \
    X(1011, 319)                         \
    X(1012, 319)                         \
    X(1046, 1055)                        \
    X(1048, 1055)                        \
    X(1049, 1055)                        \
    X(1050, 1055)

int32_t RemapSerializedClassID(int32_t classID);
