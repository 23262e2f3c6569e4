#pragma once
// How the web view's frames are composed. Qt Quick draws through OpenGL by default; where
// OpenGL is only a software rasteriser (Mesa's llvmpipe on a machine without a GPU, a virtual
// X server, many remote desktops) that path costs far more CPU per frame than Qt Quick's own
// software renderer, holds the GUI thread while it draws, and on a virtual X server can leave
// the view blank. There the program picks the software renderer; with a real GPU it keeps
// OpenGL. A backend the user set through Qt's environment variables is left alone.
#include <QString>

#include <optional>

namespace quorvane {

enum class SceneBackend { QtDefault, Software };

/// True for the renderer names of OpenGL implementations that draw on the CPU.
bool isSoftwareRasteriser(const QString& glRenderer);

/// `glRenderer` is the OpenGL renderer's name, or nothing when there is no graphics device or
/// no OpenGL context could be made current. `userChose` is true when the user picked a backend themselves.
SceneBackend chooseSceneBackend(bool userChose, const std::optional<QString>& glRenderer);

/// Probes OpenGL and applies the choice. Call after the QApplication exists and before the
/// first web view; returns what was chosen.
SceneBackend applySceneBackend();

}  // namespace quorvane
