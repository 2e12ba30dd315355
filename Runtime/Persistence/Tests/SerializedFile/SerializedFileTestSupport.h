#pragma once
// Shared pieces of the serialized-file and persistent-manager tests:
//
// - TestFileShape / BuildTestFile: hand-made files of any format version and
//   byte order, field by field, for the reader's old-version and corrupt-input
//   cases (our writer only writes the newest version).
// - TestAsset: a small object with the interface the reader and the writer
//   use of engine objects (transfer slots, reset, persistence, hide flags),
//   with two layouts so that a stored layout can differ from the current one.
// - TestStoredObject: an engine object class with a reference field.
// - SerializedFileTest: a fixture with the object unit started (class
//   registry with TestStoredObject, id map) and a capture of reports, which
//   opens files from memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Serialize/TransferSlots.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

// --- hand-made files -------------------------------------------------------------------

struct TestFileShape
{
    struct Type
    {
        int32_t classID = 0;
        bool stripped = false;
        int16_t scriptIndex = -1;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t hash[4] = {0, 0, 0, 0};
        const TypeTree* tree = nullptr;  // a one-node tree when null
    };
    struct Object
    {
        int64_t pathID = 0;
        uint32_t byteStart = 0;  // from the data offset
        uint32_t byteSize = 0;
        uint32_t typeID = 0;       // index (>= 16) or class id (< 16)
        int16_t classID = 0;       // versions <= 15
        int16_t scriptIndex = -1;  // versions 11..16
        bool stripped = false;     // versions 15, 16
    };

    uint32_t version = 17;
    bool bigEndian = false;
    std::string versionString = kSerializedFileVersionString;
    uint32_t target = 9;
    bool typeTrees = true;  // stored from version 13 on; always true below
    std::vector<Type> types;
    std::vector<Object> objects;
    std::vector<LocalSerializedObjectIdentifier> scripts;
    std::vector<ExternalReference> externals;
    std::vector<uint8_t> data;      // object bytes, at the data offset
    size_t spareMetadataBytes = 0;  // zero bytes appended to the metadata
};

dynamic_array<uint8_t> BuildTestFile(const TestFileShape& shape);
// The metadata block alone, as BuildTestFile lays it out.
dynamic_array<uint8_t> BuildTestMetadata(const TestFileShape& shape);

// --- a test object -------------------------------------------------------------------

struct TestReference
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PPtr<Object>")
    int32_t instanceID = 0;
};
template <class TransferFunction>
void TestReference::Transfer(TransferFunction& transfer)
{
    TransferObjectReference(instanceID, transfer);
}

class TestAsset
{
    OMBRA_DECLARE_ROOT_TRANSFER_SLOTS(TestAsset)
public:
    virtual ~TestAsset() = default;

    // Layout 1: count, scale, name, values, target. Layout 2 adds "extra"
    // after count and drops "scale".
    explicit TestAsset(int layout = 1) : m_Layout(layout) {}

    // Class id 49 (a text asset) so that the registry knows its class.
    const TypeRecord* GetType() const;
    MemoryLabel GetMemoryLabel() const { return kMemTest; }
    void Reset();
    void SetIsPersistent(bool persistent) { m_Persistent = persistent; }
    void SetHideFlags(int flags) { m_HideFlags = flags; }
    void CheckConsistency() {}
    void AwakeFromLoad(int) {}
    bool ShouldCompareTypeTreesForCopy(const TestAsset&) const { return false; }

    int m_Layout;
    int32_t m_Count = 0;
    int32_t m_Extra = 0;
    float m_Scale = 1.0f;
    core::string m_Name;
    dynamic_array<int32_t> m_Values = dynamic_array<int32_t>(kMemTest);
    TestReference m_Target;

    bool m_Persistent = false;
    int m_HideFlags = 0;
    int m_ResetCount = 0;
};

template <class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Count);
    if (m_Layout == 2)
        TRANSFER(m_Extra);
    else
        TRANSFER(m_Scale);
    TRANSFER(m_Name);
    TRANSFER(m_Values);
    TRANSFER(m_Target);
}

// --- an engine object ---------------------------------------------------------------------

// An engine class the fixture registers (class id 77777, below
// EditorExtension): a value and a reference to another object.
inline constexpr int32_t kProducibleTestClassID = 77777;

class TestStoredObject : public EditorExtension
{
    OMBRA_DECLARE_TRANSFER_SLOTS(TestStoredObject)
public:
    OMBRA_TEST_CLASS(EditorExtension)

    TestStoredObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void Reset() override
    {
        m_Value = 0;
        m_Target = TestReference();
    }

    int32_t m_Value = 0;
    TestReference m_Target;
};

template <class TransferFunction>
void TestStoredObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Target);
}

// --- the fixture ------------------------------------------------------------------------

class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A live, registered TestStoredObject under `instanceID`.
    static TestStoredObject* MakeLiveObject(int32_t instanceID);

    // Opens bytes that the fixture keeps alive until TearDown. The file is
    // released at TearDown too; result receives Init's answer.
    SerializedObjectFile* Open(const dynamic_array<uint8_t>& bytes, int& result, uint32_t options = 0);
    // Open, expecting `expected`; the file is null unless it opened.
    SerializedObjectFile* OpenExpect(const dynamic_array<uint8_t>& bytes, int expected, uint32_t options = 0);

    ReportCapture m_Reports;

private:
    std::vector<dynamic_array<uint8_t>*> m_Buffers;
    std::vector<SerializedObjectFile*> m_Files;
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};
