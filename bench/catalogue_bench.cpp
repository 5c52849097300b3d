// The catalogue form VELTATBS at scale, loaded by name as the host loads it: opening it on
// a working directory of 10,000 tables (all catalogued, or none), and the links rebuild
// its close runs on 50, 200 and 1,000 catalogued tables (1,225, 19,900 and 499,500
// pairs), from no links, with every pair there already, and after Remove all. The peer is
// the sqlite3 shell: reading the catalogue and listing the directory, opening every table
// file in one process, and bringing a copy of the links table into line in two statements.
#include "bench/bench_tables.h"
#include "bench/peer.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/ui/driver.h"
#include "host/ui/runtime.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;
using host::data::Value;

/// A driver that shows nothing: it counts the boxes and the status lines.
class QuietDriver : public host::ui::Driver {
public:
    int64_t boxes = 0, statusLines = 0;
    void stopBox(std::string_view, std::string_view) override { ++boxes; }
    void infoBox(std::string_view, std::string_view) override { ++boxes; }
    std::string prompt(std::string_view, const std::string& initial, bool) override
    {
        return initial;
    }
    void statusChanged(const std::string&) override { ++statusLines; }
    void formOpened(host::ui::Form&) override { }
    void formShown(host::ui::Form&) override { }
    void formClosed(host::ui::Form&) override { }
    void runModal(const std::function<bool()>&) override { }
    void menuBarChanged() override { }
    void openMenu(const std::string&) override { }
    void modelChanged() override { }
    void setScreenUpdates(bool) override { }
    void setMouseShape(host::ui::MouseShape) override { }
    void maximize() override { }
    bool isMaximized() const override { return false; }
    void setClipboard(const std::string&) override { }
    std::string clipboard() const override { return {}; }
    void showReport(const host::report::Report&) override { }
};

std::string tableName(int64_t i)
{
    char name[16];
    std::snprintf(name, sizeof name, "T%05lld.DB", static_cast<long long>(i));
    return name;
}

using Fields = std::vector<std::pair<std::string, std::string>>;
const Fields CatalogueFields {{"TblName", "A12"}, {"TblDesc", "A20"}};
const Fields LinksFields {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}};
const Fields JoinsFields {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}};

/// A working directory: `catalogued` of its tables in the catalogue, `files` table files
/// (none: the catalogue names tables that are not there), and the links and joins when
/// `links` (without them the close's rebuild stops at once: only the opening counts).
class WorkingDirectory {
public:
    WorkingDirectory(int64_t files, int64_t catalogued, bool links)
    {
        auto& t = m_tables;
        t.build("VLTTBLS.DB", CatalogueFields, catalogued, [](int64_t i) {
            return std::vector<Value> {Value(tableName(i)), Value("Table " + std::to_string(i))};
        });
        if (links) {
            t.build("VLTLINKS.DB", LinksFields, 0, nullptr, {"TblName1", "TblName2"});
            t.build("VLTJOINS.DB", JoinsFields, 0, nullptr, {"Seq", "FldLink1", "FldLink2"});
            keepLinks();
        }
        if (files > 0) {
            t.build(tableName(1), {{"Id", "I"}, {"Name", "A20"}}, 1, [](int64_t) {
                return std::vector<Value> {Value(int64_t(1)), Value("one")};
            });
            std::ofstream script(root() / "open_all.sql");
            for (int64_t i = 1; i <= files; ++i) {
                if (i > 1)
                    fs::copy_file(root() / tableName(1), root() / tableName(i));
                script << ".open --readonly '" << (root() / tableName(i)).string()
                       << "'\nSELECT count(*) FROM _velta_fields;\n";
            }
        }
    }
    const fs::path& root() const { return m_tables.root(); }
    host::data::Aliases aliases() const { return {root(), root(), VELTA_MODULE_DIR}; }
    /// Keeps the links table as it is now, to start every run of a rebuild from it.
    void keepLinks() const { copyLinks(root() / "KEPT.LINKS"); }
    /// The links table as it was kept (as it was made, empty, if never).
    void restoreLinks() const
    {
        fs::copy_file(
            root() / "KEPT.LINKS", root() / "VLTLINKS.DB", fs::copy_options::overwrite_existing);
    }
    void copyLinks(const fs::path& to) const
    {
        fs::copy_file(root() / "VLTLINKS.DB", to, fs::copy_options::overwrite_existing);
    }

private:
    bench::BenchTables m_tables;
};

/// The catalogue form opened on the directory, in a session of its own.
class OpenForm {
public:
    explicit OpenForm(const WorkingDirectory& directory)
        : m_session(directory.aliases())
        , m_runtime(m_session, m_driver)
    {
        std::string error;
        m_form = m_runtime.openForm(":VELTA:VELTATBS", host::ui::WinStyle::Default, error);
        if (!m_form) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
    }
    /// Closes the form, which rebuilds the links.
    void close()
    {
        m_form.reset();
        m_runtime.closeAll();
    }
    const QuietDriver& driver() const { return m_driver; }

private:
    host::data::Session m_session;
    QuietDriver m_driver;
    host::ui::Runtime m_runtime;
    std::shared_ptr<host::ui::Form> m_form;
};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::map<std::string, std::unique_ptr<bench::Comparison>>& comparisons()
{
    static std::map<std::string, std::unique_ptr<bench::Comparison>> all;
    return all;
}

bench::Comparison& comparison(const std::string& what)
{
    auto& slot = comparisons()[what];
    if (!slot)
        slot = std::make_unique<bench::Comparison>(what);
    return *slot;
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Opening: 10,000 table files, all of them catalogued or none.
void openOnTenThousand(benchmark::State& state, bool catalogued)
{
    constexpr int64_t Tables = 10000;
    const WorkingDirectory directory(Tables, catalogued ? Tables : 0, false);
    auto& compared = comparison(std::string("catalogue form opened on 10,000 tables, ")
        + (catalogued ? "all catalogued" : "none catalogued"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        OpenForm form(directory);
        const double seconds = since(start);
        state.SetIterationTime(seconds);
        compared.ours(seconds);
        state.PauseTiming();
        form.close();
        state.ResumeTiming();
    }
    // What the form reads: the directory and the catalogue; and, of each table that is
    // not catalogued, whether it opens as one.
    const std::string list = "ls " + quoted(directory.root()) + " >/dev/null && ";
    const std::string peer = catalogued
        ? list + "sqlite3 -readonly " + quoted(directory.root() / "VLTTBLS.DB")
            + " 'SELECT TblName, TblDesc FROM data ORDER BY _velta_pos'"
        : list + "sqlite3 < " + quoted(directory.root() / "open_all.sql");
    for (int i = 0; i < 3; ++i)
        compared.peer(bench::timeCommand(peer));
}
void openAllCatalogued(benchmark::State& state)
{
    openOnTenThousand(state, true);
}
void openNoneCatalogued(benchmark::State& state)
{
    openOnTenThousand(state, false);
}
BENCHMARK(openAllCatalogued)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(openNoneCatalogued)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The close's links rebuild on N catalogued tables: from no links (every pair added),
// again with every pair there (the sweep alone), and after Remove all (every pair goes).
enum class Links { None, Every, EveryButNoTable };

void rebuild(benchmark::State& state, Links start)
{
    const int64_t tables = state.range(0);
    const WorkingDirectory directory(0, tables, true);
    if (start != Links::None) {
        OpenForm form(directory);
        form.close();
        directory.keepLinks();
    }
    if (start == Links::EveryButNoTable) {
        host::data::Session session(directory.aliases());
        host::data::TCursor catalogue(session);
        if (!catalogue.open("VLTTBLS.DB") || !catalogue.empty())
            std::abort();
    }
    const char* what[] = {", from none", ", every pair there", ", none catalogued any more"};
    auto& compared = comparison(
        "links rebuilt on " + std::to_string(tables) + " tables" + what[static_cast<int>(start)]);
    int64_t statusLines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        directory.restoreLinks();
        OpenForm form(directory);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        form.close();
        const double seconds = since(begin);
        state.SetIterationTime(seconds);
        compared.ours(seconds);
        statusLines = form.driver().statusLines;
        if (form.driver().boxes > 0)
            state.SkipWithError("the rebuild showed a box");
    }
    state.counters["pairs"] = static_cast<double>(tables) * static_cast<double>(tables - 1) / 2;
    state.counters["status lines"] = static_cast<double>(statusLines);
    // The peer brings a copy of the links table into line with the same catalogue: the
    // rows naming a table it does not hold go, the pairs it lacks come.
    const fs::path copy = directory.root() / "PEER.LINKS";
    const std::string sql = "ATTACH " + quoted(directory.root() / "VLTTBLS.DB")
        + " AS c; BEGIN; DELETE FROM data WHERE TblName1 NOT IN (SELECT TblName FROM c.data) OR "
          "TblName2 NOT IN (SELECT TblName FROM c.data); INSERT INTO data(TblName1, TblName2, "
          "Seq, _velta_pos) SELECT a.TblName, b.TblName, row_number() OVER (), NULL FROM c.data "
          "a JOIN c.data b ON a.TblName < b.TblName WHERE NOT EXISTS (SELECT 1 FROM data l WHERE "
          "l.TblName1 = a.TblName AND l.TblName2 = b.TblName); COMMIT;";
    for (int i = 0; i < 3; ++i) {
        directory.restoreLinks();
        directory.copyLinks(copy);
        compared.peer(bench::timeCommand("sqlite3 " + quoted(copy) + " \"" + sql + "\""));
    }
}
void rebuildFromNone(benchmark::State& state)
{
    rebuild(state, Links::None);
}
void rebuildAgain(benchmark::State& state)
{
    rebuild(state, Links::Every);
}
void rebuildAfterRemoveAll(benchmark::State& state)
{
    rebuild(state, Links::EveryButNoTable);
}
BENCHMARK(rebuildFromNone)
    ->Arg(50)
    ->Arg(200)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAgain)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAfterRemoveAll)
    ->Arg(200)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [what, compared] : comparisons())
        compared->print();
    return 0;
}
