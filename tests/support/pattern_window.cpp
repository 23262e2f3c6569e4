// A native window with a known picture, for capture tests on a Wayland compositor: what a
// screen grab of the window's output must show. tests/system/wayland_rig.py starts it
// (native_window()) and computes the same picture on its own to compare.
//
// The picture, at physical pixel (x, y) of the window (its top-left corner is (0, 0)):
//   cells of 32 x 32 pixels, column cx = x / 32, row cy = y / 32;
//   red   = 16 + (7 * cx) % 240, green = 16 + (11 * cy) % 240, blue = 200 - 80 * (index % 3),
//   where index is the output's number (--index), so each output has a blue of its own;
//   in every cell with (cx + 2 * cy) % 5 == 0, the pixels with (x + y) odd take the complement
//   (255 - each channel): a one-pixel checkerboard that any resampling or offset smears.
// Red grows to the right and green downwards, so a shift, a flip or a swap of channels shows.
//
// Qt paints in the surface's buffer pixels at its device pixel ratio, the integer buffer
// scale it chose (sway 1.7 asks for the output's scale rounded up; Qt sometimes keeps a
// higher one it started with). When the output's own scale (--scale) differs from it, the
// compositor resamples the buffer; the window paints each buffer pixel with the colour of the
// physical pixel it lands on, so the cells still come out where they belong: exactly when the
// ratio is whole (2 buffer pixels a physical one), with blurred cell edges at 1.5.
//
// What the window sees is written to standard output, one line each:
//   paint W H DPR            a paint of W x H buffer pixels at that device pixel ratio
//   press|release B X Y      a mouse button (1 left, 2 right, 4 middle) at window position X, Y
//   drag X Y                 a motion with a button held
//   key KEY HEX              a key press: Qt's key code and the UTF-8 of its text in hex
//
// With --image FILE the window shows that picture instead, from its top-left corner (the
// pattern where the picture does not reach): realistic content for benchmarks.
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTextStream>
#include <cmath>
#include <cstdio>

namespace {

QRgb patternAt(int x, int y, int index) {
    const int cx = x / 32, cy = y / 32;
    int r = 16 + (7 * cx) % 240, g = 16 + (11 * cy) % 240, b = 200 - 80 * (index % 3);
    if ((cx + 2 * cy) % 5 == 0 && (x + y) % 2 == 1) {
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
    }
    return qRgb(r, g, b);
}

void report(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class PatternWindow : public QRasterWindow {
public:
    PatternWindow(int index, double outputScale, QImage picture)
        : index_(index), outputScale_(outputScale), picture_(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal dpr = devicePixelRatio();
        const QSize buffer(qRound(width() * dpr), qRound(height() * dpr));
        QImage image(buffer, QImage::Format_RGB32);
        // Buffer pixel b covers physical pixels [b * k, (b + 1) * k); its centre decides.
        const double k = outputScale_ > 0 ? outputScale_ / dpr : 1.0;
        for (int by = 0; by < buffer.height(); ++by) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(by));
            const int y = k == 1.0 ? by : int(std::floor((by + 0.5) * k));
            for (int bx = 0; bx < buffer.width(); ++bx) {
                const int x = k == 1.0 ? bx : int(std::floor((bx + 0.5) * k));
                row[bx] = x < picture_.width() && y < picture_.height() ? picture_.pixel(x, y) : patternAt(x, y, index_);
            }
        }
        image.setDevicePixelRatio(dpr);
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
        report(QStringLiteral("paint %1 %2 %3").arg(buffer.width()).arg(buffer.height()).arg(dpr));
    }

    void mousePressEvent(QMouseEvent* e) override { button("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { button("release", e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() != Qt::NoButton)
            report(QStringLiteral("drag %1 %2").arg(e->position().x()).arg(e->position().y()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        report(QStringLiteral("key %1 %2").arg(e->key()).arg(QString::fromLatin1(e->text().toUtf8().toHex())));
    }

private:
    void button(const char* what, QMouseEvent* e) {
        report(QStringLiteral("%1 %2 %3 %4")
                   .arg(QLatin1String(what))
                   .arg(int(e->button()))
                   .arg(e->position().x())
                   .arg(e->position().y()));
    }

    int index_;
    double outputScale_;
    QImage picture_;  // shown instead of the pattern where it reaches (--image)
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int index = 0;
    double scale = 0;
    QString appId = QStringLiteral("quorvane-pattern");
    QImage picture;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--index"))
            index = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--scale"))
            scale = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--app-id"))
            appId = args[i + 1];
        else if (args[i] == QLatin1String("--image"))
            picture = QImage(args[i + 1]).convertToFormat(QImage::Format_RGB32);
        else {
            QTextStream(stderr) << "usage: " << args[0] << " [--index N] [--scale S] [--app-id ID] [--image FILE]\n";
            return 2;
        }
    }
    // The Wayland app id names the window for the compositor ([app_id=...] in sway).
    QGuiApplication::setDesktopFileName(appId);
    PatternWindow window(index, scale, picture);
    window.setTitle(QStringLiteral("pattern"));
    window.resize(400, 300);
    window.show();
    // No cursor image over the picture, so that a grab shows the picture alone. Set once the
    // window exists: Qt applies a cursor to the pointer only for a window that has one.
    window.setCursor(Qt::BlankCursor);
    return app.exec();
}
