/*
 * Paints a fixed-height header strip: a vertical two-colour gradient with the caption drawn over
 * it in its font. Setting the caption or the font repaints at once. setBarHeight fixes the height,
 * and the size policy lets the bar stretch only sideways.
 */
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/form.h"
#include <QLinearGradient>
#include <QPainter>

namespace widgets {

CaptionBar::CaptionBar(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption)
{
    installFontSubstitutions();
    setCaptionFont(QStringLiteral("MS Sans Serif"), 16, true);
    setBarHeight(49);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CaptionBar::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

QString CaptionBar::caption() const
{
    return caption_;
}

void CaptionBar::setCaptionFont(const QString& family, int pixelSize, bool bold)
{
    font_ = QFont(family);
    font_.setPixelSize(pixelSize);
    font_.setBold(bold);
    update();
}

void CaptionBar::setBarHeight(int pixels)
{
    setFixedHeight(pixels);
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x4a, 0x7e, 0xbb));
    g.setColorAt(1, QColor(0x23, 0x4f, 0x8c));
    p.fillRect(rect(), g);
    p.setFont(font_);
    p.setPen(Qt::white);
    // A 10-pixel margin on each side keeps the caption off the bar's edges.
    p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

}   // namespace widgets
