// A field's text straight from the server's bytes (the streaming export) is the text of its
// typed value (the grid, its export, the print): one rule, whichever way a cell is read.
#include "platform/db/row_cursor.h"
#include "platform/db/value_text.h"
#include <gtest/gtest.h>

namespace {

using Type = db::Query::FieldType;

// One row of the table below: the column type, the bytes exactly as the server sends them, the
// text both read paths must give, and the value fieldText must report back through its isText
// flag.
struct Case {
    Type type;
    const char* bytes;
    const char* shown;
    bool text;
};

}   // namespace

TEST(FieldText, IsTheTextOfTheTypedValue)
{
    // Leading zeros are dropped because the bytes are read as a number ("0009550112837" gives
    // "9550112837"). Decimals keep at most 15 significant digits and switch to an exponent from
    // 1e+15 on ("1234567890.123456" rounds to "1234567890.12346"). The isText flag is expected
    // only for the 21-digit integer, the zero date and datetime, 838:59:59 and the Text rows.
    const Case cases[] = {
        {Type::Integer, "42", "42", false},
        {Type::Integer, "-7", "-7", false},
        {Type::Integer, "0009550112837", "9550112837", false},
        {Type::Integer, "99999999999999999999", "99999999999999999999", true},   // beyond 64 bits
        {Type::Decimal, "12.50", "12.5", false},
        {Type::Decimal, "1.0", "1", false},
        {Type::Decimal, "123456789012345678", "1.23456789012346e+17", false},
        {Type::Decimal, "0.30000000000000004", "0.3", false},
        // the server's text is written as it came only where the grid writes the same
        {Type::Integer, "0", "0", false},
        {Type::Integer, "-0", "0", false},
        {Type::Decimal, "-0.5", "-0.5", false},
        {Type::Decimal, "0.0001", "0.0001", false},
        {Type::Decimal, "0.00001", "1e-05", false},
        {Type::Decimal, "100", "100", false},
        {Type::Decimal, "123456789012345", "123456789012345", false},
        {Type::Decimal, "1000000000000000", "1e+15", false},
        {Type::Decimal, "1234567890.12345", "1234567890.12345", false},
        {Type::Decimal, "1234567890.123456", "1234567890.12346", false},
        {Type::Decimal, "1e20", "1e+20", false},
        {Type::Decimal, "-0", "0", false},
        {Type::Decimal, "0", "0", false},
        {Type::Decimal, "007.5", "7.5", false},
        {Type::Decimal, "-3.0", "-3", false},
        {Type::Decimal, "-0.0", "0", false},
        {Type::Decimal, "999999999999999", "999999999999999", false},
        {Type::Date, "2017-01-02", "2017-01-02", false},
        {Type::Date, "0000-00-00", "0000-00-00", true},
        {Type::DateTime, "2017-01-02 03:04:05", "2017-01-02 03:04:05", false},
        {Type::DateTime, "2017-01-02 03:04:05.250", "2017-01-02 03:04:05", false},
        {Type::DateTime, "0000-00-00 00:00:00", "0000-00-00 00:00:00", true},
        {Type::Time, "12:34:56", "12:34:56", false},
        {Type::Time, "838:59:59", "838:59:59", true},
        {Type::Text, "=1+1", "=1+1", true},
        {Type::Text, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The length is passed explicitly: fieldText reads n bytes and does not rely on a
        // terminator, and "" gives n = 0.
        const unsigned n = unsigned(qstrlen(c.bytes));
        bool isText = false;
        const QString shown = db::fieldText(c.type, c.bytes, n, nullptr, &isText);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        // The second path parses the bytes into a typed value and then formats it; it must match
        // the direct text for every row.
        EXPECT_EQ(shown, db::valueText(db::fieldValue(c.type, c.bytes, n, nullptr)));
        EXPECT_EQ(isText, c.text);
    }
    // A null pointer with length 0 stands for SQL NULL and gives an empty text; the isText
    // argument may be left out.
    EXPECT_EQ(db::fieldText(Type::Text, nullptr, 0, nullptr), QString());   // NULL
}
