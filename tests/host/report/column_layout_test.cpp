// The column layout on a table of cases, measured with a fixed width per character:
// which page it takes, how many pages across, how many lines; and for every case the
// rules that hold for any layout (nothing wider than the page, dates and numbers
// whole, header words unbroken, every field shown, the repeated field leading).
#include "host/report/column_layout.h"
#include "host/report/text_wrap.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using namespace host::report;
using host::data::FieldDef;

// A4 less two half-inch margins, upright and turned.
constexpr BodyWidths A4 {11906 - 1440, 16838 - 1440};

// The result of make is dereferenced unchecked, so the type codes in the specs must be valid ones.
std::vector<FieldDef> fieldsOf(const std::vector<std::pair<std::string, std::string>>& specs)
{
    std::vector<FieldDef> fields;
    for (const auto& [name, type] : specs)
        fields.push_back(*FieldDef::make(name, type));
    return fields;
}

// Calls row with 0 up to count - 1, so a case can give rows that differ, such as numbered ids, or
// ignore the index and repeat one row.
std::vector<std::vector<std::string>> rowsOf(
    std::size_t count, const std::function<std::vector<std::string>(std::size_t)>& row)
{
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(row(i));
    return rows;
}

struct LayoutCase {
    const char* name;
    std::vector<FieldDef> fields;
    std::vector<std::vector<std::string>> sample;
    // Index into fields of the column that has to lead each page when the table runs over several
    // pages across. With a single page it has no effect on the checks.
    std::size_t repeated;
    bool landscape;
    // Number of pages across, one band of columns for each.
    std::size_t bands;
    // Lines of the tallest row over all bands; headerLines is the same for the header.
    int rowLines;
    int headerLines;
};

std::vector<LayoutCase> cases()
{
    // Exactly 200 characters of short words, "word0 word6 word12 ...", so the text can be wrapped
    // at blanks. Each number is the length reached so far, and the cut may fall inside the last
    // word.
    const std::string longText = [] {
        std::string text;
        while (text.size() < 200)
            text += "word" + std::to_string(text.size()) + " ";
        return text.substr(0, 200);
    }();
    // Counting from 101 to 130 keeps the thirty names equally long, so no column differs from the
    // others because of its header.
    std::vector<std::pair<std::string, std::string>> thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.push_back({"Field" + std::to_string(100 + i), "A20"});

    // At 100 twips a character, a turned page of 15398 twips holds at most 153 characters before
    // padding. A 200-character note therefore needs two lines, and 1000 characters need 1000 / 153
    // = 6.5, so seven. Thirty whole columns of 20 characters would take 60000 twips, more than
    // three pages, so their rows fold to two lines to fit on three.
    return {
        {"a date column keeps the whole date", fieldsOf({{"Born", "D"}, {"Name", "A30"}}),
            {{"2021-01-01", "Ann"}, {"1999-12-31", "Bob"}}, 0, false, 1, 1, 1},
        {"a one-column report with a long header shows the whole header",
            fieldsOf({{"CustomerFirstNameAndLastNameAsGiven", "A5"}}), {{"Ann"}, {"Bo"}}, 0, false,
            1, 1, 1},
        {"a header of words wraps above a narrow date",
            fieldsOf({{"Date of the very first invoice", "D"}, {"Note1", "A200"}, {"Note2", "A200"},
                {"Note3", "A200"}, {"Note4", "A200"}, {"Note5", "A200"}}),
            rowsOf(3,
                [&](std::size_t) {
                    // rowsOf calls this at once, while longText is still alive, so capturing it by
                    // reference is sound.
                    return std::vector<std::string> {
                        "2021-01-01", longText, longText, longText, longText, longText};
                }),
            0, true, 1, 10, 2},
        {"a 200-character text wraps in a turned page", fieldsOf({{"Id", "I"}, {"Note", "M"}}),
            rowsOf(20,
                [&](std::size_t i) {
                    return std::vector<std::string> {std::to_string(i), longText};
                }),
            0, true, 1, 2, 1},
        {"the invoices fit a turned page",
            fieldsOf({{"InvoiceId", "I"}, {"CustomerId", "I"}, {"InvoiceDate", "@"},
                {"BillingAddress", "A70"}, {"BillingCity", "A40"}, {"BillingState", "A40"},
                {"BillingCountry", "A40"}, {"BillingPostalCode", "A10"}, {"Total", "N"}}),
            {{"1", "2", "2021-01-01 00:00:00", "Theodor-Heuss-Straße 34", "Stuttgart", "",
                 "Germany", "70174", "1.98"},
                {"412", "58", "2025-12-22 00:00:00", "12,Community Centre", "Delhi", "",
                    "United Kingdom", "110017", "1.99"}},
            0, true, 1, 1, 1},
        {"thirty columns continue on pages across", fieldsOf(thirty),
            rowsOf(
                5, [](std::size_t) { return std::vector<std::string>(30, std::string(20, 'x')); }),
            0, true, 3, 2, 1},
        {"pages across lead with the key field", fieldsOf(thirty),
            rowsOf(
                5, [](std::size_t) { return std::vector<std::string>(30, std::string(20, 'x')); }),
            7, true, 3, 2, 1},
        {"an empty table is laid out on its headers", fieldsOf({{"Name", "A40"}, {"Paid", "$"}}),
            {}, 0, false, 1, 1, 1},
        {"a text too long for three lines takes the lines it needs", fieldsOf({{"Note", "M"}}),
            {{std::string(1000, 'y')}}, 0, true, 1, 7, 1},
    };
}

TEST(ColumnLayout, LaysColumnsOutOnThePagesTheyNeed)
{
    const FixedWidthMeasure measure;
    for (const LayoutCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const ColumnLayout layout = layoutColumns(c.fields, c.sample, measure, A4, c.repeated);
        EXPECT_EQ(layout.landscape, c.landscape);
        // The loop below would check too few bands if the count were wrong, so the case stops
        // here.
        ASSERT_EQ(layout.bands.size(), c.bands);
        EXPECT_EQ(layout.rowLines, c.rowLines);
        EXPECT_EQ(layout.headerLines, c.headerLines);

        // The limit depends on which way the layout chose to turn the page, so it is read from the
        // result and not from the case.
        const int body = layout.landscape ? A4.turned : A4.upright;
        std::set<std::size_t> shown;
        for (std::size_t b = 0; b < layout.bands.size(); ++b) {
            const ColumnBand& band = layout.bands[b];
            ASSERT_EQ(band.fields.size(), band.widths.size());
            EXPECT_LE(band.width(), body) << "band " << b;
            // A single page repeats nothing, and its columns keep their own order, so the leading
            // field is checked only when there are several bands.
            if (layout.bands.size() > 1) {
                EXPECT_EQ(band.fields.front(), c.repeated) << "band " << b;
            }
            for (std::size_t i = 0; i < band.fields.size(); ++i) {
                const FieldDef& field = c.fields[band.fields[i]];
                // Padding stands on both sides of a cell, so the text has the column's width less
                // twice the padding.
                const int room = band.widths[i] - 2 * CellPadding;
                // A set, because the repeated field turns up in several bands and must count once
                // in the check at the end.
                shown.insert(band.fields[i]);
                for (const auto& row : c.sample) {
                    const std::string& value = row[band.fields[i]];
                    // Texts may wrap, so only the other kinds must fit on one line: a date or
                    // number broken in two would be misread. An empty sample passes through with
                    // nothing to check.
                    if (cellKind(field.type) != CellKind::Text) {
                        EXPECT_LE(measure.width(value, false), room) << field.name << " " << value;
                    }
                }
                // Goes through the header word by word, since a header may wrap at blanks but not
                // inside a word.
                std::size_t start = 0;
                while (start <= field.name.size()) {
                    // find gives npos after the last blank, and min turns that into the end of the
                    // name. For "Date of" the words end at 4 and 7; start then becomes 8, past the
                    // size of 7, and the loop stops.
                    const std::size_t end
                        = std::min(field.name.find(' ', start), field.name.size());
                    EXPECT_LE(measure.width(field.name.substr(start, end - start), true), room)
                        << field.name;
                    start = end + 1;
                }
            }
        }
        // Together the bands have to show all the fields, so none may be dropped to make the rest
        // fit.
        EXPECT_EQ(shown.size(), c.fields.size());
    }
}

TEST(ColumnLayout, TextColumnsShareTheRoomLeft)
{
    // Two texts too wide together: the narrower keeps its whole width, the wider takes
    // the rest; numbers keep theirs.
    const FixedWidthMeasure measure;
    const auto fields = fieldsOf({{"N", "I"}, {"Short", "A20"}, {"Long", "A255"}});
    // The long text alone would need 25000 twips, more than even the turned page has, so it must
    // wrap and the page is turned.
    const std::vector<std::vector<std::string>> sample {
        {"123456", std::string(20, 's'), std::string(250, 'l')}};
    const ColumnLayout layout = layoutColumns(fields, sample, measure, A4, 0);
    ASSERT_EQ(layout.bands.size(), 1u);
    const auto& widths = layout.bands[0].widths;
    // Six digits at 100 twips each, plus the padding: the value is wider than the one-letter
    // header and so sets the width.
    EXPECT_EQ(widths[0], 6 * 100 + 2 * CellPadding);
    EXPECT_EQ(widths[1], 20 * 100 + 2 * CellPadding);
    // The wide text may end up to 100 twips, one character, short of the page's edge, but the next
    // check keeps the band from running over it.
    EXPECT_GE(widths[2], A4.turned - widths[0] - widths[1] - 100);
    EXPECT_LE(layout.bands[0].width(), A4.turned);
}

TEST(ColumnLayout, RowsTakeTheLinesOfTheirOwnPageAcross)
{
    // Long texts in the first columns, short ones in the rest: the pages across that hold
    // only short texts keep their rows one line high.
    std::vector<std::pair<std::string, std::string>> specs;
    // Only the first four fields are long. Being first, they fall on the first page across, and
    // the last page holds none of them.
    for (int i = 1; i <= 30; ++i)
        specs.push_back({"Field" + std::to_string(100 + i), i <= 4 ? "A80" : "A12"});
    const auto fields = fieldsOf(specs);
    const auto sample = rowsOf(4, [](std::size_t) {
        std::vector<std::string> row;
        // Seventy-one letters without a blank, so the text can only be broken inside the word.
        for (int i = 1; i <= 30; ++i)
            row.push_back(i <= 4 ? std::string(71, 'w') : "short");
        return row;
    });
    const FixedWidthMeasure measure;
    const ColumnLayout layout = layoutColumns(fields, sample, measure, A4, 0);
    // With one band, front and back would be the same and the comparison below would mean nothing.
    ASSERT_GT(layout.bands.size(), 1u);
    EXPECT_GT(layout.bands.front().rowLines, 1);
    EXPECT_EQ(layout.bands.back().rowLines, 1);
    // The figure for the whole layout is that of its tallest band, here the first.
    EXPECT_EQ(layout.rowLines, layout.bands.front().rowLines);
    // One entry for each sample row on each band, with the bands of a row side by side. Index
    // bands - 1 is thus the first row on the last page, which holds only short texts.
    ASSERT_EQ(layout.sampleLines.size(), sample.size() * layout.bands.size());
    EXPECT_EQ(layout.sampleLines[layout.bands.size() - 1], 1);
}

TEST(ColumnLayout, NumberColumnsShowTheDecimalsTheirValuesNeed)
{
    const auto fields = fieldsOf({{"Total", "N"}, {"Paid", "$"}, {"Count", "I"}, {"Ratio", "N"}});
    const std::vector<std::vector<std::string>> sample {
        {"53724.01", "12.5", "3", "0.333333333333333"}, {"84978.8", "3", "4", "0.5"},
        {"0", "", "5", "1"}, {"", "7", "6", "2"}};
    const FixedWidthMeasure measure;
    const ColumnLayout layout = layoutColumns(fields, sample, measure, A4, 0);
    // Total needs two decimals for 53724.01. Paid shows two although 12.5 needs only one, as it is
    // a money field. Count holds whole numbers and gets none, and the fifteen digits of
    // 0.333333333333333 are cut to the most a column may show.
    EXPECT_EQ(layout.decimals, (std::vector<int> {2, 2, 0, MaxDecimals}));
    // The widest value as it shows, with its decimals, fits its column.
    EXPECT_GE(layout.bands[0].widths[0] - 2 * CellPadding, measure.width("84978.80", false));

    // The column's decimals are a minimum: "0" is filled up to "0.00", while longer values keep
    // their digits up to six, so 2.71828182845905 turns into 2.718282 even where the column asks
    // for two. Values with an exponent pass unchanged, and an empty one stays empty so that a
    // blank does not read as zero.
    struct DecimalsCase {
        const char* display;
        int decimals;
        const char* shown;
    } shown[] = {
        {"84978.8", 2, "84978.80"},
        {"53724.01", 2, "53724.01"},
        {"0", 2, "0.00"},
        {"-3", 1, "-3.0"},
        {"1.2345", 2, "1.2345"}, // more than the column's: every digit stays
        {"0.333333333333333", 6, "0.333333"}, // past the most a column shows: rounded
        {"2.71828182845905", 2, "2.718282"},
        {"1e-07", 2, "1e-07"},
        {"1.5e+20", 2, "1.5e+20"},
        {"", 2, ""},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(withDecimals(c.display, c.decimals), c.shown);
    }
}

TEST(TextWrap, BreaksTextIntoTheLinesThatFit)
{
    const FixedWidthMeasure measure; // 100 twips a character
    // Widths are whole characters times 100. With 900 there is room for nine: "one two" takes
    // seven, and "three four" would take ten, so it is split. The ellipsis counts as a character
    // too: in a line of five, "abcde" gives up its last letter to make room. A letter of two bytes
    // still has the width of one.
    struct WrapCase {
        const char* name;
        std::string text;
        int width;
        int maxLines;
        std::vector<std::string> lines;
    } wraps[] = {
        {"fits", "short text", 1000, 3, {"short text"}},
        {"empty", "", 1000, 3, {""}},
        {"at blanks", "one two three four", 900, 3, {"one two", "three", "four"}},
        {"a long word is broken", "abcdefghijkl", 500, 3, {"abcde", "fghij", "kl"}},
        {"line breaks of the text", "first\r\nsecond\nthird", 1000, 3,
            {"first", "second", "third"}},
        {"a final line break adds no line", "first\n", 1000, 3, {"first"}},
        {"cut with an ellipsis", "one two three four five", 900, 2,
            {"one two", "three\xE2\x80\xA6"}},
        {"a full last line makes room for the ellipsis", "abcdefghij", 500, 1,
            {"abcd\xE2\x80\xA6"}},
        {"code points are not split", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 200, 3,
            {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
        {"tabs read as blanks", "a\tb", 300, 1, {"a b"}},
    };
    for (const auto& c : wraps) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapText(c.text, c.width, measure, false, c.maxLines), c.lines);
        // The count has to agree with the wrapping also when maxLines cuts the text, and for an
        // empty text, which takes one line.
        EXPECT_EQ(linesNeeded(c.text, c.width, measure, false, c.maxLines),
            static_cast<int>(c.lines.size()));
    }
}

} // namespace
