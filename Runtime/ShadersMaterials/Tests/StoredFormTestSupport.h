#pragma once
// What the tests of the shader stored forms share: the engine up to the
// graphics row (classes, persistent manager, property names) with the shader
// tags, a stand-in real device of a chosen renderer kind, and byte helpers
// for annotated golden bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// After the object model's headers (it uses Object without including it).
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace stored_form_test
{
using namespace object_transfer_test;

class StoredFormTest : public ::testing::Test
{
protected:
    // The engine rows are installed once per suite: installing them is most
    // of what a case would cost.
    static void SetUpTestSuite()
    {
        s_Startup = new StartupScope(StartupStep::GraphicsDevice);
        InitKeywordRegistry();
    }
    static void TearDownTestSuite()
    {
        CleanupKeywordRegistry();
        delete s_Startup;
        s_Startup = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Startup->Succeeded());
        InitializeShaderTags();
    }
    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        SetRealGfxDevice(nullptr);
        CleanupShaderTags();
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    static inline StartupScope* s_Startup = nullptr;
};

// The real device while it lives is a device of the renderer kind given.
class RendererScope
{
public:
    explicit RendererScope(int renderer) : m_Device(GfxDeviceRenderer(renderer)) { SetRealGfxDevice(&m_Device); }
    ~RendererScope() { SetRealGfxDevice(nullptr); }

private:
    NullGfxDevice m_Device;
};

// Golden bytes written as a list of little-endian pieces.
class Bytes
{
public:
    Bytes& Word(std::uint32_t value) { return Raw(&value, 4); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& Long(std::int64_t value) { return Raw(&value, 8); }
    Bytes& Short(std::uint16_t value) { return Raw(&value, 2); }
    Bytes& Byte(std::uint8_t value) { return Raw(&value, 1); }
    Bytes& Pad(size_t count)
    {
        m_Bytes.insert(m_Bytes.end(), count, 0);
        return *this;
    }
    // A length word, the characters and padding to a multiple of 4.
    Bytes& String(const std::string& text)
    {
        Word(std::uint32_t(text.size()));
        Raw(text.data(), text.size());
        return Pad((4 - text.size() % 4) % 4);
    }
    Bytes& Append(const std::vector<std::uint8_t>& more)
    {
        m_Bytes.insert(m_Bytes.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    const std::vector<std::uint8_t>& Get() const { return m_Bytes; }
    dynamic_array<std::uint8_t> Array() const
    {
        dynamic_array<std::uint8_t> array(kMemTest);
        array.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        return array;
    }

private:
    std::vector<std::uint8_t> m_Bytes;
};

inline std::vector<std::uint8_t> ToVector(const dynamic_array<std::uint8_t>& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A plain stored value read back through a backend from `bytes`.
template <class Backend, class T>
bool ReadStored(T& value, const dynamic_array<std::uint8_t>& bytes, uint64_t* consumed = nullptr)
{
    MemoryCacheReader cacher(bytes);
    Backend transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    value.Transfer(transfer);
    if (consumed != nullptr)
        *consumed = transfer.GetCacheReader().GetPosition();
    const bool failed = transfer.HasFailed();
    transfer.GetCacheReader().End();
    return !failed;
}

// A plain value read against the type tree of another record (an older
// layout) written as `className`.
template <class T, class Stored>
void CheckedReadFrom(T& value, Stored& stored, const char* className)
{
    const TypeTree tree = TreeOfValue(stored, className);
    const dynamic_array<std::uint8_t> bytes = Write(stored);
    MemoryCacheReader cacher(bytes);
    CheckedReadTransfer transfer(tree, 0, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    transfer.BeginTransfer("Base", className, nullptr, 0);
    value.Transfer(transfer);
    transfer.EndTransfer();
    transfer.GetCacheReader().End();
}
// Reads what `value` writes into a fresh T through every reader (plain,
// byte-swapped, checked against the record's own tree, JSON) and expects
// each copy to write the same bytes again.
template <class T>
void ExpectRoundTripThroughEveryReader(T& value)
{
    const dynamic_array<std::uint8_t> bytes = Write(value);
    {
        T copy;
        EXPECT_TRUE(ReadStored<BinaryReadTransfer>(copy, bytes));
        EXPECT_EQ(ToVector(Write(copy)), ToVector(bytes)) << "plain read";
    }
    {
        T copy;
        EXPECT_TRUE(ReadStored<BinaryReadSwappedTransfer>(copy, Write(value, kSwapEndianess)));
        EXPECT_EQ(ToVector(Write(copy)), ToVector(bytes)) << "swapped read";
    }
    {
        T copy;
        CheckedReadFrom(copy, value, "Base");
        EXPECT_EQ(ToVector(Write(copy)), ToVector(bytes)) << "checked read";
    }
    {
        JsonWriteTransfer write;
        value.Transfer(write);
        core::string text;
        write.WriteToString(text);
        T copy;
        JsonReadTransfer read(text.c_str());
        copy.Transfer(read);
        EXPECT_EQ(ToVector(Write(copy)), ToVector(bytes)) << "JSON read of " << text.c_str();
    }
}
}  // namespace stored_form_test
