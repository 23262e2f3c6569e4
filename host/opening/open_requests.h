#pragma once
// Pictures a later start of the program asked to open (its command line, a file manager's
// "Open with"): kept until the page takes them, then read for it. The page opens the first
// one that decodes, as its own "Загрузить" would.
#include "base/result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace quorvane {

// One file asked for: its picture as base64, or why it could not be read.
struct OpenedPicture {
    QString file;     // the path as asked for
    QString picture;  // the file's bytes as base64; empty when it could not be read
    QString error;    // empty when read

    QJsonObject toJson() const {
        return {{QStringLiteral("file"), file}, {QStringLiteral("picture"), picture}, {QStringLiteral("error"), error}};
    }
};

class OpenRequests {
public:
    // The most one file may hold: a picture far larger than any screen's.
    static constexpr qint64 kMaxPictureBytes = 64LL << 20;

    // A new request replaces one the page has not taken yet: the user asked again.
    void add(QStringList files);

    // ---- bound operation ----
    // The files of the last request, each read now, in the order asked; empty when there is
    // none. The request is used up.
    Result<std::vector<OpenedPicture>> TakeOpenedPictures();

private:
    std::mutex mutex_;
    QStringList files_;
};

}  // namespace quorvane
