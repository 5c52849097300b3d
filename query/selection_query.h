// The query of a list of selection rows, composed as the Query button composes it but
// without touching the user's included fields, and what made it (the fields, the join
// field pairs, the text) for the answer's About block. `velta qbe --selection`, its
// drill-down and the main form's drill-down share it.
#pragma once

#include "host/data/session.h"
#include "host/report/answer_context.h"
#include "query/query_composer.h"
#include "query/selection_file.h"

#include <string>
#include <vector>

namespace query {

/// Composes the query of `rows` (already the ones the query can take) with the links and
/// joins of the session's working set. The rows go into an included-fields table of a
/// private directory of its own, whose filters hold any length (a drill-down's value may
/// be longer than a typed filter). False, with the reason in `error`, when the rows
/// can't be written or the text can't be composed (a box the composer shows goes to
/// `hooks` first; `error` is empty then). `drilled`: the rows behind a total, each
/// counted (duplicate rows kept).
bool composeRows(const host::data::Aliases& aliases, const std::vector<SelectionRow>& rows,
    const ComposerHooks& hooks, bool drilled, host::report::AnswerContext& answer,
    std::string& error);

/// The rows as the answer's fields, and back.
std::vector<host::report::AnswerField> answerFields(const std::vector<SelectionRow>& rows);
std::vector<SelectionRow> selectionRows(const std::vector<host::report::AnswerField>& fields);

/// Gives each field the type its table in the working set has for it (left as it is
/// where the table or the field is not there).
void readFieldTypes(host::data::Session& session, std::vector<host::report::AnswerField>& fields);

/// How the working set is shown: the directory, or the server as the user named it.
std::string workingSetName(const host::data::Aliases& aliases);

} // namespace query
