// Form handlers under the fault loop: the main form's Query, the catalogue's Add all, Add
// one, Remove all, the moves and the close that rebuilds the links, the link form's Link
// and Un-Link, each pressed with its 1st, 2nd, 3rd... table call failing. After
// every press the handler has shown a box or ended as a press without faults ends, every
// table reads back whole and sound, and once the forms are gone no cursor or connection
// is left open.
#include "host/data/table.h"
#include "host/ui/form.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/fault_loop.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <tuple>

using host::data::Session;
using host::data::Value;
using host::ui::Form;
using host::ui::Runtime;
using namespace testing_support;

namespace {

const FieldList CatalogueFields {{"TblName", "A12"}, {"TblDesc", "A20"}};
const FieldList LinksFields {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}};
const FieldList JoinsFields {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}};
const Names LinksKey {"TblName1", "TblName2"};
const Names JoinsKey {"Seq", "FldLink1", "FldLink2"};

void makeMusic(Session& session)
{
    makeTable(session, ":WORK:ALBUMS.DB", {{"AlbumId", "I"}, {"Title", "A40"}, {"ArtistId", "I"}},
        {{1, "For Those About To Rock", 1}, {2, "Balls to the Wall", 2},
            {3, "Let There Be Rock", 1}});
    makeTable(session, ":WORK:ARTISTS.DB", {{"ArtistId", "I"}, {"Name", "A40"}},
        {{1, "AC/DC"}, {2, "Accept"}});
}

/// Three catalogued tables (one of them missing) and links that a rebuild changes.
void makeCatalogued(Session& session)
{
    makeMusic(session);
    makeTable(session, ":WORK:VLTTBLS.DB", CatalogueFields,
        {{"ALBUMS.DB", "Albums"}, {"ARTISTS.DB", "Artists"}, {"GENRES.DB", "Genres"}});
    makeTable(session, ":WORK:VLTLINKS.DB", LinksFields,
        {{"ALBUMS.DB", "ARTISTS.DB"}, {"ALBUMS.DB", "TRACKS.DB"}}, LinksKey);
    makeTable(session, ":WORK:VLTJOINS.DB", JoinsFields, {{1, "ArtistId", "ArtistId"}}, JoinsKey);
}

struct Handler {
    const char* id; // a test name
    const char* module; // the form pressed on
    std::function<void(Session&)> makeTables;
    /// What the user does on the form before the press; no table call fails here.
    std::function<void(Runtime&, Form&)> prepare;
    /// The press whose table calls fail; it may run modal steps (the picker's Ok).
    std::function<void(Runtime&, Form&, TestDriver&)> press;
};

const Handler handlers[] = {
    {"Query", ":VELTA:VELTA",
        [](Session& session) {
            makeMusic(session);
            makeTable(session, ":WORK:VLTTBLS.DB", CatalogueFields,
                {{"ALBUMS.DB", "Albums"}, {"ARTISTS.DB", "Artists"}});
            makeTable(
                session, ":WORK:VLTLINKS.DB", LinksFields, {{"ALBUMS.DB", "ARTISTS.DB"}}, LinksKey);
            makeTable(
                session, ":WORK:VLTJOINS.DB", JoinsFields, {{1, "ArtistId", "ArtistId"}}, JoinsKey);
        },
        [](Runtime& runtime, Form& form) {
            // Albums' Title, and Artists' Name with a filter that is still being typed.
            auto& description = form.get<host::ui::Field>("AT_TableDescription");
            ASSERT_TRUE(runtime.chooseItem(description, "Albums"));
            ASSERT_TRUE(runtime.selectItem(*form.attach("AS_SourceList"), 2));
            ASSERT_TRUE(runtime.clickButton(*form.attach("IncludeAddBtn")));
            ASSERT_TRUE(runtime.chooseItem(description, "Artists"));
            ASSERT_TRUE(runtime.selectItem(*form.attach("AS_SourceList"), 2));
            ASSERT_TRUE(runtime.clickButton(*form.attach("IncludeAddBtn")));
            ASSERT_TRUE(runtime.moveToRow(form.get<host::ui::TableFrame>("VELTASRC"), 2));
            ASSERT_TRUE(runtime.typeText(form.get<host::ui::Field>("AI_FldFilter"), "AC/DC"));
        },
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("AQ_QueryButton"));
        }},
    {"AddAll", ":VELTA:VELTATBS",
        [](Session& session) {
            makeMusic(session);
            makeTable(session, ":WORK:VLTTBLS.DB", CatalogueFields, {});
            makeTable(session, ":WORK:VLTLINKS.DB", LinksFields, {}, LinksKey);
            makeTable(session, ":WORK:VLTJOINS.DB", JoinsFields, {}, JoinsKey);
        },
        [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("IncludeAddAllBtn"));
        }},
    {"MoveUp", ":VELTA:VELTATBS", makeCatalogued, [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.selectItem(*form.attach("TableList"), 3);
            runtime.clickButton(*form.attach("btnUp"));
        }},
    {"MoveDown", ":VELTA:VELTATBS", makeCatalogued, [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("btnDown"));
        }},
    {"AddOne", ":VELTA:VELTATBS", makeCatalogued,
        [](Runtime& runtime, Form& form) {
            ASSERT_TRUE(runtime.selectItem(*form.attach("SourceList"), 2));
        },
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("IncludeAddBtn"));
        }},
    {"RemoveAll", ":VELTA:VELTATBS", makeCatalogued, [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("SourceAddAllBtn"));
        }},
    // The close rebuilds the links: a stale row goes and the new pairs come.
    {"Close", ":VELTA:VELTATBS", makeCatalogued, [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("VE_CloseButton"));
        }},
    {"UnLink", ":VELTA:VELTALK1",
        [](Session& session) {
            makeMusic(session);
            makeTable(
                session, ":WORK:VLTLINKS.DB", LinksFields, {{"ALBUMS.DB", "ARTISTS.DB"}}, LinksKey);
            makeTable(session, ":WORK:VLTJOINS.DB", JoinsFields,
                {{1, "ArtistId", "ArtistId"}, {1, "Title", "Name"}}, JoinsKey);
        },
        [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver&) {
            runtime.clickButton(*form.attach("AU_UnLinkButton"));
        }},
    {"Link", ":VELTA:VELTALK1",
        [](Session& session) {
            makeMusic(session);
            makeTable(
                session, ":WORK:VLTLINKS.DB", LinksFields, {{"ALBUMS.DB", "ARTISTS.DB"}}, LinksKey);
            makeTable(session, ":WORK:VLTJOINS.DB", JoinsFields, {{1, "Title", "Name"}}, JoinsKey);
        },
        [](Runtime&, Form&) {},
        [](Runtime& runtime, Form& form, TestDriver& driver) {
            // In the picker: the third field of the left table, then Ok.
            driver.steps.push_back([&runtime] {
                Form* picker = runtime.activeForm();
                if (!picker || picker->name() != "VELTALK2")
                    return;
                runtime.selectItem(*picker->attach("LeftList"), 3);
                runtime.clickButton(*picker->attach("AO_OKButton"));
            });
            runtime.clickButton(*form.attach("AL_LinkButton"));
        }},
};

void PrintTo(const Handler& handler, std::ostream* out)
{
    *out << handler.id;
}

/// What a press left: the boxes, status lines and forms the user saw, and every table.
struct Outcome {
    std::vector<std::string> seen;
    std::map<std::string, Names> tables; // by ":WORK:NAME" and ":PRIV:NAME"

    bool showedABox() const
    {
        for (const auto& line : seen) {
            if (line.rfind("stop ", 0) == 0 || line.rfind("info ", 0) == 0)
                return true;
        }
        return false;
    }
};

/// One press on a fresh copy of the tables: the form opened, the user's steps taken, the
/// press left to the caller (under a fault plan or not), and what it left read back.
class Trial {
public:
    Trial(const Handler& handler, const TempWorkspace& saved)
        : m_handler(handler)
    {
        copyWorkingSet(saved, m_workspace);
        copyFiles(saved.priv(), m_workspace.priv());
        m_session = std::make_unique<Session>(m_workspace.aliases());
        m_runtime = std::make_unique<Runtime>(*m_session, m_driver);
        std::string error;
        m_form = m_runtime->openForm(handler.module, host::ui::WinStyle::Default, error);
        if (!m_form) {
            ADD_FAILURE() << error;
            return;
        }
        handler.prepare(*m_runtime, *m_form);
        m_driver.seen.clear();
    }

    void press()
    {
        if (m_form)
            m_handler.press(*m_runtime, *m_form, m_driver);
    }

    /// What the press left; then the forms close and nothing may stay open.
    Outcome finish()
    {
        Outcome outcome;
        outcome.seen = m_driver.seen;
        for (const auto& [alias, names] : {std::pair {":WORK:", workingTables(m_workspace)},
                 std::pair {":PRIV:", tableFiles(m_workspace.priv())}}) {
            for (const auto& name : names) {
                Session fresh(m_workspace.aliases());
                std::string error;
                outcome.tables[alias + name] = readWhole(fresh, alias + name, error);
                EXPECT_EQ(error, "");
            }
        }
        m_form.reset();
        m_runtime->closeAll();
        m_runtime.reset();
        m_session.reset();
        m_workspace.forgetSession();
        EXPECT_EQ(host::data::TCursor::openCount(), 0) << "a cursor is left open";
        EXPECT_EQ(host::data::sql::Connection::openCount(), 0) << "a connection is left open";
        return outcome;
    }

private:
    const Handler& m_handler;
    TempWorkspace m_workspace {VELTA_MODULE_DIR, trialDirectory()};
    TestDriver m_driver;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Runtime> m_runtime;
    std::shared_ptr<Form> m_form;
};

class HandlerFaults : public ::testing::TestWithParam<std::tuple<Handler, FaultKind>> { };

} // namespace

TEST_P(HandlerFaults, ShowABoxOrEndAsWithoutFaultsAndLeaveTheTablesSound)
{
    const Handler& handler = std::get<0>(GetParam());
    const FaultKind& kind = std::get<1>(GetParam());
    TempWorkspace saved({}, trialDirectory(), true);
    handler.makeTables(saved.session());

    Outcome expected;
    {
        Trial trial(handler, saved);
        ASSERT_FALSE(HasFatalFailure());
        trial.press();
        expected = trial.finish();
    }
    ASSERT_FALSE(expected.showedABox()) << "the press shows a box without faults";
    ASSERT_FALSE(HasFailure());

    std::unique_ptr<Trial> trial;
    forEachFault(
        kind.plan, [&] { trial = std::make_unique<Trial>(handler, saved); },
        [&] { trial->press(); },
        [&](bool) {
            const Outcome outcome = trial->finish();
            trial.reset();
            if (!outcome.showedABox()) {
                EXPECT_EQ(outcome.seen, expected.seen) << "a failure that shows no box";
                EXPECT_EQ(outcome.tables, expected.tables) << "a failure that shows no box";
            }
            return !HasFailure();
        });
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerFaults,
    ::testing::Combine(::testing::ValuesIn(handlers), ::testing::ValuesIn(faultKinds())),
    [](const ::testing::TestParamInfo<std::tuple<Handler, FaultKind>>& param) {
        return std::string(std::get<0>(param.param).id) + "_" + std::get<1>(param.param).id;
    });
