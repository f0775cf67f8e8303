// platform_ui: the window and drawing services of the platform.
namespace platform::ui {
// Marks the library as loaded; the services live in the other files of this folder.
int LibraryTag() { return 1; }
}  // namespace platform::ui
