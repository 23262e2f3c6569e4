// The running copy on the session bus (see dbus_instance_link.h). The object is exported
// before the name is asked for: a start that finds the name taken may call at once, and the
// call must find the object there.
#include "platform/qt/dbus_instance_link.h"

#include "platform/instance_message.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <optional>

namespace quorvane::platform {
namespace {

const QString kBusName = QLatin1String(kInstanceBusName);
const QString kObjectPath = QLatin1String(kInstanceObjectPath);
const QString kInterface = QLatin1String(kApplicationInterface);
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// The interface as introspection shows it, so that tools (gdbus, d-feet) and desktops see
// the methods and their argument types.
const QString kIntrospection = QStringLiteral(
    "  <interface name=\"org.freedesktop.Application\">\n"
    "    <method name=\"Activate\">\n"
    "      <arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"ActivateAction\">\n"
    "      <arg type=\"s\" name=\"action_name\" direction=\"in\"/>\n"
    "      <arg type=\"av\" name=\"parameter\" direction=\"in\"/>\n"
    "      <arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Open\">\n"
    "      <arg type=\"as\" name=\"uris\" direction=\"in\"/>\n"
    "      <arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>\n"
    "    </method>\n"
    "  </interface>\n");

// What a call to org.freedesktop.Application asks for, or the D-Bus error to answer with.
// The platform data (a startup id, an activation token) is not used.
struct Call {
    std::optional<InstanceRequest> request;
    QString errorName;
    QString errorText;
};

Call refused(const QString& name, const QString& text) { return {std::nullopt, name, text}; }

Call readCall(const QDBusMessage& message) {
    const QString member = message.member();
    const QString signature = message.signature();
    const QList<QVariant> args = message.arguments();
    const QString badArgs = QStringLiteral("%1 takes (%2), not (%3)");
    if (member == QLatin1String("Activate")) {
        if (signature != QLatin1String("a{sv}")) return refused(kInvalidArgs, badArgs.arg(member, QStringLiteral("a{sv}"), signature));
        return {InstanceRequest{InstanceRequest::Kind::Activate, {}}, {}, {}};
    }
    if (member == QLatin1String("ActivateAction")) {
        if (signature != QLatin1String("sava{sv}"))
            return refused(kInvalidArgs, badArgs.arg(member, QStringLiteral("sava{sv}"), signature));
        const QString action = args.value(0).toString();
        if (action != QLatin1String(kCaptureAction))
            return refused(kInvalidArgs, QStringLiteral("Quorvane has no action \"%1\"").arg(action));
        return {InstanceRequest{InstanceRequest::Kind::Capture, {}}, {}, {}};
    }
    if (member == QLatin1String("Open")) {
        if (signature != QLatin1String("asa{sv}")) return refused(kInvalidArgs, badArgs.arg(member, QStringLiteral("asa{sv}"), signature));
        Result<QStringList> paths = localPathsOfUris(qdbus_cast<QStringList>(args.value(0)));
        if (!paths) return refused(kInvalidArgs, QStringLiteral("Quorvane opens local files only: ") + paths.error().text());
        if (paths->isEmpty()) return refused(kInvalidArgs, QStringLiteral("Quorvane was given no file to open"));
        return {InstanceRequest{InstanceRequest::Kind::Open, std::move(paths).value()}, {}, {}};
    }
    return refused(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                   QStringLiteral("%1 has no method %2").arg(kInterface, member));
}

// org.freedesktop.Application as the running copy serves it, read by hand (no meta-object
// of its own is needed). A call is answered once it is taken; the request reaches
// `onRequest` on the next turn of the event loop of the thread that made this object.
class ApplicationObject final : public QDBusVirtualObject {
public:
    explicit ApplicationObject(std::function<void(const InstanceRequest&)> onRequest) : onRequest_(std::move(onRequest)) {}

    void setOnRequest(std::function<void(const InstanceRequest&)> onRequest) { onRequest_ = std::move(onRequest); }

    QString introspect(const QString& path) const override { return path == kObjectPath ? kIntrospection : QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage || message.path() != kObjectPath) return false;
        // A call that names no interface means the method of that name on any of them.
        if (!message.interface().isEmpty() && message.interface() != kInterface) return false;
        const Call call = readCall(message);
        if (!call.request) {
            connection.send(message.createErrorReply(call.errorName, call.errorText));
            return true;
        }
        connection.send(message.createReply());
        QMetaObject::invokeMethod(this, [this, request = *call.request] {
            const auto deliver = onRequest_;
            if (deliver) deliver(request);
        }, Qt::QueuedConnection);
        return true;
    }

private:
    std::function<void(const InstanceRequest&)> onRequest_;
};

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("quorvane-instance-link-%1").arg(++counter);
}

class DBusInstanceLink final : public InstanceLink {
public:
    explicit DBusInstanceLink(int callTimeoutMs)
        : connectionName_(newConnectionName()),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
          callTimeoutMs_(callTimeoutMs) {}

    ~DBusInstanceLink() override {
        // Released by a call that is answered before the destructor returns, so that the
        // next claim (even one already on its way) finds the name free, not still ours
        // while the bus notices the connection closing.
        if (owner_) connection_.interface()->unregisterService(kBusName);
        if (object_) connection_.unregisterObject(kObjectPath);
        object_.reset();
        QDBusConnection::disconnectFromBus(connectionName_);  // closed as connection_ goes
    }

    Result<bool> claim(std::function<void(const InstanceRequest&)> onRequest) override {
        if (owner_) {
            object_->setOnRequest(std::move(onRequest));
            return true;
        }
        const QString what = QStringLiteral("cannot tell whether Quorvane already runs");
        if (!connection_.isConnected())
            return Error::wrap(what, Error::wrap(QStringLiteral("no session bus"), connection_.lastError().message()));
        auto object = std::make_unique<ApplicationObject>(std::move(onRequest));
        if (!connection_.registerVirtualObject(kObjectPath, object.get()))
            return Error::wrap(what, QStringLiteral("cannot export ") + kObjectPath);
        // No queue and no replacement: of several starts at once the bus gives the name to
        // exactly one, and the others hear at once that it is taken.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
            kBusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            object_ = std::move(object);
            owner_ = true;
            return true;
        }
        connection_.unregisterObject(kObjectPath);
        if (!reply.isValid())
            return Error::wrap(what, Error::wrap(QStringLiteral("ask the session bus for ") + kBusName, reply.error().message()));
        if (reply.value() == QDBusConnectionInterface::ServiceNotRegistered) return false;
        // Queued despite DontQueueService: give the place in the queue back.
        connection_.interface()->unregisterService(kBusName);
        return Error::wrap(what, QStringLiteral("the session bus queued the request for ") + kBusName);
    }

    Status forward(const InstanceRequest& request) override {
        const QString what = QStringLiteral("cannot hand the request to the running Quorvane");
        if (!connection_.isConnected())
            return Error::wrap(what, Error::wrap(QStringLiteral("no session bus"), connection_.lastError().message()));
        QDBusMessage call;
        switch (request.kind) {
        case InstanceRequest::Kind::Activate:
            call = QDBusMessage::createMethodCall(kBusName, kObjectPath, kInterface, QStringLiteral("Activate"));
            call << QVariantMap();
            break;
        case InstanceRequest::Kind::Capture:
            call = QDBusMessage::createMethodCall(kBusName, kObjectPath, kInterface, QStringLiteral("ActivateAction"));
            call << QString::fromLatin1(kCaptureAction) << QVariantList() << QVariantMap();
            break;
        case InstanceRequest::Kind::Open:
            call = QDBusMessage::createMethodCall(kBusName, kObjectPath, kInterface, QStringLiteral("Open"));
            call << urisOfLocalPaths(request.files) << QVariantMap();
            break;
        }
        // A desktop file with DBusActivatable=true would let the bus start a copy for a name
        // nobody owns; forward() only ever speaks to one that runs.
        call.setAutoStartService(false);
        const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMs_);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QString why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
            return Error::wrap(what, why);
        }
        if (reply.type() != QDBusMessage::ReplyMessage) return Error::wrap(what, QStringLiteral("no answer"));
        return {};
    }

private:
    const QString connectionName_;
    QDBusConnection connection_;
    const int callTimeoutMs_;
    std::unique_ptr<ApplicationObject> object_;  // while this copy owns the name
    bool owner_ = false;
};

}  // namespace

std::unique_ptr<InstanceLink> makeDBusInstanceLink(int callTimeoutMs) { return std::make_unique<DBusInstanceLink>(callTimeoutMs); }

}  // namespace quorvane::platform
