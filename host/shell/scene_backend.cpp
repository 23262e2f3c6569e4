#include "shell/scene_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QtGlobal>

namespace quorvane {

bool isSoftwareRasteriser(const QString& glRenderer) {
    static const char* const kNames[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"};
    for (const char* name : kNames)
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

SceneBackend chooseSceneBackend(bool userChose, const std::optional<QString>& glRenderer) {
    if (userChose) return SceneBackend::QtDefault;
    if (!glRenderer || isSoftwareRasteriser(*glRenderer)) return SceneBackend::Software;
    return SceneBackend::QtDefault;
}

namespace {

bool userChoseBackend() {
    return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

// Whether the machine has a graphics device OpenGL could draw on: a DRM node (every Mesa
// driver, NVIDIA's with its DRM module) or NVIDIA's own control device.
bool hasGraphicsDevice() {
    const QDir dri(QStringLiteral("/dev/dri"));
    if (!dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System).isEmpty()) return true;
    return QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
}

// The renderer's name from a throw-away context on an offscreen surface; nothing when OpenGL
// is not there at all. Without a graphics device OpenGL can only draw on the CPU, and making
// a context just to learn that would load the rasteriser for nothing (about 140 ms of
// start-up here).
std::optional<QString> probeGlRenderer() {
    if (!hasGraphicsDevice()) return std::nullopt;
    QOpenGLContext context;
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

}  // namespace

SceneBackend applySceneBackend() {
    const bool userChose = userChoseBackend();
    const SceneBackend backend = chooseSceneBackend(userChose, userChose ? std::nullopt : probeGlRenderer());
    if (backend == SceneBackend::Software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return backend;
}

}  // namespace quorvane
