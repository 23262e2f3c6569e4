// The clipboard through Qt on a real X server: whether the program still owns what it put.
#include "platform/clipboard.h"
#include "platform/gui_port.h"
#include "support/desktop_isolation.h"
#include "support/xvfb_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace quorvane::platform;

namespace {

// Another X client taking the clipboard selection, as a second program copying would; it
// stays connected (and the owner) until `conn` is closed.
void takeClipboardFromAnotherClient(xcb_connection_t* conn) {
    ASSERT_FALSE(xcb_connection_has_error(conn));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const char* name = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(conn, window, atom->atom, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->owner, window);
    free(owner);
    free(atom);
}

TEST(QtClipboardOnX11, OwnsWhatItPutUntilAnotherProgramTakesIt) {
    GuiPort port;
    port.bind([](const std::function<void()>& work) { work(); return true; }, nullptr);
    std::unique_ptr<Clipboard> clipboard = makeClipboard(port);
    EXPECT_FALSE(clipboard->owns()) << "nothing put yet";
    ASSERT_TRUE(clipboard->put({{"image/png", QByteArray("\x89PNG", 4)}}).ok());
    EXPECT_TRUE(clipboard->owns());

    // Selection times are the server's milliseconds, and a takeover stamped with the very
    // millisecond of our own claim does not count as later: let the clock move on first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    takeClipboardFromAnotherClient(other);
    QElapsedTimer waited;
    waited.start();
    while (clipboard->owns() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(clipboard->owns());
    xcb_disconnect(other);
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::testing::isolateFromDesktop();
    quorvane::testing::XvfbDisplay display(80, 89);
    if (!display.ok()) {
        std::fprintf(stderr, "no Xvfb could be started\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The host library links the web engine, whose start-up makes an OpenGL context for
    // sharing as soon as a QGuiApplication exists. A clipboard needs none, and through GLX
    // the context would load the machine's graphics driver, whose own allocations then
    // decide the leak check. Without an OpenGL integration no context is made.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
