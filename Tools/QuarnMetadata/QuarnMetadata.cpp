// QuarnMetadata: writes or checks the managed metadata file.
//
//   QuarnMetadata --write <file>   describe the registration linked into this program
//   QuarnMetadata --check <file>   exit status 0 only when the file matches it
//   QuarnMetadata --print          print the description

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Quarn/Metadata/MetadataFile.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: QuarnMetadata --write <file> | --check <file> | --print\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    std::string mode = argv[1];
    if (mode == "--print" && argc == 2)
    {
        std::fputs(quarn::DescribeRegistration().c_str(), stdout);
        return 0;
    }
    if (argc != 3)
        return Usage();
    if (mode == "--write")
        return quarn::WriteMetadataFile(argv[2]) ? 0 : 1;
    if (mode == "--check")
        return quarn::CheckMetadataFile(argv[2]) == quarn::MetadataCheck::Match ? 0 : 1;
    return Usage();
}
