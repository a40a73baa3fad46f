#include "platform/widgets/error_box.h"
#include "platform/db/db_error.h"
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace widgets {

namespace {

// A box with a short text is narrower than its title: keep the title whole.
void widenToTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 120;   // + the frame's buttons
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}   // namespace

QString errorBoxText(const QString& text)
{
    return text.endsWith(u'.') ? text : text + u'.';
}

void showErrorBox(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), errorBoxText(text), QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    widenToTitle(box);
    box.exec();
}

void showMessage(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    widenToTitle(box);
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
