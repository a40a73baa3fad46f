#pragma once
#include <QDateTime>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

namespace widgets {

// One count at one time.
struct TrendPoint {
    QDateTime at;
    int value = 0;
};

// A check's counts over time: a line through the points, each labelled with its count, time
// running left to right with the days in the Thai calendar under it. Points are placed by their
// time, so a month without runs shows as a gap; the points and their labels keep clear of the axes.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);
    void setPoints(QList<TrendPoint> points);   // oldest first
    const QList<TrendPoint>& points() const { return points_; }
    // Where the point of that index is drawn, and its count's label (for tests and tooltips).
    QPointF pointPosition(int index) const;
    QRectF labelRect(int index) const;
    // The axes: time along the bottom edge, counts up the left edge.
    QRectF plotRect() const;
    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRectF pointsRect() const;   // inside the axes, with room for the labels
    QList<TrendPoint> points_;
};

// Draws a cell's list of counts (a QVariantList of ints under SparkRole) as a small line,
// its last point marked.
class SparkLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int SparkRole = Qt::UserRole + 40;
    using QStyledItemDelegate::QStyledItemDelegate;
    // Where the line's points fall in `cell`: from the least count at the bottom to the most at
    // the top; counts that never change run through the middle.
    static QList<QPointF> linePoints(const QVariantList& values, const QRectF& cell);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}   // namespace widgets
