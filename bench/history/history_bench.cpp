// Times the history store's operations on real folders: adding a 1080p and a 4K capture
// (until the call returns, and until its thumbnail is written), listing 20 shots with their
// thumbnails present and with all of them missing, and loading a 4K shot. The baseline for
// the listing is reading the same 20 thumbnail files and base64-encoding them in this
// process. Prints medians; asserts nothing.
//
//   history_bench [--runs N] [--folder DIR] SHOT_1080.png SHOT_2160.png
#include "history/history_store.h"
#include "history/thumbnail.h"
#include "image/base64.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace quorvane;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Takes a copy to sort, leaving the caller's list alone. With an even count it averages the middle
// pair, so {3, 5, 8, 20} gives 6.5. The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `before` ahead of every sample but outside the timed span, so a run can restore the state
// it needs without paying for it. Returns the samples in run order.
std::vector<double> timeRuns(int runs, const std::function<void()>& before, const std::function<void()>& work) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        before();
        const auto t0 = Clock::now();
        work();
        times.push_back(msSince(t0));
    }
    return times;
}

// A file that can't be opened and an empty one both come back as an empty array; main treats
// either as a shot it cannot read.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store in a folder of its own whose clock moves on a second per shot, so every shot gets
// the plain name, as captures taken by a person do.
struct Bench {
    // Member order matters: the store is built from root's path and its clock uses now, so both
    // must come first. Destruction runs the other way, so the store is gone before QTemporaryDir
    // deletes the folder under it.
    QTemporaryDir root;
    QDateTime now{QDate(2026, 1, 5), QTime(14, 0, 0)};
    HistoryStore store;

    // Qt replaces the XXXXXX with random characters, giving each Bench its own folder under
    // parent. The clock advances now before returning it, so its first reading is 14:00:01. It
    // holds on to this, so a Bench must stay where it was built.
    explicit Bench(const QString& parent)
        : root(QDir(parent).filePath(QStringLiteral("history-bench-XXXXXX"))),
          store(HistoryStore::Folders{root.path(), {}}, [this] { return now = now.addSecs(1); }) {}

    QString folder() const { return QDir(root.path()).filePath(QStringLiteral("history")); }
    QString thumbs() const { return QDir(folder()).filePath(QStringLiteral("thumbs")); }
    // entryList returns a finished list of names, so removing files while walking it is fine. The
    // thumbs folder itself and the shots stay.
    void dropThumbnails() {
        for (const QString& name : QDir(thumbs()).entryList(QDir::Files)) QFile::remove(QDir(thumbs()).filePath(name));
    }
};

// Both figures count from the same t0, so the second includes the first: 12 ms and 40 ms mean the
// thumbnail took 28 ms more after the call returned. Waiting inside the loop also keeps one run's
// thumbnail work from overlapping the next run's call.
void benchAdd(const char* label, const QString& text, int runs, const QString& parent) {
    Bench b(parent);
    std::vector<double> call, whole;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        Result<QString> name = b.store.AddHistoryShot(text);
        call.push_back(msSince(t0));
        b.store.waitForThumbnails();
        whole.push_back(msSince(t0));
        if (!name.ok()) {
            std::fprintf(stderr, "AddHistoryShot failed: %s\n", qPrintable(name.error().text()));
            std::exit(1);
        }
    }
    std::printf("  AddHistoryShot %-6s %8.1f ms until it returns, %8.1f ms with its thumbnail\n", label, median(call),
                median(whole));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    QString parent = QDir::tempPath();
    std::vector<QString> shots;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) parent = QString::fromLocal8Bit(argv[++i]);
        else shots.push_back(QString::fromLocal8Bit(argv[i]));
    }
    // Anything not recognised as an option was collected as a shot, so a mistyped option also ends
    // here: "--run 5" with two files makes four entries.
    if (shots.size() != 2) {
        std::fprintf(stderr, "usage: history_bench [--runs N] [--folder DIR] SHOT_1080.png SHOT_2160.png\n");
        return 2;
    }
    // Index 0 is the 1080p shot and 1 the 4K one, by argument order alone. The pictures' real
    // sizes are not checked, so swapped arguments swap the labels.
    QByteArray png[2];
    QString text[2];
    for (int i = 0; i < 2; ++i) {
        png[i] = readWhole(shots[std::size_t(i)]);
        if (png[i].isEmpty()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(shots[std::size_t(i)]));
            return 1;
        }
        // Encoded once up front, so no AddHistoryShot timing includes making its base64 text.
        text[i] = QString::fromLatin1(png[i].toBase64());
    }
    std::printf("shots: %lld and %lld bytes of PNG, %d runs each, medians, folders under %s\n", png[0].size(),
                png[1].size(), runs, qPrintable(parent));

    // What a thumbnail costs, and how much of it is decoding the shot.
    for (int i = 0; i < 2; ++i) {
        // Decodes the same bytes makeThumbnail is given below, so the two medians can be set
        // against each other. A shot that fails to decode ends the run.
        const std::vector<double> decode = timeRuns(runs, [] {}, [&] {
            if (QImage::fromData(png[i], "PNG").isNull()) std::exit(1);
        });
        const std::vector<double> thumb = timeRuns(runs, [] {}, [&] {
            if (history::makeThumbnail(png[i]).isEmpty()) std::exit(1);
        });
        std::printf("  thumbnail of the %-5s shot %7.1f ms, of which decoding the shot %7.1f ms\n", i == 0 ? "1080p" : "4K",
                    median(thumb), median(decode));
    }

    benchAdd("1080p", text[0], runs, parent);
    benchAdd("4K", text[1], runs, parent);

    for (int i = 0; i < 2; ++i) {
        // A fresh store for each size, so a listing holds 20 shots of one size and nothing left by
        // benchAdd.
        Bench b(parent);
        for (int s = 0; s < 20; ++s)
            if (!b.store.AddHistoryShot(text[i]).ok()) return 1;
        // The thumbnails must all be written before timing starts: the first listing expects them
        // present, and the baseline reads the files themselves.
        b.store.waitForThumbnails();
        const char* label = i == 0 ? "1080p" : "4K";

        qsizetype jsonSize = 0;
        const auto list = [&] {
            Result<QList<HistoryShot>> listed = b.store.ListHistoryShots();
            if (!listed.ok() || listed->size() != 20) std::exit(1);
            // Reset on every run, so the figure printed is one listing's and not the sum of them
            // all. It is an estimate from string lengths plus a fixed 30 per shot: 20 shots of
            // 20,070 each make 401,400, printed as 391 KB.
            jsonSize = 0;
            for (const HistoryShot& s : *listed) jsonSize += s.thumb.size() + s.file.size() + s.label.size() + 30;
        };
        const std::vector<double> present = timeRuns(runs, [] {}, list);
        // Includes listing the folder as well as reading and encoding each file. A total of zero
        // means no thumbnail was read, which would make the ratio below meaningless, so the run
        // ends.
        const std::vector<double> baseline = timeRuns(runs, [] {}, [&] {
            std::size_t total = 0;
            for (const QString& name : QDir(b.thumbs()).entryList(QDir::Files)) {
                const QByteArray bytes = readWhole(QDir(b.thumbs()).filePath(name));
                total += image::base64Encode({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}).size();
            }
            if (total == 0) std::exit(1);
        });
        // Thumbnails are removed before each sample, untimed, so every listing starts with none.
        // Comes after the two measurements above, which need the files in place.
        const std::vector<double> missing = timeRuns(std::max(3, runs / 3), [&] { b.dropThumbnails(); }, list);
        std::printf("  ListHistoryShots, 20 %s shots: thumbnails present %7.2f ms (%lld KB of records), "
                    "baseline read + base64 %6.2f ms, ratio %.2f (target <= 3)\n",
                    label, median(present), jsonSize / 1024, median(baseline), median(present) / median(baseline));
        std::printf("  ListHistoryShots, 20 %s shots: thumbnails all missing %8.1f ms\n", label, median(missing));

        // Only in the 4K pass. Loads the first shot by name; dropThumbnails has removed thumbnails
        // only, so the shots themselves are still there.
        if (i == 1) {
            const QString name = QDir(b.folder()).entryList({QStringLiteral("shot_*.png")}, QDir::Files).value(0);
            const std::vector<double> load = timeRuns(runs, [] {}, [&] {
                if (!b.store.LoadHistoryShot(name).ok()) std::exit(1);
            });
            std::printf("  LoadHistoryShot 4K    %8.1f ms\n", median(load));
        }
    }
    return 0;
}
