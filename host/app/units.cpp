/*
 * Wires the host units together: each gets just the desktop pieces it works with, and those that
 * talk to the window also get the shell link. Nothing is started here.
 */
#include "app/units.h"

#include "app/version.h"
#include "updatecheck/service_address.h"

namespace quorvane {

// Members are built in the order units.h declares them, so captureHotkey does not exist yet when
// the tray receives its lambda. That lambda must not run before construction ends.
Units::Units(platform::Desktop& desktop, const ShellLink& shell, std::function<void()> showWindow,
             std::function<void()> quit, QString settingsPath)
    : capture(*desktop.screen, *desktop.windows, shell),
      capturePermission(*desktop.screen, shell),
      regionMode(*desktop.screen, *desktop.windows, shell),
      settings(std::move(settingsPath)),
      imageSaver(*desktop.saveDialog, shell),
      clipboardCopy(*desktop.clipboard, *desktop.paths),
      history(HistoryStore::Folders{desktop.paths->executableFolder(), desktop.paths->dataFolder()}),
      tray(*desktop.trayHost, shell,
           Tray::Requests{[this] { captureHotkey.captureEvent().sendLater(); }, std::move(showWindow),
                          std::move(quit)}),
      autostart(desktop.paths->autostartFolder(), runningExecutablePath),
      updateClient(QStringLiteral("quorvane"), QString::fromLatin1(kVersion), updatecheck::serviceOrigin()),
      captureHotkey(*desktop.hotkeys, *desktop.shortcut, shell) {}

}  // namespace quorvane
