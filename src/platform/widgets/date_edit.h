#pragma once
#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QCalendarWidget;

namespace widgets {

// A date editor that shows and takes "yyyy-mm-dd" (Gregorian) whatever the desktop locale,
// and may be empty. A calendar pops up from its button. Text that is no date is put back to
// the last valid value when editing ends.
class DateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    QDate date() const;   // null when empty
    void setDate(const QDate& d);   // a null date empties the editor
    void clear();
    QString text() const;
    QLineEdit* lineEdit() const { return edit_; }

signals:
    void dateChanged(const QDate& date);

private:
    void commitText();
    void showCalendar();

    QLineEdit* edit_;
    QToolButton* button_;
    QDate date_;
};

}   // namespace widgets
