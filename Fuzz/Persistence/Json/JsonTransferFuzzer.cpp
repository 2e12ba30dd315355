// libFuzzer target over the JSON read transfer. The input is JSON text (not
// zero-terminated); it is read into a class with every kind of field the
// reader converts, the class is written back, and the written text must read
// back into an object that writes the very same text again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/Persistence/Transfer/JsonReadTransfer.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"

namespace json_transfer_fuzzer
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

struct FuzzElement
{
    DECLARE_SERIALIZE(FuzzElement)
    core::string name;
    std::vector<int32_t> values;
    FuzzReference target;
    uint64_t id = 0;
};
template <class TransferFunction>
void FuzzElement::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(values);
    TRANSFER(target);
    TRANSFER_WITH_FLAGS(id, kJsonUInt64AsHex);
}

struct FuzzSample
{
    DECLARE_SERIALIZE(FuzzSample)
    bool flag = false;
    int8_t s8 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float single = 0;
    double wide = 0;
    core::string text;
    Vector3f position = Vector3f(0, 0, 0);
    AnimationCurve curve;
    Gradient gradient;
    dynamic_array<int32_t> numbers = dynamic_array<int32_t>(kMemTempAlloc);
    std::vector<FuzzElement> elements;
    std::vector<std::vector<core::string>> table;
    std::vector<uint8_t> blob;
};
template <class TransferFunction>
void FuzzSample::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    TRANSFER(s8);
    TRANSFER(u16);
    TRANSFER(s32);
    TRANSFER(u32);
    TRANSFER(s64);
    TRANSFER(u64);
    TRANSFER(single);
    TRANSFER(wide);
    TRANSFER(text);
    TRANSFER(position);
    TRANSFER(curve);
    TRANSFER(gradient);
    TRANSFER(numbers);
    TRANSFER(elements);
    TRANSFER(table);
    uint32_t size = uint32_t(blob.size());
    transfer.TransferTypeless(&size, "blob");
    if (transfer.IsReading())
        blob.resize(size);
    transfer.TransferTypelessData(size, blob.data());
}

core::string Write(FuzzSample& sample)
{
    JsonWriteTransfer write;
    write.Transfer(sample, "sample");
    core::string text;
    write.WriteToString(text);
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Most inputs are not JSON: their parse errors are the expected outcome,
    // and printing each one held the target to a few hundred inputs a second.
    FuzzSupport::Quiet();
    FuzzSample first;
    {
        JsonReadTransfer read(reinterpret_cast<const char*>(data), size, 0);
        read.Transfer(first, "sample");
        // A document that is not an object also goes through the raw walk.
        read.GetCurrentChild(nullptr);
    }
    const core::string written = Write(first);

    FuzzSample second;
    JsonReadTransfer again(written.c_str());
    if (again.HasParseError())
        std::abort();  // the writer printed text its own reader refuses
    again.Transfer(second, "sample");
    if (Write(second) != written)
        std::abort();  // a value did not survive the trip through text
    return 0;
}

}  // namespace json_transfer_fuzzer
