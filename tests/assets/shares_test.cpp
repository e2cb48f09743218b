// The cost-share check SPR_123PP, silent and with the redisplay.
#include <gtest/gtest.h>

#include "context/state.h"
#include "assets/shares.h"

namespace st {
namespace {

// Records each showShare call as "row,col:text", so the test can check the order and screen
// positions of the redisplay.
struct Shown : ShareDisplay {
    std::vector<std::string> calls;
    void showShare(int row, int col, const std::string& text) override {
        calls.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + text);
    }
};

TEST(Shares, Check) {
    // Account fields are 16 characters wide, and none is all blanks: a share whose account is
    // blank is cleared (30, 50, 20 becomes 30, 0, 20).
    const std::string acc = "501-01          ", none(16, ' ');
    struct Case {
        const char* name;
        std::array<std::string, 3> accounts;
        std::array<int, 3> in;
        std::array<int, 3> out;
    } cases[] = {
        {"60, 60, 10 with all accounts", {acc, acc, acc}, {60, 60, 10}, {60, 40, 0}},
        {"a share without its account", {acc, none, acc}, {30, 50, 20}, {30, 0, 20}},
        {"negative and over 100", {acc, acc, acc}, {-5, 150, 10}, {0, 100, 0}},
        {"first over 100", {acc, acc, acc}, {120, 10, 0}, {100, 0, 0}},
        {"already valid", {acc, acc, acc}, {50, 30, 20}, {50, 30, 20}},
        {"third cut to the rest", {acc, acc, acc}, {50, 30, 40}, {50, 30, 20}},
        {"nothing", {none, none, none}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetBuffers b;
        b.M_WN_5_1 = c.accounts[0];
        b.M_WN_5_2 = c.accounts[1];
        b.M_WN_5_3 = c.accounts[2];
        b.M_WN_1PP = Decimal::fromInt(c.in[0]);
        b.M_WN_2PP = Decimal::fromInt(c.in[1]);
        b.M_WN_3PP = Decimal::fromInt(c.in[2]);
        AssetBuffers silent = b;
        EXPECT_TRUE(SPR_123PP(silent));
        EXPECT_EQ(silent.M_WN_1PP, Decimal::fromInt(c.out[0]));
        EXPECT_EQ(silent.M_WN_2PP, Decimal::fromInt(c.out[1]));
        EXPECT_EQ(silent.M_WN_3PP, Decimal::fromInt(c.out[2]));

        Shown shown;
        EXPECT_TRUE(SPR_123PP(b, shown));
        EXPECT_EQ(b.M_WN_2PP, silent.M_WN_2PP);
        // The display is touched only when some share changed, and then all three rows 10 to 12 at
        // column 74 are redrawn with the corrected values.
        if (c.in == c.out) {
            EXPECT_TRUE(shown.calls.empty());
        } else {
            ASSERT_EQ(shown.calls.size(), 3u);
            EXPECT_EQ(shown.calls[0], "10,74:" + shareText(b.M_WN_1PP));
            EXPECT_EQ(shown.calls[1], "11,74:" + shareText(b.M_WN_2PP));
            EXPECT_EQ(shown.calls[2], "12,74:" + shareText(b.M_WN_3PP));
        }
    }
    // shareText right-aligns into three characters, and a zero Decimal is shown as blanks.
    EXPECT_EQ(shareText(Decimal::fromInt(40)), " 40");
    EXPECT_EQ(shareText(Decimal()), "   ");
    EXPECT_EQ(shareText(Decimal::fromInt(100)), "100");
}

}  // namespace
}  // namespace st
