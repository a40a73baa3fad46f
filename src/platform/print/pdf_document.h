#pragma once
#include "platform/print/page.h"
#include <QSizeF>
#include <QString>
#include <memory>

namespace print {

class TextShaper;

// A PDF file written page by page with cairo, through the checked writer: each page goes out
// as it is added, so what is held is a page and the fonts' subsets. Every text is drawn in
// one piece with the text it shows, so a reader's search and copy give back the text exactly
// (Thai marks and sara am included). Nothing is in place until commit(); a failure on the way,
// or no commit, leaves the old file as it was.
class PdfDocument {
public:
    // Its document title is `title`. Throws files::FileError.
    PdfDocument(const QString& path, const QString& title, TextShaper& shaper, QSizeF paper);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void addPage(const Page& page);   // throws files::FileError
    void commit();   // throws files::FileError

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}   // namespace print
