// The choice between the program's folder and the user's own, on real folders.
#include "platform/folder_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quorvane::platform::storeFolder;

namespace {

// A prefix with bin/ and share/metainfo/<metainfo>; its bin folder, empty when it could not be made.
QString installTree(const QString& prefix, const char* metainfo) {
    const QString bin = prefix + QStringLiteral("/bin");
    const QString share = prefix + QStringLiteral("/share/metainfo");
    if (!QDir().mkpath(bin) || !QDir().mkpath(share)) return {};
    QFile file(share + QLatin1Char('/') + QLatin1String(metainfo));
    return file.open(QIODevice::WriteOnly) ? bin : QString();
}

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
    const QString installedBin = installTree(dir.filePath(QStringLiteral("usr")), "app.quorvane.Quorvane.metainfo.xml");
    // Another program's AppStream file there does not make an installation of this one.
    const QString otherBin = installTree(dir.filePath(QStringLiteral("other")), "org.example.Other.metainfo.xml");
    ASSERT_FALSE(installedBin.isEmpty());
    ASSERT_FALSE(otherBin.isEmpty());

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
