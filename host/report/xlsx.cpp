// The workbook, its formats and worksheets, and one typed cell per value.
#include "host/report/xlsx.h"

#include "host/base/text.h"
#include "host/report/column_layout.h"
#include "host/report/group_totals.h"
#include "host/report/row_sample.h"
#include "host/report/table_rows.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <xlsxwriter.h>

namespace host::report {

namespace {

using data::FieldType;

/// Rows of one worksheet, its header included.
constexpr int64_t SheetRows = LXW_ROW_MAX;
/// Characters in one cell's text.
constexpr std::size_t CellCharacters = 32767;
// In characters, applied after the padding is added: a column of one-letter values still gets 6,
// and one of long texts stops at 80.
constexpr double NarrowestColumn = 6;
constexpr double WidestColumn = 80;

// Frees a workbook that is given up before it is closed, on any of the early returns of write().
// workbook_close() frees the workbook itself, so the pointer has to be released to it and not
// merely lent, or it would be freed twice.
struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

// Reads a fixed-width part of a date or time. from_chars stops at the first character that is no
// digit and still reports success, so the end is compared too: "1x" with length 2 gives no value,
// not 1.
std::optional<int> number(std::string_view text, std::size_t at, std::size_t length)
{
    int value = 0;
    const char* first = text.data() + at;
    auto [end, ec] = std::from_chars(first, first + length, value);
    if (ec != std::errc() || end != first + length)
        return std::nullopt;
    return value;
}

/// The day number spreadsheets give a date (1900-01-01 is 1); none before 1900. The
/// count keeps the 29 February 1900 that the spreadsheet calendar has.
std::optional<double> daySerial(std::string_view date)
{
    const auto year = number(date, 0, 4), month = number(date, 5, 2), day = number(date, 8, 2);
    if (date.size() < 10 || !year || !month || !day || *year < 1900)
        return std::nullopt;
    using namespace std::chrono;
    const sys_days days {std::chrono::year(*year)
        / std::chrono::month(static_cast<unsigned>(*month))
        / std::chrono::day(static_cast<unsigned>(*day))};
    // Counting from 30 December 1899 gives 61 for 1 March 1900, which is the spreadsheet's number
    // once its extra 29 February is counted as 60.
    const sys_days epoch {std::chrono::year(1899) / December / 30};
    double serial = static_cast<double>((days - epoch).count());
    // Before that extra day the count is one too high: 1 January 1900 lies 2 days after the epoch
    // and becomes 1, 28 February 1900 lies 60 days after it and becomes 59. No real date gets 60.
    if (serial < 61)
        serial -= 1;
    return serial;
}

/// The fraction of a day that a time "hh:mm:ss" is.
std::optional<double> timeFraction(std::string_view time)
{
    const auto hour = number(time, 0, 2), minute = number(time, 3, 2), second = number(time, 6, 2);
    if (time.size() < 8 || !hour || !minute || !second)
        return std::nullopt;
    // "12:00:00" is 43200 of 86400 seconds, so 0.5. The double divisor keeps the division from
    // being cut to a whole number.
    return (*hour * 3600 + *minute * 60 + *second) / 86400.0;
}

// One export, run once through write(): the formats are made, the columns measured, then the rows
// written plain or grouped, then the sheet "About", and the workbook closed. The steps share the
// current sheet and row (m_sheet, m_row), which the cell writers use without being told. Each step
// returns false on failure with the reason already in m_error, so callers only pass the false on.
class XlsxWriter {
public:
    XlsxWriter(data::TCursor& cursor, const ExportExtras& extras, std::string& error)
        : m_cursor(cursor)
        , m_extras(extras)
        , m_error(error)
    {
    }

    bool write(const std::filesystem::path& path, const ExportProgress& progress)
    {
        lxw_workbook_options options {};
        // In this mode libxlsxwriter keeps just the current row in memory and flushes it once a
        // later row is written. Cells must therefore be written in row order; going back to an
        // earlier row is not possible.
        options.constant_memory = LXW_TRUE;
        m_workbook.reset(workbook_new_opt(path.c_str(), &options));
        if (!m_workbook)
            return fail("the workbook can't be made");
        // Formats belong to the workbook and are made once here, then shared by all cells that
        // need them; making one per cell would grow the workbook's memory with the table.
        m_bold = workbook_add_format(m_workbook.get());
        format_set_bold(m_bold);
        m_date = numberFormat("yyyy-mm-dd");
        m_time = numberFormat("hh:mm:ss");
        m_timestamp = numberFormat("yyyy-mm-dd hh:mm:ss");
        m_money = numberFormat("#,##0.00");
        m_boldNumber = workbook_add_format(m_workbook.get());
        format_set_bold(m_boldNumber);
        m_boldMoney = numberFormat("#,##0.00");
        format_set_bold(m_boldMoney);
        // Taken before measureColumns(), which makes one width per field, and startSheet(), which
        // writes one heading per field. A field's index here is also its worksheet column.
        m_fields = m_cursor.schema().fields;
        if (!measureColumns())
            return false;
        // startSheet() applies the widths, so measuring has to come first. Grouping is used as
        // soon as one group field is given, which is also what lets writeGroups() take the first
        // of them.
        if (!(m_extras.groupBy.empty() ? writeRows(progress) : writeGroups()))
            return false;
        if (!m_extras.about.empty() && !writeAbout())
            return false;
        // libxlsxwriter writes the file only here; a failure before this point leaves just the
        // in-memory workbook to free. The pointer is released because closing frees the workbook
        // whether it succeeds or not.
        const lxw_error closed = workbook_close(m_workbook.release());
        if (closed != LXW_NO_ERROR)
            return fail(std::string("the workbook can't be written: ") + lxw_strerror(closed));
        return true;
    }

private:
    bool writeRows(const ExportProgress& progress)
    {
        if (!startSheet())
            return false;
        // Counts the rows of the whole export for `progress`, while m_row is the position in the
        // current sheet and starts over with each one.
        int64_t row = 0;
        bool stopped = false; // a failure of ours, said already in m_error
        // The callback ends the reading by returning false. `stopped` tells that case from a read
        // error, so that the cursor's status doesn't replace the reason already set.
        const bool read = forEachRow(m_cursor, [&](const std::vector<data::Value>& values) {
            // Row indexes run from 0 to SheetRows - 1 and the heading takes row 0, so a sheet
            // holds SheetRows - 1 rows of data before the next one is started. Checking before the
            // write keeps an empty extra sheet from following a table that fills its sheet
            // exactly.
            if (m_row == SheetRows && !startSheet())
                return !(stopped = true);
            for (std::size_t c = 0; c < values.size() && c < m_fields.size(); ++c) {
                if (!writeCell(static_cast<lxw_col_t>(c), m_fields[c].type, values[c]))
                    return !(stopped = true);
            }
            ++m_row;
            ++row;
            // fail() returns false, so the expression sets `stopped` to true and returns false to
            // the reader, all in one step.
            if (progress && row % ProgressStep == 0 && !progress(row))
                return !(stopped = !fail("The export was stopped."));
            return true;
        });
        if (!read)
            return fail(m_cursor.status().message());
        return !stopped;
    }

    /// The rows in their groups: a bold header row where a group starts, the detail rows,
    /// a bold subtotal row where it ends and the grand total, each with the outline level
    /// the spreadsheet folds by (a group's own rows one level deeper than its header and
    /// subtotal).
    bool writeGroups()
    {
        // Groups and totals are worked out before the first sheet is made; build() puts its own
        // reason in m_error.
        GroupedRows groups;
        if (!groups.build(m_cursor, m_extras.groupBy, m_error))
            return false;
        if (!startSheet())
            return false;
        // The summary rows stand below their details, the folding buttons beside them.
        worksheet_outline_settings(m_sheet, LXW_TRUE, LXW_TRUE, LXW_FALSE, LXW_FALSE);
        const std::size_t first = groups.groupFields().front();
        for (const GroupLine& line : groups.lines()) {
            if (m_row == SheetRows && !startSheet())
                return false;
            lxw_row_col_options options {};
            // The file format has seven outline levels; deeper groups share the last, so a level
            // of 9 is written as 7.
            options.level = static_cast<uint8_t>(std::min(line.level, 7));
            const bool bold = line.kind != GroupLine::Kind::Detail;
            // The row's format shows in cells that have none of their own, which makes the whole
            // header or subtotal row bold. Rows of level 0 need no outline and keep the defaults.
            if (line.level > 0
                && !check(worksheet_set_row_opt(
                    m_sheet, row(), LXW_DEF_ROW_HEIGHT, bold ? m_bold : nullptr, &options)))
                return false;
            if (line.kind == GroupLine::Kind::Header) {
                // Levels count from 1 and the group fields from 0: a header of level 2 stands in
                // the column of the second group field.
                const std::size_t field
                    = groups.groupFields()[static_cast<std::size_t>(line.level - 1)];
                if (!check(worksheet_write_string(m_sheet, row(), static_cast<lxw_col_t>(field),
                        groups.groupName(line).c_str(), m_bold)))
                    return false;
            } else if (line.kind == GroupLine::Kind::Detail) {
                for (std::size_t c = 0; c < line.values.size() && c < m_fields.size(); ++c) {
                    if (!writeCell(static_cast<lxw_col_t>(c), m_fields[c].type, line.values[c]))
                        return false;
                }
            } else {
                // The grand total belongs to no single group, so its label goes to the first group
                // field's column; a subtotal's label stands under its header.
                const std::size_t field = line.kind == GroupLine::Kind::GrandTotal
                    ? first
                    : groups.groupFields()[static_cast<std::size_t>(line.level - 1)];
                if (!check(worksheet_write_string(m_sheet, row(), static_cast<lxw_col_t>(field),
                        groups.totalLabel(line).c_str(), m_bold)))
                    return false;
                for (std::size_t c = 0; c < m_fields.size(); ++c) {
                    // Just the summed columns get a number. The others stay empty, apart from the
                    // one with the label.
                    if (groups.isSummed(c)
                        && !writeNumber(static_cast<lxw_col_t>(c), line.values[c].number(),
                            m_fields[c].type == FieldType::Money ? m_boldMoney : m_boldNumber))
                        return false;
                }
            }
            ++m_row;
        }
        return true;
    }

    /// The sheet "About": the block's lines, then the query text a line a row.
    bool writeAbout()
    {
        // From here m_sheet points to this sheet, so check(), writeText() and row() work on it;
        // the rows of the answer must all be written by then.
        m_sheet = workbook_add_worksheet(m_workbook.get(), "About");
        if (!m_sheet)
            return fail("the worksheet can't be made");
        worksheet_set_column(m_sheet, 0, 0, 20, nullptr);
        worksheet_set_column(m_sheet, 1, 1, 100, nullptr);
        m_row = 0;
        // Writes one row, label in the first column and text in the second. An empty part writes
        // no cell, but the row is used up all the same, which keeps the blank lines of the query.
        const auto put = [&](const std::string& label, const std::string& text) {
            const bool ok
                = (label.empty()
                      || check(worksheet_write_string(m_sheet, row(), 0, label.c_str(), m_bold)))
                && (text.empty() || writeText(1, text));
            ++m_row;
            return ok;
        };
        if (!put(std::string(AboutTitle), {}))
            return false;
        for (const auto& line : m_extras.about) {
            if (!put(line.label, line.text))
                return false;
        }
        ++m_row;
        std::string label = "Query text";
        std::size_t start = 0;
        const std::string& text = m_extras.queryText;
        // "a\r\nb\n" gives the rows "a" and "b": the carriage return is dropped, and a line break
        // at the very end adds no empty row. With an empty query the loop doesn't run and the
        // label isn't written either.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!put(label, line))
                return false;
            // Only the first line of the query carries the label.
            label.clear();
            start = end + 1;
        }
        return true;
    }

    // Returns false so that a caller can set the reason and leave in one statement. It overwrites
    // an earlier reason, so it must not be called again for a failure already reported.
    bool fail(const std::string& reason)
    {
        m_error = reason;
        return false;
    }

    // The returned format is owned by the workbook; callers may add to it, as the bold money
    // format does, but must not free it.
    lxw_format* numberFormat(const char* text)
    {
        lxw_format* format = workbook_add_format(m_workbook.get());
        format_set_num_format(format, text);
        return format;
    }

    /// Widths in characters, from the header and a sample of the values.
    bool measureColumns()
    {
        std::vector<std::vector<std::string>> sample;
        if (!sampleRows(m_cursor, sample))
            return fail(m_cursor.status().message());
        // The widest sampled value or the heading decides, plus 2 for padding: a heading of 4
        // letters counts 4.4, and with a longest value of 10 characters the column gets 12.
        for (std::size_t c = 0; c < m_fields.size(); ++c) {
            // Bold letters take about a tenth more room.
            double width = static_cast<double>(utf8Length(m_fields[c].name)) * 1.1;
            for (const auto& row : sample) {
                if (c < row.size())
                    width = std::max(width, static_cast<double>(utf8Length(row[c])));
            }
            m_widths.push_back(std::clamp(width + 2, NarrowestColumn, WidestColumn));
        }
        return true;
    }

    /// A worksheet with its column widths, the bold header row and the frozen pane.
    bool startSheet()
    {
        // Sheet names must be unique in a workbook, so the first is "Answer" and the next ones
        // "Answer (2)", "Answer (3)" and so on.
        const std::string name
            = m_sheets == 0 ? "Answer" : "Answer (" + std::to_string(m_sheets + 1) + ")";
        m_sheet = workbook_add_worksheet(m_workbook.get(), name.c_str());
        if (!m_sheet)
            return fail("the worksheet can't be made");
        ++m_sheets;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            worksheet_set_column(m_sheet, column, column, m_widths[c], nullptr);
        }
        // Freezes the one row above row 1, the heading.
        worksheet_freeze_panes(m_sheet, 1, 0);
        for (std::size_t c = 0; c < m_fields.size(); ++c) {
            if (!check(worksheet_write_string(
                    m_sheet, 0, static_cast<lxw_col_t>(c), m_fields[c].name.c_str(), m_bold)))
                return false;
        }
        // The next free row, just below the heading.
        m_row = 1;
        return true;
    }

    // Turns a libxlsxwriter result into the success flag used here, with the library's message as
    // the reason.
    bool check(lxw_error result)
    {
        return result == LXW_NO_ERROR
            || fail(std::string("a cell can't be written: ") + lxw_strerror(result));
    }

    // Cuts a text at the cell limit instead of passing it on whole: libxlsxwriter refuses a longer
    // string, and check() would then fail the export over one cell. The cut counts characters, not
    // bytes.
    bool writeText(lxw_col_t column, const std::string& text)
    {
        if (utf8Length(text) <= CellCharacters)
            return check(worksheet_write_string(m_sheet, row(), column, text.c_str(), nullptr));
        return check(worksheet_write_string(
            m_sheet, row(), column, utf8Prefix(text, CellCharacters).c_str(), nullptr));
    }

    bool writeNumber(lxw_col_t column, double value, lxw_format* format)
    {
        return check(worksheet_write_number(m_sheet, row(), column, value, format));
    }

    // Picks the cell type from the field type. A `break` in the switch means that the value has no
    // typed form and goes on to be written as text; a blank value writes nothing and counts as
    // success.
    bool writeCell(lxw_col_t column, FieldType type, const data::Value& value)
    {
        if (value.isBlank())
            return true;
        if (cellKind(type) == CellKind::Number) {
            // A worksheet has no number for infinity or NaN, so these are written as they display.
            if (!std::isfinite(value.number()))
                return writeText(column, value.display());
            return writeNumber(
                column, value.number(), type == FieldType::Money ? m_money : nullptr);
        }
        const std::string& text = value.text();
        switch (type) {
        case FieldType::Logical:
            return check(worksheet_write_boolean(m_sheet, row(), column, value.logical(), nullptr));
        case FieldType::Date:
            if (const auto day = daySerial(text))
                return writeNumber(column, *day, m_date);
            break;
        case FieldType::Time:
            if (const auto time = timeFraction(text))
                return writeNumber(column, *time, m_time);
            break;
        case FieldType::Timestamp:
            // Needs the full "yyyy-mm-dd hh:mm:ss", 19 characters with the time at index 11.
            // "2024-01-15 12:00:00" is day 45306 plus 0.5, written as 45306.5; anything shorter
            // becomes text.
            if (const auto day = daySerial(text); day && text.size() >= 19) {
                if (const auto time = timeFraction(std::string_view(text).substr(11)))
                    return writeNumber(column, *day + *time, m_timestamp);
            }
            break;
        case FieldType::Binary:
            // Bytes have no cell of their own; the column stays empty.
            return true;
        default: // texts
            break;
        }
        // Text, and dates the spreadsheet calendar does not reach, as they read.
        return writeText(column, value.display());
    }

    lxw_row_t row() const { return static_cast<lxw_row_t>(m_row); }

    data::TCursor& m_cursor;
    const ExportExtras& m_extras;
    std::string& m_error;
    Workbook m_workbook;
    // The sheet being written; owned by the workbook.
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_time = nullptr;
    lxw_format* m_timestamp = nullptr;
    lxw_format* m_money = nullptr;
    lxw_format* m_boldNumber = nullptr;
    lxw_format* m_boldMoney = nullptr;
    std::vector<data::FieldDef> m_fields;
    std::vector<double> m_widths;
    // Answer sheets made so far; "About" is not counted.
    int m_sheets = 0;
    // Zero-based index of the next row to write on m_sheet.
    int64_t m_row = 0;
};

} // namespace

bool writeXlsx(data::TCursor& cursor, const std::filesystem::path& path,
    const ExportProgress& progress, std::string& error, const ExportExtras& extras)
{
    return XlsxWriter(cursor, extras, error).write(path, progress);
}

} // namespace host::report
