#pragma once
#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QCalendarWidget;

namespace widgets {

// A date editor that shows "yyyy-mm-dd" (Gregorian) whatever the desktop locale, and may be
// empty. It takes one- or two-digit months and days, and reads a year of 2400 or more as
// Buddhist era. A calendar in Thai pops up from its button. Text that is no date stays as typed
// and is marked; whoever uses the date asks requireDate() first.
class DateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date typed ("2568-1-31", "2025-01-31"); null when empty or not a date.
    static QDate parse(const QString& text);

    QDate date() const;   // null when empty or not a date
    bool hasBadText() const;   // text that is no date
    // Throws, naming the field in Thai, when the text is no date.
    void requireDate(const QString& fieldName) const;
    // requireDate of both, then throws, naming both in Thai, when `start` is after `end`.
    static void requireRange(const DateEdit& start, const QString& startName, const DateEdit& end,
                             const QString& endName);
    void setDate(const QDate& d);   // a null date empties the editor
    void clear();
    QString text() const;
    QLineEdit* lineEdit() const { return edit_; }

signals:
    void dateChanged(const QDate& date);

private:
    void commitText();
    void markBad(bool bad);
    void showCalendar();

    QLineEdit* edit_;
    QToolButton* button_;
    QDate date_;
};

}   // namespace widgets
