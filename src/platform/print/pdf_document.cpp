#include "platform/print/pdf_document.h"
#include "platform/files/safe_file.h"
#include "platform/print/text_shaper.h"
#include <cairo-pdf.h>
#include <exception>
#include <stdexcept>
#include <vector>

namespace print {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;
constexpr int kMostRecordings = 32;

// The glyphs of one face on a page, drawn with one call.
struct GlyphBatch {
    cairo_scaled_font_t* font = nullptr;
    QByteArray utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
};

}   // namespace

struct PdfDocument::Private {
    QString path;
    TextShaper& shaper;
    files::OutputFile out;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::exception_ptr writeError;
    bool discard = false;
    QByteArray pending;
    Layer lastFrame;   // the previous page's
    Layer recordedFrame;   // what frameSurface holds
    cairo_surface_t* frameSurface = nullptr;
    int recordings = 0;
    std::vector<GlyphBatch> batches;

    Private(const QString& p, TextShaper& s) : path(p), shaper(s), out(p) { }

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* self = static_cast<Private*>(closure);
        if (self->discard)
            return CAIRO_STATUS_SUCCESS;
        if (self->writeError)
            return CAIRO_STATUS_WRITE_ERROR;
        try {
            // cairo writes a few bytes at a time; the file gets them a megabyte at a time
            self->pending.append(reinterpret_cast<const char*>(data), qsizetype(length));
            if (self->pending.size() >= kFlushBytes)
                self->flush();
        } catch (...) {
            // cairo is C: the error waits here until cairo returns
            self->writeError = std::current_exception();
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    void flush()
    {
        out.write(pending.constData(), pending.size());
        pending.clear();
    }

    void check(cairo_status_t status)
    {
        if (writeError)
            std::rethrow_exception(writeError);
        if (status != CAIRO_STATUS_SUCCESS)
            throw files::FileError(QStringLiteral("%1 could not be written: %2")
                                       .arg(path, QString::fromUtf8(cairo_status_to_string(status))),
                                   QString::fromUtf8(cairo_status_to_string(status)));
    }

    GlyphBatch& batchFor(cairo_scaled_font_t* font)
    {
        for (GlyphBatch& b : batches)
            if (b.font == font)
                return b;
        batches.push_back({font, {}, {}, {}});
        return batches.back();
    }

    // A text's glyphs go with the letters they show. Plain ASCII keeps a letter per glyph;
    // anything else is one piece (the reader's "actual text"), which keeps Thai marks, sara am
    // and their order exactly. A line that carries another text for search (the first line
    // of a broken cell) gives it to its first glyphs and nothing to the rest.
    void addText(const PlacedText& t)
    {
        const ShapedText& shaped = shaper.shape(t.style, t.text);
        const bool own = t.searchText == t.text && shaped.runs.size() == 1;
        const QByteArray search = own ? QByteArray() : t.searchText.toUtf8();
        for (size_t i = 0; i < shaped.runs.size(); ++i) {
            const GlyphRun& run = shaped.runs[i];
            GlyphBatch& b = batchFor(run.font);
            for (const cairo_glyph_t& g : run.glyphs)
                b.glyphs.push_back({g.index, t.origin.x() + g.x, t.origin.y() + g.y});
            const int glyphs = int(run.glyphs.size());
            if (own && run.oneGlyphPerByte) {
                b.utf8 += run.utf8;
                for (int k = 0; k < glyphs; ++k)
                    b.clusters.push_back({1, 1});
                continue;
            }
            const QByteArray& text = own ? run.utf8 : i == 0 ? search : QByteArray();
            if (text.isEmpty() && glyphs == 0)
                continue;
            b.utf8 += text;
            b.clusters.push_back({int(text.size()), glyphs});
        }
    }

    void drawTexts(cairo_t* target, const Layer& layer)
    {
        for (GlyphBatch& b : batches) {
            b.utf8.clear();
            b.glyphs.clear();
            b.clusters.clear();
        }
        for (const PlacedText& t : layer.texts)
            addText(t);
        cairo_set_source_rgb(target, 0, 0, 0);
        for (const GlyphBatch& b : batches) {
            if (b.clusters.empty())
                continue;
            cairo_set_scaled_font(target, b.font);
            cairo_show_text_glyphs(target, b.utf8.constData(), int(b.utf8.size()), b.glyphs.data(),
                                   int(b.glyphs.size()), b.clusters.data(), int(b.clusters.size()),
                                   cairo_text_cluster_flags_t(0));
        }
    }

    // The fills of one colour together, then every rule in one stroke, then the texts.
    void drawLayer(cairo_t* target, const Layer& layer, qreal ruleWidth)
    {
        QList<QColor> colours;
        for (const FilledBox& f : layer.fills)
            if (!colours.contains(f.fill))
                colours << f.fill;
        for (const QColor& c : colours) {
            for (const FilledBox& f : layer.fills)
                if (f.fill == c)
                    cairo_rectangle(target, f.rect.x(), f.rect.y(), f.rect.width(), f.rect.height());
            cairo_set_source_rgb(target, c.redF(), c.greenF(), c.blueF());
            cairo_fill(target);
        }
        if (!layer.rules.isEmpty()) {
            for (const QLineF& l : layer.rules) {
                cairo_move_to(target, l.x1(), l.y1());
                cairo_line_to(target, l.x2(), l.y2());
            }
            cairo_set_source_rgb(target, 0, 0, 0);
            cairo_set_line_width(target, ruleWidth);
            cairo_set_line_cap(target, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(target);
        }
        drawTexts(target, layer);
    }

    // A frame that repeats from page to page is drawn once into a recording that every such
    // page paints: the file then holds it once (a form the pages share), and writing a page
    // costs less. cairo keeps each recording to the end, so a frame is recorded only once it
    // repeats, and only so many times: a list whose pages all differ draws each frame as it is.
    void paintFrame(const Page& page)
    {
        const bool recorded = frameSurface && page.frame == recordedFrame;
        if (!recorded && page.frame == lastFrame && recordings < kMostRecordings) {
            if (frameSurface)
                cairo_surface_destroy(frameSurface);
            const cairo_rectangle_t extents{0, 0, page.paper.width(), page.paper.height()};
            frameSurface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
            cairo_t* recorder = cairo_create(frameSurface);
            drawLayer(recorder, page.frame, page.ruleWidth);
            const cairo_status_t status = cairo_status(recorder);
            cairo_destroy(recorder);
            check(status);
            recordedFrame = page.frame;
            ++recordings;
        }
        lastFrame = page.frame;
        if (frameSurface && page.frame == recordedFrame) {
            cairo_set_source_surface(cr, frameSurface, 0, 0);
            cairo_paint(cr);
        } else {
            drawLayer(cr, page.frame, page.ruleWidth);
        }
    }
};

PdfDocument::PdfDocument(const QString& path, const QString& title, TextShaper& shaper, QSizeF paper)
    : d(std::make_unique<Private>(path, shaper))
{
    d->surface = cairo_pdf_surface_create_for_stream(&Private::write, d.get(), paper.width(), paper.height());
    cairo_pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_CREATOR, "midras");
    d->cr = cairo_create(d->surface);
    d->check(cairo_status(d->cr));
}

PdfDocument::~PdfDocument()
{
    // not committed: what cairo still has to say goes nowhere, and the old file stays
    d->discard = true;
    if (d->frameSurface)
        cairo_surface_destroy(d->frameSurface);
    if (d->cr)
        cairo_destroy(d->cr);
    if (d->surface)
        cairo_surface_destroy(d->surface);
}

void PdfDocument::addPage(const Page& page)
{
    d->paintFrame(page);
    d->drawLayer(d->cr, page.content, page.ruleWidth);
    cairo_show_page(d->cr);
    d->check(cairo_status(d->cr));
}

void PdfDocument::commit()
{
    cairo_destroy(d->cr);
    d->cr = nullptr;
    cairo_surface_finish(d->surface);
    const cairo_status_t status = cairo_surface_status(d->surface);
    cairo_surface_destroy(d->surface);
    d->surface = nullptr;
    d->check(status);
    d->flush();
    d->out.commit();
}

}   // namespace print
