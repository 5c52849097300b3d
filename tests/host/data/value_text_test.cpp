// The text forms of values: numbers in decimal as few digits as read back the same, laid
// out as printf's %g lays them out.
#include "host/base/text.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

TEST(FormatNumber, WritesTheFewestDigitsThatReadBackTheSame)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2, "2"},
        {-0.0, "0"},
        {0.99, "0.99"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {3066383.3, "3066383.3"},
        {883781414077969.4, "883781414077969.4"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {1e15, "1e+15"},
        {1234567890123456, "1234567890123456"},
        {12345678901234560.0, "1.234567890123456e+16"},
        {1.2345678901234568e20, "1.2345678901234568e+20"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::formatNumber(c.value), c.text);
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(host::formatNumber(c.value).c_str(), nullptr), c.value);
        }
    }
}
