#pragma once
#include "platform/text/thai_calendar.h"
#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QCalendarWidget;

namespace widgets {

// A date editor that may be empty. It takes "d/m/yyyy", "dd/mm/yyyy" and "yyyy-mm-dd", the
// year in the Buddhist era (2400 or more) or the Christian era, and shows the date back in the
// form and calendar it was typed in; dates the program puts in show as "dd/mm/yyyy" in the
// Buddhist era until the user types another form. A calendar in Thai pops up from its button.
// Text that is no date stays as typed and is marked; whoever uses the date asks requireDate()
// first. Enter in the box is handed on as entered(), once the text is taken.
class DateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    ~DateEdit() override;

    QDate date() const;   // null when empty or not a date
    bool isEmpty() const;   // nothing but blanks typed
    bool hasBadText() const;   // text that is no date
    // The date as the box shows it ("01/10/2568"); empty when empty or not a date.
    QString shownDate() const;
    // Throws, naming the field in Thai and quoting the text, when the text is no date.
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
    // Enter pressed in the box, after what it holds was taken
    void entered();

private:
    void commitText();
    void markBad(bool bad);
    void showCalendar();

    QLineEdit* edit_;
    QToolButton* button_;
    QDate date_;
    text::DateForm form_;   // the form the user last typed a date in
};

}   // namespace widgets
