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

struct Event {
    std::function<Step(PageStartWatch&)> happen;
    Step want;
};

Event loaded(bool ok, Step want) {
    return {[ok](PageStartWatch& w) { return w.loadFinished(ok); }, want};
}
Event ended(QWebEnginePage::RenderProcessTerminationStatus status, int code, Step want) {
    return {[status, code](PageStartWatch& w) { return w.processEnded(status, code); }, want};
}

TEST(PageStart, GivesUpOnlyBeforeThePageCameUpAndReloadsAfter) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::string failure;
    };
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
    for (const Case& c : cases) {
        PageStartWatch watch;
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(c.events[i].happen(watch), c.events[i].want) << c.what << ", event " << i;
        EXPECT_EQ(watch.failure().toStdString(), c.failure) << c.what;
    }
}

}  // namespace
