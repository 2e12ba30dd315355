#pragma once
// Shared helpers of the serialization tests: a capture of reports with their
// modes, and one-call round trips of a value through every backend.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

// Every report raised while it lives, with its mode (taken through the stack
// trace extractor, which sees the mode), kept off the console.
class ReportCapture
{
public:
    struct Report
    {
        std::string message;
        int mode;
    };

    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    const std::vector<Report>& Reports() const { return m_Reports; }
    int Count(const std::string& text) const;
    bool Contains(const std::string& text) const { return Count(text) != 0; }
    void Clear() { m_Reports.clear(); }

private:
    static void Extract(const char* message, core::string& stripped, core::string& full, int errorNum,
                        const char*& file, int& line, int mode, int instanceID);
    static bool Console(ConsoleLevel, const char*, std::va_list) { return false; }

    static inline ReportCapture* s_Current = nullptr;
    std::vector<Report> m_Reports;
};

// --- one value through the backends -------------------------------------------------------

template <class T>
dynamic_array<uint8_t> WriteValue(T& value, uint32_t flags = 0)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    transfer.Transfer(value, "Base");
    transfer.FinishWriting();
    return buffer;
}

template <class Backend, class T>
uint64_t ReadValue(T& value, const dynamic_array<uint8_t>& buffer, uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    Backend transfer(flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    transfer.Transfer(value, "Base");
    return transfer.GetCacheReader().End();
}

template <class T>
TypeTree GenerateValueTree(T& value, uint32_t flags = 0)
{
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, flags, &value, int32_t(sizeof(T)));
    transfer.Transfer(value, "Base");
    return tree;
}

template <class T>
void CheckedReadValue(T& value, const TypeTree& storedTree, const dynamic_array<uint8_t>& buffer, uint32_t flags = 0)
{
    MemoryCacheReader cacher(buffer);
    CheckedReadTransfer transfer(storedTree, flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, buffer.size());
    transfer.Transfer(value, "Base");
    transfer.GetCacheReader().End();
}

inline std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& buffer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}
