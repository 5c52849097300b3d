// A QBE query as the forms use it: read a query text, then execute it into an answer
// table. Failures are results, with a message that gives the place in the text.
#pragma once

#include "host/data/session.h"
#include "host/qbe/qbe_error.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace host::data {
class AnswerRows;
class TCursor;
} // namespace host::data

namespace host::qbe {

struct QueryText;

class Query {
public:
    explicit Query(data::Session& session);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    /// Reads a query text. False when it does not parse or does not fit its tables (a
    /// missing table or field, a condition of the wrong type, an undefined example
    /// element, unlinked tables); lastError() then says what and where.
    [[nodiscard]] bool readFromString(std::string_view text);

    /// Runs the query read last into the answer table `answerPath` (":PRIV:__VELTA.DB";
    /// empty: the text's ANSWER: line, else ":PRIV:ANSWER.DB"). True only when the new
    /// answer has replaced the old one; on false the old answer is as it was.
    [[nodiscard]] bool executeQBE(std::string_view answerPath = {});
    /// The same into the file `answerFile`, a path given on a command line: it is taken
    /// as it is, not confined to an alias's directory.
    [[nodiscard]] bool executeQBEIntoFile(const std::filesystem::path& answerFile);

    /// Passes the rows of every run from now on to `rows` too, as they go into the answer
    /// (none: null); `rows` outlives the runs.
    void passRowsTo(data::AnswerRows* rows) { m_passed = rows; }

    const QueryError& lastError() const { return m_error; }
    /// "line 3, column 14: Field not found in table. ..."
    std::string errorMessage() const { return m_error.message(); }
    int errorLine() const { return m_error.line; }
    int errorColumn() const { return m_error.column; }

    /// The file of the last answer written.
    const std::filesystem::path& answerFile() const { return m_answerFile; }
    /// Opens `cursor` on the answer the last run wrote: that file, even when another
    /// run has since replaced it under its name. False when the last run failed.
    [[nodiscard]] bool openAnswer(data::TCursor& cursor) const;
    /// The SQL statement of the last run, for diagnostics.
    const std::string& lastSql() const { return m_sql; }

private:
    /// True when a text was read; else false with the error that says so.
    bool hasText();
    bool executeInto(const std::filesystem::path& file, std::string_view shownPath);

    data::Session& m_session;
    std::unique_ptr<QueryText> m_text;
    QueryError m_error;
    std::filesystem::path m_answerFile;
    std::shared_ptr<data::TableHandle> m_written;
    std::string m_sql;
    data::AnswerRows* m_passed = nullptr;
};

} // namespace host::qbe
