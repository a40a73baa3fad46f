#include "platform/widgets/error_box.h"
#include "platform/db/db_error.h"
#include <QApplication>
#include <QMessageBox>

namespace widgets {

QString errorBoxText(const QString& text)
{
    return text.endsWith(u'.') ? text : text + u'.';
}

void showErrorBox(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), errorBoxText(text), QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.exec();
}

void showMessage(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.exec();
}

bool guarded(const std::function<void()>& handler, QWidget* parent)
{
    QString text;
    try {
        handler();
        return true;
    } catch (const db::Cancelled&) {
        return false;   // the user stopped the statement and sees the note go
    } catch (const db::DbError& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    showErrorBox(text, parent);
    return false;
}

}   // namespace widgets
