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
// running left to right with the days in the Thai calendar under it. Points are spaced by
// their order, not their time, so runs close together stay readable.
class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);
    void setPoints(QList<TrendPoint> points);   // oldest first
    const QList<TrendPoint>& points() const { return points_; }
    // Where the point of that index is drawn (for tests and tooltips).
    QPointF pointPosition(int index) const;
    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QRectF plotRect() const;
    QList<TrendPoint> points_;
};

// Draws a cell's list of counts (a QVariantList of ints under SparkRole) as a small line,
// its last point marked.
class SparkLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int SparkRole = Qt::UserRole + 40;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}   // namespace widgets
