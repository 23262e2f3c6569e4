#include "tray/click_pair.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane::tray {
namespace {

struct Sequence {
    const char* name;
    std::vector<int> clicksAtMs;
    std::vector<bool> shows;  // per click: does it show the window
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class ClickPairRule : public ::testing::TestWithParam<Sequence> {};

TEST_P(ClickPairRule, ShowsOnTheSecondClickOfAPair) {
    const Sequence& s = GetParam();
    ClickPair pair;
    const ClickPair::Clock::time_point start{};
    std::vector<bool> shows;
    for (int at : s.clicksAtMs) shows.push_back(pair.click(start + std::chrono::milliseconds(at)));
    EXPECT_EQ(shows, s.shows);
}

INSTANTIATE_TEST_SUITE_P(
    Tray, ClickPairRule,
    ::testing::Values(Sequence{"single", {0}, {false}},
                      Sequence{"apart400", {0, 400}, {false, true}},
                      Sequence{"apart500Inclusive", {0, 500}, {false, true}},
                      Sequence{"apart501", {0, 501}, {false, false}},
                      // The second of a slow pair opens a new pair with the third.
                      Sequence{"apart600ThenQuick", {0, 600, 900}, {false, false, true}},
                      // A third quick click starts a new pair rather than showing again.
                      Sequence{"triple", {0, 100, 200, 300}, {false, true, false, true}},
                      Sequence{"sameInstant", {1000, 1000}, {false, true}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvane::tray
