#include "platform/ui/guiapplication.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "platform/base/module.h"
#include "platform/ui/sysmetrics.h"

namespace platform::ui {

void ChooseToolkitPlatform() {
  if (std::getenv("QT_QPA_PLATFORM")) return;  // the user's choice
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool x11 = display && *display, hasWayland = wayland && *wayland;
  // Windows are placed and stacked by the programs themselves, which Wayland does not let a client do:
  // on a Wayland desktop they run through its X server.
  if (x11) {
    if (hasWayland) setenv("QT_QPA_PLATFORM", "xcb", 0);
  } else if (!hasWayland) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  ChooseToolkitPlatform();
  // The application keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "quilmara";
  static char* argv[] = {name, nullptr};
  // A widgets application, so that windows still work when drawing started the toolkit first.
  new QApplication(argc, argv);
  NameToolkitApplication();
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "C");
  TakeScreenFromToolkit();
}

void NameToolkitApplication() {
  const QString name = QString::fromLocal8Bit(platform::ExecutableName().c_str());
  if (name.isEmpty()) return;
  QCoreApplication::setApplicationName(name);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quilmara.") + name);
}

void TakeScreenFromToolkit() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  UseToolkitScreen();
}

}  // namespace platform::ui
