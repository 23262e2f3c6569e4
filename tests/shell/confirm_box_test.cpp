// The page's confirmation box on the offscreen platform: what it says and how each way of
// answering it comes out, driven the way a user would.
#include "shell/web_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

const QString kQuestion = QStringLiteral("Удалить все снимки из истории? Действие необратимо.");

// Returns null when no button carries the text, so callers either check the result or rely on both
// answers being there.
QAbstractButton* buttonWithText(QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == text) return b;
    return nullptr;
}

// sendEvent delivers the key at once to the given widget, so the offscreen window needs no
// keyboard focus. Only the press is sent, with no release after it.
void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

TEST(ConfirmBox, SpecIsTheProgramsNameAndRussianAnswers) {
    const ConfirmBoxSpec spec = confirmBoxSpec(QStringLiteral("Quorvane"), kQuestion);
    EXPECT_EQ(spec.title, QStringLiteral("Quorvane"));
    EXPECT_EQ(spec.question, kQuestion);
    EXPECT_EQ(spec.yes, QStringLiteral("Да"));
    EXPECT_EQ(spec.no, QStringLiteral("Нет"));
}

TEST(ConfirmBox, BoxShowsTheSpecOverItsOwnerWithNoAsTheDefault) {
    QWidget owner;
    // The text looks like markup on purpose: unless the format is plain, Qt may take it for rich
    // text and hide the tags. The QPointer turns null if the box is deleted.
    QPointer<QMessageBox> box = makeConfirmBox(&owner, confirmBoxSpec(QStringLiteral("Quorvane"), QStringLiteral("<b>1 < 2</b>?")));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quorvane"));
    EXPECT_EQ(box->text(), QStringLiteral("<b>1 < 2</b>?"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_EQ(box->buttons().size(), 2);
    QAbstractButton* yes = buttonWithText(*box, QStringLiteral("Да"));
    QAbstractButton* no = buttonWithText(*box, QStringLiteral("Нет"));
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(box->buttonRole(yes), QMessageBox::YesRole);
    EXPECT_EQ(box->buttonRole(no), QMessageBox::NoRole);
    // Both Enter and Escape lead to "no", so a hasty key press cannot confirm the question.
    EXPECT_EQ(box->defaultButton(), no);
    EXPECT_EQ(box->escapeButton(), no);
    // Nothing answered yet counts as "no".
    EXPECT_FALSE(confirmAnswered(*box));
}

TEST(ConfirmBox, OnlyTheYesButtonConfirms) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool want;
    };
    // The key cases send the event to the box and not to a button, so Enter has to find "Нет" as
    // the default button and Escape as the escape button. Closing the window presses nothing and
    // still has to count as "no".
    const Case cases[] = {
        {"click Да", [](QMessageBox& b) { buttonWithText(b, QStringLiteral("Да"))->click(); }, true},
        {"click Нет", [](QMessageBox& b) { buttonWithText(b, QStringLiteral("Нет"))->click(); }, false},
        {"Escape", [](QMessageBox& b) { press(&b, Qt::Key_Escape); }, false},
        {"Enter on the default", [](QMessageBox& b) { press(&b, Qt::Key_Return); }, false},
        {"the window closed", [](QMessageBox& b) { b.close(); }, false},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QMessageBox> box = makeConfirmBox(&owner, confirmBoxSpec(QStringLiteral("Quorvane"), kQuestion));
        bool shown = false;
        bool closedByAnswer = false;
        // exec blocks, so the answer is queued first and runs once the box's own event loop turns.
        // Capturing locals by reference works because exec returns before they go out of scope.
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (modal != box) {
                if (box) box->done(-1);  // not the box: the checks below fail
                return;
            }
            shown = modal->isVisible();
            c.answer(*modal);
            closedByAnswer = !modal->isVisible();
            // A box still open after its answer would keep exec waiting for good, so it is closed
            // by hand and the flag left false reports the failure.
            if (!closedByAnswer) modal->done(-1);  // the checks below fail
        });
        box->exec();
        // The box must outlive its closing, because confirmAnswered reads the answer from it
        // afterwards.
        ASSERT_TRUE(box);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(closedByAnswer);
        EXPECT_EQ(confirmAnswered(*box), c.want);
        // The owner would otherwise keep the box until the test ends, leaving old boxes around in
        // later cases.
        delete box;
    }
}

}  // namespace
