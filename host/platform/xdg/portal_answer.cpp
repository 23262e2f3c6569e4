/*
 * Covers both ends of a screenshot call: portalWaitFor plans the wait from the answer the desktop
 * keeps beforehand, and portalFailureText turns the way the call ended into the user's message.
 * Neither touches the bus; the caller looks up the kept answer and passes it in.
 */
#include "platform/xdg/portal_answer.h"

namespace quorvane::platform {
namespace {

// Rounds to the nearest second: 1499 gives 1, 1500 gives 2.
QString seconds(int ms) { return QString::number((ms + 500) / 1000); }

}  // namespace

PortalWait portalWaitFor(StoredAnswer stored) {
    PortalWait wait;
    // GNOME asks when it keeps nothing; a desktop that never asks answers long before the
    // question would be assumed. A kept answer, either way, is given at once.
    wait.mayAsk = stored == StoredAnswer::None || stored == StoredAnswer::Unknown;
    return wait;
}

// An empty result stands for a picture, so a new Kind needs a case here: without one the text
// stays empty and a failure would read as success.
std::string portalFailureText(const PortalAnswer& answer, StoredAnswer stored) {
    QString text;
    switch (answer.kind) {
        case PortalAnswer::Kind::Picture: return {};
        case PortalAnswer::Kind::Cancelled:
            text = QStringLiteral("снимок экрана отменён в окне рабочего стола; чтобы снимать, ответьте на его "
                                  "вопрос «Разрешить»");
            break;
        case PortalAnswer::Kind::Refused:
            // A kept No has to be forgotten before the desktop asks again, while any other refusal
            // is changed in the desktop's settings, hence two texts.
            text = stored == StoredAnswer::No
                       ? QStringLiteral("рабочий стол запретил программам снимки экрана и запомнил этот ответ; "
                                        "разрешите их снова («Спросить снова» в окне программы) и ответьте "
                                        "на вопрос рабочего стола «Разрешить»")
                       : QStringLiteral("рабочий стол отказал в снимке экрана; разрешите программе снимки "
                                        "экрана в настройках конфиденциальности рабочего стола");
            break;
        case PortalAnswer::Kind::Unanswered:
            text = answer.asked
                       ? QStringLiteral("рабочий стол спросил, можно ли программе делать снимки экрана, но "
                                        "ответа не было %1 с; сделайте снимок снова и ответьте «Разрешить»")
                             .arg(seconds(answer.waitedMs))
                       : QStringLiteral("рабочий стол не ответил на запрос снимка экрана за %1 с")
                             .arg(seconds(answer.waitedMs));
            break;
        case PortalAnswer::Kind::Failed:
            text = QStringLiteral("screenshot portal: ") + answer.detail;
            break;
    }
    return text.toStdString();
}

}  // namespace quorvane::platform
