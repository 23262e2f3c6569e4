// The running copy behind a local socket (no session bus). The socket's folder keeps other
// users out; the lock file decides which copy runs; each connection carries one request line
// and gets one answer line (instance_message.h).
#include "platform/qt/socket_instance_link.h"

#include "platform/instance_message.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvane::platform {
namespace {

// Refused connections are tried again after this pause while the running copy gets ready.
constexpr int kRetryPauseMs = 20;

// The longest socket path the system takes (sun_path, its NUL included).
constexpr qsizetype kMaxSocketPath = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;

QString modeText(mode_t mode) { return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0')); }

Status checkSocketPath(const QString& path) {
    const qsizetype length = QFile::encodeName(path).size();
    if (length > kMaxSocketPath)
        return Error(QStringLiteral("socket path %1 is %2 bytes long, the system takes %3").arg(path).arg(length).arg(kMaxSocketPath));
    return {};
}

// The connecting process belongs to this user. The folder already keeps others out; this
// also holds should the folder's mode ever be changed while the copy runs.
bool sameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::getuid();
}

class SocketInstanceLink final : public InstanceLink {
public:
    SocketInstanceLink(QString folder, SocketLinkLimits limits)
        : folder_(std::move(folder)),
          socketPath_(QDir(folder_).filePath(QLatin1String(kInstanceSocketName))),
          lockPath_(QDir(folder_).filePath(QLatin1String(kInstanceLockName))),
          limits_(limits) {}

    ~SocketInstanceLink() override {
        // Closing the server removes the socket; the lock goes last, so a start that takes
        // it over finds no socket of ours to mistake for its own.
        server_.reset();
        if (lockFd_ >= 0) ::close(lockFd_);
    }

    Result<bool> claim(std::function<void(const InstanceRequest&)> onRequest) override {
        if (server_) {
            onRequest_ = std::move(onRequest);
            return true;
        }
        const QString what = QStringLiteral("cannot tell whether Quorvane already runs");
        if (Status folder = usePrivateFolder(folder_, ::getuid()); !folder) return Error::wrap(what, folder.error());
        if (Status path = checkSocketPath(socketPath_); !path) return Error::wrap(what, path.error());

        const QByteArray lockName = QFile::encodeName(lockPath_);
        const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return Error::wrap(what, Error::wrap(QStringLiteral("open ") + lockPath_, systemError(errno)));
        // Held for as long as this copy runs: a copy whose event loop is busy (its socket's
        // queue full, connections timing out) is still known to run, and never has its
        // socket removed under it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK) return false;
            return Error::wrap(what, Error::wrap(QStringLiteral("lock ") + lockPath_, systemError(code)));
        }

        // The lock is ours, so a socket still there is one a copy that ended left behind.
        const QByteArray socketName = QFile::encodeName(socketPath_);
        if (::unlink(socketName.constData()) != 0 && errno != ENOENT) {
            const int code = errno;
            ::close(fd);
            return Error::wrap(what, Error::wrap(QStringLiteral("remove the stale socket ") + socketPath_, systemError(code)));
        }
        auto server = std::make_unique<QLocalServer>();
        if (!server->listen(socketPath_)) {
            const QString why = server->errorString();
            ::close(fd);
            return Error::wrap(what, Error::wrap(QStringLiteral("listen on ") + socketPath_, why));
        }
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { acceptConnections(); });
        server_ = std::move(server);
        lockFd_ = fd;
        onRequest_ = std::move(onRequest);
        return true;
    }

    Status forward(const InstanceRequest& request) override {
        const QString what = QStringLiteral("cannot reach the running Quorvane");
        if (Status folder = usePrivateFolder(folder_, ::getuid()); !folder) return Error::wrap(what, folder.error());
        if (Status path = checkSocketPath(socketPath_); !path) return Error::wrap(what, path.error());

        QLocalSocket socket;
        const QDeadlineTimer connectBy(limits_.connectMs);
        while (true) {
            socket.connectToServer(socketPath_);
            if (socket.waitForConnected(int(qMax<qint64>(connectBy.remainingTime(), 0)))) break;
            const auto error = socket.error();
            const bool notYet = error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
            if (!notYet || connectBy.hasExpired())
                return Error::wrap(what, Error::wrap(QStringLiteral("connect to ") + socketPath_, socket.errorString()));
            socket.abort();
            QThread::msleep(kRetryPauseMs);
        }

        socket.write(encodeInstanceRequest(request));
        const QDeadlineTimer answerBy(limits_.answerMs);
        QByteArray answer;
        while (!answer.contains('\n')) {
            if (answer.size() > kMaxInstanceLineBytes) return Error::wrap(what, QStringLiteral("the answer does not end"));
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(qMax<qint64>(answerBy.remainingTime(), 0)))) {
                if (answerBy.hasExpired())
                    return Error::wrap(what, QStringLiteral("no answer within %1 ms").arg(limits_.answerMs));
                return Error::wrap(what, Error::wrap(QStringLiteral("the running copy closed the connection"), socket.errorString()));
            }
            answer += socket.read(kMaxInstanceLineBytes + 1 - answer.size());
        }
        if (Status taken = decodeInstanceAnswer(answer.left(answer.indexOf('\n') + 1)); !taken)
            return Error::wrap(QStringLiteral("the running Quorvane refused the request"), taken.error());
        return {};
    }

private:
    void acceptConnections() {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            if (open_ >= limits_.maxConnections || !sameUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++open_;
            QObject::connect(socket, &QObject::destroyed, server_.get(), [this] { --open_; });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The whole stay, not the time between bytes: one byte a second keeps nobody here.
            QTimer::singleShot(limits_.stayMs, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            auto reading = std::make_shared<Reading>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reading] { readFrom(socket, *reading); });
            // Bytes may have come with the connection.
            if (socket->bytesAvailable() > 0) readFrom(socket, *reading);
        }
    }

    // One connection's request line as far as it came.
    struct Reading {
        QByteArray line;
        bool answered = false;  // nothing more is read then
    };

    void readFrom(QLocalSocket* socket, Reading& reading) {
        if (reading.answered) return;
        QByteArray& line = reading.line;
        line += socket->read(kMaxInstanceLineBytes - line.size());
        const qsizetype end = line.indexOf('\n');
        if (end < 0 && line.size() < kMaxInstanceLineBytes) return;  // more to come
        Result<InstanceRequest> request =
            end < 0 ? Result<InstanceRequest>(Error(QStringLiteral("message longer than %1 bytes").arg(kMaxInstanceLineBytes)))
                    : decodeInstanceRequest(QByteArrayView(line).first(end + 1));
        reading.answered = true;
        line.clear();
        socket->write(encodeInstanceAnswer(request ? Status() : Status(request.error())));
        socket->disconnectFromServer();
        if (request) {
            // After the answer, on the next turn of the event loop (see InstanceLink::claim).
            QMetaObject::invokeMethod(server_.get(), [this, taken = std::move(request).value()] {
                const auto deliver = onRequest_;
                if (deliver) deliver(taken);
            }, Qt::QueuedConnection);
        }
    }

    const QString folder_;
    const QString socketPath_;
    const QString lockPath_;
    const SocketLinkLimits limits_;
    std::function<void(const InstanceRequest&)> onRequest_;
    int lockFd_ = -1;
    int open_ = 0;  // connections being read
    std::unique_ptr<QLocalServer> server_;  // last: its connections report to the members above as they go
};

}  // namespace

QString instanceSocketFolder(const QString& runtimeFolder, const QString& tempFolder, uid_t uid) {
    if (runtimeFolder.startsWith(QLatin1Char('/'))) return QDir::cleanPath(runtimeFolder + QStringLiteral("/quorvane"));
    return QDir::cleanPath(tempFolder + QStringLiteral("/quorvane-%1").arg(uid));
}

Status usePrivateFolder(const QString& folder, uid_t owner) {
    const QByteArray name = QFile::encodeName(folder);
    const bool made = ::mkdir(name.constData(), 0700) == 0;
    if (!made && errno != EEXIST) return Error::wrap(QStringLiteral("make ") + folder, systemError(errno));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return Error::wrap(QStringLiteral("look at ") + folder, systemError(errno));
    if (S_ISLNK(st.st_mode)) return Error(folder + QStringLiteral(" is a link, not a folder of its own"));
    if (!S_ISDIR(st.st_mode)) return Error(folder + QStringLiteral(" is not a folder"));
    if (st.st_uid != owner)
        return Error(folder + QStringLiteral(" belongs to user %1, not to user %2").arg(st.st_uid).arg(owner));
    // A umask that takes the owner's own rights away is no reason to refuse a folder just made.
    if (made && (st.st_mode & 0700) != 0700) {
        if (::chmod(name.constData(), 0700) != 0) return Error::wrap(QStringLiteral("make ") + folder + QStringLiteral(" usable"), systemError(errno));
        st.st_mode = (st.st_mode & ~07777) | 0700;
    }
    if ((st.st_mode & 077) != 0)
        return Error(folder + QStringLiteral(" is open to other users (mode %1, 0700 wanted)").arg(modeText(st.st_mode)));
    return {};
}

std::unique_ptr<InstanceLink> makeSocketInstanceLink(const QString& folder, SocketLinkLimits limits) {
    return std::make_unique<SocketInstanceLink>(folder, limits);
}

}  // namespace quorvane::platform
