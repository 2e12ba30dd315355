// The network manager's stored settings: layout and bytes, Reset, the
// prefab map through every reader (key order, duplicate keys), the checked
// read of an older layout, reference remapping and the reverse map.

#include <cstring>

#include "Runtime/OnlineServices/Networking/Tests/NetworkTestSupport.h"

namespace network_stored_form_tests
{
using namespace network_test;

class NetworkManagerStoredForm : public NetworkTest
{
protected:
    // [int32 debug][float send rate][int32 count] then per entry four words,
    // m_FileID and m_PathID, little-endian (flags 0: the file id is the
    // instance id itself).
    static dynamic_array<uint8_t> Bytes(int32_t debugLevel, float sendrate,
                                        const std::vector<std::pair<StoredGUID, int32_t>>& entries, bool swapped)
    {
        dynamic_array<uint8_t> bytes(kMemTest);
        auto put = [&](const void* value, size_t size) {
            const auto* p = static_cast<const uint8_t*>(value);
            for (size_t i = 0; i < size; ++i)
                bytes.push_back(p[swapped ? size - 1 - i : i]);
        };
        put(&debugLevel, 4);
        put(&sendrate, 4);
        const int32_t count = int32_t(entries.size());
        put(&count, 4);
        for (const auto& [guid, id] : entries)
        {
            for (uint32_t word : guid.data)
                put(&word, 4);
            put(&id, 4);
            const int64_t pathID = 0;
            put(&pathID, 8);
        }
        return bytes;
    }
};

TEST_F(NetworkManagerStoredForm, LayoutIsDebugLevelSendRateAndTheFlaggedPrefabMap)
{
    NetworkManager* manager = Make<NetworkManager>();
    EXPECT_TRUE(IsTransferInstantiated<NetworkManager>());
    EXPECT_EQ(object_transfer_test::Shape(object_transfer_test::TreeOf(*manager)),
              "NetworkManager Base\n"
              "  int m_DebugLevel\n"
              "  float m_Sendrate\n"
              // The map's flag reaches every node below it.
              "  map m_AssetToPrefab flags 1\n"
              "    Array Array flags 1\n"
              "      int size flags 1\n"
              "      pair data flags 1\n"
              "        GUID first flags 1\n"
              "          unsigned int data[0] flags 1\n"
              "          unsigned int data[1] flags 1\n"
              "          unsigned int data[2] flags 1\n"
              "          unsigned int data[3] flags 1\n"
              "        PPtr<GameObject> second flags 1\n"
              "          int m_FileID flags 1\n"
              "          SInt64 m_PathID flags 1\n");

    // Entries are written in key order whatever order they were added in.
    manager->m_DebugLevel = 2;
    manager->m_Sendrate = 30.0f;
    manager->AddPrefab(Guid(2, 0, 0, 0), PPtr<GameObject>(7));
    manager->AddPrefab(Guid(1, 0xFFFFFFFFu, 0, 0), PPtr<GameObject>(5));
    const dynamic_array<uint8_t> bytes = object_transfer_test::Write(*manager);
    const std::vector<uint8_t> expected = {
        0x02, 0x00, 0x00, 0x00,  // m_DebugLevel 2
        0x00, 0x00, 0xF0, 0x41,  // m_Sendrate 30
        0x02, 0x00, 0x00, 0x00,  // two entries
        0x01, 0x00, 0x00, 0x00,  // first key: 1, 0xFFFFFFFF, 0, 0
        0xFF, 0xFF, 0xFF, 0xFF,  //
        0x00, 0x00, 0x00, 0x00,  //
        0x00, 0x00, 0x00, 0x00,  //
        0x05, 0x00, 0x00, 0x00,  //   m_FileID: instance id 5
        0x00, 0x00, 0x00, 0x00,  //   m_PathID 0
        0x00, 0x00, 0x00, 0x00,  //
        0x02, 0x00, 0x00, 0x00,  // second key: 2, 0, 0, 0
        0x00, 0x00, 0x00, 0x00,  //
        0x00, 0x00, 0x00, 0x00,  //
        0x00, 0x00, 0x00, 0x00,  //
        0x07, 0x00, 0x00, 0x00,  //   m_FileID: instance id 7
        0x00, 0x00, 0x00, 0x00,  //   m_PathID 0
        0x00, 0x00, 0x00, 0x00,  //
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST_F(NetworkManagerStoredForm, ResetGivesLevelZeroRateFifteenAndNoPrefabs)
{
    NetworkManager* manager = Make<NetworkManager>();
    manager->m_DebugLevel = 2;
    manager->m_Sendrate = 60.0f;
    manager->AddPrefab(Guid(1, 2, 3, 4), PPtr<GameObject>(9));
    manager->Reset();
    EXPECT_EQ(manager->m_DebugLevel, 0);
    EXPECT_EQ(manager->m_Sendrate, 15.0f);
    EXPECT_TRUE(manager->GetAssetToPrefab().empty());
}

// Keys compare word by word as unsigned values; of two equal keys the first
// stored one stays, through the plain and the byte-swapped reader.
TEST_F(NetworkManagerStoredForm, ReadersKeepKeyOrderAndTheFirstOfEqualKeys)
{
    const std::vector<std::pair<StoredGUID, int32_t>> stored = {
        {Guid(0x80000000u, 0, 0, 0), 11},  // above 1 as unsigned, below it as signed
        {Guid(1, 2, 3, 4), 12},
        {Guid(1, 2, 3, 4), 13},  // dropped: its key is stored already
        {Guid(1, 2, 3, 3), 14},
    };
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "plain");
        NetworkManager* manager = Make<NetworkManager>();
        manager->AddPrefab(Guid(9, 9, 9, 9), PPtr<GameObject>(99));  // emptied by the read
        const dynamic_array<uint8_t> bytes = Bytes(1, 20.0f, stored, swapped);
        if (swapped)
            object_transfer_test::Read<BinaryReadSwappedTransfer>(*manager, bytes, kSwapEndianess);
        else
            object_transfer_test::Read<BinaryReadTransfer>(*manager, bytes);
        manager->AwakeFromLoad(0);
        EXPECT_EQ(manager->m_DebugLevel, 1);
        EXPECT_EQ(manager->m_Sendrate, 20.0f);
        const std::vector<NetworkManager::PrefabEntry>& entries = manager->GetAssetToPrefab();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].first, Guid(1, 2, 3, 3));
        EXPECT_EQ(entries[1].first, Guid(1, 2, 3, 4));
        EXPECT_EQ(entries[1].second.GetInstanceID(), 12);
        EXPECT_EQ(entries[2].first, Guid(0x80000000u, 0, 0, 0));
        // The reverse map follows the loaded entries.
        const std::map<int32_t, StoredGUID> reverse = {
            {11, Guid(0x80000000u, 0, 0, 0)}, {12, Guid(1, 2, 3, 4)}, {14, Guid(1, 2, 3, 3)}};
        EXPECT_EQ(manager->GetPrefabToAsset(), reverse);
        ASSERT_NE(manager->FindPrefab(Guid(1, 2, 3, 4)), nullptr);
        EXPECT_EQ(manager->FindPrefab(Guid(1, 2, 3, 4))->GetInstanceID(), 12);
        EXPECT_EQ(manager->FindPrefab(Guid(9, 9, 9, 9)), nullptr);
    }
}

// An older layout without the send rate: the checked reader leaves the
// current rate and reads what is there.
struct WithoutSendrate
{
    DECLARE_SERIALIZE(NetworkManager)
    int32_t m_DebugLevel = 2;
    StoredMap<NetworkManager::PrefabEntry> m_AssetToPrefab;
};

template <class TransferFunction>
void WithoutSendrate::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_DebugLevel);
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kHideInEditorMask);
}

TEST_F(NetworkManagerStoredForm, CheckedReadKeepsAFieldTheStoredLayoutLacks)
{
    WithoutSendrate older;
    NetworkManager::PrefabEntry entry;
    entry.first = Guid(5, 6, 7, 8);
    entry.second = PPtr<GameObject>(21);
    older.m_AssetToPrefab.entries = {entry, entry};
    NetworkManager* manager = Make<NetworkManager>();
    manager->m_Sendrate = 42.0f;
    CheckedReadObject(*manager, object_transfer_test::TreeOfValue(older, "NetworkManager"),
                      object_transfer_test::Write(older), 0);
    EXPECT_EQ(manager->m_DebugLevel, 2);
    EXPECT_EQ(manager->m_Sendrate, 42.0f);
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(manager->GetAssetToPrefab()[0].second.GetInstanceID(), 21);
}

TEST_F(NetworkManagerStoredForm, RemappingVisitsEveryPrefabReference)
{
    NetworkManager* manager = Make<NetworkManager>();
    manager->AddPrefab(Guid(1, 0, 0, 0), PPtr<GameObject>(31));
    manager->AddPrefab(Guid(2, 0, 0, 0), PPtr<GameObject>(32));
    object_transfer_test::Remapper remapper;
    remapper.from = 32;
    remapper.to = 40;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remapper);
    manager->VirtualTransfer(transfer);
    EXPECT_EQ(remapper.seen, (std::vector<int32_t>{31, 32}));
    EXPECT_EQ(manager->GetAssetToPrefab()[1].second.GetInstanceID(), 40);
}
}  // namespace network_stored_form_tests
