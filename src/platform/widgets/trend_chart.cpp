/*
 * Draws counts over time as a line chart, and small lines of values inside view cells. TrendChart
 * nests three rectangles: plotRect leaves room for the count labels at the left and for the day
 * and time lines below, and pointsRect shrinks it so labels over the points stay inside.
 * pointPosition maps each point into pointsRect; painting and tooltips both go through it, so a
 * point is found where it is drawn. The delegate scales its values between their own least and
 * most.
 */
#include "platform/widgets/trend_chart.h"
#include "platform/text/thai_calendar.h"
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace widgets {

TrendChart::TrendChart(QWidget* parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(320, 200);
}

void TrendChart::setPoints(QList<TrendPoint> points)
{
    points_ = std::move(points);
    update();
}

QRectF TrendChart::plotRect() const
{
    const QFontMetrics fm(font());
    // The left margin is six digits wide plus 12 pixels; the top count is drawn right-aligned in
    // it.
    const qreal left = fm.horizontalAdvance(QStringLiteral("000000")) + 12;
    // two lines under the plot: the day, and the time of the run
    return QRectF(left, fm.height() + 12, width() - left - 24, height() - fm.height() * 3 - 28);
}

QRectF TrendChart::pointsRect() const
{
    // a count's label is centred over its point and drawn above it: half the widest label from
    // either axis, a line of text under the top, and the lowest point lifted off the time axis
    const QFontMetrics fm(font());
    // E.g. counts up to 1200 with digits 7 pixels wide: widest is 28, so each side comes in by 20.
    qreal widest = fm.horizontalAdvance(QStringLiteral("0"));
    for (const TrendPoint& p : points_)
        widest = std::max<qreal>(widest, fm.horizontalAdvance(QString::number(p.value)));
    const qreal side = widest / 2 + 6;
    return plotRect().adjusted(side, fm.height() + 6, -side, -8);
}

QPointF TrendChart::pointPosition(int index) const
{
    const QRectF plot = pointsRect();
    // Starting at 1 keeps the divisor at least 1, so counts that are all zero lie on the time
    // axis.
    int top = 1;
    for (const TrendPoint& p : points_)
        top = std::max(top, p.value);
    // by time: runs a day apart sit closer than runs a month apart
    const qint64 first = points_.constFirst().at.toMSecsSinceEpoch();
    const qint64 span = points_.constLast().at.toMSecsSinceEpoch() - first;
    qreal x;
    // One point is centred; several at one instant are spread evenly by index. E.g. runs on days
    // 0, 1 and 10 put the middle one a tenth of the way across.
    if (points_.size() < 2)
        x = plot.center().x();
    else if (span <= 0)   // all at one time: in their order
        x = plot.left() + plot.width() * index / qreal(points_.size() - 1);
    else
        x = plot.left() + plot.width() * qreal(points_[index].at.toMSecsSinceEpoch() - first) / qreal(span);
    // Zero is at the bottom and the largest count at the top: with top 40, a count of 10 sits a
    // quarter of the way up.
    const qreal y = plot.bottom() - plot.height() * points_[index].value / qreal(top);
    return {x, y};
}

QRectF TrendChart::labelRect(int index) const
{
    const QFontMetrics fm(font());
    const QPointF at = pointPosition(index);
    const QString count = QString::number(points_[index].value);
    const qreal w = fm.horizontalAdvance(count);
    return QRectF(at.x() - w / 2, at.y() - 6 - fm.height(), w, fm.height());
}

void TrendChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const QFontMetrics fm(font());
    const QColor ink = palette().color(QPalette::Text);

    // the axes, from zero: a count is good when it goes down to the floor
    p.setPen(QPen(ink, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // With no points, only the axes and the message are drawn; the code below needs at least one
    // point.
    if (points_.isEmpty()) {
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("ยังไม่มีผลการตรวจที่บันทึกไว้"));
        return;
    }
    int top = 1;
    for (const TrendPoint& pt : points_)
        top = std::max(top, pt.value);
    p.drawText(QRectF(0, plot.top() - fm.height() / 2.0, plot.left() - 6, fm.height()), Qt::AlignRight,
               QString::number(top));
    p.drawText(QRectF(0, plot.bottom() - fm.height() / 2.0, plot.left() - 6, fm.height()), Qt::AlignRight,
               QStringLiteral("0"));

    QPainterPath line;
    for (int i = 0; i < points_.size(); ++i) {
        const QPointF at = pointPosition(i);
        if (i == 0)
            line.moveTo(at);
        else
            line.lineTo(at);
    }
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 2));
    p.drawPath(line);

    // each point with its count; the days under the axis, as many as fit without touching
    qreal lastLabelRight = -1e9;
    for (int i = 0; i < points_.size(); ++i) {
        const QPointF at = pointPosition(i);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0xa8));
        p.drawEllipse(at, 3.5, 3.5);
        p.setPen(ink);
        p.drawText(labelRect(i), Qt::AlignCenter, QString::number(points_[i].value));
        const QString day = text::thaiDate(points_[i].at.date(), true);
        const QString time = points_[i].at.time().toString(QStringLiteral("HH:mm"));
        const qreal w = std::max(fm.horizontalAdvance(day), fm.horizontalAdvance(time));
        const qreal left = std::clamp(at.x() - w / 2, 0.0, width() - w);
        // A day is skipped when it would start less than 8 pixels after the last one drawn, but
        // the last point's day is always drawn, and the first always fits. E.g. with labels 60
        // wide at x 100 and 140, the first spans 70 to 130 and the second would start at 110, so
        // it is skipped.
        if (left < lastLabelRight + 8 && i != points_.size() - 1)
            continue;
        p.drawText(QRectF(left, plot.bottom() + 6, w, fm.height()), Qt::AlignHCenter, day);
        p.drawText(QRectF(left, plot.bottom() + 6 + fm.height(), w, fm.height()), Qt::AlignHCenter, time);
        lastLabelRight = left + w;
    }
}

bool TrendChart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // The first point within 8 pixels of the pointer gets a tooltip built from its day, its
        // time to the second and its count. Elsewhere any tooltip is hidden and the event is still
        // reported handled, so no widget tooltip shows.
        const auto* help = static_cast<QHelpEvent*>(e);
        for (int i = 0; i < points_.size(); ++i)
            if (QLineF(pointPosition(i), help->pos()).length() < 8) {
                QToolTip::showText(help->globalPos(),
                                   QStringLiteral("%1 %2: %3 แถว")
                                       .arg(text::thaiDate(points_[i].at.date(), true),
                                            points_[i].at.time().toString(QStringLiteral("HH:mm:ss")))
                                       .arg(points_[i].value),
                                   this);
                return true;
            }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void SparkLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The item's own content is drawn first and the line over it. Data that is not a list, or an
    // empty list, leaves the cell as drawn. save and restore keep this pen and brush from reaching
    // later cells.
    QStyledItemDelegate::paint(painter, option, index);
    const QVariantList values = index.data(SparkRole).toList();
    if (values.isEmpty())
        return;
    const QList<QPointF> at = linePoints(values, QRectF(option.rect).adjusted(4, 4, -6, -4));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                             : QColor(0x1f, 0x5f, 0xa8);
    painter->setPen(QPen(ink, 1.5));
    QPainterPath path(at.constFirst());
    for (int i = 1; i < at.size(); ++i)
        path.lineTo(at[i]);
    painter->drawPath(path);
    painter->setBrush(ink);
    painter->drawEllipse(at.constLast(), 2.5, 2.5);
    painter->restore();
}

QList<QPointF> SparkLineDelegate::linePoints(const QVariantList& values, const QRectF& cell)
{
    QList<QPointF> out;
    if (values.isEmpty())
        return out;
    // Values are scaled between their own least and most: 5, 8, 11 put 5 at the bottom, 11 at the
    // top and 8 midway. Equal values lie flat across the middle, and a single value sits at the
    // centre. A value that toInt() cannot convert reads as 0.
    int least = values.constFirst().toInt(), most = least;
    for (const QVariant& v : values) {
        least = std::min(least, v.toInt());
        most = std::max(most, v.toInt());
    }
    for (int i = 0; i < values.size(); ++i) {
        const qreal x =
            values.size() < 2 ? cell.center().x() : cell.left() + cell.width() * i / qreal(values.size() - 1);
        const qreal y = most == least
            ? cell.center().y()
            : cell.bottom() - cell.height() * (values[i].toInt() - least) / qreal(most - least);
        out << QPointF(x, y);
    }
    return out;
}

QSize SparkLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(90, 0));
}

}   // namespace widgets
