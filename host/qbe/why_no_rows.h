// Why an answer is empty, step by step: the rows of each table, then those its
// conditions keep one after the other, then the rows the joins keep as the tables are
// joined one by one, then the whole query; the first step that leaves no row is the one
// that emptied the answer ("No rows: Name = Rokc matches no row of GENRE.DB; nearest
// values: Rock, Rock And Roll"). The counts run on a workspace of their own.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/qbe/qbe_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::qbe {

struct QueryText;

struct CountStep {
    /// "GENRE.DB", "GENRE.DB, Name = Rokc", "ALBUM.DB joined to ARTIST.DB on ArtistId",
    /// "the whole query".
    std::string said;
    int64_t rows = 0;
};

struct WhyNoRows {
    /// The steps counted, up to the first that leaves no row (or all of them).
    std::vector<CountStep> steps;
    /// What emptied the answer; empty when the last step keeps rows.
    std::string reason;
};

/// The steps of `text` (a query the engine reads). `progress` stops the counts. The
/// last step is the whole query: `answerRows` when the caller has run it, else counted.
/// False, with `error`, when the text is refused or a count fails (ErrorCode::Cancelled
/// when stopped).
bool countSteps(data::Session& session, std::string_view text, data::WorkProgress& progress,
    WhyNoRows& why, QueryError& error, int64_t answerRows = -1);

/// "GENRE.DB: 25 rows", one line a step, then the reason when there is one.
std::vector<std::string> stepLines(const WhyNoRows& why);

/// Up to `limit` of `values` nearest to `typed`, without case: those whose beginning is
/// within a small edit distance of it (so "Rokc" finds "Rock" and "Rock And Roll"),
/// nearest first, then shorter, then in byte order.
std::vector<std::string> nearestValues(
    const std::vector<std::string>& values, std::string_view typed, std::size_t limit);

} // namespace host::qbe
