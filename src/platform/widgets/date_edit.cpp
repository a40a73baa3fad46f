#include "platform/widgets/date_edit.h"
#include "platform/text/thai_calendar.h"
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <stdexcept>

namespace widgets {

namespace {
const QString Format = QStringLiteral("yyyy-MM-dd");
constexpr int BuddhistEraFrom = 2400;   // no clinic record is dated after this Gregorian year
}   // namespace

QDate DateEdit::parse(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    int year = m.captured(1).toInt();
    if (year >= BuddhistEraFrom)
        year = text::gregorianYear(year);
    return QDate(year, m.captured(2).toInt(), m.captured(3).toInt());   // invalid for a day that is not
}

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
    return parse(t);
}

bool DateEdit::hasBadText() const
{
    const QString t = edit_->text().trimmed();
    return !t.isEmpty() && !parse(t).isValid();
}

void DateEdit::requireDate(const QString& fieldName) const
{
    if (!hasBadText())
        return;
    const_cast<DateEdit*>(this)->markBad(true);
    edit_->setFocus();
    edit_->selectAll();
    throw std::runtime_error(QStringLiteral("%1: \"%2\" ไม่ใช่วันที่ กรุณาพิมพ์เป็น ปี-เดือน-วัน เช่น 2025-01-31 หรือ 2568-01-31")
                                 .arg(fieldName, edit_->text().trimmed())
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
                                 .arg(startName, start.date().toString(Format), endName, end.date().toString(Format))
                                 .toStdString());
}

void DateEdit::markBad(bool bad)
{
    edit_->setProperty("badDate", bad);
    QPalette pal = palette();   // a palette, not a style sheet, which would drop the window font
    if (bad)
        pal.setColor(QPalette::Base, QColor(0xff, 0xd6, 0xd6));
    edit_->setPalette(pal);
    edit_->setToolTip(bad ? QStringLiteral("ไม่ใช่วันที่: พิมพ์เป็น ปี-เดือน-วัน") : QString());
}

void DateEdit::setDate(const QDate& d)
{
    const bool changed = d != date_;
    date_ = d.isValid() ? d : QDate();
    edit_->setText(date_.isValid() ? date_.toString(Format) : QString());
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
    const QString t = edit_->text().trimmed();
    if (t.isEmpty()) {
        setDate({});
        return;
    }
    const QDate d = parse(t);
    if (d.isValid())
        setDate(d);   // shows the Gregorian date it took
    else
        markBad(true);   // kept as typed, so nothing the user wrote is lost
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
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

}   // namespace widgets
