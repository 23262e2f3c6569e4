// Qt's save dialog on the offscreen platform, driven the way a user would: a name typed
// into it, then Save.
#include "output/image_saver.h"
#include "platform/gui_port.h"
#include "platform/save_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvane::platform;

namespace {

struct Seen {
    QString title;
    QStringList filters;
};

// Once the dialog is up: note what it shows, type `typed` and press Save.
void answerWhenShown(const QString& typed, Seen& seen) {
    QTimer::singleShot(0, [typed, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;  // nothing to answer: the test's checks fail on the empty result
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nameEdit) {
            dialog->reject();  // cancelled: the test's checks fail on the empty result
            return;
        }
        nameEdit->setText(typed);
        static_cast<QDialog*>(dialog)->accept();  // Save, as the button does
    });
}

TEST(QtSaveDialog, ANameTypedWithoutAnExtensionGetsPng) {
    GuiPort port;
    port.bind([](const std::function<void()>& work) { work(); return true; }, [] { return nullptr; });
    std::unique_ptr<SaveDialog> dialog = makeSaveDialog(port);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case {
        QString typed;
        QString chosen;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("shot")), dir.filePath(QStringLiteral("shot.png"))},
        {dir.filePath(QStringLiteral("shot.webp")), dir.filePath(QStringLiteral("shot.webp"))},
        {dir.filePath(QStringLiteral("new folder/shot")), dir.filePath(QStringLiteral("new folder/shot.png"))},
    };
    for (const Case& c : cases) {
        Seen seen;
        answerWhenShown(c.typed, seen);
        const quorvane::Result<QString> r = dialog->choosePath(quorvane::ImageSaver::dialogOptions(QString()));
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        EXPECT_EQ(r.value().toStdString(), c.chosen.toStdString());
        EXPECT_EQ(seen.title, QStringLiteral("Сохранить скриншот"));
        EXPECT_EQ(seen.filters, QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")});
    }
}

TEST(QtSaveDialog, FailsWhileTheGuiThreadCannotBeReached) {
    GuiPort port;
    std::unique_ptr<SaveDialog> dialog = makeSaveDialog(port);
    const quorvane::Result<QString> r = dialog->choosePath(quorvane::ImageSaver::dialogOptions(QString()));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), QStringLiteral("the program's window is not available"));
}

}  // namespace
