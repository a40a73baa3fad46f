#include "platform/widgets/date_edit.h"
#include "platform/text/thai_calendar.h"
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>
#include <stdexcept>

namespace widgets {

namespace {
const QString FormHint = QStringLiteral("วัน/เดือน/ปี เช่น 31/01/2568, 31/01/2025 หรือ 2025-01-31");
}   // namespace

DateEdit::DateEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QStringLiteral("วว/ดด/ปปปป"));
    // no mask or validator: every key reaches the box, so what is typed is what a message quotes
    edit_->setMaxLength(40);
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("▾"));
    button_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::editingFinished, this, &DateEdit::commitText);
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        commitText();
        emit entered();
    });
    connect(button_, &QToolButton::clicked, this, &DateEdit::showCalendar);
}

DateEdit::~DateEdit()
{
    // a box that had the focus loses it while the widget goes: its text is not committed then
    edit_->disconnect(this);
}

QDate DateEdit::date() const
{
    // what is typed counts even before editing ends
    return text::readDate(edit_->text()).date;
}

bool DateEdit::isEmpty() const
{
    return edit_->text().trimmed().isEmpty();
}

bool DateEdit::hasBadText() const
{
    return !isEmpty() && !date().isValid();
}

QString DateEdit::shownDate() const
{
    const text::TypedDate typed = text::readDate(edit_->text());
    return text::dateText(typed.date, typed.form);
}

void DateEdit::requireDate(const QString& fieldName) const
{
    if (!hasBadText())
        return;
    const_cast<DateEdit*>(this)->markBad(true);
    edit_->setFocus();
    edit_->selectAll();
    throw std::runtime_error(QStringLiteral("%1: \"%2\" ไม่ใช่วันที่ กรุณาพิมพ์เป็น %3")
                                 .arg(fieldName, edit_->text().trimmed(), FormHint)
                                 .toStdString());
}

void DateEdit::requireRange(const DateEdit& start, const QString& startName, const DateEdit& end,
                            const QString& endName)
{
    start.requireDate(startName);
    end.requireDate(endName);
    if (!start.date().isValid() || !end.date().isValid() || start.date() <= end.date())
        return;
    // the range reads backwards: nothing would be found, which would read as a clean result
    const_cast<DateEdit&>(end).markBad(true);
    end.edit_->setFocus();
    end.edit_->selectAll();
    throw std::runtime_error(QStringLiteral("%1 %2 อยู่หลัง%3 %4 กรุณาแก้ให้%1ไม่เกิน%3")
                                 .arg(startName, start.shownDate(), endName, end.shownDate())
                                 .toStdString());
}

void DateEdit::markBad(bool bad)
{
    edit_->setProperty("badDate", bad);
    QPalette pal = palette();   // a palette, not a style sheet, which would drop the window font
    if (bad)
        pal.setColor(QPalette::Base, QColor(0xff, 0xd6, 0xd6));
    edit_->setPalette(pal);
    edit_->setToolTip(bad ? QStringLiteral("ไม่ใช่วันที่: พิมพ์เป็น ") + FormHint : QString());
}

void DateEdit::setDate(const QDate& d)
{
    const bool changed = d != date_;
    date_ = d.isValid() ? d : QDate();
    edit_->setText(text::dateText(date_, form_));
    markBad(false);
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
    if (isEmpty()) {
        setDate({});
        return;
    }
    const text::TypedDate typed = text::readDate(edit_->text());
    if (typed.date.isValid()) {
        form_ = typed.form;
        setDate(typed.date);   // shows the day it took, in the calendar it was typed in
    } else {
        markBad(true);   // kept as typed, so nothing the user wrote is lost
    }
}

void DateEdit::showCalendar()
{
    auto* calendar = new QCalendarWidget;
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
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
    // the year over the days in the Buddhist era, as the box shows it by default (the toolkit
    // has no Buddhist calendar; its year button is relabelled whenever the page turns)
    if (form_.buddhistEra) {
        if (auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"))) {
            const auto label = [calendar, year] {
                year->setText(QString::number(text::buddhistYear(calendar->yearShown())));
            };
            connect(calendar, &QCalendarWidget::currentPageChanged, year, label, Qt::QueuedConnection);
            label();
        }
    }
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

}   // namespace widgets
