// A check's counts over time: a line that falls as the count falls to zero.
#include "platform/widgets/trend_chart.h"
#include <gtest/gtest.h>

TEST(TrendChart, ACountGoingDownToZeroReachesTheFloor)
{
    widgets::TrendChart chart;
    chart.resize(600, 300);
    const QDateTime t(QDate(2026, 10, 1), QTime(9, 0));
    chart.setPoints({{t, 40}, {t.addDays(30), 10}, {t.addDays(60), 0}});
    const QPointF first = chart.pointPosition(0), second = chart.pointPosition(1), last = chart.pointPosition(2);
    EXPECT_LT(first.x(), second.x());
    EXPECT_LT(second.x(), last.x());
    EXPECT_LT(first.y(), second.y());   // higher on the screen: more rows
    EXPECT_LT(second.y(), last.y());
    // the floor is the same for every chart: zero
    widgets::TrendChart other;
    other.resize(600, 300);
    other.setPoints({{t, 7}, {t.addDays(1), 0}});
    EXPECT_DOUBLE_EQ(other.pointPosition(1).y(), last.y());
}

// Runs a day apart sit closer than runs nine days apart; every count's label stays inside the
// axes (clear of the counts up the left and the days along the bottom), also for the first run,
// the highest and a zero.
TEST(TrendChart, PointsAreSpacedByTimeAndTheirLabelsKeepClearOfTheAxes)
{
    widgets::TrendChart chart;
    chart.resize(600, 300);
    const QDateTime t(QDate(2026, 10, 1), QTime(9, 0));
    chart.setPoints({{t, 12345}, {t.addDays(1), 0}, {t.addDays(10), 9999}});
    const qreal oneDay = chart.pointPosition(1).x() - chart.pointPosition(0).x();
    const qreal nineDays = chart.pointPosition(2).x() - chart.pointPosition(1).x();
    EXPECT_NEAR(nineDays / oneDay, 9.0, 0.01);
    const QRectF axes = chart.plotRect();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRectF label = chart.labelRect(i);
        EXPECT_GT(label.left(), axes.left());
        EXPECT_LT(label.right(), axes.right() + 1);
        EXPECT_GE(label.top(), 0.0);
        EXPECT_LT(label.bottom(), axes.bottom());
        EXPECT_LT(chart.pointPosition(i).y(), axes.bottom());   // a zero is above the axis, not on it
    }
}

// The overview's small trend: from its least to its most count, and through the middle of the
// cell when the count never changed.
TEST(SparkLine, AFlatTrendRunsThroughTheMiddleOfItsCell)
{
    const QRectF cell(10, 20, 80, 16);
    struct Case {
        QVariantList values;
        QList<qreal> ys;
    };
    const QList<Case> cases{
        {{5, 5, 5}, {28, 28, 28}},
        {{0, 0}, {28, 28}},
        {{7}, {28}},
        {{3, 1, 2}, {20, 36, 28}},
    };
    for (const Case& c : cases) {
        const QList<QPointF> at = widgets::SparkLineDelegate::linePoints(c.values, cell);
        ASSERT_EQ(at.size(), c.ys.size());
        for (int i = 0; i < at.size(); ++i)
            EXPECT_DOUBLE_EQ(at[i].y(), c.ys[i]) << i;
        EXPECT_DOUBLE_EQ(at.constLast().x(), c.values.size() < 2 ? cell.center().x() : cell.right());
    }
}
