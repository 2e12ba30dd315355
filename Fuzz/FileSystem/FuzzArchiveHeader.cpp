// Fuzzes the archive parser: the input is an archive file (any of the four
// layouts) starting at offset 0; after a successful parse the directory forms
// are also read from the start of the input, as the reader does for the
// directory of a web archive.

#include <cstddef>
#include <cstdint>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/Compression/DecompressorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    MemoryByteSource source(data, size);
    DecompressorTable decompressors;
    ArchiveLayout layout;
    if (ParseArchive(source, 0, decompressors, layout) == kArchiveParseOk)
    {
        // What the parser promises: node ranges inside the data stream.
        if (!NodesInsideStream(layout.nodes, GetUncompressedDataSize(layout.blockInfo)))
            __builtin_trap();
    }
    for (const char* signature : {OMBRA_ARCHIVE_SIGNATURE_FS, OMBRA_ARCHIVE_SIGNATURE_WEB})
    {
        ArchiveFieldReader reader(source, 0, size);
        ArchiveNodeList nodes;
        ParseStreamDirectory(reader, core::string(signature), size, nodes);
    }
    return 0;
}
