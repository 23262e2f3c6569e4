// The files a later start asked to open: each read when the page takes them, or why not;
// taken once; a new request replaces one not yet taken.
#include "opening/open_requests.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using quorvane::OpenRequests;

namespace {

// A failed open ends only this helper, not the calling test, since ASSERT_TRUE returns from the
// function it stands in. The file is closed when f goes out of scope, so the bytes are flushed
// before the caller goes on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(OpenRequests, EachFileIsReadOrSaysWhyInTheOrderAsked) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    // A PNG signature followed by plain text is no real image: the bytes must come back as they
    // are, not decoded.
    write(dir.filePath("снимок 1.png"), QByteArray("\x89PNG\r\n\x1a\nbytes"));
    ASSERT_TRUE(dir.mkdir("folder"));
    // A named pipe with no writer: the read must not wait for one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);

    struct Row {
        QString file;
        QByteArray bytes;
        const char* error;
    };
    // The readable file sits between failing ones, so a failure must neither end the batch nor
    // shift later results.
    const Row rows[] = {
        {dir.filePath("missing.png"), {}, "read picture failed: No such file or directory"},
        {dir.filePath("снимок 1.png"), QByteArray("\x89PNG\r\n\x1a\nbytes"), ""},
        {dir.filePath("folder"), {}, "read picture failed: is a folder"},
        {dir.filePath("pipe"), {}, "read picture failed: not a regular file"},
    };
    OpenRequests requests;
    QStringList files;
    for (const Row& r : rows) files << r.file;
    requests.add(files);
    auto taken = requests.TakeOpenedPictures();
    ASSERT_TRUE(taken.ok());
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(taken.value().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& got = taken.value()[i];
        EXPECT_EQ(got.file, rows[i].file);
        // The picture travels as base64 text; for a failed row it must decode to no bytes.
        EXPECT_EQ(QByteArray::fromBase64(got.picture.toLatin1()), rows[i].bytes) << rows[i].file.toStdString();
        EXPECT_EQ(got.error.toStdString(), rows[i].error);
    }
}

TEST(OpenRequests, TakenOnceAndTheLatestRequestWins) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = QDir(tmp.path()).filePath("a.png"), b = QDir(tmp.path()).filePath("b.png");
    write(a, "A");
    write(b, "B");
    OpenRequests requests;
    EXPECT_TRUE(requests.TakeOpenedPictures().value().empty()) << "nothing asked yet";
    requests.add({a});
    // No take comes between the two adds, so this one drops a.png instead of queueing behind it.
    requests.add({b});
    const auto taken = requests.TakeOpenedPictures().value();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].file, b);
    EXPECT_TRUE(requests.TakeOpenedPictures().value().empty()) << "used up";
}
