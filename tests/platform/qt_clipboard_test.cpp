// The clipboard through Qt on the offscreen platform (Qt keeps its own clipboard there).
#include "platform/clipboard.h"
#include "platform/gui_port.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <thread>

using namespace quorvane::platform;

namespace {

// Runs the work at once on the calling thread and reports success, standing in for the shell's
// hand-over to the GUI thread. No window getter is bound.
void bindDirect(GuiPort& port) {
    port.bind([](const std::function<void()>& work) { work(); return true; }, nullptr);
}

TEST(QtClipboard, OffersExactlyTheGivenFormatsByteForByte) {
    GuiPort port;
    bindDirect(port);
    std::unique_ptr<Clipboard> clipboard = makeClipboard(port);
    // The length of 10 keeps the zero byte, which shows that the data is not treated as text.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\xff", 10);
    const QByteArray uris("file:///tmp/a%20b.png\r\n");
    ASSERT_TRUE(clipboard->put({{"image/png", png}, {"text/uri-list", uris}}).ok());

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("image/png"), png);
    EXPECT_EQ(data->data("text/uri-list"), uris);

    ASSERT_TRUE(clipboard->put({{"text/plain", "next"}}).ok());
    // Fetched again because the second put replaces the clipboard's data, and the earlier pointer
    // may no longer be valid.
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data("text/plain"), QByteArray("next"));
    EXPECT_FALSE(data->hasFormat("image/png")) << "a new entry replaces the old one whole";
}

TEST(QtClipboard, FailsWhileTheGuiThreadCannotBeReached) {
    GuiPort port;
    // The port is left unbound on purpose, so the work is refused.
    std::unique_ptr<Clipboard> clipboard = makeClipboard(port);
    // Known content set directly through Qt, so a failed put that cleared or changed the clipboard
    // would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const quorvane::Status r = clipboard->put({{"text/plain", "lost"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("clipboard failed: the program's window is not available"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

}  // namespace
