// The choice between the program's folder and the user's own, on real folders.
#include "platform/folder_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quorvane::platform::storeFolder;

namespace {

// Root may write into any folder (the tests run as root too), so the program folders that
// take no files here are ones that are not there or not folders.
TEST(StoreFolder, TheProgramsFolderWhileItTakesFilesUnlessInstalledElseTheUsers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    const QString plainFile = dir.filePath(QStringLiteral("file"));
    QFile plain(plainFile);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString user = QStringLiteral("/home/u/.local/share/Quorvane");
    // An installation: bin/ beside share/metainfo/ with the program's AppStream file. Writable
    // here (as /usr/bin is for root), and still not used.
    const QString installedBin = dir.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(installedBin));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("usr/share/metainfo"))));
    QFile metainfo(dir.filePath(QStringLiteral("usr/share/metainfo/app.quorvane.Quorvane.metainfo.xml")));
    ASSERT_TRUE(metainfo.open(QIODevice::WriteOnly));
    metainfo.close();
    // Another program's AppStream file there does not make an installation of this one.
    const QString otherBin = dir.filePath(QStringLiteral("other/bin"));
    ASSERT_TRUE(QDir().mkpath(otherBin));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("other/share/metainfo"))));
    QFile other(dir.filePath(QStringLiteral("other/share/metainfo/org.example.Other.metainfo.xml")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    struct Case {
        const char* what;
        QString program, user, want;
    };
    for (const Case& c : {
             Case{"writable", program, user, program},
             Case{"writable, no user folder", program, QString(), program},
             Case{"a file", plainFile, user, user},
             Case{"gone", missing, user, user},
             Case{"unknown", QString(), user, user},
             Case{"neither", missing, QString(), QString()},
             Case{"an installed copy, writable or not", installedBin, user, user},
             Case{"an installed copy, no user folder", installedBin, QString(), QString()},
             Case{"beside another program's installation", otherBin, user, otherBin},
         }) {
        EXPECT_EQ(storeFolder(c.program, c.user), c.want) << c.what;
    }
    EXPECT_FALSE(QFile::exists(user)) << "the user's folder is not made by choosing it";
}

}  // namespace
