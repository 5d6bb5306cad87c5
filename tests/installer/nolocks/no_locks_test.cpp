// Placeholder: replaced by the tests on a file system without locks.
#include <gtest/gtest.h>
TEST(NoLocks, Placeholder) {}
