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
    const qreal left = fm.horizontalAdvance(QStringLiteral("000000")) + 12;
    // two lines under the plot: the day, and the time of the run
    return QRectF(left, fm.height() + 12, width() - left - 24, height() - fm.height() * 3 - 28);
}

QPointF TrendChart::pointPosition(int index) const
{
    const QRectF plot = plotRect();
    int top = 1;
    for (const TrendPoint& p : points_)
        top = std::max(top, p.value);
    const qreal x =
        points_.size() < 2 ? plot.center().x() : plot.left() + plot.width() * index / qreal(points_.size() - 1);
    const qreal y = plot.bottom() - plot.height() * points_[index].value / qreal(top);
    return {x, y};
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
        const QString count = QString::number(points_[i].value);
        p.drawText(QPointF(at.x() - fm.horizontalAdvance(count) / 2.0, at.y() - 7), count);
        const QString day = text::thaiDate(points_[i].at.date(), true);
        const QString time = points_[i].at.time().toString(QStringLiteral("HH:mm"));
        const qreal w = std::max(fm.horizontalAdvance(day), fm.horizontalAdvance(time));
        const qreal left = std::clamp(at.x() - w / 2, 0.0, width() - w);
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
    QStyledItemDelegate::paint(painter, option, index);
    const QVariantList values = index.data(SparkRole).toList();
    if (values.isEmpty())
        return;
    const QRectF r = QRectF(option.rect).adjusted(4, 4, -6, -4);
    int top = 1;
    for (const QVariant& v : values)
        top = std::max(top, v.toInt());
    const auto at = [&](int i) {
        const qreal x = values.size() < 2 ? r.center().x() : r.left() + r.width() * i / qreal(values.size() - 1);
        return QPointF(x, r.bottom() - r.height() * values[i].toInt() / qreal(top));
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                             : QColor(0x1f, 0x5f, 0xa8);
    painter->setPen(QPen(ink, 1.5));
    QPainterPath path(at(0));
    for (int i = 1; i < values.size(); ++i)
        path.lineTo(at(i));
    painter->drawPath(path);
    painter->setBrush(ink);
    painter->drawEllipse(at(int(values.size()) - 1), 2.5, 2.5);
    painter->restore();
}

QSize SparkLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(90, 0));
}

}   // namespace widgets
