// The page's start: what the shell does when a load or the page process fails, before and
// after the page first came up.
#include "shell/page_start.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quorvane;
using Step = PageStartWatch::Step;

namespace {

using Clock = PageStartWatch::Clock;
// The time point is the clock's zero, not the present. The watch is handed its times as arguments,
// so a case can span minutes without waiting.
const Clock::time_point kStart{};

// One thing that happens to the watch, paired with the step the shell must be told to take next.
struct Event {
    std::function<Step(PageStartWatch&)> happen;
    Step want;
};

// `at`: seconds after the watch began.
Event loaded(bool ok, Step want, int at = 0) {
    // The lambda copies its values, because it is called from play long after this function has
    // returned and its parameters are gone.
    return {[=](PageStartWatch& w) { return w.loadFinished(ok, kStart + std::chrono::seconds(at)); }, want};
}
Event ended(QWebEnginePage::RenderProcessTerminationStatus status, int code, Step want, int at = 0) {
    return {[=](PageStartWatch& w) { return w.processEnded(status, code, kStart + std::chrono::seconds(at)); },
            want};
}
constexpr auto kCrashed = QWebEnginePage::CrashedTerminationStatus;

struct Case {
    const char* what;
    std::vector<Event> events;
    // Empty means the watch never gave up.
    std::string failure;  // the watch's failure() at the end
};

// Each case gets a new watch, and its events run in order on that one object, since an answer
// depends on what came before. EXPECT lets the later events run after a mismatch, and the index in
// the message tells which one went wrong.
void play(const Case& c) {
    PageStartWatch watch;
    for (size_t i = 0; i < c.events.size(); ++i)
        EXPECT_EQ(c.events[i].happen(watch), c.events[i].want) << c.what << ", event " << i;
    EXPECT_EQ(watch.failure().toStdString(), c.failure) << c.what;
}

TEST(PageStart, GivesUpOnlyBeforeThePageCameUpAndReloadsAfter) {
    // A failed load is fatal only while a load is awaited: at the start, or after a Reload until
    // the next good load. Once the page is up, the same event gives None. A process end while the
    // page is up gives Reload, even for a normal exit with status 0, but a second end before the
    // reload has loaded gives GiveUp.
    const Case cases[] = {
        {"a page that loads", {loaded(true, Step::None)}, ""},
        {"the first load fails", {loaded(false, Step::GiveUp)}, "the page cannot start: the page did not load"},
        {"the process fails at once",
         {ended(QWebEnginePage::AbnormalTerminationStatus, 1, Step::GiveUp)},
         "the page cannot start: the page process failed (exit status 1)"},
        {"the process crashes while loading",
         {ended(QWebEnginePage::CrashedTerminationStatus, 11, Step::GiveUp)},
         "the page cannot start: the page process crashed (signal or status 11)"},
        {"a refused navigation later changes nothing",
         {loaded(true, Step::None), loaded(false, Step::None), loaded(false, Step::None)}, ""},
        {"a crash after start reloads, and the reload comes up",
         {loaded(true, Step::None), ended(QWebEnginePage::CrashedTerminationStatus, 11, Step::Reload),
          loaded(true, Step::None), ended(QWebEnginePage::KilledTerminationStatus, 9, Step::Reload),
          loaded(true, Step::None)},
         ""},
        {"a reload that dies too gives up",
         {loaded(true, Step::None), ended(QWebEnginePage::CrashedTerminationStatus, 11, Step::Reload),
          ended(QWebEnginePage::KilledTerminationStatus, 9, Step::GiveUp)},
         "the page cannot start: the page process was killed (signal or status 9)"},
        {"a reload that does not load gives up",
         {loaded(true, Step::None), ended(QWebEnginePage::NormalTerminationStatus, 0, Step::Reload),
          loaded(false, Step::GiveUp)},
         "the page cannot start: the page did not load"},
    };
    for (const Case& c : cases) play(c);
}

// Three reloads in a row are allowed: ends at 1, 3 and 5 seconds are reloaded and the one at 7
// gives up. A page that stays up for 60 seconds clears the count. In the last case it loads at 6
// and ends at 66, so that reload is the first of a new row, those at 68 and 70 are the second and
// third, and the end at 72 gives up.
TEST(PageStart, ReloadsABoundedNumberOfTimesInARow) {
    // A page that ends soon after every load: three reloads, then the program gives up.
    const Case cases[] = {
        {"ending at once after each reload",
         {loaded(true, Step::None, 0), ended(kCrashed, 11, Step::Reload, 1), loaded(true, Step::None, 2),
          ended(kCrashed, 11, Step::Reload, 3), loaded(true, Step::None, 4), ended(kCrashed, 11, Step::Reload, 5),
          loaded(true, Step::None, 6), ended(kCrashed, 11, Step::GiveUp, 7)},
         "the page cannot start: the page process crashed (signal or status 11) again after 3 reloads in a row"},
        {"a page that stays up a minute between ends is reloaded each time",
         {loaded(true, Step::None, 0), ended(kCrashed, 11, Step::Reload, 60), loaded(true, Step::None, 61),
          ended(kCrashed, 11, Step::Reload, 121), loaded(true, Step::None, 122), ended(kCrashed, 11, Step::Reload, 182),
          loaded(true, Step::None, 183), ended(kCrashed, 11, Step::Reload, 243), loaded(true, Step::None, 244),
          ended(kCrashed, 11, Step::Reload, 304)},
         ""},
        {"a steady minute starts the count again",
         {loaded(true, Step::None, 0), ended(kCrashed, 11, Step::Reload, 1), loaded(true, Step::None, 2),
          ended(kCrashed, 11, Step::Reload, 3), loaded(true, Step::None, 4), ended(kCrashed, 11, Step::Reload, 5),
          loaded(true, Step::None, 6), ended(kCrashed, 11, Step::Reload, 66), loaded(true, Step::None, 67),
          ended(kCrashed, 11, Step::Reload, 68), loaded(true, Step::None, 69), ended(kCrashed, 11, Step::Reload, 70),
          loaded(true, Step::None, 71), ended(kCrashed, 11, Step::GiveUp, 72)},
         "the page cannot start: the page process crashed (signal or status 11) again after 3 reloads in a row"},
    };
    // The times within a case rise from event to event, as a real clock's would, and restart from
    // zero with the next case's new watch.
    for (const Case& c : cases) play(c);
}

}  // namespace
