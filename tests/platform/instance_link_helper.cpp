// A start of the program as far as the instance link goes, for the tests that need other
// processes (several starts at once, a copy killed mid-run):
//   instance_link_helper <bus | socket FOLDER | auto> [--barrier] [--forward]
// --barrier: prints "ready", then claims once a line arrives on standard input, so that
// several helpers claim at the same moment. The outcome goes to standard output:
//   won                 the place is ours; requests are counted until standard input
//                       closes, then "received N" and the end
//   lost                another copy runs; with --forward an Activate is handed over and
//                       "forwarded" or "forward failed: <why>" follows
//   error: <why>        neither
#include "platform/instance_link.h"
#include "platform/qt/dbus_instance_link.h"
#include "platform/qt/socket_instance_link.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace quorvane::platform;

namespace {

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

bool readLineFromStdin() {
    char c = 0;
    while (::read(0, &c, 1) == 1)
        if (c == '\n') return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::unique_ptr<InstanceLink> link;
    if (args.value(0) == QLatin1String("bus"))
        link = makeDBusInstanceLink();
    else if (args.value(0) == QLatin1String("socket") && args.size() >= 2)
        link = makeSocketInstanceLink(args.value(1));
    else if (args.value(0) == QLatin1String("auto"))
        link = makeInstanceLink();
    else {
        std::fprintf(stderr, "usage: instance_link_helper <bus | socket FOLDER | auto> [--barrier] [--forward]\n");
        return 2;
    }

    if (args.contains(QLatin1String("--barrier"))) {
        say(QStringLiteral("ready"));
        if (!readLineFromStdin()) return 3;
    }
    int received = 0;
    const quorvane::Result<bool> claimed = link->claim([&received](const InstanceRequest&) { ++received; });
    if (!claimed) {
        say(QStringLiteral("error: ") + claimed.error().text());
        return 1;
    }
    if (!*claimed) {
        say(QStringLiteral("lost"));
        if (!args.contains(QLatin1String("--forward"))) return 0;
        const quorvane::Status forwarded = link->forward({InstanceRequest::Kind::Activate, {}});
        say(forwarded ? QStringLiteral("forwarded") : QStringLiteral("forward failed: ") + forwarded.error().text());
        return forwarded ? 0 : 1;
    }

    say(QStringLiteral("won"));
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) > 0) return;
        input.setEnabled(false);
        say(QStringLiteral("received %1").arg(received));
        app.quit();
    });
    return app.exec();
}
