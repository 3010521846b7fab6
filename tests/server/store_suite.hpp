// SPDX-License-Identifier: GPL-2.0-or-later
// The same store tests on every back end: each test program instantiates
// StoreSuite with the back ends it runs.
#pragma once

#include <gtest/gtest.h>

#include "server_support.hpp"

namespace server_test {

class StoreSuite : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        where_ = GetParam().Fresh();
        if (where_.empty()) GTEST_SKIP() << GetParam().SkipReason();
        store = Open();
    }
    // Another handle on the same store, as another process has.
    std::unique_ptr<server::Store> Open() {
        auto s = GetParam().Open(where_);
        s->Migrate();
        return s;
    }
    std::unique_ptr<server::Store> store;

private:
    std::string where_;
};

inline std::string KindName(const ::testing::TestParamInfo<StoreKind>& info) { return info.param.Name; }

}  // namespace server_test
