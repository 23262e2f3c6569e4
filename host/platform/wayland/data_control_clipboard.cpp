#include "platform/wayland/data_control_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <functional>
#include <future>
#include <vector>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/wayland/wayland_connection.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace quorvane::platform::wayland {
namespace {

/// One entry put on the clipboard: its formats and whether the compositor still holds it.
struct Entry {
    class DataControlClipboard* owner = nullptr;
    ClipboardFormats formats;
    zwlr_data_control_source_v1* source = nullptr;
    std::atomic<bool> cancelled{false};
};

/// Writes `bytes` to a pasting program's pipe and closes it. On a thread of its own: a large
/// picture fills the pipe long before the reader has it, and the events must go on meanwhile.
void serve(std::shared_ptr<Entry> entry, QByteArray bytes, int fd) {
    std::thread([entry = std::move(entry), bytes = std::move(bytes), fd] {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        qsizetype done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL does not apply to pipes; SIGPIPE is blocked on this thread instead.
            const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the reader went away
            done += n;
        }
        ::close(fd);
    }).detach();
}

class DataControlClipboard final : public Clipboard {
public:
    DataControlClipboard(std::unique_ptr<WaylandConnection> connection) : connection_(std::move(connection)) {
        device_ = zwlr_data_control_manager_v1_get_data_device(connection_->dataControl(), connection_->seat());
        zwlr_data_control_device_v1_add_listener(device_, &kDeviceListener, this);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }

    ~DataControlClipboard() override {
        stopping_ = true;
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        if (current_ && current_->source) zwlr_data_control_source_v1_destroy(current_->source);
        zwlr_data_control_device_v1_destroy(device_);
        wl_display_flush(connection_->display());
        ::close(wake_);
    }

    Status put(const ClipboardFormats& formats) override {
        auto entry = std::make_shared<Entry>();
        entry->owner = this;
        entry->formats = formats;
        auto answer = std::make_shared<std::promise<Status>>();
        std::future<Status> answered = answer->get_future();
        // Every request and event is handled on the connection's thread, so the compositor's
        // answers come in the order it sent them: a refusal of the selection before the answer
        // to the sync that follows it.
        post([this, entry, answer] {
            if (!connection_->ok() || finished_) {
                const std::string why = finished_ ? "the seat is gone" : connection_->failure();
                answer->set_value(Error::wrap(QStringLiteral("clipboard failed"), QString::fromStdString(why)));
                return;
            }
            {
                std::lock_guard lock(mutex_);
                if (current_ && current_->source) zwlr_data_control_source_v1_destroy(current_->source);
                entry->source = zwlr_data_control_manager_v1_create_data_source(connection_->dataControl());
                // The source's events get the entry (its only user data).
                zwlr_data_control_source_v1_add_listener(entry->source, &kSourceListener, entry.get());
                for (const auto& [format, bytes] : entry->formats)
                    zwlr_data_control_source_v1_offer(entry->source, format.toUtf8().constData());
                zwlr_data_control_device_v1_set_selection(device_, entry->source);
                current_ = entry;
            }
            afterSync([entry, answer] {
                if (entry->cancelled)
                    answer->set_value(Error::wrap(QStringLiteral("clipboard failed"),
                                                  QStringLiteral("the compositor refused the copy")));
                else
                    answer->set_value(Status{});
            });
        });
        if (answered.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
            return Error::wrap(QStringLiteral("clipboard failed"), QStringLiteral("the compositor did not answer"));
        return answered.get();
    }

    bool owns() override {
        std::lock_guard lock(mutex_);
        return current_ && !current_->cancelled;
    }

private:
    // ---- the compositor's events, on the thread ----
    static void onSend(void* data, zwlr_data_control_source_v1* source, const char* mime, int32_t fd) {
        auto* self = static_cast<Entry*>(data)->owner;
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(self->mutex_);
            if (self->current_ && self->current_->source == source) entry = self->current_;
        }
        if (!entry) {
            ::close(fd);
            return;
        }
        for (const auto& [format, bytes] : entry->formats) {
            if (format == QLatin1String(mime)) {
                serve(entry, bytes, fd);
                return;
            }
        }
        ::close(fd);
    }
    static void onCancelled(void* data, zwlr_data_control_source_v1* source) {
        auto* entry = static_cast<Entry*>(data);
        DataControlClipboard* self = entry->owner;
        std::lock_guard lock(self->mutex_);
        // Only the current entry's source is still alive: a replaced one was destroyed with it.
        entry->cancelled = true;
        if (self->current_.get() == entry) self->current_->source = nullptr;
        zwlr_data_control_source_v1_destroy(source);
    }
    // Other programs' offers are not read here: each is let go as it comes.
    static void onDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
    static void onSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        if (offer) zwlr_data_control_offer_v1_destroy(offer);
    }
    static void onFinished(void* data, zwlr_data_control_device_v1*) {
        // The seat went away: every later put fails through the broken connection check.
        static_cast<DataControlClipboard*>(data)->finished_ = true;
    }
    static constexpr zwlr_data_control_source_v1_listener kSourceListener{onSend, onCancelled};
    static constexpr zwlr_data_control_device_v1_listener kDeviceListener{onDataOffer, onSelection, onFinished,
                                                                          onSelection};

    /// Runs `job` on the connection's thread.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(jobsMutex_);
            jobs_.push_back(std::move(job));
        }
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    /// On the connection's thread: `then` runs once the compositor has answered a sync sent now,
    /// that is after every event it sent before.
    void afterSync(std::function<void()> then) {
        wl_callback* callback = wl_display_sync(connection_->display());
        static const wl_callback_listener listener{[](void* data, wl_callback* cb, uint32_t) {
            auto* job = static_cast<std::function<void()>*>(data);
            (*job)();
            delete job;
            wl_callback_destroy(cb);
        }};
        wl_callback_add_listener(callback, &listener, new std::function<void()>(std::move(then)));
    }

    void runJobs() {
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(jobsMutex_);
            jobs.swap(jobs_);
        }
        for (auto& job : jobs) job();
    }

    void run() {
        // Writing to a pipe whose reader is gone must not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        wl_display* display = connection_->display();
        while (!stopping_) {
            if (wl_display_dispatch_pending(display) < 0) break;
            while (wl_display_prepare_read(display) != 0)
                if (wl_display_dispatch_pending(display) < 0) return;
            wl_display_flush(display);
            pollfd fds[2]{{wl_display_get_fd(display), POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                wl_display_cancel_read(display);
                break;
            }
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                if (wl_display_read_events(display) < 0) break;
            } else {
                wl_display_cancel_read(display);
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t n;
                (void)!::read(wake_, &n, sizeof n);
            }
            runJobs();
        }
    }

    std::unique_ptr<WaylandConnection> connection_;
    zwlr_data_control_device_v1* device_ = nullptr;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;  // guards current_ and the requests that replace it
    std::shared_ptr<Entry> current_;
    std::mutex jobsMutex_;
    std::vector<std::function<void()>> jobs_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Clipboard> makeDataControlClipboard(std::unique_ptr<WaylandConnection> connection) {
    if (!connection || !connection->ok() || !connection->dataControl() || !connection->seat()) return nullptr;
    return std::make_unique<DataControlClipboard>(std::move(connection));
}

}  // namespace quorvane::platform::wayland
