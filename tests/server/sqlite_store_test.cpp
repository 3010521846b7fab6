// SPDX-License-Identifier: GPL-2.0-or-later
#include "store_suite.hpp"

namespace server_test {
// Runs the shared store tests on SQLite, labelled through KindName.
INSTANTIATE_TEST_SUITE_P(Store, StoreSuite, ::testing::Values(SqliteKind()), KindName);
}
