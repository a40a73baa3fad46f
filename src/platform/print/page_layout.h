#pragma once
#include "platform/print/page.h"
#include <QDateTime>
#include <QSizeF>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace print {

class TextShaper;

// What heads every page: the window's caption, the sheet's when the window has several, and
// when the list was printed.
struct PageTitle {
    QString caption;
    QString subtitle;
    QDateTime printedAt = QDateTime::currentDateTime();
};

// The rows of a list as shown, read one at a time, as often as the layout asks: the list
// itself stays where it is (a grid's rows, a statement's result).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList captions() const = 0;
    virtual int rowCount() const = 0;
    virtual void read(int row) = 0;   // what follows is of this row
    virtual bool isGroup() const = 0;
    virtual int groupLevel() const = 0;   // 0 = outermost
    virtual QString groupText() const = 0;   // "Caption : value (n)"
    virtual QVariant value(int column) const = 0;
};

// A4 landscape, in points.
QSizeF a4Landscape();

// The pages of a list: the title and the time of printing on top of each, the column captions
// repeated under them, the rows in their order (group rows across the table), "หน้า n / m" at
// the foot. Columns are as wide as their widest text while the page has room; when it has
// not, the narrow ones keep their width and the wide ones share the rest and wrap. A row
// never runs over the foot: it goes to the next page, and a row taller than a whole page is
// cut at the foot.
//
// Made in two readings of the rows (the widths, then where each page begins); each page is
// then laid out when it is asked for, so that what is held is one page, not the document.
class PageLayout {
public:
    PageLayout(RowSource& rows, const PageTitle& title, TextShaper& shaper, QSizeF paper = a4Landscape());
    ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    int pageCount() const;
    Page page(int index);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}   // namespace print
