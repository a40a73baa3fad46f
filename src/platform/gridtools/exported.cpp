/*
 * Hands exported files and folders to the desktop and reports the outcome in Thai. openFile and
 * announceExport find the FileOpener held by the nearest holder of the calling object and a widget
 * for messages; openWith then uses that opener or falls back to openOnDesktop. On both paths a
 * noProgram callback shows a message box when nothing opened the path. writeExport wraps the
 * writing, and askSavePath the choice of path, keeping the chosen folder as the next export
 * folder.
 */
#include "platform/gridtools/exported.h"
#include "platform/grid/held_service.h"
#include "platform/settings/folders.h"
#include "platform/text/failure.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/status_line.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace gridtools {

namespace {

// A folder gets a message naming only the folder; a file gets one naming its path and its suffix
// with a leading dot, or other wording when the name has no suffix.
QString noProgramText(const QString& path)
{
    const QFileInfo info(path);
    const QString native = QDir::toNativeSeparators(path);
    if (info.isDir())
        return QStringLiteral("ไม่พบโปรแกรมสำหรับเปิดโฟลเดอร์\n%1\n\nกรุณาเปิดโฟลเดอร์นี้ด้วยโปรแกรมจัดการไฟล์").arg(native);
    const QString ending = info.suffix().isEmpty() ? QStringLiteral("นี้") : QLatin1Char('.') + info.suffix();
    return QStringLiteral("บันทึกไฟล์แล้วที่\n%1\n\nไม่พบโปรแกรมสำหรับเปิดไฟล์ %2 กรุณาเปิดไฟล์จากโฟลเดอร์นี้").arg(native, ending);
}

}   // namespace

void openOnDesktop(const QString& path, std::function<void()> noProgram)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        // no parent: the program it starts may outlive the window, and xdg-open with it
        auto* process = new QProcess;
        process->setProgram(xdgOpen);
        process->setArguments({path});
        // Output of xdg-open, and of the program it launches, is discarded.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // The process deletes itself once finished; an exit after a crash does not count as "no
        // program".
        QObject::connect(process, &QProcess::finished, process,
                         [process, noProgram](int code, QProcess::ExitStatus status) {
                             // 0: a program took it; any other answer: none could
                             if (status == QProcess::NormalExit && code != 0 && noProgram)
                                 noProgram();
                             process->deleteLater();
                         });
        // Only FailedToStart comes without a later finished signal, so only that case deletes the
        // process here; other errors are left to the finished handler.
        QObject::connect(process, &QProcess::errorOccurred, process, [process, noProgram](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            if (noProgram)
                noProgram();
            process->deleteLater();
        });
        process->start();
        return;
    }
#endif
    // Elsewhere, or when xdg-open is not found, the bool from openUrl is the only answer, and
    // noProgram runs at once on false.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && noProgram)
        noProgram();
}

namespace {

void openWith(const FileOpener& opener, QPointer<QWidget> window, const QString& path)
{
    // The window is held as a QPointer, so window.data() is null once the window is gone and the
    // message gets no dangling parent.
    auto noProgram = [window, path] { widgets::showMessage(noProgramText(path), window.data()); };
    if (opener.open)
        opener.open(path, noProgram);
    else
        openOnDesktop(path, noProgram);
}

// The nearest widget at or above from, or null when there is none.
QPointer<QWidget> windowOf(const QObject* from)
{
    for (const QObject* o = from; o; o = o->parent())
        if (o->isWidgetType())
            return const_cast<QWidget*>(static_cast<const QWidget*>(o));
    return nullptr;
}

FileOpener openerOf(const QObject* from)
{
    // An empty FileOpener has no open function, so openWith falls back to the desktop.
    const FileOpener* opener = grid::provided<FileOpener>(from);
    return opener ? *opener : FileOpener{};
}

}   // namespace

void openFile(const QObject* from, const QString& path)
{
    openWith(openerOf(from), windowOf(from), path);
}

QString exportedText(const QString& path)
{
    return QStringLiteral("บันทึกไฟล์แล้ว: %1 (คลิกเพื่อเปิดโฟลเดอร์)").arg(QDir::toNativeSeparators(path));
}

void announceExport(const QObject* from, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // the notice may outlive the window that wrote the file: its opener is taken now
    const QPointer<QWidget> line = widgets::statusLineOf(from);
    // The click handler keeps its own copies of the opener and the folder, and a guarded pointer
    // to the status line that parents any message.
    widgets::showStatus(from, exportedText(path),
                        [opener = openerOf(from), line, folder] { openWith(opener, line, folder); });
}

void writeExport(const QString& path, const std::function<void()>& write)
{
    // Only text::Failure is raised again, with the file name rather than the full path above the
    // original message; other exceptions pass through as they are.
    try {
        write();
    } catch (const text::Failure& e) {
        throw text::Failure(QStringLiteral("ส่งออกไฟล์ %1 ไม่สำเร็จ\n\n%2").arg(QFileInfo(path).fileName(), e.message()));
    }
}

QString askSavePath(QWidget* parent, const QString& title, const QString& fileName, const QString& suffix,
                    const QString& filter)
{
    QFileDialog dialog(parent, title, QDir(settings::exportFolder()).filePath(fileName), filter);
    dialog.setObjectName(QStringLiteral("gridSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);   // its labels can be given in Thai
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added when the user types a name without one.
    dialog.setDefaultSuffix(suffix);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("บันทึกใน:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ชื่อไฟล์:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ชนิดไฟล์:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("บันทึก"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("ยกเลิก"));
    // Cancelling, or accepting with no file selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    try {
        settings::keepExportFolder(QFileInfo(path).absolutePath());
    } catch (const text::Failure&) {
        // a settings file that cannot be written costs the remembered folder, not the export
    }
    return path;
}

}   // namespace gridtools
