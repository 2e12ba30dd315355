// libFuzzer target: the serialized-file reader. The input is a whole file.
// Accepted files must keep the reader's promises (ascending path ids,
// objects inside the data, every index in range); every object they hold is
// then read through ReadObject -- plain, swapped or checked, as the file
// decides -- and the queries of the persistent manager are asked. Any crash,
// leak, hang or sanitizer report is a fault, and so is a broken promise.
//
// The object read has the layout of the tests' asset (TestAsset, layout 1,
// in Runtime/Persistence/Tests/SerializedFile/SerializedFileTestSupport.h),
// so that seeds written from that class take the plain and swapped paths.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace serialized_file_fuzzer
{
struct FuzzReference
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PPtr<Object>")
    int32_t instanceID = 0;
};
template <class TransferFunction>
void FuzzReference::Transfer(TransferFunction& transfer)
{
    TransferObjectReference(instanceID, transfer);
}

class FuzzAsset
{
    OMBRA_DECLARE_ROOT_TRANSFER_SLOTS(FuzzAsset)
public:
    virtual ~FuzzAsset() = default;
    const TypeRecord* GetType() const
    {
        static TypeRecord s_Type = [] {
            TypeRecord type;
            type.className = "TestAsset";
            type.classId = 49;
            type.size = sizeof(FuzzAsset);
            return type;
        }();
        return &s_Type;
    }
    MemoryLabel GetMemoryLabel() const { return kMemTest; }
    void Reset() { *this = FuzzAsset(); }
    void SetIsPersistent(bool) {}
    void SetHideFlags(int) {}

    FuzzAsset& operator=(const FuzzAsset& other)
    {
        m_Count = other.m_Count;
        m_Scale = other.m_Scale;
        m_Name = other.m_Name;
        m_Values = other.m_Values;
        m_Target = other.m_Target;
        return *this;
    }

    int32_t m_Count = 0;
    float m_Scale = 1.0f;
    core::string m_Name;
    dynamic_array<int32_t> m_Values = dynamic_array<int32_t>(kMemTest);
    FuzzReference m_Target;
};

template <class TransferFunction>
void FuzzAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Count);
    TRANSFER(m_Scale);
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Target);
}

// The engine started the player's way through the object model's row.
struct Setup
{
    Setup() { fuzz_object::StartEngineQuietly(StartupStep::TypeRegistry); }
};

void Check(bool promise)
{
    if (!promise)
        __builtin_trap();
}

// What an accepted file promises its users.
void CheckAccepted(const SerializedObjectFile& file)
{
    const dynamic_array<ObjectEntry>& objects = file.GetObjects();
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ObjectEntry& object = objects[i];
        Check(i == 0 || objects[i - 1].pathID < object.pathID);
        Check(uint64_t(object.byteStart) + object.byteSize <= file.GetFileSize());
        Check(object.typeIndex < file.GetTypes().size());
    }
    for (const SerializedTypeEntry& type : file.GetTypes())
        Check(type.scriptTypeIndex < 0 || size_t(type.scriptTypeIndex) < file.GetScriptReferences().size());
    for (const LocalSerializedObjectIdentifier& script : file.GetScriptReferences())
        Check(script.localSerializedFileIndex >= 0 &&
              size_t(script.localSerializedFileIndex) <= file.GetExternalReferences().size());
}

void AskAndRead(SerializedObjectFile& file)
{
    dynamic_array<int64_t> producible(kMemTest);
    file.GetAllPathIDs(producible);
    size_t read = 0;
    for (const ObjectEntry& object : file.GetObjects())
    {
        const TypeRecord* type = nullptr;
        LocalSerializedObjectIdentifier script;
        MemoryLabel label = kMemDefault;
        Check(file.GetProduceData(object.pathID, type, script, label));
        Check(file.IsAvailable(object.pathID));
        // Reading is the expensive part: a bounded number per input.
        if (read++ < 64)
        {
            FuzzAsset asset;
            const TypeTree* storedTree = nullptr;
            bool checked = false;
            file.ReadObject(object.pathID, kReadForPersistentManager, true, &storedTree, &checked, asset);
        }
    }
}

OMBRA_INSTANTIATE_TRANSFER(FuzzAsset);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data, data + size);
    SerializedObjectFile* file = SerializedObjectFile::Create();
    // Options 0 and built-in alternate by the input's length, so both sides
    // of the engine-version check are reached.
    const uint32_t options = (size & 1) != 0 ? kBuiltinResourcesFileOption : 0u;
    const int result =
        file->InitWithCacher(OMBRA_NEW(MemoryCacheReader, kMemFile)(bytes), ResourceImageGroup(), options);
    if (result == kSerializedFileLoaded)
    {
        CheckAccepted(*file);
        AskAndRead(*file);
    }
    file->Release();
    return 0;
}

}  // namespace serialized_file_fuzzer
