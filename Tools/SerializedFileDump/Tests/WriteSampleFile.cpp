// Writes a small serialized file with the engine's writer, for the test of
// SerializedFileDump (Tests/CheckDump.cmake): three objects of two layouts,
// one script reference and one external file.
//
//   WriteSampleSerializedFile OUTPUT

#include <cstdio>
#include <string>

#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Serialize/TransferSlots.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Tools/SerializedFileDump/Tests/WriterCommandLine.h"

namespace write_sample_file
{
// It derives from nothing: the transfer slots, GetType and GetMemoryLabel declared here are all it
// brings to the writer.
class SampleText
{
    OMBRA_DECLARE_ROOT_TRANSFER_SLOTS(SampleText)
public:
    virtual ~SampleText() = default;
    // Borrows the registered record of class 49, so it needs the TypeRegistry start-up step to
    // have succeeded first.
    const TypeRecord* GetType() const { return FindTypeByClassID(49); }
    MemoryLabel GetMemoryLabel() const { return kMemDefault; }

    int32_t m_Count = 0;
    core::string m_Text;
};

template <class TransferFunction>
void SampleText::Transfer(TransferFunction& transfer)
{
    // The order of these two lines is the order in which the fields are transferred, so swapping
    // them changes the file that the dump test reads.
    TRANSFER(m_Count);
    TRANSFER(m_Text);
}
}  // namespace write_sample_file
using namespace write_sample_file;

OMBRA_INSTANTIATE_TRANSFER(SampleText);

int main(int argc, char** argv)
{
    std::string output;
    if (const int exitCode = ParseWriterCommandLine(argc, argv, "WriteSampleSerializedFile",
                                                    "Writes a small serialized file (three objects, a script "
                                                    "reference and an external file) into OUTPUT.",
                                                    output);
        exitCode >= 0)
        return exitCode;
    StartupScope engine =
        StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry});
    if (!engine.Succeeded())
        return 1;

    SerializedFileWriter writer;
    ExternalReference shared;
    shared.pathName = "sharedassets0.assets";
    shared.type = 2;
    writer.AddExternalReference(shared);
    // The returned index ties the script to a type: AddType below takes it along with class 114.
    const int16_t script = writer.AddScriptReference({1, 11500});

    SampleText first;
    first.m_Count = 3;
    first.m_Text = "first";
    SampleText second;
    second.m_Count = 4;
    second.m_Text = "second, a longer text";
    // The path ids are 1 and 7, and the raw object added later takes 2, so objects do not arrive
    // in id order.
    bool ok = writer.AddObject(first, 1) && writer.AddObject(second, 7);

    // This tree has only its root node, named by index 0, with no child fields.
    TypeTree scriptTree(kMemTypeTree);
    scriptTree.SetTypeName(0, "QuarnBehaviour");
    scriptTree.SetFieldName(0, "Base");
    const uint32_t scriptType = writer.AddType(114, scriptTree, script);
    const uint8_t bytes[12] = {};
    // This overload takes ready bytes and a type index instead of an object to transfer. The
    // twelve zero bytes are the whole content of object 2.
    ok = ok && writer.AddObject(2, scriptType, bytes, sizeof(bytes));
    ok = ok && writer.WriteToFile(core::string(output.c_str()));
    return ok ? 0 : 1;
}
