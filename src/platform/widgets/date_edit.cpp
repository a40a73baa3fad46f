#include "platform/widgets/date_edit.h"
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace widgets {

namespace {
const QString Format = QStringLiteral("yyyy-MM-dd");

QDate parse(const QString& text)
{
    return QDate::fromString(text.trimmed(), Format);   // C locale, Gregorian
}
}   // namespace

DateEdit::DateEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    edit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\s*\d{0,4}(-\d{0,2}(-\d{0,2})?)?\s*)")), edit_));
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("▾"));
    button_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::editingFinished, this, &DateEdit::commitText);
    connect(button_, &QToolButton::clicked, this, &DateEdit::showCalendar);
}

QDate DateEdit::date() const
{
    // what is typed counts even before editing ends
    const QString t = edit_->text().trimmed();
    if (t.isEmpty())
        return {};
    const QDate d = parse(t);
    return d.isValid() ? d : date_;
}

void DateEdit::setDate(const QDate& d)
{
    const bool changed = d != date_;
    date_ = d.isValid() ? d : QDate();
    edit_->setText(date_.isValid() ? date_.toString(Format) : QString());
    if (changed)
        emit dateChanged(date_);
}

void DateEdit::clear()
{
    setDate({});
}

QString DateEdit::text() const
{
    return edit_->text();
}

void DateEdit::commitText()
{
    const QString t = edit_->text().trimmed();
    if (t.isEmpty()) {
        setDate({});
        return;
    }
    const QDate d = parse(t);
    setDate(d.isValid() ? d : date_);
}

void DateEdit::showCalendar()
{
    auto* calendar = new QCalendarWidget;
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setLocale(QLocale::c());
    calendar->setGridVisible(true);
    if (date().isValid())
        calendar->setSelectedDate(date());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& d) {
        setDate(d);
        calendar->close();
    });
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](const QDate& d) {
        setDate(d);
        calendar->close();
    });
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

}   // namespace widgets
