// The tray icon's menu, its actions, the click rule and how it follows the tray host, on Qt's
// offscreen platform with a tray host watch the test drives.
#include "icons/program_icon.h"
#include "tray/systray.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <thread>

namespace quorvane::tray {
namespace {

// The recorder callbacks fill this in the order they run. Availability has its own list because
// the tray reports it while being built, which would otherwise show up in the comparisons of menu
// calls.
struct Recorded {
    QStringList calls;
    std::vector<bool> availability;
};

/// A tray host the test makes appear and go away.
class FakeTrayHost : public platform::TrayHostWatch {
public:
    // What start() returns, so it must be set before the tray is built. Left false, the tray
    // begins without a host.
    bool availableAtStart = false;
    Listener listener;
    int stops = 0;

    bool start(Listener l) override {
        // Kept so that a test can call it directly and play a change of host synchronously.
        listener = std::move(l);
        return availableAtStart;
    }
    void stop() override {
        // Emptied so that a test can tell from the listener itself that the watch has ended.
        listener = nullptr;
        ++stops;
    }
};

// The callbacks hold r by reference, so the Recorded must outlive the tray that gets them.
TrayActions recording(Recorded& r) {
    TrayActions a;
    a.capture = [&r] { r.calls << "capture"; };
    a.showWindow = [&r] { r.calls << "show"; };
    a.about = [&r] { r.calls << "about"; };
    a.quit = [&r] { r.calls << "quit"; };
    a.availabilityChanged = [&r](bool available) { r.availability.push_back(available); };
    return a;
}

/// A test's tray: no host unless the test says so.
struct Rig {
    Recorded r;
    FakeTrayHost host;
    // Declared last because it is built from r and host. Members are destroyed in reverse order,
    // so both still exist when the tray's removal calls stop() on the host.
    Systray tray{programIcon(), recording(r), host};
};

QSystemTrayIcon* iconOf(Systray& tray) { return tray.findChild<QSystemTrayIcon*>(); }


TEST(Systray, MenuHasItsItemsTooltipsAndSeparatorInOrder) {
    Rig rig;
    Systray& tray = rig.tray;
    QSystemTrayIcon* icon = iconOf(tray);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "Quorvane — скриншоты");
    EXPECT_FALSE(icon->icon().isNull());
    ASSERT_NE(icon->contextMenu(), nullptr);

    QStringList titles, tips;
    for (QAction* a : icon->contextMenu()->actions()) {
        // The separator gets an entry in both lists, so an index means the same item in each.
        titles << (a->isSeparator() ? QStringLiteral("|") : a->text());
        tips << (a->isSeparator() ? QString() : a->toolTip());
    }
    EXPECT_EQ(titles, (QStringList{"Снимок", "Развернуть", "О программе", "|", "Выход"}));
    EXPECT_EQ(tips, (QStringList{"Сделать снимок выбранного монитора", "Показать редактор",
                                 "Открыть описание программы", "", "Закрыть приложение"}));
}

TEST(Systray, ItemsRunTheirActionsUntilQuitMakesTheMenuInert) {
    Rig rig;
    Recorded& r = rig.r;
    Systray& tray = rig.tray;
    // Taken once, before quitting, so the same actions can be triggered again afterwards. Index 3
    // is the separator, which makes quit index 4.
    const QList<QAction*> items = iconOf(tray)->contextMenu()->actions();
    items[0]->trigger();
    items[1]->trigger();
    items[2]->trigger();
    EXPECT_EQ(r.calls, (QStringList{"capture", "show", "about"}));

    items[4]->trigger();
    EXPECT_EQ(r.calls.last(), "quit");
    r.calls.clear();
    // Triggers quit a second time too: the empty list shows that it is reported only once.
    for (QAction* item : items) item->trigger();
    EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(',').toStdString();
}

TEST(Systray, SecondQuickLeftClickShowsTheWindow) {
    Rig rig;
    Recorded& r = rig.r;
    Systray& tray = rig.tray;
    QSystemTrayIcon* icon = iconOf(tray);
    // The signal is emitted by hand, so the test needs no real tray to click on.
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(r.calls.isEmpty()) << "a single click shows nothing";
    // Qt reports the second click of a system double click as DoubleClick.
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(r.calls, QStringList{"show"});
    // Right and middle clicks are not left clicks: no pair, no menu action.
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(r.calls, QStringList{"show"});
    // The pair above is used up, so this click opens a new one. The sleep lasts at least 600 ms,
    // so a slow machine can only widen the gap and never turn the two clicks into a pair.
    emit icon->activated(QSystemTrayIcon::Trigger);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(r.calls, QStringList{"show"}) << "600 ms apart is no pair";
}

TEST(Systray, ReportsAMissingTrayAtOnce) {
    Rig rig;
    Recorded& r = rig.r;
    Systray& tray = rig.tray;
    EXPECT_FALSE(tray.available());
    // Nothing has happened since construction, so the single entry comes from there.
    EXPECT_EQ(r.availability, std::vector<bool>{false});
}

TEST(Systray, FollowsTheTrayHostAndStopsWatchingWhenRemoved) {
    Rig rig;
    ASSERT_TRUE(rig.host.listener) << "the icon watches the host from the start";
    rig.host.listener(true, true);  // a host appears
    EXPECT_TRUE(rig.tray.available());
    EXPECT_TRUE(iconOf(rig.tray)->isVisible()) << "shown again to the new host";
    rig.host.listener(true, true);  // another process takes over: no change of availability
    rig.host.listener(false, false);
    EXPECT_FALSE(rig.tray.available());
    // Four states were given, the one at the start and three calls, but only three entries result:
    // the repeated true adds none.
    EXPECT_EQ(rig.r.availability, (std::vector<bool>{false, true, false}));

}

TEST(Systray, RemovingTheIconEndsItsWatch) {
    // Both outlive the tray, which is on the heap so that it can be removed while the host is
    // still there to inspect.
    FakeTrayHost host;
    Recorded r;
    auto tray = std::make_unique<Systray>(programIcon(), recording(r), host);
    EXPECT_EQ(host.stops, 0);
    tray.reset();
    EXPECT_EQ(host.stops, 1);
    EXPECT_FALSE(host.listener) << "no report may reach a removed icon";
}

TEST(ProgramIcon, HasElevenSquareSizesOfTheLogo) {
    const QIcon icon = programIcon();
    QList<int> sizes;
    for (QSize s : icon.availableSizes()) sizes << s.width();
    EXPECT_EQ(sizes, (QList<int>{16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256}));
    for (int size : sizes) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        // A fatal check, because the pixel positions below are computed from size and would miss
        // on a smaller image.
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 16) << "rounded corners are transparent";
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        // The gradient runs from blue at the top left to violet at the bottom right.
        const QColor topLeft = image.pixelColor(size / 4, size / 6);
        // The first sample point mirrored through the centre: for size 16 they are (4, 2) and (11,
        // 13).
        const QColor bottomRight = image.pixelColor(size - 1 - size / 4, size - 1 - size / 6);
        EXPECT_GT(topLeft.blue(), topLeft.red());
        EXPECT_GT(bottomRight.red(), topLeft.red());
    }
}

}  // namespace
}  // namespace quorvane::tray
