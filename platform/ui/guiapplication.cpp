#include "platform/ui/guiapplication.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "platform/ui/sysmetrics.h"

namespace platform::ui {

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!std::getenv("QT_QPA_PLATFORM") && (!display || !*display) && (!wayland || !*wayland))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The application keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "quilmara";
  static char* argv[] = {name, nullptr};
  // A widgets application, so that windows still work when drawing started the toolkit first.
  new QApplication(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "C");
  TakeScreenFromToolkit();
}

void TakeScreenFromToolkit() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  UseToolkitScreen();
}

}  // namespace platform::ui
