// The rendering side of a material: copies, tags, the flag byte and copy on
// write while render jobs hold the data.

#include <atomic>
#include <thread>

#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace shared_material_data_tests
{
using namespace stored_form_test;

class SharedMaterialDataTest : public StoredFormTest
{
protected:
    // Lookup ignores case, so "ShadowCaster" and "SHADOWCASTER" give one id, and the empty text
    // gives id 0.
    static std::int32_t Tag(const char* text) { return ShaderTag::GetID(text); }

    // Returns data with one reference that the caller has to release. The numbers are arbitrary
    // but differ from one another, so a copy that mixed up two members would show.
    static SharedMaterialData* MakeFilled()
    {
        SharedMaterialData* data = CreateSharedMaterialData();
        data->m_Properties.SetFloat(ShaderPropertyId("_Cutoff"), 0.5f);
        data->m_KeywordSet.Enable(19);
        data->m_ProgramValuesHash = 11;
        data->m_StateKey = 22;
        data->m_OwnerInstanceID = 33;
        data->m_DisabledPassTags.push_back(Tag("SHADOWCASTER"));
        data->SetTag(Tag("RenderType"), Tag("Opaque"));
        data->SetFlag(kSharedMaterialPropertiesValid, true);
        data->SetFlag(kSharedMaterialStateKeysDirty, true);
        return data;
    }
    // Takes the data as const and looks the index up anew, so it can be used on the job thread and
    // on either side of a copy. The property must exist, as it does after MakeFilled.
    static float Cutoff(const SharedMaterialData& data)
    {
        return data.m_Properties.GetFloatAtIndex(
            data.m_Properties.FindPropertyIndex(ShaderPropertyId("_Cutoff"), kShaderPropertyFloat));
    }
};

TEST_F(SharedMaterialDataTest, ACopyIsUnsharedAndCarriesEveryMemberAndFlag)
{
    SharedMaterialData* empty = CreateSharedMaterialData();
    EXPECT_EQ(empty->GetRefCount(), 1);
    EXPECT_EQ(empty->GetFlags(), 0);
    EXPECT_EQ(empty->m_Properties.GetMemoryLabel(), kMemMaterial);
    EXPECT_EQ(empty->m_DisabledPassTags.get_memory_label(), kMemMaterial);
    ReleaseSharedMaterialData(empty);

    SharedMaterialData* source = MakeFilled();
    // With the source at two references, the copy's count of 1 below cannot have been copied from
    // it.
    source->AddRef();  // a render node holds it
    // Calls the copy constructor directly, so the copy is tested apart from
    // MakeSharedMaterialDataUnique, which might decide not to copy.
    SharedMaterialData* copy = OMBRA_NEW(SharedMaterialData, kMemMaterial)(*source);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // Exact equality shows that both set flags came across and that no other bit was turned on.
    EXPECT_EQ(copy->GetFlags(), kSharedMaterialPropertiesValid | kSharedMaterialStateKeysDirty);
    EXPECT_EQ(Cutoff(*copy), 0.5f);
    EXPECT_EQ(copy->m_Properties.GetMemoryLabel(), kMemMaterial);
    EXPECT_TRUE(copy->m_KeywordSet == source->m_KeywordSet);
    EXPECT_EQ(std::vector<std::uint32_t>({copy->m_ProgramValuesHash, copy->m_StateKey}),
              std::vector<std::uint32_t>({11, 22}));
    EXPECT_EQ(copy->m_OwnerInstanceID, 33);
    EXPECT_EQ(copy->m_DisabledPassTags.size(), 1u);
    EXPECT_TRUE(copy->m_TagMap == source->m_TagMap);
    ReleaseSharedMaterialData(copy);
    // The source is released twice, once for its creation and once for the AddRef above.
    ReleaseSharedMaterialData(source);
    ReleaseSharedMaterialData(source);
}

TEST_F(SharedMaterialDataTest, TagsStaySortedAndAnEmptyValueRemovesOnlyWhenSet)
{
    SharedMaterialData* data = CreateSharedMaterialData();
    struct Step
    {
        const char* tag;
        const char* value;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // RenderType is a predefined tag (a low id), "Zeta" and "Alpha" new ones.
    const Step steps[] = {
        {"Zeta", "1", {{"Zeta", "1"}}},
        {"RenderType", "Opaque", {{"RenderType", "Opaque"}, {"Zeta", "1"}}},
        {"Alpha", "x", {{"RenderType", "Opaque"}, {"Zeta", "1"}, {"Alpha", "x"}}},
        {"zeta", "2", {{"RenderType", "Opaque"}, {"Zeta", "2"}, {"Alpha", "x"}}},
        {"RenderType", "", {{"Zeta", "2"}, {"Alpha", "x"}}},
        {"Missing", "", {{"Zeta", "2"}, {"Alpha", "x"}}},
    };
    // The steps build on one another: each expected list is the full state after all steps so far,
    // so their order matters.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.tag) + " = " + step.value);
        // "zeta" finds the entry made as "Zeta" and changes its value without adding another. An
        // empty value removes RenderType, but for "Missing" there is nothing to remove and no
        // entry is created.
        data->SetTag(Tag(step.tag), Tag(step.value));
        std::vector<std::pair<std::string, std::string>> tags;
        // Entries are compared in their own order, which follows the ids and not the names:
        // RenderType comes first, and Zeta precedes Alpha because it was interned earlier.
        for (const auto& [tag, value] : data->m_TagMap.GetEntries())
            tags.emplace_back(ShaderTag::GetName(tag).c_str(), ShaderTag::GetName(value).c_str());
        EXPECT_EQ(tags, step.expected);
    }
    // A value id of -1 removes a tag just as the empty text does.
    data->SetTag(Tag("Alpha"), -1);
    EXPECT_FALSE(data->m_TagMap.Contains(Tag("Alpha")));

    // Loading keeps a stored empty value as id 0; writing gives the texts back.
    const StringMap stored = {{"Queue", "Transparent"}, {"Empty", ""}};
    data->SetTagsFromStored(stored);
    // GetTag gives 0 for this tag, so Contains is what shows that an entry with an empty value is
    // really there.
    EXPECT_TRUE(data->m_TagMap.Contains(Tag("Empty")));
    EXPECT_EQ(data->GetTag(Tag("Empty")), 0);
    // Loading replaces the tags; Zeta from the steps above is gone.
    EXPECT_FALSE(data->m_TagMap.Contains(Tag("Zeta")));
    StringMap written;
    data->GetTagsForStoring(written);
    // Names come back in the spelling the tag table holds, so "Queue" is written as "QUEUE".
    EXPECT_EQ(written, (StringMap{{"Empty", ""}, {"QUEUE", "Transparent"}}));
    // No tag has this id, so writing has no text for it and puts a placeholder in its place.
    data->SetTag(Tag("Unknown"), 999999);
    data->GetTagsForStoring(written);
    EXPECT_EQ(written.at("Unknown"), core::string("<unknown tag>"));

    // Disabled passes: one id per stored name, in order, duplicates kept.
    const std::vector<core::string> passes = {"ShadowCaster", "Meta", "SHADOWCASTER"};
    data->SetDisabledPassesFromStored(passes);
    EXPECT_EQ(std::vector<std::int32_t>(data->m_DisabledPassTags.begin(), data->m_DisabledPassTags.end()),
              std::vector<std::int32_t>({Tag("SHADOWCASTER"), Tag("META"), Tag("SHADOWCASTER")}));
    std::vector<core::string> back;
    data->GetDisabledPassesForStoring(back);
    EXPECT_EQ(back, (std::vector<core::string>{"SHADOWCASTER", "META", "SHADOWCASTER"}));
    ReleaseSharedMaterialData(data);
}

TEST_F(SharedMaterialDataTest, ChangesWhileARenderNodeHoldsTheDataGoToACopy)
{
    SharedMaterialData* data = MakeFilled();
    SharedMaterialData* const original = data;
    // Takes the pointer by reference and may repoint it. With a single reference there is nothing
    // to protect, so the object stays the same.
    MakeSharedMaterialDataUnique(data);
    EXPECT_EQ(data, original) << "nobody else holds it: changed in place";

    // Raises the count to 2, which is what makes the next call copy.
    original->AddRef();  // the render node's reference
    SharedMaterialData* node = original;
    MakeSharedMaterialDataUnique(data);
    ASSERT_NE(data, original);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(node->GetRefCount(), 1) << "the material dropped its reference to the old data";
    // The edit comes after the split. Before it, both pointers named one object and the node would
    // have seen 0.9.
    data->m_Properties.SetFloat(ShaderPropertyId("_Cutoff"), 0.9f);
    EXPECT_EQ(Cutoff(*node), 0.5f);
    EXPECT_EQ(Cutoff(*data), 0.9f);
    ReleaseSharedMaterialData(node);  // the node queue is cleaned up
    ReleaseSharedMaterialData(data);
}

// Run under the thread sanitizer: a job thread reads the data it holds while
// the main thread edits its own copy and clears the held data's valid flag.
TEST_F(SharedMaterialDataTest, AHolderOnAnotherThreadNeverSeesTheOwnersChanges)
{
    // Repeated because the threads interleave differently from round to round.
    for (int round = 0; round < 20; ++round)
    {
        SharedMaterialData* data = MakeFilled();
        // The job's reference is taken before the thread exists. If the job took it itself, the
        // owner might still find a count of 1 and edit the object the job is about to read.
        data->AddRef();
        SharedMaterialData* held = data;
        std::atomic<bool> started{false};
        // Both results start with values that fail the checks, so a job that never read anything
        // cannot pass. They need no atomics, since the main thread reads them only after the join.
        float seen = 0;
        bool instancing = true;
        std::thread job([&] {
            started.store(true);
            for (int i = 0; i < 200; ++i)
            {
                seen = Cutoff(*held);
                instancing = held->HasFlag(kSharedMaterialEnableInstancingVariants);
                // Stops at the first wrong reading, so a later good one cannot overwrite it before
                // the checks.
                if (seen != 0.5f || instancing)
                    break;
            }
            // Either thread may let go of the old data last. If the job is already done, the owner
            // holds the only reference and changes the object in place.
            ReleaseSharedMaterialData(held);
        });
        // Waits until the job runs, so that the edits below have a chance to overlap its reads.
        while (!started.load())
        {
        }
        // The destroyed-material exception: the valid bit is cleared on the
        // shared object itself while the job reads the byte.
        data->SetFlag(kSharedMaterialPropertiesValid, false);
        // Has to come before the two changes that follow, as the job checks the very float and
        // flag they set.
        MakeSharedMaterialDataUnique(data);
        data->m_Properties.SetFloat(ShaderPropertyId("_Cutoff"), 0.1f);
        data->SetFlag(kSharedMaterialEnableInstancingVariants, true);
        // The join orders the job's writes to seen and instancing before the reads below.
        job.join();
        EXPECT_EQ(seen, 0.5f);
        EXPECT_FALSE(instancing);
        EXPECT_EQ(Cutoff(*data), 0.1f);
        ReleaseSharedMaterialData(data);
    }
}
}  // namespace shared_material_data_tests
