#pragma once

namespace overview_columns {

// The overview's columns, in order.
enum Column {
    Tab,
    Button,
    Title,
    Rows,
    Open,
    Fresh,
    Resolved,
    Accepted,
    Previous,
    Change,
    Trend,
    Time,
    Ran,
    Error,
    Explanation
};

}   // namespace overview_columns
