// velta qbe: runs a QBE text, or the query that the main form's Query button composes
// from a saved selection (or the rows behind one of its answer's rows), and writes the
// answer as CSV or XLSX, prints its report to PDF, or draws a chart of it as PNG or SVG,
// to standard output or a file; with --about, how the answer was computed.
#include "app/host_options.h"
#include "app/standard_output.h"
#include "app/streamed_csv.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/file/output_file.h"
#include "host/qbe/query.h"
#include "host/qbe/repeated_rows.h"
#include "host/qbe/why_no_rows.h"
#include "host/report/about.h"
#include "host/report/chart.h"
#include "host/report/csv.h"
#include "host/report/drill.h"
#include "host/report/table_export.h"
#include "host/ui/script.h"
#include "query/answer_report.h"
#include "query/composed_errors.h"
#include "query/included_rows.h"
#include "query/selection_query.h"
#include "query/stored_selections.h"

#ifdef VELTA_WITH_QT
#include "app/desktop_loader.h"
#endif

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace app {

namespace {

struct QbeOptions {
    HostOptions host;
    std::string file;
    std::string selection; // a selection file instead of a query text
    std::string answer = ":PRIV:__VELTA.DB";
    std::string format = "csv";
    std::string output; // empty: standard output
    std::string chart; // a chart's kind instead of the answer's rows
    std::string chartX;
    std::vector<std::string> chartY;
    bool explain = false; // --explain: the rows each step of the query keeps
    bool about = false; // --about: how the answer was computed
    std::string aboutFile; // where it goes; empty: standard error
    std::vector<std::string> drill; // "FIELD=VALUE" of the row drilled into
    std::vector<std::string> groupBy;
};

/// What a run wrote: the query that wrote the answer, a cursor on the answer, and what
/// the answer's About block and groups say.
struct Answer {
    host::data::Session& session;
    const host::qbe::Query& query;
    host::data::TCursor& cursor;
    const host::report::ExportExtras& extras;
    const host::report::AnswerContext& context;
};

/// The report of the answer printed to the PDF file `file`, as the report window prints it.
bool printAnswer(const QbeOptions& options, const Answer& answer, const std::filesystem::path& file,
    std::string& error)
{
#ifdef VELTA_WITH_QT
    const host::qt::DesktopModule* module = desktopModule(error);
    if (!module)
        return false;
    host::report::Report report(answer.session, nullptr);
    if (!query::loadAnswerReport(report, options.answer)) {
        error = "cannot load the report :VELTA:VELTARP: " + report.lastError();
        return false;
    }
    report.setAnswer(answer.context);
    host::qt::PrintChoices choices;
    choices.groupBy = options.groupBy;
    return module->printReportToPdf(
        report, file.string(), error,
        [&answer](host::data::TCursor& cursor) { return answer.query.openAnswer(cursor); },
        choices);
#else
    (void)options, (void)answer, (void)file;
    error = "PDF needs the desktop, which this build leaves out (configured with VELTA_QT=OFF)";
    return false;
#endif
}

/// Writes the answer to the file `file`, whole or not at all; the reason in `error`.
bool writeAnswerFile(const QbeOptions& options, const Answer& answer,
    const std::filesystem::path& file, std::string& error)
{
    if (options.format == "pdf")
        return printAnswer(options, answer, file, error);
    const auto format = options.format == "xlsx" ? host::report::ExportFormat::Xlsx
                                                 : host::report::ExportFormat::Csv;
    const host::data::Status exported
        = host::report::exportTable(answer.cursor, format, file, {}, answer.extras);
    error = exported.message();
    return exported.ok();
}

/// Writes the answer to `out` (standard output, or a file that is no regular file: a
/// device, a pipe), which is `shown` in a message; the reason in `error`.
bool writeAnswerTo(const QbeOptions& options, const Answer& answer, std::ostream& out,
    const std::string& shown, std::string& error)
{
    const auto flushed = [&](std::string& reason) {
        if (&out == &std::cout)
            return flushStandardOutput(reason);
        out.flush();
        reason = out ? "" : std::error_code(errno, std::generic_category()).message();
        return static_cast<bool>(out);
    };
    std::string reason;
    if (options.format == "csv") {
        if (host::report::writeCsv(answer.cursor, out) && flushed(reason))
            return true;
        error = out ? "cannot write the answer: " + answer.cursor.status().message()
                    : "cannot write the answer to " + shown + ": " + reason;
        return false;
    }
    // A workbook is a zip file and a PDF file ends in its index: each is written to a
    // file first.
    const auto staged = host::data::files::stagingFile();
    if (!staged.ok()) {
        error = staged.status().message();
        return false;
    }
    const std::filesystem::path& file = *staged;
    bool ok = writeAnswerFile(options, answer, file, error);
    if (ok) {
        std::ifstream in(file, std::ios::binary);
        out << in.rdbuf();
        ok = in && flushed(reason);
        if (!ok)
            error = "cannot write the answer to " + shown + ": " + reason;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return ok;
}

/// True when `output` names a regular file or none: it is written whole or not at all,
/// beside it and renamed over it. A device or a pipe is written to as it is (a rename
/// would replace it).
bool writtenWhole(const std::string& output)
{
    std::error_code ec;
    const auto status = std::filesystem::status(output, ec);
    return ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

/// Writes the answer to standard output or the output file; the reason in `error`.
bool writeAnswer(const QbeOptions& options, const Answer& answer, std::string& error)
{
    if (options.output.empty())
        return writeAnswerTo(options, answer, std::cout, "standard output", error);
    if (writtenWhole(options.output))
        return writeAnswerFile(options, answer, options.output, error);
    std::ofstream out(options.output, std::ios::binary);
    if (!out) {
        error = "cannot write the answer to " + options.output;
        return false;
    }
    return writeAnswerTo(options, answer, out, options.output, error);
}

/// The selection file's rows that the query can still take; nullopt when it can't be
/// read (said on standard error).
std::optional<query::Selection> readSelection(const QbeOptions& options)
{
    std::string error;
    host::data::Session session(options.host.aliases());
    // A name that is no file is looked for among the working set's stored selections.
    std::error_code ec;
    std::optional<query::Selection> selection;
    if (std::filesystem::exists(options.selection, ec)) {
        selection = query::readSelection(options.selection, error);
    } else if (auto stored = query::storedSelection(session, options.selection); stored.ok()) {
        selection = query::parseSelection(stored->document, error);
    } else if (!stored.status().is(host::data::StatusCode::Gone)) {
        error = stored.status().message();
    } else {
        error = "there is no such file, nor a selection of that name in the working set";
    }
    if (!selection) {
        std::cerr << "velta qbe: cannot open the selection " << options.selection << ": " << error
                  << "\n";
        return std::nullopt;
    }
    std::vector<query::LeftOutRow> leftOut;
    selection->rows = query::availableRows(session, selection->rows, leftOut);
    if (!leftOut.empty())
        std::cerr << "velta qbe: " << query::leftOutText(leftOut) << "\n";
    return selection;
}

/// The text that Query composes from the rows, with the links and joins as they stand.
/// Boxes go to standard error in the transcript's form, as for velta compose.
bool composeSelection(const QbeOptions& options, const std::vector<query::SelectionRow>& rows,
    host::report::AnswerContext& answer)
{
    query::ComposerHooks hooks;
    hooks.msgStop = [](std::string_view title, std::string_view box) {
        std::cerr << "stop " << host::ui::quote(title) << ' ' << host::ui::quote(box) << '\n';
    };
    std::string error;
    if (query::composeRows(
            options.host.aliases(), rows, hooks, !options.drill.empty(), answer, error))
        return true;
    if (!error.empty())
        std::cerr << "velta qbe: " << error << "\n";
    return false;
}

bool readText(const std::string& file, std::string& text)
{
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return !std::cin.bad();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

/// Where the answer goes: an alias path (":PRIV:ANSWER.DB") as the engine names tables,
/// anything else a file path as typed, absolute or from the current directory (.DB is
/// added to a name without extension, as for table names).
struct AnswerTarget {
    std::string aliasPath; // empty for a file path
    std::filesystem::path file;
};

AnswerTarget answerTarget(const std::string& given)
{
    if (!given.empty() && given.front() == ':')
        return {given, {}};
    std::filesystem::path file = std::filesystem::absolute(given).lexically_normal();
    if (!file.has_extension())
        file += ".DB";
    return {{}, file};
}

/// The chart the options ask for; false, said on standard error, when --chart saved
/// finds none.
bool chartOf(const QbeOptions& options, host::report::AnswerContext& answer)
{
    if (options.chart.empty())
        return true;
    host::report::ChartSpec spec;
    if (options.chart == "saved") {
        if (!answer.chart) {
            std::cerr << "velta qbe: the selection keeps no chart\n";
            return false;
        }
        spec = *answer.chart;
    } else {
        spec.kind = *host::report::chartKindNamed(options.chart);
    }
    if (!options.chartX.empty())
        spec.x = options.chartX;
    if (!options.chartY.empty())
        spec.y = options.chartY;
    answer.chart = spec;
    return true;
}

/// Writes the answer's chart to the output file.
bool writeChart(const QbeOptions& options, host::data::TCursor& cursor,
    const host::report::AnswerContext& answer, std::string& error)
{
    host::report::ChartData data;
    if (!host::report::chartData(cursor, *answer.chart, data, error))
        return false;
#ifdef VELTA_WITH_QT
    const host::qt::DesktopModule* module = desktopModule(error);
    return module && module->writeChartFile(data, options.output, error);
#else
    error = "charts need the desktop, which this build leaves out (configured with VELTA_QT=OFF)";
    return false;
#endif
}

/// Tells how the answer was computed: to standard error, or to the --about file.
bool writeAbout(const QbeOptions& options, const std::vector<host::report::AboutLine>& lines,
    std::string& error)
{
    const std::string text = host::report::aboutText(lines);
    if (options.aboutFile.empty()) {
        std::cerr << text;
        return true;
    }
    std::ofstream out(options.aboutFile, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        error = "cannot write " + options.aboutFile;
    return static_cast<bool>(out);
}

/// Checks the options that go together; 0 when they fit, else the exit status.
int checkOptions(const QbeOptions& options)
{
    if (options.format != "csv" && options.output.empty() && isatty(STDOUT_FILENO)) {
        std::cerr << "velta qbe: an " << (options.format == "pdf" ? "PDF" : "XLSX")
                  << " answer goes to a file: give --output FILE or redirect standard output\n";
        return 2;
    }
    if (options.file.empty() == options.selection.empty()) {
        std::cerr << "velta qbe: give a query text FILE or --selection FILE\n";
        return 2;
    }
    if (!options.drill.empty() && options.selection.empty()) {
        std::cerr << "velta qbe: --drill takes the rows behind a row of a selection's answer: "
                     "give --selection FILE\n";
        return 2;
    }
    if (!options.chart.empty() && options.format != "pdf") {
        const std::string extension
            = host::toLower(std::filesystem::path(options.output).extension().string());
        if (extension != ".png" && extension != ".svg") {
            std::cerr << "velta qbe: a chart goes to a picture file: give -o FILE.png or "
                         "-o FILE.svg\n";
            return 2;
        }
    }
    if (!options.groupBy.empty() && options.format == "csv") {
        std::cerr << "velta qbe: --group-by prints group totals: give --format pdf or xlsx\n";
        return 2;
    }
    return 0;
}

/// The query text and what made it: from the selection (drilled into when asked), or
/// the text as given.
bool prepareQuery(const QbeOptions& options, host::report::AnswerContext& answer)
{
    if (options.selection.empty()) {
        if (!readText(options.file, answer.queryText)) {
            std::cerr << "velta qbe: cannot read " << options.file << "\n";
            return false;
        }
        answer.workingSet = query::workingSetName(options.host.aliases());
        answer.fields = host::report::answerFieldsOfText(answer.queryText);
        host::data::Session session(options.host.aliases());
        query::readFieldTypes(session, answer.fields);
        return true;
    }
    auto selection = readSelection(options);
    if (!selection)
        return false;
    answer.chart = selection->chart;
    auto fields = query::answerFields(selection->rows);
    if (!options.drill.empty()) {
        std::vector<host::report::GroupValue> values;
        std::string error;
        if (!host::report::drillValuesNamed(fields, options.drill, values, error)) {
            std::cerr << "velta qbe: --drill: " << error << "\n";
            return false;
        }
        fields = host::report::drilledFields(fields, values);
    }
    return composeSelection(options, query::selectionRows(fields), answer);
}

int runQbe(const QbeOptions& options)
{
    std::string error;
    if (!options.host.check(error)) {
        std::cerr << "velta qbe: " << error << "\n";
        return 1;
    }
    if (const int status = checkOptions(options); status != 0)
        return status;
    host::report::AnswerContext context;
    if (!prepareQuery(options, context) || !chartOf(options, context))
        return 1;
    const AnswerTarget answer = answerTarget(options.answer);
    if (std::error_code ec;
        answer.aliasPath.empty() && !std::filesystem::is_directory(answer.file.parent_path(), ec)) {
        std::cerr << "velta qbe: the answer's directory " << answer.file.parent_path().string()
                  << " does not exist\n";
        return 1;
    }
    host::data::Session session(options.host.aliases());
    host::qbe::Query query(session);
    // A CSV answer file is written from its rows as they go into the answer table, where
    // they pass through here, instead of being read back from it afterwards. Standard
    // output is written once the answer is whole, so that a failed run leaves none of it.
    std::unique_ptr<StreamedCsv> streamed;
    if (options.format == "csv" && options.chart.empty() && !options.output.empty()
        && writtenWhole(options.output)) {

        streamed = StreamedCsv::open(options.output, error);
        if (!streamed) {
            std::cerr << "velta qbe: " << error << "\n";
            return 1;
        }
        query.passRowsTo(&streamed->rows());
    }
    context.time = host::report::timeNow();
    const bool ran = query.readFromString(context.queryText)
        && (answer.aliasPath.empty() ? query.executeQBEIntoFile(answer.file)
                                     : query.executeQBE(answer.aliasPath));
    if (!ran && streamed && !streamed->failure().empty()) {
        std::cerr << "velta qbe: " << streamed->failure() << "\n";
        return 1;
    }
    if (!ran) {
        // A text the user wrote is told by line and column, a selection's by its fields.
        std::cerr << "velta qbe: "
                  << (options.selection.empty()
                             ? query.errorMessage()
                             : query::composedError(session, context.queryText, query.lastError()))
                  << "\n";
        return 1;
    }
    // The rows this run wrote, even when another run has renamed its answer over ours.
    host::data::TCursor cursor(session);
    if (!query.openAnswer(cursor)) {
        std::cerr << "velta qbe: cannot read the answer " << options.answer << ": "
                  << cursor.status().message() << "\n";
        return 1;
    }
    // A total that a one-to-many join repeats is said, with the way to the right one.
    {
        host::data::WorkProgress progress;
        std::vector<std::string> warnings;
        host::qbe::QueryError failed;
        if (host::qbe::repeatedTotals(session, context.queryText, progress, warnings, failed)) {
            for (const auto& warning : warnings)
                std::cerr << "velta qbe: " << warning << "\n";
        }
    }
    if (options.explain) {
        host::data::WorkProgress progress;
        host::qbe::WhyNoRows why;
        host::qbe::QueryError failed;
        if (!host::qbe::countSteps(
                session, context.queryText, progress, why, failed, cursor.nRecords())) {
            std::cerr << "velta qbe: the steps were not counted: " << failed.message() << "\n";
            return 1;
        }
        for (const auto& line : host::qbe::stepLines(why))
            std::cerr << "velta qbe: " << line << "\n";
    }
    host::report::ExportExtras extras;
    extras.about = host::report::aboutLines(context, cursor.nRecords());
    extras.queryText = context.queryText;
    extras.groupBy = options.groupBy;
    if (options.about && !writeAbout(options, extras.about, error)) {
        std::cerr << "velta qbe: " << error << "\n";
        return 1;
    }
    const bool written = streamed ? streamed->finish(cursor, error)
        : options.chart.empty() || options.format == "pdf"
        ? writeAnswer(options, {session, query, cursor, extras, context}, error)
        : writeChart(options, cursor, context, error);
    if (!written) {
        std::cerr << "velta qbe: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

void addQbeCommand(CLI::App& app, CommandContext& context)
{
    auto options = std::make_shared<QbeOptions>();
    CLI::App* command = app.add_subcommand("qbe",
        "Run a QBE query text and write the answer as CSV or XLSX, or "
        "print its report to PDF");
    command->footer("The query text: man velta-query (conditions, blanks, patterns, dates, calc "
                    "totals, example elements and joins).\n"
        + command->get_footer());
    auto* file
        = command->add_option("FILE", options->file, "The query text, or - for standard input");
    command
        ->add_option("--selection", options->selection,
            "A selection file the main form saved, or the name of a selection stored in the "
            "working set (velta selection): runs the query that Query composes from its rows, "
            "the links and the joins")
        ->type_name("FILE|NAME")
        ->excludes(file);
    options->host.addTo(*command);
    command
        ->add_option("--answer", options->answer,
            "The answer table: a file path, or an alias path such as :PRIV:ANSWER.DB")
        ->type_name("PATH")
        ->capture_default_str();
    command
        ->add_option(
            "--format", options->format, "csv, xlsx, or pdf: the pages the report window prints")
        ->check(CLI::IsMember({"csv", "xlsx", "pdf"}))
        ->capture_default_str();
    command->add_option("-o,--output", options->output,
        "The file to write the answer to (default: standard output)");
    std::vector<std::string> kinds {"saved"};
    for (const auto kind : host::report::chartKinds())
        kinds.emplace_back(host::report::chartKindName(kind));
    command
        ->add_option("--chart", options->chart,
            "Draw a chart of the answer into the -o file (.png or .svg) instead of its rows; "
            "saved: the chart the selection keeps")
        ->type_name("KIND")
        ->check(CLI::IsMember(kinds));
    command
        ->add_option("--chart-x", options->chartX,
            "The chart's categories (default: the first text or date field)")
        ->type_name("FIELD");
    command
        ->add_option(
            "--chart-y", options->chartY, "The chart's series (default: the number fields)")
        ->type_name("FIELD,...")
        ->delimiter(',');
    auto* about = command
                      ->add_option("--about", options->aboutFile,
                          "Tell how the answer was computed, on standard error or in FILE")
                      ->type_name("[FILE]")
                      ->expected(0, 1);
    command->add_flag("--explain", options->explain,
        "Tell on standard error how many rows each table, each condition and each join keeps, "
        "step by step, and which step left none");
    command
        ->add_option("--drill", options->drill,
            "The rows behind one row of the selection's answer: FIELD=VALUE for each of its "
            "group fields (repeatable)")
        ->type_name("FIELD=VALUE");
    command
        ->add_option("--group-by", options->groupBy,
            "Group the rows by these fields, with a subtotal per group and a grand total")
        ->type_name("FIELD,...")
        ->delimiter(',');
    command->callback([options, about, &context] {
        options->about = about->count() > 0;
        context.exitCode = runQbe(*options);
    });
}

} // namespace app
