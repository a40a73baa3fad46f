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
