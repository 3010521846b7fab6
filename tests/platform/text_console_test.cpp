#include <gtest/gtest.h>

#include "platform/headless/headless_machine.hpp"

using namespace platform::literals;

TEST(PcText, LiteralsBecomePcCodes) {
    constexpr auto text = "░▒▓█☼→é"_pc;
    ASSERT_EQ(text.size(), 7u);
    const std::uint8_t expected[] = {176, 177, 178, 219, 15, 26, 130};
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(platform::PcAt(text, i), expected[i]) << i;
}
