/*
 * Measures, line-breaks and shapes text for four styles with Pango on a cairo font map at 72 dpi,
 * so every result is in points. Each style owns a single PangoLayout whose text is replaced on
 * every call, so nothing read from it outlives the next call. Texts made only of digits and a few
 * punctuation letters take a fast path: preparePlain, run once per style on first use, records
 * each such letter's glyph, advance and pair kerning, and advance() and shape() then add these up
 * without Pango. Other texts go through Pango and are kept in per-style hash caches that are
 * emptied whole when full. Every scaled font handed out in a GlyphRun is referenced once in `held`
 * and released when the shaper is destroyed.
 */
#include "platform/print/text_shaper.h"
#include <QHash>
#include <array>
#include <pango/pangocairo.h>
#include <stdexcept>
#include <unordered_set>

namespace print {

namespace {

struct FontChoice {
    qreal points;
    bool bold;
};

// The point size and weight of each style; the last return covers a value outside the four
// enumerators.
FontChoice fontChoice(TextStyle style)
{
    switch (style) {
    case TextStyle::Body:
        return {9, false};
    case TextStyle::Heading:
        return {9, true};
    case TextStyle::Title:
        return {13, true};
    case TextStyle::Subtitle:
        return {10, true};
    }
    return {9, false};
}

// Loma first; the others only where it is missing or lacks a letter.
const char* const kFamilies = "Loma,Noto Sans Thai,Noto Sans,DejaVu Sans";

// The same string Pango's font descriptions are built from, so Qt and Pango ask for the same
// families in the same order.
QStringList familyList()
{
    return QString::fromLatin1(kFamilies).split(QLatin1Char(','));
}

// Must equal the number of TextStyle enumerators: styles are indexed by the enum's integer value.
constexpr int kStyles = 4;
// Cached texts: names repeat down a list, identity numbers do not (they take the fast path).
constexpr qsizetype kWidthCacheSize = 65536;
// When a cache reaches its size it is emptied whole, not trimmed, so the next calls measure or
// shape everything afresh.
constexpr qsizetype kShapeCacheSize = 4096;
// Letters of numbers and dates, drawn one glyph each when the face does not kern them.
constexpr char kPlainLetters[] = "0123456789-/:., ()+";

// The letters of kPlainLetters lie between these two.
constexpr char kPlainFirst = ' ';
// ' ' is 0x20 and ':' is 0x3A, so a kerning table holds 27 entries, indexed by the following
// letter minus ' '.
constexpr char kPlainLast = ':';

// One letter of kPlainLetters as preparePlain found it; usable only if it came out as one
// unshifted glyph of the style's plain face and paired cleanly with every other usable letter.
struct PlainGlyph {
    bool usable = false;
    unsigned glyph = 0;
    int advance = 0;   // Pango units
    // The extra advance, in Pango units, when the letter at that index follows; zero when the face
    // does not kern the pair or that letter is unusable.
    std::array<int, kPlainLast - kPlainFirst + 1> kerning{};   // by the next letter
};

struct Style {
    PangoFontDescription* description = nullptr;
    PangoLayout* layout = nullptr;
    qreal ascent = 0;
    qreal descent = 0;
    bool plainReady = false;
    cairo_scaled_font_t* plainFont = nullptr;
    // Indexed by ASCII code; only entries of kPlainLetters can become usable, so any other
    // character below 128 fails isPlain.
    std::array<PlainGlyph, 128> plain{};
    QHash<QString, qreal> widths;
    QHash<QString, ShapedText> shapes;
};

}   // namespace

// Built from the same FontChoice and family list as the Pango descriptions, so the Qt painter and
// the layout ask for the same face.
QFont qtFont(TextStyle style)
{
    const FontChoice c = fontChoice(style);
    QFont f;
    f.setFamilies(familyList());
    f.setPointSizeF(c.points);
    f.setBold(c.bold);
    // the layout measures unhinted outlines
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct TextShaper::Private {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    std::array<Style, kStyles> styles;
    // Each scaled font is referenced once here however many runs carry it, and released in the
    // destructor, so a GlyphRun's font pointer stays valid for as long as the shaper lives.
    std::unordered_set<cairo_scaled_font_t*> held;
    // The result for empty and plain texts, overwritten by the next such call; cached Pango
    // results live in the style's hash instead.
    ShapedText scratch;

    Style& style(TextStyle s) { return styles[size_t(s)]; }

    cairo_scaled_font_t* hold(PangoFont* font)
    {
        cairo_scaled_font_t* f = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
        // insert().second is true only the first time a font is seen, so a font that comes back
        // gets no second reference.
        if (f && held.insert(f).second)
            cairo_scaled_font_reference(f);
        return f;
    }

    PangoLayout* layoutOf(Style& s, const QByteArray& utf8)
    {
        // Every call on a style shares this layout: setting its text discards the previous text,
        // and any line or run read from it is stale after the next layoutOf.
        pango_layout_set_text(s.layout, utf8.constData(), int(utf8.size()));
        return s.layout;
    }

    static bool isPlain(const Style& s, const QString& text)
    {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // The range test comes first, so plain[u] is never indexed past 127; an empty text
            // passes, but advance and shape return before reaching here with one.
            if (u >= 128 || !s.plain[u].usable)
                return false;
        }
        return true;
    }

    // One-letter glyphs, their advances and how the face kerns each pair of them: a letter is
    // kept when it is one glyph alone and beside every other, moved only by the kerning of
    // its pair. A text of them is then its letters' glyphs, their advances and kerning.
    void preparePlain(Style& s)
    {
        // Set first, so a style is prepared once even when no letter qualifies.
        s.plainReady = true;
        const std::string letters(kPlainLetters);
        for (char c : letters) {
            PangoLayout* l = layoutOf(s, QByteArray(1, c));
            PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
            // A letter that Pango lays out in no line or splits over several runs stays unusable.
            if (!line || !line->runs || line->runs->next)
                continue;
            auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
            if (run->glyphs->num_glyphs != 1 || (run->glyphs->glyphs[0].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
                continue;
            cairo_scaled_font_t* f = hold(run->item->analysis.font);
            // The first accepted letter's face becomes the plain face; a letter that came out in
            // any other face is skipped, so a plain text is always one run in one face.
            if (!s.plainFont)
                s.plainFont = f;
            if (f != s.plainFont)
                continue;
            const PangoGlyphInfo& g = run->glyphs->glyphs[0];
            // A glyph Pango shifts would need its own placement; only letters placed purely by
            // their advance are kept.
            if (g.geometry.x_offset != 0 || g.geometry.y_offset != 0)
                continue;
            s.plain[size_t(c)].usable = true;
            s.plain[size_t(c)].glyph = g.glyph;
            // Pango units, 1024 to the point: an advance of 5 points is stored as 5120.
            s.plain[size_t(c)].advance = g.geometry.width;
        }
        // Every ordered pair of usable letters is shaped together and must give the same two
        // glyphs, unshifted, with the second at its lone advance; the first letter's width in the
        // pair less its lone advance is its kerning, e.g. 4950 against 5120 gives -170.
        for (char a : letters)
            for (char b : letters) {
                PlainGlyph& ga = s.plain[size_t(a)];
                const PlainGlyph& gb = s.plain[size_t(b)];
                if (!ga.usable || !gb.usable)
                    continue;
                const char pair[] = {a, b};
                PangoLayout* l = layoutOf(s, QByteArray(pair, 2));
                PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
                bool same = line && line->runs && !line->runs->next;
                if (same) {
                    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
                    const PangoGlyphInfo* g = run->glyphs->glyphs;
                    same = run->glyphs->num_glyphs == 2 && g[0].glyph == ga.glyph && g[1].glyph == gb.glyph
                        && g[0].geometry.x_offset == 0 && g[0].geometry.y_offset == 0 && g[1].geometry.x_offset == 0
                        && g[1].geometry.y_offset == 0 && g[1].geometry.width == gb.advance;
                    if (same)
                        ga.kerning[size_t(b - kPlainFirst)] = g[0].geometry.width - ga.advance;
                }
                // A pair that shapes any other way drops its first letter altogether, since a text
                // containing it could not be rebuilt from advances and kerning alone.
                if (!same)
                    ga.usable = false;
            }
        // a letter whose partner was dropped would have been measured beside it: check again
        for (char a : letters)
            for (char b : letters)
                if (!s.plain[size_t(b)].usable)
                    s.plain[size_t(a)].kerning[size_t(b - kPlainFirst)] = 0;
    }

    // The advance of each letter of a plain text, kerned against the next.
    template <typename Fn> static int walkPlain(const Style& s, const QString& text, Fn&& glyphAt)
    {
        // The pen runs in Pango units; glyphAt gets each glyph at its x before that glyph's
        // advance is added. For "1-2", '1' sits at 0 and '-' at the advance of '1' plus its
        // kerning against '-'.
        int pen = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            // isPlain has passed every letter, so each code is below 128 and each following letter
            // lies between ' ' and ':', keeping the kerning index within 0 to 26.
            const PlainGlyph& g = s.plain[text[i].unicode()];
            glyphAt(g.glyph, pen);
            pen += g.advance;
            if (i + 1 < n)
                pen += g.kerning[size_t(text[i + 1].unicode() - kPlainFirst)];
        }
        return pen;
    }

    bool plain(Style& s, const QString& text)
    {
        if (!s.plainReady)
            preparePlain(s);
        return isPlain(s, text);
    }

    void shapeWithPango(Style& s, const QString& text, ShapedText& out)
    {
        // Only the layout's first line is read, so the text is expected to be one line, as
        // breakLines gives; the layout's width is -1 here, so it is not wrapped.
        const QByteArray utf8 = text.toUtf8();
        PangoLayout* l = layoutOf(s, utf8);
        PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
        out.runs.clear();
        int pen = 0;
        for (GSList* r = line ? line->runs : nullptr; r; r = r->next) {
            auto* item = static_cast<PangoGlyphItem*>(r->data);
            GlyphRun run;
            run.font = hold(item->item->analysis.font);
            // The item's offset and length count bytes of utf8, so each run carries exactly the
            // bytes its glyphs show.
            run.utf8 = utf8.mid(item->item->offset, item->item->length);
            const PangoGlyphString* gs = item->glyphs;
            run.glyphs.reserve(size_t(gs->num_glyphs));
            // A run starts as one-to-one only when it has a glyph per byte and runs left to right
            // (even bidi level); each glyph must then map to its own byte, and that byte be ASCII.
            // "AB" with clusters 0 and 1 stays one-to-one; a three-byte Thai letter does not.
            bool oneToOne = gs->num_glyphs == item->item->length && !(item->item->analysis.level & 1);
            for (int i = 0; i < gs->num_glyphs; ++i) {
                const PangoGlyphInfo& g = gs->glyphs[i];
                if (g.glyph != PANGO_GLYPH_EMPTY) {
                    // a letter no face holds shows as the face's empty box, and keeps its text
                    const unsigned long index = (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) ? 0 : g.glyph;
                    // The pen carries on across runs, so every glyph is placed from the start of
                    // the whole text, not of its run.
                    run.glyphs.push_back({index, double(pen + g.geometry.x_offset) / PANGO_SCALE,
                                          double(g.geometry.y_offset) / PANGO_SCALE});
                } else {
                    // An empty glyph is not drawn but still advances the pen; dropping it breaks
                    // the pairing of glyphs with bytes.
                    oneToOne = false;
                }
                pen += g.geometry.width;
                // run.utf8[i] is in range here: while oneToOne holds, the glyph count equals the
                // run's byte count.
                if (oneToOne && (gs->log_clusters[i] != i || uchar(run.utf8[i]) >= 0x80))
                    oneToOne = false;
            }
            run.oneGlyphPerByte = oneToOne;
            out.runs.push_back(std::move(run));
        }
        // The sum of every glyph advance over all runs, in points.
        out.width = double(pen) / PANGO_SCALE;
    }

    void shapePlain(const Style& s, const QString& text, ShapedText& out)
    {
        out.runs.clear();
        GlyphRun run;
        run.font = s.plainFont;
        // toLatin1 is exact here: every letter of a plain text is ASCII.
        run.utf8 = text.toLatin1();
        run.oneGlyphPerByte = true;
        run.glyphs.reserve(size_t(text.size()));
        const int width = walkPlain(s, text, [&](unsigned glyph, int pen) {
            run.glyphs.push_back({glyph, double(pen) / PANGO_SCALE, 0});
        });
        out.runs.push_back(std::move(run));
        out.width = double(width) / PANGO_SCALE;
    }
};

TextShaper::TextShaper() : d(std::make_unique<Private>())
{
    d->fontMap = pango_cairo_font_map_new();
    d->context = pango_font_map_create_context(d->fontMap);
    // points are the unit; outlines and positions are neither hinted nor rounded, as in a PDF
    pango_cairo_context_set_resolution(d->context, 72);
    pango_context_set_round_glyph_positions(d->context, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(d->context, options);
    cairo_font_options_destroy(options);
    PangoLanguage* thai = pango_language_from_string("th");
    // Also used below for the metrics, so ascent and descent are the face's values for Thai.
    pango_context_set_language(d->context, thai);

    for (int i = 0; i < kStyles; ++i) {
        const FontChoice c = fontChoice(TextStyle(i));
        Style& s = d->styles[size_t(i)];
        // The comma-separated family list becomes one description naming all of them.
        s.description = pango_font_description_from_string(kFamilies);
        pango_font_description_set_size(s.description, int(c.points * PANGO_SCALE));
        pango_font_description_set_weight(s.description, c.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        s.layout = pango_layout_new(d->context);
        pango_layout_set_font_description(s.layout, s.description);
        pango_layout_set_wrap(s.layout, PANGO_WRAP_WORD_CHAR);
        // The font is loaded only to prove one is found and to read its ascent and descent; it is
        // released straight after.
        PangoFont* font = pango_font_map_load_font(d->fontMap, d->context, s.description);
        if (!font)
            throw std::runtime_error("no font for printing: install fonts-thai-tlwg");
        PangoFontMetrics* m = pango_font_get_metrics(font, thai);
        s.ascent = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
        s.descent = double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
        pango_font_metrics_unref(m);
        g_object_unref(font);
    }
}

TextShaper::~TextShaper()
{
    // Layouts go before the context they were made from, and the context before the font map.
    for (Style& s : d->styles) {
        g_object_unref(s.layout);
        pango_font_description_free(s.description);
    }
    for (cairo_scaled_font_t* f : d->held)
        cairo_scaled_font_destroy(f);
    g_object_unref(d->context);
    g_object_unref(d->fontMap);
}

qreal TextShaper::ascent(TextStyle style) const
{
    return d->styles[size_t(style)].ascent;
}

qreal TextShaper::descent(TextStyle style) const
{
    return d->styles[size_t(style)].descent;
}

qreal TextShaper::advance(TextStyle style, const QString& text)
{
    // An empty text measures 0 without touching the layout.
    if (text.isEmpty())
        return 0;
    Style& s = d->style(style);
    // Plain texts are added up from the tables on every call and never enter the width cache.
    if (d->plain(s, text))
        return double(Private::walkPlain(s, text, [](unsigned, int) {})) / PANGO_SCALE;
    if (auto it = s.widths.constFind(text); it != s.widths.cend())
        return *it;
    const QByteArray utf8 = text.toUtf8();
    int width = 0;
    // The layout's logical width in Pango units; its width is -1 at this point, so the text is
    // measured unwrapped.
    pango_layout_get_size(d->layoutOf(s, utf8), &width, nullptr);
    if (s.widths.size() >= kWidthCacheSize)
        s.widths.clear();
    const qreal w = double(width) / PANGO_SCALE;
    s.widths.insert(text, w);
    return w;
}

QStringList TextShaper::breakLines(TextStyle style, const QString& text, qreal width)
{
    Style& s = d->style(style);
    const QByteArray utf8 = text.toUtf8();
    PangoLayout* l = d->layoutOf(s, utf8);
    // At least 1 Pango unit: 0 or a negative width still wraps, letter by letter where it must,
    // instead of becoming -1, which means no wrapping.
    pango_layout_set_width(l, std::max(1, int(width * PANGO_SCALE)));
    QStringList lines;
    for (GSList* i = pango_layout_get_lines_readonly(l); i; i = i->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(i->data);
        // start_index and length are byte offsets into the same utf8 the layout holds, so each
        // line is cut from exactly its own bytes.
        QString t = QString::fromUtf8(utf8.constData() + line->start_index, line->length);
        qsizetype end = t.size();
        // Drops trailing blanks, including the line break a paragraph of the text ends with.
        while (end > 0 && t.at(end - 1).isSpace())
            --end;
        t.truncate(end);
        lines << t;
    }
    // Back to -1, so the next advance or shape on this shared layout measures unwrapped.
    pango_layout_set_width(l, -1);
    // Keeps the promise of at least one line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

const ShapedText& TextShaper::shape(TextStyle style, const QString& text)
{
    Style& s = d->style(style);
    if (text.isEmpty()) {
        // An empty text shapes to no runs and zero width.
        d->scratch = {};
        return d->scratch;
    }
    // Plain results go into scratch, not the cache, so the returned reference is overwritten by
    // the next plain or empty shape.
    if (d->plain(s, text)) {
        d->shapePlain(s, text, d->scratch);
        return d->scratch;
    }
    if (auto it = s.shapes.constFind(text); it != s.shapes.cend())
        return *it;
    // Emptying the hash before inserting also ends any reference an earlier call returned from it.
    if (s.shapes.size() >= kShapeCacheSize)
        s.shapes.clear();
    ShapedText shaped;
    d->shapeWithPango(s, text, shaped);
    // insert() returns the stored entry; the reference into the hash holds until the hash next
    // changes.
    return *s.shapes.insert(text, std::move(shaped));
}

}   // namespace print
