#pragma once
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPointF>
#include <QPrinter>
#include <QString>
#include <memory>

namespace testsupport {

// What a painter drew on one page of a RecordingPrinter, in the device's pixels from the
// origin a painter has on it.
struct RecordedPage {
    struct Text {
        QPointF baseline;   // left end
        QString text;
        qreal width = 0;
    };
    QList<Text> texts;
    QList<QLineF> lines;
};

class RecordingEngine;

// Made before the printer and gone after it: the printer uses its engine to the end.
struct RecordingEngineHolder {
    RecordingEngineHolder();
    ~RecordingEngineHolder();
    std::unique_ptr<RecordingEngine> engine;
};

// A printer, as the print preview hands one to its painter, that keeps what is drawn on it:
// its own print and paint engine (QPrinter's way of taking another one) in place of a file or
// a print queue. A4 landscape, 10 mm margins, 1200 dots per inch, as the preview's.
class RecordingPrinter : private RecordingEngineHolder, public QPrinter {
public:
    RecordingPrinter();

    const QList<RecordedPage>& pages() const;
};

}   // namespace testsupport
