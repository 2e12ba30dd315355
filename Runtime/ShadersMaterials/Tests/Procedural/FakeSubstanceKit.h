#pragma once
// A procedural-texture kit for tests only (the platform has none): graphs are
// named by their package bytes ("graph:<name>"), each with fixed input and
// output identifiers and a fixed output size and format. The linker gives a
// second instance of a graph in one linking fresh identifiers (reporting the
// collisions), shuffled outputs new identifiers, and links the selected
// outputs with every pushed input into bytes its handles read back. A
// computation renders every output pushed as a value since the last one into
// pixels allocated through the context's allocator, each byte the low byte of
// the output's package identifier. Any operation can be scripted to fail with
// a code. Every call is logged; the log has its own lock (the kit runs on the
// generation thread while tests read on the main one after it finished).

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ShadersMaterials/Procedural/SubstanceKit.h"

namespace procedural_test
{
struct FakeGraph
{
    std::vector<uint32_t> inputs;
    std::vector<uint32_t> outputs;
    uint16_t width = 4;
    uint16_t height = 4;
    uint8_t kitFormat = 0;
    uint8_t mipCount = 1;
};

struct FakeInputSet
{
    uint32_t flags;
    uint32_t index;
    int32_t kitType;
    float first;     // the first float (or integer) sent
    int imageWidth;  // images: their size and first pixel
    int imageHeight;
    uint32_t imagePixel;  // RGBA bytes, red lowest
};

class FakeSubstanceKit final : public SubstanceKit
{
public:
    // The package bytes of a graph.
    static std::vector<uint8_t> PackageBytes(const std::string& graph);

    void AddGraph(const std::string& name, const FakeGraph& graph);
    // The operation (its name as below) answers `code` from now on (0 stops it).
    void FailWith(const std::string& operation, uint32_t code);

    // --- what happened ----------------------------------------------------------------
    std::vector<std::string> Log() const;
    int Count(const std::string& prefix) const;
    std::vector<FakeInputSet> InputsSet() const;
    std::vector<SubstanceHardwareResources> HardwareSwitches() const;
    std::vector<SubstanceOutputShuffle> Shuffles() const;
    int Computations() const;
    int LiveHandles() const;
    void ClearLog();

    // --- SubstanceKit -----------------------------------------------------------------
    uint32_t CreateContext(SubstanceKitCallbacks& callbacks, AllocateFunction allocate,
                           SubstanceKitContext*& context) override;
    void ReleaseContext(SubstanceKitContext* context) override;
    uint32_t CreateLinkerContext(uint32_t apiVersion, uint32_t flags, SubstanceKitLinkerContext*& context) override;
    void ReleaseLinkerContext(SubstanceKitLinkerContext* context) override;
    uint32_t SetLinkerCallback(SubstanceKitLinkerContext* context, int kind, SubstanceKitCallbacks& callbacks) override;
    uint32_t CreateLinkerHandle(SubstanceKitLinkerContext* context, SubstanceKitLinkerHandle*& handle) override;
    void ReleaseLinkerHandle(SubstanceKitLinkerHandle* handle) override;
    uint32_t PushAssemblyMemory(SubstanceKitLinkerHandle* handle, const void* bytes, size_t size) override;
    uint32_t ShuffleOutput(SubstanceKitLinkerHandle* handle, const SubstanceOutputShuffle& shuffle,
                           uint32_t& shuffled) override;
    uint32_t SetConstantInput(SubstanceKitLinkerHandle* handle, uint32_t input, const int32_t values[4]) override;
    uint32_t SelectOutputs(SubstanceKitLinkerHandle* handle, int mode, uint32_t output) override;
    uint32_t Link(SubstanceKitLinkerHandle* handle, const void*& bytes, size_t& size) override;
    uint32_t InitHandle(SubstanceKitContext* context, const void* bytes, size_t size,
                        SubstanceKitHandle*& handle) override;
    void ReleaseHandle(SubstanceKitHandle* handle) override;
    uint32_t GetInputIdentifier(SubstanceKitHandle* handle, uint32_t index, uint32_t& identifier) override;
    uint32_t SetInput(SubstanceKitHandle* handle, uint32_t flags, uint32_t index, int32_t kitType,
                      const void* value) override;
    uint32_t PushOutputs(SubstanceKitHandle* handle, uint32_t flags, const uint32_t* outputs, size_t count) override;
    uint32_t StartComputation(SubstanceKitHandle* handle) override;
    uint32_t Flush(SubstanceKitHandle* handle) override;
    uint32_t SwitchHardware(SubstanceKitHandle* handle, const SubstanceHardwareResources& resources) override;

private:
    uint32_t Scripted(const std::string& operation);
    void Append(const std::string& line);
    uint32_t Fresh() { return m_NextIdentifier++; }

    mutable std::mutex m_Mutex;
    std::map<std::string, FakeGraph> m_Graphs;
    std::map<std::string, uint32_t> m_Failures;
    std::vector<std::string> m_Log;
    std::vector<FakeInputSet> m_Inputs;
    std::vector<SubstanceHardwareResources> m_Switches;
    std::vector<SubstanceOutputShuffle> m_Shuffles;
    SubstanceKitCallbacks* m_Callbacks = nullptr;
    AllocateFunction m_Allocate = nullptr;
    int m_Computations = 0;
    int m_LiveHandles = 0;
    uint32_t m_NextIdentifier = 0x10000;
};
}  // namespace procedural_test
