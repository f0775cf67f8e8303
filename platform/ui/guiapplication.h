// The toolkit application that fonts, printing and the clipboard need.
#pragma once

namespace platform::ui {

// Creates the process's GUI application when there is none yet (on the offscreen platform when no
// display is set), for programs and tests that draw, print or use the clipboard without windows. The
// numeric and time locale categories are put back to "C" after the toolkit's start-up. Call it from the
// main thread; the application lives until the process ends.
void EnsureGuiApplication();

// The toolkit's platform when the user chose none (QT_QPA_PLATFORM): the X server where there is one
// (also on a Wayland desktop, whose clients cannot place or stack their windows), the offscreen platform
// without any display.
void ChooseToolkitPlatform();

// Names the toolkit application after the executable (its resolved file name, "TraceScope") and its
// desktop entry ("org.quilmara.TraceScope"): the window class on X11 and the application id on Wayland, by
// which the desktop matches the program's windows to its entry and icon. Called before the first window.
void NameToolkitApplication();

// The system metrics take the screen's size and resolution from the toolkit when it has a real screen;
// on the offscreen and minimal platforms (tests) they keep their fixed defaults. Called at start-up.
void TakeScreenFromToolkit();

}  // namespace platform::ui
