/*
 * Drives settings load and save through the operation table as a caller would: build a Desktop,
 * put an App on it, look an operation up by name and invoke it with a JSON array of arguments. The
 * first test covers refused saves and a load with no file. The second saves through one App and
 * loads through another, each on its own Desktop, so the settings file on disk is what links them.
 */
#include "app/app.h"
#include "app/operations.h"
#include "platform/desktop.h"
#include "platform/xdg/xdg_paths.h"
#include "settings/settings_store.h"
#include "support/operation_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::findOperation;

namespace {

// The page reaches the settings file only through these two operations; payloads the store
// refuses come back as the rejection text and write nothing.
TEST(SettingsOperations, AreBoundAndRefuseBadPayloadsWithTheirTexts) {
    platform::Desktop desktop = platform::nullDesktop();
    App app(desktop);
    const OperationTable table = appOperations(app);
    const Operation* load = findOperation(table, "LoadSettingsJSON");
    const Operation* save = findOperation(table, "SaveSettingsJSON");
    ASSERT_NE(load, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(load->arity, 0);
    EXPECT_EQ(save->arity, 1);

    const QString path = settings::appSettingsPath();
    // A file already here would break the last check, which expects a load to give empty text, so
    // the test stops before it invokes anything.
    ASSERT_FALSE(QFileInfo::exists(path)) << "a stray settings file beside the test: " << path.toStdString();
    for (const auto& [payload, want] : {std::pair{"", "empty settings payload"},
                                        std::pair{"[1]", "invalid settings JSON: expected a JSON object, found an array"}}) {
        auto r = save->invoke(QJsonArray{QString::fromLatin1(payload)});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text().toStdString(), want);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // With no file the load succeeds with empty text; a first run is not an error.
    auto loaded = load->invoke(QJsonArray{});
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().toJson().toString().toStdString(), "");
}

// An installed copy: its folder takes no files, so the program's settings live in the user's
// settings folder, which the first save makes; later runs read them from there.
TEST(SettingsOperations, OfAnInstalledCopyUseTheUsersSettingsFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString installed = dir.filePath(QStringLiteral("usr/bin"));  // not there: takes no files
    const auto desktopFor = [&] {
        platform::Desktop desktop = platform::nullDesktop();
        // The lookup answers only for HOME and gives an empty string for other names, so the
        // folder comes out as home/.config/Quorvane whatever the real environment holds.
        desktop.paths = std::make_unique<platform::xdg::XdgPaths>(
            [home](const char* name) { return qstrcmp(name, "HOME") == 0 ? home : QString(); }, installed,
            dir.path());
        return desktop;
    };
    const QString file = home + QStringLiteral("/.config/Quorvane/Quorvane.settings.json");
    {
        // The inner scope ends the first App before the file is read and before the second App
        // starts.
        platform::Desktop desktop = desktopFor();
        App app(desktop);
        const OperationTable table = appOperations(app);
        ASSERT_TRUE(findOperation(table, "SaveSettingsJSON")->invoke(QJsonArray{QStringLiteral("{\"theme\":\"light\"}")}).ok());
    }
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_EQ(saved.readAll().toStdString(), "{\n  \"theme\": \"light\"\n}");
    EXPECT_FALSE(QFileInfo::exists(installed));

    platform::Desktop desktop = desktopFor();
    App app(desktop);
    // The pointer findOperation returns points into the table it was given, so invoke runs in the
    // same expression, while a temporary table still exists.
    auto loaded = findOperation(appOperations(app), "LoadSettingsJSON")->invoke(QJsonArray{});
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().toJson().toString().toStdString(), "{\n  \"theme\": \"light\"\n}");
}

}  // namespace
