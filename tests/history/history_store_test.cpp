// The history store on real temporary folders with a clock the test sets.
#include "app/app.h"
#include "app/operations.h"
#include "history/allocation_probe.h"
#include "history/history_fixtures.h"
#include "output/fakes.h"
#include "platform/desktop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <vector>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

using Adding = HistoryFixture;
using Listing = HistoryFixture;
using Loading = HistoryFixture;
using Clearing = HistoryFixture;
using Folders = HistoryFixture;
using Moving = HistoryFixture;

// At 40 pixels wide this is narrower than a thumbnail, so its thumbnail keeps the full 40 × 30
// size.
const QByteArray kSmallPng = pngOf(positionPicture(40, 30));

// The names show where the fixture's clock starts: 5 January 2026, 14:03:09. It moves when a test
// changes now, so expected names can be written out in full.
TEST_F(Adding, StoresTheBytesAsReceivedUnderTheTimeOfAddition) {
    const QByteArray notAPicture("plain text, not a PNG");
    // Under 077 a file created with mode 0644 would come out as 0600. The mask belongs to the
    // whole process, so it is put back right after the one call that needs it.
    const mode_t umask = ::umask(077);  // a strict umask must not make shots private
    EXPECT_EQ(add(kSmallPng), QStringLiteral("shot_2026-01-05_14-03-09.png"));
    ::umask(umask);
    for (const QString& file : {history() + QStringLiteral("/shot_2026-01-05_14-03-09.png"),
                                thumbOf(history(), QStringLiteral("shot_2026-01-05_14-03-09.png"))}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0644u) << file.toStdString();
    }
    // A new second gives the next shot a plain name of its own instead of a counter.
    now = now.addSecs(1);
    EXPECT_EQ(add(notAPicture), QStringLiteral("shot_2026-01-05_14-03-10.png"));

    EXPECT_EQ(readFile(history() + QStringLiteral("/shot_2026-01-05_14-03-09.png")), kSmallPng);
    EXPECT_EQ(readFile(history() + QStringLiteral("/shot_2026-01-05_14-03-10.png")), notAPicture);
    EXPECT_EQ(QImage::fromData(readFile(thumbOf(history(), QStringLiteral("shot_2026-01-05_14-03-09.png")))).size(),
              QSize(40, 30));
    EXPECT_FALSE(QFile::exists(thumbOf(history(), QStringLiteral("shot_2026-01-05_14-03-10.png"))))
        << "a file that is not a PNG gets no thumbnail";
    // The thumbs folder lives inside the history folder, so it appears among the entries next to
    // the two shots.
    EXPECT_EQ(entriesOf(history()), (QStringList{"shot_2026-01-05_14-03-09.png", "shot_2026-01-05_14-03-10.png", "thumbs"}))
        << "nothing else is left in the folder";
}

TEST_F(Adding, ThreeInOneSecondGetThePlainNameThenCounters) {
    const QByteArray bytes[] = {"first", "second", "third"};
    QStringList names;
    // The clock stands still here, so all three ask for the same stem and are told apart by the
    // counter alone.
    for (const QByteArray& b : bytes) names.append(add(b));
    EXPECT_EQ(names, (QStringList{"shot_2026-01-05_14-03-09.png", "shot_2026-01-05_14-03-09_1.png",
                                  "shot_2026-01-05_14-03-09_2.png"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(QDir(history()).filePath(names[i])), bytes[i]);
}

TEST_F(Adding, EightThreadsAtOnceEachKeepTheirOwnShot) {
    constexpr int kThreads = 8;
    // Each slot starts as an error, so a thread that stored no result would fail the checks below.
    std::vector<Result<QString>> results(kThreads, Error(QStringLiteral("not run")));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Length and letter both differ by thread: thread 3 sends 200003 times 'd'. A mixed,
            // swapped or shortened shot would therefore show. Encoding happens before the wait so
            // that it does not spread out the calls.
            const QString payload = base64Of(QByteArray(200000 + i, char('a' + i)));
            // Each thread counts itself in and then spins until all eight have arrived, which
            // makes the calls overlap as much as possible. With the clock unchanged, they all
            // compete for the same name.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // Each thread writes its own element of a vector that is not resized, so no lock is
            // needed. The joins below make the results visible to this thread.
            results[std::size_t(i)] = store->AddHistoryShot(payload);
        });
    for (std::thread& t : threads) t.join();

    QSet<QString> names;
    for (int i = 0; i < kThreads; ++i) {
        const Result<QString>& r = results[std::size_t(i)];
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        names.insert(*r);
        EXPECT_EQ(readFile(QDir(history()).filePath(*r)), QByteArray(200000 + i, char('a' + i))) << r->toStdString();
    }
    // A set drops duplicates, so eight entries mean that no two threads were given the same name.
    EXPECT_EQ(names.size(), kThreads);
    EXPECT_EQ(entriesOf(history()).size(), kThreads + 1) << "eight shots and thumbs/, no pending files";
}

TEST_F(Adding, TheTwentyFirstRemovesTheOldestShotAndItsThumbnail) {
    QStringList names;
    // One second passes after each shot, so the first name is also the lowest in byte order and is
    // the one to go at shot 21.
    for (int i = 0; i < 21; ++i) {
        names.append(add(kSmallPng));
        now = now.addSecs(1);
    }
    const QString oldest = names.first();
    EXPECT_FALSE(QFile::exists(QDir(history()).filePath(oldest)));
    EXPECT_FALSE(QFile::exists(thumbOf(history(), oldest)));
    for (const QString& kept : names.mid(1)) {
        EXPECT_TRUE(QFile::exists(QDir(history()).filePath(kept))) << kept.toStdString();
        EXPECT_TRUE(QFile::exists(thumbOf(history(), kept))) << kept.toStdString();
    }
    // The count also catches a thumbnail left behind without its shot, which the checks by name
    // would miss.
    EXPECT_EQ(entriesOf(QDir(history()).filePath(QStringLiteral("thumbs"))).size(), 20);
}

TEST_F(Adding, RefusesTextThatIsNotBase64) {
    // The '*' lies outside the base64 alphabet. QByteArray's default decoding skips such
    // characters, so a refusal here needs strict decoding.
    Result<QString> r = store->AddHistoryShot(QStringLiteral("iVBOR*w0KGgo="));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().text().startsWith(QStringLiteral("decode png: "))) << r.error().text().toStdString();
    // The text has to be decoded before the history folder is created, or a refused shot would
    // leave folders behind.
    EXPECT_FALSE(QFile::exists(history())) << "nothing is made for a refused shot";
}

TEST_F(Adding, AFailedWriteReportsItAndLeavesNoShot) {
    {
        FileSizeLimit limit(1000);
        Result<QString> r = store->AddHistoryShot(base64Of(QByteArray(5000, 'x')));
        ASSERT_FALSE(r.ok());
        // The message is the step that failed, followed by the system's text.
        EXPECT_EQ(r.error().text(), QStringLiteral("записать снимок: File too large"));
    }
    // The folders are made before the write and stay. Neither a shot nor a pending file may remain
    // beside thumbs.
    EXPECT_EQ(entriesOf(history()), QStringList{"thumbs"});
}

TEST_F(Adding, AHugeDeclaredPictureIsStoredWithoutThumbnailOrLargeAllocation) {
    // A few hundred bytes declaring 20000 × 2000 pixels (160 MB decoded).
    const QByteArray hostile = pngDeclaring(20000, 2000);
    // The file itself must be small, so that a large block seen by the probe could not be just a
    // copy of its bytes.
    ASSERT_LT(hostile.size(), 1000);
    std::size_t largest = 0;
    QList<HistoryShot> shots;
    {
        // Listing runs under the probe as well, because it tries to make a missing thumbnail and
        // so gets a second chance to decode the picture.
        AllocationProbe probe;
        add(hostile);
        shots = list();
        largest = probe.largest();
    }
    // The bound is 8 MiB, while 20000 × 2000 pixels at four bytes each would take 160,000,000
    // bytes.
    EXPECT_LT(largest, std::size_t(8) << 20) << "no block near the declared picture's size is asked for";
    ASSERT_EQ(shots.size(), 1);
    EXPECT_TRUE(shots[0].thumb.isEmpty());
    // The refusal concerns the thumbnail alone: the shot is kept byte for byte.
    EXPECT_EQ(readFile(QDir(history()).filePath(shots[0].file)), hostile);

    // The probe does see a real decode of a picture of that order.
    AllocationProbe control;
    now = now.addSecs(1);
    add(pngOf(positionPicture(2000, 1000)));
    // At four bytes a pixel this picture needs 8,000,000 bytes in one block. Without this check, a
    // probe that saw no allocations at all would pass the test above.
    EXPECT_GE(control.largest(), std::size_t(2000) * 1000 * 4);
}

TEST_F(Listing, GivesNewestFirstWithLabelsAndThumbnails) {
    EXPECT_TRUE(list().isEmpty()) << "an empty history is an empty list";
    // This one is wider than a thumbnail and gets scaled, while the second is narrow enough to
    // keep its size. The two size checks at the end cover both cases.
    const QString first = add(pngOf(positionPicture(1920, 1080)));
    now = now.addSecs(60);
    const QString second = add(kSmallPng);

    // Labels come from the file's time, not the name's.
    const QDateTime modified(QDate(2025, 2, 3), QTime(4, 5, 6));
    // The two fields are access and modification time, and the label has to show the modification
    // time. The name still says January 2026, so a label built from it would differ.
    struct utimbuf times {modified.toSecsSinceEpoch(), modified.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(QDir(history()).filePath(first)).constData(), &times), 0);

    const QList<HistoryShot> shots = list();
    // The test stops here if the list differs, since the lines below index into it.
    ASSERT_EQ(filesOf(shots), (QStringList{second, first}));
    EXPECT_EQ(shots[1].label, QStringLiteral("03.02.2025 04:05:06"));
    // The record carries the thumbnail file's bytes as base64, not a path to it.
    EXPECT_EQ(shots[1].thumb, base64Of(readFile(thumbOf(history(), first))));
    // The height is 1080 × 360 / 1920 = 202.5, rounded down to 202.
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(shots[1].thumb.toLatin1()), "PNG").size(), QSize(360, 202));
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(shots[0].thumb.toLatin1()), "PNG").size(), QSize(40, 30));
}

TEST_F(Listing, StopsAtTwentyOfAnyNumberStored) {
    // Asking for the folder also creates it, and the files written below need it to exist.
    ASSERT_TRUE(store->historyDir().ok());
    // Writing the files directly goes round the pruning that adding does, so more than twenty can
    // be present. The seconds are padded to two digits to keep byte order and time order the same.
    for (int i = 0; i < 25; ++i)
        writeFile(QDir(history()).filePath(QStringLiteral("shot_2026-01-01_00-00-%1.png").arg(i, 2, 10, QLatin1Char('0'))), "x");
    const QList<HistoryShot> shots = list();
    ASSERT_EQ(shots.size(), 20);
    EXPECT_EQ(shots.first().file, QStringLiteral("shot_2026-01-01_00-00-24.png"));
    // Seconds 24 down to 05 are twenty files, so the five oldest stay on disk unlisted.
    EXPECT_EQ(shots.last().file, QStringLiteral("shot_2026-01-01_00-00-05.png"));
}

TEST_F(Listing, ReadsAnExistingThumbnailAndRemakesADeletedOne) {
    const QString name = add(pngOf(positionPicture(720, 100)));
    const QString thumb = thumbOf(history(), name);
    // A thumbnail that is there is sent as it is: the shot is not decoded again.
    writeFile(thumb, "kept as it is");
    // These bytes are no picture, so they can reach the record only by being read from the file.
    // On an empty list value(0) gives a default record, and the check fails instead of reading out
    // of range.
    EXPECT_EQ(list().value(0).thumb, base64Of("kept as it is"));

    ASSERT_TRUE(QFile::remove(thumb));
    const QList<HistoryShot> shots = list();
    ASSERT_EQ(shots.size(), 1);
    // The shot is 720 × 100, so half its width gives 360 × 50. This is read from disk to show that
    // listing saved the new thumbnail and did not just send it.
    EXPECT_EQ(QImage::fromData(readFile(thumb), "PNG").size(), QSize(360, 50)) << "made again on disk";
    EXPECT_EQ(shots[0].thumb, base64Of(readFile(thumb)));
}

TEST_F(Listing, ShotsThatAreNotPicturesAreListedWithoutThumbnail) {
    const QString name = add("GIF89a not a png");
    const QList<HistoryShot> shots = list();
    ASSERT_EQ(shots.size(), 1);
    EXPECT_EQ(shots[0].file, name);
    // The label depends on the file's time and not on its content, so a shot that cannot be
    // decoded still has one.
    EXPECT_FALSE(shots[0].label.isEmpty());
    EXPECT_TRUE(shots[0].thumb.isEmpty());
    // Listing looks for a thumbnail and cannot make one, and it must not leave an empty or partial
    // file in its place.
    EXPECT_FALSE(QFile::exists(thumbOf(history(), name)));
}

TEST_F(Loading, GivesTheShotsBytesAndRefusesOtherNames) {
    const QString name = add(kSmallPng);
    Result<QString> loaded = store->LoadHistoryShot(name);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text().toStdString();
    EXPECT_EQ(*loaded, base64Of(kSmallPng));

    // Files that an unchecked name would reach.
    writeFile(root.filePath(QStringLiteral("secret.png")), "secret");
    // This file and the next one do exist in the history folder, so a refusal must come from the
    // name and not from a failed read.
    writeFile(QDir(history()).filePath(QStringLiteral("shot_x.PNG")), "x");
    writeFile(QDir(history()).filePath(QStringLiteral("x.png")), "x");
    for (const char* bad : {"../../secret.png", "shot_/../../../secret.png", "shot_\\..\\secret.png", "shot_x.PNG",
                            "x.png", ""}) {
        Result<QString> r = store->LoadHistoryShot(QString::fromLatin1(bad));
        ASSERT_FALSE(r.ok()) << bad;
        // Each bad name gives the same text, which differs from the one for a well-formed name
        // with no file behind it.
        EXPECT_EQ(r.error().text(), QStringLiteral("некорректное имя файла истории")) << bad;
    }
    // "shot_.png" is a shot name; there is just no such shot.
    Result<QString> missing = store->LoadHistoryShot(QStringLiteral("shot_.png"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), QStringLiteral("прочитать снимок: No such file or directory"));
}

TEST_F(Clearing, RemovesEveryShotAndThumbnailAndNothingElse) {
    ASSERT_TRUE(store->historyDir().ok());
    const QString thumbs = QDir(history()).filePath(QStringLiteral("thumbs"));
    // Three of these come close to a shot's name: two differ in case, and one has a further suffix
    // after ".png".
    const QStringList foreign{"notes.txt", "photo.jpg", "shot_x.PNG", "Shot_1.png", "shot_2026.png.bak"};
    for (const QString& name : foreign) writeFile(QDir(history()).filePath(name), "mine");
    // A foreign file inside thumbs means that clearing has to pick out its own files and cannot
    // simply delete the folder.
    writeFile(QDir(thumbs).filePath(QStringLiteral("notes.txt")), "mine");
    // The name fits a shot but the entry is a folder, so pruning, listing and clearing all have to
    // leave it alone.
    ASSERT_TRUE(QDir(history()).mkdir(QStringLiteral("shot_folder.png")));
    // More than twenty, so pruning runs over the foreign files too.
    for (int i = 0; i < 23; ++i) {
        add(kSmallPng);
        now = now.addSecs(1);
    }
    const QList<HistoryShot> shots = list();
    // Of the 23 shots, three have been pruned by now. Had the foreign files counted towards the
    // twenty, fewer shots would be left.
    ASSERT_EQ(shots.size(), 20);
    for (const HistoryShot& s : shots) EXPECT_TRUE(s.file.startsWith(QStringLiteral("shot_2026-01-05_"))) << s.file.toStdString();

    ASSERT_TRUE(store->ClearHistory().ok());
    EXPECT_EQ(entriesOf(history()), (QStringList{"Shot_1.png", "notes.txt", "photo.jpg", "shot_2026.png.bak",
                                                 "shot_folder.png", "shot_x.PNG", "thumbs"}));
    // All the thumbnails are gone, and the foreign note beside them stays.
    EXPECT_EQ(entriesOf(thumbs), QStringList{"notes.txt"});
    for (const QString& name : foreign) EXPECT_EQ(readFile(QDir(history()).filePath(name)), "mine") << name.toStdString();
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(Clearing, AnEmptyHistoryLeavesTheFolders) {
    // Nothing has been added, so this call finds no shots and has to create both folders itself.
    // Clearing an empty history is a success.
    ASSERT_TRUE(store->ClearHistory().ok());
    EXPECT_TRUE(QFileInfo(history()).isDir());
    EXPECT_TRUE(QFileInfo(QDir(history()).filePath(QStringLiteral("thumbs"))).isDir());
}

TEST_F(Folders, BesideTheProgramWhenWritableElseTheUsersOwn) {
    EXPECT_EQ(store->historyDir().value(), history());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(history() + QStringLiteral("/thumbs")).constData(), &st), 0);
    // The folder is open to other users for reading and entering, in line with the 0644 of the
    // files in it.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(entriesOf(program), QStringList{"history"}) << "the write probe leaves nothing";

    // A program folder that cannot take files (here: not a folder at all).
    const QString unusable = root.filePath(QStringLiteral("program-file"));
    writeFile(unusable, "x");
    // The store is opened again with the unusable program folder, and the user's folder stays the
    // fixture's own.
    openStore(unusable);
    EXPECT_EQ(store->historyDir().value(), userHistory());
    EXPECT_EQ(add(kSmallPng), QStringLiteral("shot_2026-01-05_14-03-09.png"));
    EXPECT_TRUE(QFile::exists(userHistory() + QStringLiteral("/shot_2026-01-05_14-03-09.png")));
}

TEST_F(Folders, AreChosenAfreshOnEveryCall) {
    const QString later = root.filePath(QStringLiteral("later"));
    // This folder does not exist yet, so the first call has to fall back to the user's.
    openStore(later);
    EXPECT_EQ(store->historyDir().value(), userHistory());
    ASSERT_TRUE(QDir().mkpath(later));
    // The same store object now answers differently, so the choice must not be remembered between
    // calls.
    EXPECT_EQ(store->historyDir().value(), QDir(later).filePath(QStringLiteral("history")));
}

TEST_F(Folders, FailuresNameTheStep) {
    // With both names empty there is no folder beside the program and none to fall back to. The
    // clock is a function reading now at each call, so later changes to it would be seen.
    store = std::make_unique<HistoryStore>(HistoryStore::Folders{QString(), QString()}, [this] { return now; });
    const Status cleared = store->ClearHistory();
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error().text(),
              QStringLiteral("каталог настроек недоступен: neither $XDG_DATA_HOME nor $HOME names a folder"));
    const Result<QString> added = store->AddHistoryShot(base64Of(kSmallPng));
    ASSERT_FALSE(added.ok());
    // The shot itself is valid, so the missing folder is what stops it, with the same text as for
    // clearing.
    EXPECT_EQ(added.error().text(), cleared.error().text());

    const QString blocked = root.filePath(QStringLiteral("blocked"));
    writeFile(blocked, "a file where the user's folder should be");
    // The program folder is missing, which sends the store to the user's folder, and there a plain
    // file stands in the way.
    openStore(root.filePath(QStringLiteral("missing-program")), blocked);
    Result<QList<HistoryShot>> r = store->ListHistoryShots();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("создать каталог истории: Not a directory"));
}

TEST_F(Moving, ShotsOfTheUsersFolderMoveIntoAnEmptyHistoryOncePerRun) {
    ASSERT_TRUE(QDir().mkpath(userHistory() + QStringLiteral("/thumbs")));
    const QStringList old{"shot_2025-01-01_10-00-00.png", "shot_2025-01-01_10-00-01.png"};
    for (const QString& name : old) {
        // Each file holds its own name, so the checks after the move can tell that none was
        // swapped or rewritten.
        writeFile(QDir(userHistory()).filePath(name), name.toLatin1());
        writeFile(thumbOf(userHistory(), name), "thumb of " + name.toLatin1());
    }
    writeFile(QDir(userHistory()).filePath(QStringLiteral("notes.txt")), "stays");

    // Listing is the first call on this store and has to bring about the move itself. The later
    // shot then comes first.
    EXPECT_EQ(filesOf(list()), (QStringList{old[1], old[0]}));
    for (const QString& name : old) {
        EXPECT_EQ(readFile(QDir(history()).filePath(name)), name.toLatin1());
        // The text is no picture, so this thumbnail must have been moved along with its shot and
        // not made anew.
        EXPECT_EQ(readFile(thumbOf(history(), name)), "thumb of " + name.toLatin1());
    }
    // Only shots and their thumbnails move. The foreign note and the emptied thumbs folder stay
    // behind.
    EXPECT_EQ(entriesOf(userHistory()), (QStringList{"notes.txt", "thumbs"}));
    EXPECT_TRUE(entriesOf(userHistory() + QStringLiteral("/thumbs")).isEmpty());

    // Later in the same run nothing moves, even into an emptied history.
    ASSERT_TRUE(store->ClearHistory().ok());
    // The history is empty and a shot waits in the user's folder, just as before the first move.
    // What differs is that this store has already done its move.
    writeFile(QDir(userHistory()).filePath(old[0]), "again");
    EXPECT_TRUE(list().isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(userHistory()).filePath(old[0])));
}

TEST_F(Moving, NothingMovesIntoAHistoryThatHasShots) {
    ASSERT_TRUE(QDir().mkpath(history()));
    ASSERT_TRUE(QDir().mkpath(userHistory()));
    // One shot here is enough to stop the move: the two histories are not merged, and the user's
    // shot is neither listed nor touched.
    writeFile(QDir(history()).filePath(QStringLiteral("shot_2026-01-01_00-00-00.png")), "here");
    writeFile(QDir(userHistory()).filePath(QStringLiteral("shot_2025-01-01_00-00-00.png")), "there");
    EXPECT_EQ(filesOf(list()), QStringList{"shot_2026-01-01_00-00-00.png"});
    EXPECT_EQ(readFile(QDir(userHistory()).filePath(QStringLiteral("shot_2025-01-01_00-00-00.png"))), "there");
}

TEST_F(Moving, NothingMovesWhenTheStoreAlreadyUsesTheUsersFolder) {
    ASSERT_TRUE(QDir().mkpath(userHistory()));
    writeFile(QDir(userHistory()).filePath(QStringLiteral("shot_2025-01-01_00-00-00.png")), "there");
    // The extra "/./" spells the user's folder in another way. Comparing the two paths as text
    // would take them for different folders and move the shot onto itself.
    openStore(root.filePath(QStringLiteral("missing-program")), user + QStringLiteral("/./"));
    EXPECT_EQ(filesOf(list()), QStringList{"shot_2025-01-01_00-00-00.png"});
    // The content is read again because a move within one folder could lose or empty the file.
    EXPECT_EQ(readFile(QDir(userHistory()).filePath(QStringLiteral("shot_2025-01-01_00-00-00.png"))), "there");
}

TEST(HistoryOperations, AreBoundAndListAsJsonRecords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Desktop desktop = platform::nullDesktop();
    App app(desktop);
    const OperationTable table = appOperations(app);
    const auto arity = [&](const char* name) {
        for (const Operation& op : table)
            if (op.name == QLatin1String(name)) return op.arity;
        // A name missing from the table gives -1, which matches none of the expected counts.
        return -1;
    };
    EXPECT_EQ(arity("AddHistoryShot"), 1);
    EXPECT_EQ(arity("ListHistoryShots"), 0);
    EXPECT_EQ(arity("LoadHistoryShot"), 1);
    EXPECT_EQ(arity("ClearHistory"), 0);

    // The null desktop knows no folders: every operation says so.
    for (const char* name : {"AddHistoryShot", "ListHistoryShots", "LoadHistoryShot", "ClearHistory"}) {
        const auto op = std::find_if(table.begin(), table.end(), [&](const Operation& o) { return o.name == QLatin1String(name); });
        ASSERT_NE(op, table.end()) << name;
        // Both arguments are acceptable in themselves: "QQ==" is base64 for one byte, and
        // "shot_a.png" passes the name test. The error must then come from the missing folder.
        // Only AddHistoryShot begins with 'A'.
        const QJsonArray args = op->arity == 0 ? QJsonArray() : QJsonArray{name[0] == 'A' ? "QQ==" : "shot_a.png"};
        Result<Reply> r = op->invoke(args);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_TRUE(r.error().text().startsWith(QStringLiteral("каталог настроек недоступен: "))) << r.error().text().toStdString();
    }

    // Records reach the page as objects with all three keys.
    HistoryStore store(HistoryStore::Folders{dir.path(), {}});
    // The user's folder is left empty, as a writable program folder is enough by itself. The
    // content is no PNG, which gives the empty thumbnail checked below.
    ASSERT_TRUE(store.AddHistoryShot(base64Of("not a picture")).ok());
    // The operation is bound here to a store with a real folder, since the ones in the table fail
    // on the null desktop.
    const Operation list = operation("ListHistoryShots", store, &HistoryStore::ListHistoryShots);
    Result<Reply> listed = list.invoke({});
    ASSERT_TRUE(listed.ok());
    const QJsonArray items = listed.value().toJson().toArray();
    ASSERT_EQ(items.size(), 1);
    const QJsonObject item = items[0].toObject();
    // QJsonObject returns its keys sorted, so the order here says nothing about the order in which
    // they were set.
    EXPECT_EQ(item.keys(), (QStringList{"file", "label", "thumb"}));
    // An empty thumbnail is sent as an empty string. A key left out would read as undefined and
    // not compare equal.
    EXPECT_EQ(item[QStringLiteral("thumb")], QJsonValue(QString()));
}

}  // namespace
