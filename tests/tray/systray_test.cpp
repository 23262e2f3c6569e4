// The tray icon's menu, its actions and the click rule, on Qt's offscreen platform (no tray
// host there, which also shows how the icon reports a missing tray).
#include "icons/program_icon.h"
#include "tray/systray.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <thread>

namespace quorvane::tray {
namespace {

struct Recorded {
    QStringList calls;
    std::vector<bool> availability;
};

TrayActions recording(Recorded& r) {
    TrayActions a;
    a.capture = [&r] { r.calls << "capture"; };
    a.showWindow = [&r] { r.calls << "show"; };
    a.about = [&r] { r.calls << "about"; };
    a.quit = [&r] { r.calls << "quit"; };
    a.availabilityChanged = [&r](bool available) { r.availability.push_back(available); };
    return a;
}

QSystemTrayIcon* iconOf(Systray& tray) { return tray.findChild<QSystemTrayIcon*>(); }

TEST(Systray, MenuHasItsItemsTooltipsAndSeparatorInOrder) {
    Recorded r;
    Systray tray(programIcon(), recording(r));
    QSystemTrayIcon* icon = iconOf(tray);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "Quorvane — скриншоты");
    EXPECT_FALSE(icon->icon().isNull());
    ASSERT_NE(icon->contextMenu(), nullptr);

    QStringList titles, tips;
    for (QAction* a : icon->contextMenu()->actions()) {
        titles << (a->isSeparator() ? QStringLiteral("|") : a->text());
        tips << (a->isSeparator() ? QString() : a->toolTip());
    }
    EXPECT_EQ(titles, (QStringList{"Снимок", "Развернуть", "О программе", "|", "Выход"}));
    EXPECT_EQ(tips, (QStringList{"Сделать снимок выбранного монитора", "Показать редактор",
                                 "Открыть описание программы", "", "Закрыть приложение"}));
}

TEST(Systray, ItemsRunTheirActionsUntilQuitMakesTheMenuInert) {
    Recorded r;
    Systray tray(programIcon(), recording(r));
    const QList<QAction*> items = iconOf(tray)->contextMenu()->actions();
    items[0]->trigger();
    items[1]->trigger();
    items[2]->trigger();
    EXPECT_EQ(r.calls, (QStringList{"capture", "show", "about"}));

    items[4]->trigger();
    EXPECT_EQ(r.calls.last(), "quit");
    r.calls.clear();
    for (QAction* item : items) item->trigger();
    EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(',').toStdString();
}

TEST(Systray, SecondQuickLeftClickShowsTheWindow) {
    Recorded r;
    Systray tray(programIcon(), recording(r));
    QSystemTrayIcon* icon = iconOf(tray);
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(r.calls.isEmpty()) << "a single click shows nothing";
    // Qt reports the second click of a system double click as DoubleClick.
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(r.calls, QStringList{"show"});
    // Right and middle clicks are not left clicks: no pair, no menu action.
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(r.calls, QStringList{"show"});
    emit icon->activated(QSystemTrayIcon::Trigger);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(r.calls, QStringList{"show"}) << "600 ms apart is no pair";
}

TEST(Systray, ReportsAMissingTrayAtOnce) {
    Recorded r;
    Systray tray(programIcon(), recording(r));
    EXPECT_FALSE(tray.available());
    EXPECT_EQ(r.availability, std::vector<bool>{false});
}

TEST(ProgramIcon, HasElevenSquareSizesOfTheLogo) {
    const QIcon icon = programIcon();
    QList<int> sizes;
    for (QSize s : icon.availableSizes()) sizes << s.width();
    EXPECT_EQ(sizes, (QList<int>{16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256}));
    for (int size : sizes) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 16) << "rounded corners are transparent";
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        // The gradient runs from blue at the top left to violet at the bottom right.
        const QColor topLeft = image.pixelColor(size / 4, size / 6);
        const QColor bottomRight = image.pixelColor(size - 1 - size / 4, size - 1 - size / 6);
        EXPECT_GT(topLeft.blue(), topLeft.red());
        EXPECT_GT(bottomRight.red(), topLeft.red());
    }
}

}  // namespace
}  // namespace quorvane::tray

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
