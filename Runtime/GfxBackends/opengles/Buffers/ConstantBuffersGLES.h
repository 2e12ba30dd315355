#pragma once
// ConstantBuffersGLES: the OpenGL ES device's uniform buffers, one per
// distinct (name id, size) of the programs' parameter layouts. Parameter
// updates write a CPU shadow and mark the buffer dirty only when bytes
// change; Commit uploads the dirty shadows (into fresh storage when the GPU
// still reads the old one) and binds every buffer that has a binding point.
//
// Contract:
// - An entry's index is its handle and never changes until Clear.
// - Update never writes outside the entry's shadow: an index, offset or
//   length outside the entry is ignored.
// - Render thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DataBufferGLES;

class ConstantBuffersGLES
{
public:
    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES();
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    int Find(int nameId, int size) const;
    int Create(int nameId, int size, const void* data);
    int SetBinding(int nameId, int binding, int size);
    void ResetBindings();
    void Update(int index, int offset, const void* data, int length);
    void Commit();
    void RecordUse();
    void Clear();

    int GetCount() const { return int(m_Entries.size()); }
    bool IsDirty(int index) const;
    DataBufferGLES* GetStorage(int index) const;
    int GetBinding(int index) const;
    const std::uint8_t* GetShadow(int index) const;

private:
    struct Entry
    {
        std::vector<std::uint8_t> shadow;
        DataBufferGLES* storage = nullptr;
        std::int16_t binding = -1;
        bool dirty = true;
    };
    std::vector<std::uint32_t> m_Keys;
    std::vector<std::unique_ptr<Entry>> m_Entries;
};
