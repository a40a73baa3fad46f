#pragma once
#include "platform/print/page.h"
#include <QByteArray>
#include <QFont>
#include <QStringList>
#include <cairo.h>
#include <memory>
#include <vector>

namespace print {

// The face of a style as the Qt painter asks for it: the same families and size as the layout
// measures with.
QFont qtFont(TextStyle style);

// A text's glyphs in one face, placed from the text's origin.
struct GlyphRun {
    cairo_scaled_font_t* font = nullptr;   // held by the shaper
    QByteArray utf8;   // the text these glyphs show
    bool oneGlyphPerByte = false;   // plain ASCII drawn glyph for letter: each glyph carries its letter
    std::vector<cairo_glyph_t> glyphs;
};

struct ShapedText {
    qreal width = 0;
    std::vector<GlyphRun> runs;
};

// Measures, breaks and shapes text with Pango, in points. The layout and the PDF painter
// share one, so that what is measured is what is drawn. Every style is set in one face that
// holds Thai and Latin letters and digits alike (Loma, from fonts-thai-tlwg): one face means
// one baseline, and a text drawn in one piece keeps its letters together for a PDF reader.
class TextShaper {
public:
    TextShaper();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // A line's room above and below its baseline, the same for every text of the style.
    qreal ascent(TextStyle style) const;
    qreal descent(TextStyle style) const;
    qreal lineHeight(TextStyle style) const { return ascent(style) + descent(style); }

    qreal advance(TextStyle style, const QString& text);
    // The text broken into lines no wider than `width`: between words where it can (Thai
    // words found by the dictionary), between letters where it must; at every line break of
    // the text. Trailing blanks are dropped. Never empty.
    QStringList breakLines(TextStyle style, const QString& text, qreal width);
    // The glyphs of one line of text. Valid until the next call.
    const ShapedText& shape(TextStyle style, const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}   // namespace print
