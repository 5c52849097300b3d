// Runs a planned query into its answer table: the rows go into a new file beside the
// answer, which then replaces the old answer in one rename, so that a run that fails
// leaves the previous answer as it was.
#pragma once

#include "host/data/query_storage.h"
#include "host/data/session.h"
#include "host/qbe/images.h"
#include "host/qbe/qbe_error.h"

#include <filesystem>
#include <memory>
#include <string>

namespace host::qbe {

/// Writes the answer of `analysis` to `answerFile`. False, the old answer untouched,
/// with `error` set, when the run fails. `sql` receives the statement run, `written` the
/// answer as written, kept open (see AnswerWriter::written); `passed`, when not null, every
/// row as it goes in (see AnswerWriter::passRowsTo).
bool writeAnswer(data::Session& session, const Analysis& analysis,
    const std::filesystem::path& answerFile, QueryError& error, std::string& sql,
    std::shared_ptr<data::TableHandle>& written, data::AnswerRows* passed = nullptr);

} // namespace host::qbe
