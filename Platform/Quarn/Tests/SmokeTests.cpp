/*
 * Creates a managed list, adds one element and checks its count.
 */
#include <gtest/gtest.h>

#include "Platform/Quarn/Quarn.h"

TEST(QuarnSmoke, CreatesAnObject) {
  auto list = quarn::New<quarn::List<int>>();
  list->Add(3);
  EXPECT_EQ(list->Count(), 1);
}
