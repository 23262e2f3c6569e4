/*
 * Checks how the path of a saved picture becomes clipboard data. The first test runs a table of
 * paths through fileUri, then expects gnomeCopiedFiles and uriList to wrap that same address in
 * their own way. The second expects pictureAndFile to put the raw picture bytes and both texts
 * into one list, in a fixed order.
 */
#include "output/file_offer.h"

#include <gtest/gtest.h>

using namespace quorvane::output;

namespace {

// Paths as the temporary folder can turn out, and the exact bytes each file-list format holds.
TEST(FileOffer, WritesEveryPathAsAnAddressThatSurvivesTheTrip) {
    struct Case {
        const char* path;
        const char* uri;
    };
    // Non-ASCII letters are escaped byte by byte from their UTF-8 form, so я (D1 8F) becomes
    // %D1%8F. Slashes stay as separators.
    const Case cases[] = {
        {"/run/user/1000/Quorvane_clipboard.png", "file:///run/user/1000/Quorvane_clipboard.png"},
        {"/tmp/a b/Quorvane_clipboard.png", "file:///tmp/a%20b/Quorvane_clipboard.png"},
        {"/home/я/снимки/Quorvane_clipboard.png",
         "file:///home/%D1%8F/%D1%81%D0%BD%D0%B8%D0%BC%D0%BA%D0%B8/Quorvane_clipboard.png"},
        {"/tmp/#1 100%/x.png", "file:///tmp/%231%20100%25/x.png"},
        {"/tmp/a+b&c=d?e;f'g(h),i@j:k!l.png",
         "file:///tmp/a%2Bb%26c%3Dd%3Fe%3Bf%27g%28h%29%2Ci%40j%3Ak%21l.png"},
        {"/tmp/x-y_z.~v/x.png", "file:///tmp/x-y_z.~v/x.png"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        const QByteArray uri(c.uri);
        EXPECT_EQ(fileUri(path), uri) << c.path;
        EXPECT_EQ(gnomeCopiedFiles(path), "copy\n" + uri) << c.path << ": no newline after the address";
        EXPECT_EQ(uriList(path), uri + "\r\n") << c.path;
    }
}

TEST(FileOffer, OffersThePictureAndTheFileInOneEntry) {
    // The explicit length of 11 keeps the zero byte inside the data, where a plain C string would
    // end.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\x01\xff", 11);
    const quorvane::platform::ClipboardFormats formats = pictureAndFile(png, QStringLiteral("/run/user/5/a b.png"));
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].first, QStringLiteral("image/png"));
    EXPECT_EQ(formats[0].second, png);
    EXPECT_EQ(formats[1].first, QStringLiteral("x-special/gnome-copied-files"));
    EXPECT_EQ(formats[1].second, QByteArray("copy\nfile:///run/user/5/a%20b.png"));
    EXPECT_EQ(formats[2].first, QStringLiteral("text/uri-list"));
    EXPECT_EQ(formats[2].second, QByteArray("file:///run/user/5/a%20b.png\r\n"));
}

}  // namespace
