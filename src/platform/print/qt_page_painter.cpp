/*
 * Paints a laid-out page with a QPainter: paintPage sets up one pen and one device-sized font per
 * style, then paintLayer draws the frame layer and after it the content layer, each as its fills,
 * then its rules, then its texts, with every point mapped through the given transform.
 */
#include "platform/print/qt_page_painter.h"
#include "platform/print/text_shaper.h"
#include <QPainter>
#include <QTransform>
#include <array>

namespace print {

namespace {

void paintLayer(QPainter& p, const Layer& layer, const std::array<QFont, 4>& fonts, const QTransform& toDevice)
{
    for (const FilledBox& box : layer.fills)
        p.fillRect(toDevice.mapRect(box.rect), box.fill);
    QList<QLineF> rules;
    rules.reserve(layer.rules.size());
    for (const QLineF& l : layer.rules)
        rules << toDevice.map(l);
    p.drawLines(rules);
    for (const PlacedText& t : layer.texts) {
        p.setFont(fonts[size_t(t.style)]);
        p.drawText(toDevice.map(t.origin), t.text);
    }
}

}   // namespace

void paintPage(QPainter& p, const Page& page, const QTransform& toDevice)
{
    // The pen and fonts set below are undone by restore(), so the caller's painter comes back as
    // it was.
    p.save();
    QPen pen(Qt::black);
    // Only the transform's horizontal scale sizes the rules, so a rule width of 0.5 points on a
    // transform scaling by 4 gives a 2-unit pen.
    pen.setWidthF(page.ruleWidth * toDevice.m11());
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // a font's point size is the device's own: the text is placed by its baseline only
    std::array<QFont, 4> fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        fonts[i] = QFont(qtFont(TextStyle(i)), p.device());
    paintLayer(p, page.frame, fonts, toDevice);
    paintLayer(p, page.content, fonts, toDevice);
    p.restore();
}

}   // namespace print
