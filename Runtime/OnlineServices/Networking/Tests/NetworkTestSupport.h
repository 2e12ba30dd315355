#pragma once
// What the network manager's tests share: the object unit started as the
// player starts it, managers made through the class factory, and the
// stored-form helpers of the player tests.

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace network_test
{
using namespace player_test;

inline StoredGUID Guid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    StoredGUID guid;
    guid.data[0] = a;
    guid.data[1] = b;
    guid.data[2] = c;
    guid.data[3] = d;
    return guid;
}

class NetworkTest : public PlayerTest
{
};
}  // namespace network_test
