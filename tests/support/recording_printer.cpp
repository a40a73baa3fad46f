/*
 * Gives tests a printer that records, page by page, the lines and text runs painted on it in place
 * of any output. One engine object serves QPrinter as both paint engine and print engine. The
 * print side stores the page layout and resolution, and answers metric and property queries from
 * them. The paint side tracks the painter's transform, so each line and text position is stored in
 * device pixels. RecordingEngineHolder owns the engine and, as RecordingPrinter's first base, is
 * built before the QPrinter and destroyed after it.
 */
#include "support/recording_printer.h"
#include <QHash>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPrintEngine>
#include <QTextItem>
#include <climits>

namespace testsupport {

class RecordingEngine : public QPaintEngine, public QPrintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) { }

    // begin() opens a page and so does each newPage(), so every painter started on the printer
    // adds a page of its own; the draw methods write to the last page.
    QList<RecordedPage> pages;

    // paint engine
    bool begin(QPaintDevice*) override
    {
        state_ = QPrinter::Active;
        pages.append(RecordedPage());
        return true;
    }
    bool end() override
    {
        state_ = QPrinter::Idle;
        return true;
    }
    void updateState(const QPaintEngineState& s) override
    {
        // Only the transform is kept, and lines and text are mapped through it before they are
        // stored; pen, font and clip changes are ignored.
        if (s.state() & QPaintEngine::DirtyTransform)
            transform_ = s.transform();
    }
    // Pixmaps and paths are accepted and dropped: only lines and text reach the record.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawPath(const QPainterPath&) override { }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            pages.last().lines << transform_.map(lines[i]);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // a text drawn in several faces comes in several items: one text again
        const QPointF at = transform_.map(p);
        QList<RecordedPage::Text>& texts = pages.last().texts;
        // Items merge when the new one sits on the same baseline (within 0.01 px) and starts
        // within 0.5 px of where the last one ends. A text at x 100 with width 40 ends at 140, so
        // an item at x 140.3 on the same y is appended to it, and the width grows by the item's
        // width.
        if (!texts.isEmpty() && qAbs(texts.last().baseline.y() - at.y()) < 0.01
            && qAbs(texts.last().baseline.x() + texts.last().width - at.x()) < 0.5) {
            texts.last().text += item.text();
            texts.last().width += item.width();
            return;
        }
        texts.append({at, item.text(), item.width()});
    }
    QPaintEngine::Type type() const override { return QPaintEngine::User; }

    // print engine
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override
    {
        switch (key) {
        case PPK_QPageLayout:
            // An invalid layout is ignored and the previous one stays.
            if (value.value<QPageLayout>().isValid())
                layout_ = value.value<QPageLayout>();
            break;
        case PPK_QPageSize:
            layout_.setPageSize(value.value<QPageSize>());
            break;
        case PPK_Orientation:
            layout_.setOrientation(QPageLayout::Orientation(value.toInt()));
            break;
        case PPK_FullPage:
            layout_.setMode(value.toBool() ? QPageLayout::FullPageMode : QPageLayout::StandardMode);
            break;
        case PPK_QPageMargins: {
            // Units are set before the margins, so the margins are read in the units they came
            // with.
            const auto margins = value.value<QPair<QMarginsF, QPageLayout::Unit>>();
            layout_.setUnits(margins.second);
            layout_.setMargins(margins.first);
            break;
        }
        case PPK_Resolution:
            resolution_ = value.toInt();
            break;
        default:
            // Keys the engine doesn't model are stored as given and returned by property(), so
            // QPrinter reads back what it set.
            others_.insert(key, value);
        }
    }
    QVariant property(PrintEnginePropertyKey key) const override
    {
        switch (key) {
        case PPK_QPageLayout:
            return QVariant::fromValue(layout_);
        case PPK_QPageSize:
            return QVariant::fromValue(layout_.pageSize());
        case PPK_Orientation:
            return int(layout_.orientation());
        case PPK_FullPage:
            return layout_.mode() == QPageLayout::FullPageMode;
        case PPK_QPageMargins:
            return QVariant::fromValue(qMakePair(layout_.margins(), layout_.units()));
        case PPK_Resolution:
            return resolution_;
        case PPK_PageRect:
            return paintRect();
        case PPK_PaperRect:
            return layout_.fullRectPixels(resolution_);
        default:
            return others_.value(key);
        }
    }
    bool newPage() override
    {
        pages.append(RecordedPage());
        return true;
    }
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric m) const override
    {
        switch (m) {
        case QPaintDevice::PdmWidth:
            // The paint rect is the whole paper in full-page mode and the area inside the margins
            // otherwise.
            return paintRect().width();
        case QPaintDevice::PdmHeight:
            return paintRect().height();
        case QPaintDevice::PdmWidthMM:
            // Pixels are converted back at the resolution. A 277 mm wide area (A4 landscape less
            // two 10 mm margins) at 1200 dpi is about 13087 pixels, and 13087 × 25.4 / 1200 rounds
            // to 277.
            return qRound(paintRect().width() * 25.4 / resolution_);
        case QPaintDevice::PdmHeightMM:
            return qRound(paintRect().height() * 25.4 / resolution_);
        case QPaintDevice::PdmNumColors:
            return INT_MAX;
        case QPaintDevice::PdmDepth:
            return 32;
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY:
            return resolution_;
        case QPaintDevice::PdmDevicePixelRatio:
            return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled:
            // The scaled ratio is the scale factor itself, which stands for a ratio of 1 and
            // matches PdmDevicePixelRatio.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    QPrinter::PrinterState printerState() const override { return state_; }

private:
    QRect paintRect() const
    {
        return layout_.mode() == QPageLayout::FullPageMode ? layout_.fullRectPixels(resolution_)
                                                           : layout_.paintRectPixels(resolution_);
    }

    // Until another layout arrives this is A4 portrait with no margins; RecordingPrinter's
    // constructor sets its own layout on the printer.
    QPageLayout layout_{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()};
    int resolution_ = 1200;
    QPrinter::PrinterState state_ = QPrinter::Idle;
    QTransform transform_;
    QHash<int, QVariant> others_;
};

RecordingEngineHolder::RecordingEngineHolder() : engine(std::make_unique<RecordingEngine>()) { }

RecordingEngineHolder::~RecordingEngineHolder() = default;

RecordingPrinter::RecordingPrinter() : QPrinter(QPrinter::HighResolution)
{
    // Passing the same object in both roles lets the print properties and the painting share one
    // layout and resolution.
    setEngines(engine.get(), engine.get());
    setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                              QPageLayout::Millimeter));
}

const QList<RecordedPage>& RecordingPrinter::pages() const
{
    return engine->pages;
}

}   // namespace testsupport
