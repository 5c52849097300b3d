// A workspace with the customer, order and item tables most QBE tests query, and
// helpers that run a query text into an answer and read the answer back.
#pragma once

#include "host/qbe/query.h"
#include "tests/host/qbe/fixture_tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velta::testing {

using testing_support::TempWorkspace;

class QbeTest : public ::testing::Test {
protected:
    QbeTest();

    host::data::Session& session() { return m_workspace.session(); }
    TempWorkspace& workspace() { return m_workspace; }
    std::filesystem::path answerFile() const { return m_workspace.priv() / "ANSWER.DB"; }

    /// Runs `text` into :PRIV:ANSWER.DB; the answer's rows, each value joined by "|".
    /// Fails the test when the query does not run.
    std::vector<std::string> answerRows(const std::string& text);
    /// The first column of answerRows().
    std::vector<std::string> firstColumn(const std::string& text);
    /// Reads `text`; the error when it is refused (code None when it is read).
    host::qbe::QueryError readError(const std::string& text);
    /// On a server's working database, copies the tables written into the working
    /// directory there (answerRows does it before every query).
    void copyTablesToServer();

private:
    TempWorkspace m_workspace;
};

/// "QUERY", the lines given (each followed by LF), "ENDQUERY".
std::string queryText(const std::vector<std::string>& lines);

} // namespace velta::testing
