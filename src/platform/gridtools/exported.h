#pragma once
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace gridtools {

// Hands a file or a folder to the desktop's program for it; `noProgram` runs, at once or once
// the desktop has answered, when no program took it. The windows take the opener the nearest
// widget around them holds (grid::provide): the program's start gives the desktop's to the main
// window, tests a recorder so that nothing is launched. With none, the desktop's.
struct FileOpener {
    std::function<void(const QString& path, std::function<void()> noProgram)> open;
};

// The desktop's opener. Where xdg-open opens files, its answer counts: it says when it found no
// program, which QDesktopServices does not (it only says that xdg-open started).
void openOnDesktop(const QString& path, std::function<void()> noProgram);

// Opens `path` with the opener that `from` is given; with no program for it, a message box
// says so and where the file or folder is.
void openFile(const QObject* from, const QString& path);

// After an export: the status line of the window `from` sits in names the file; a click on it
// opens the file's folder.
void announceExport(const QObject* from, const QString& path);
// The status line's words for a file written to `path`.
QString exportedText(const QString& path);

// Runs `write`, which writes `path`; a failure is raised again with a Thai sentence above the
// system's words.
void writeExport(const QString& path, const std::function<void()>& write);

// Asks where to save, in Thai, starting in the export folder with `fileName` offered; the folder
// chosen becomes the export folder. Empty when the user cancels.
QString askSavePath(QWidget* parent, const QString& title, const QString& fileName, const QString& suffix,
                    const QString& filter);

}   // namespace gridtools
