// The errors a QBE text can give, with their wording, and where in the text they
// were found.
#pragma once

#include "host/data/sql/status.h"

#include <string>
#include <string_view>

namespace host::qbe {

enum class ErrorCode {
    None,
    Syntax, // "QBE syntax error."
    ExpectingTableName, // "Expecting table name."
    ExpectingSeparator, // "Expecting a column separator in table header."
    InconsistentColumns, // "Expecting consistent number of columns in all rows of table."
    FieldNotFound, // "Field not found in table."
    CannotOpenTable, // "Cannot open table."
    NoCheckedFields, // "Query has no checked fields."
    UnrelatedQuestions, // "Query appears to ask two unrelated questions."
    UndefinedElement, // "Example element has no defining occurrence."
    ExpressionSyntax, // "Syntax error in expression."
    MissingQuote, // "Missing right quote."
    TypeMismatch, // "Type mismatch in expression."
    NoSuchDate, // "Date does not exist."
    TooManyTables, // "Query has too many tables."
    TooManyAlternatives, // "Query has too many alternative rows."
    TooManyFields, // "Query has too many checked fields."
    CannotWriteAnswer, // "Cannot write answer table."
    NotRead, // "No query has been read."
    Cancelled, // "Query cancelled."
    NotHere, // the engine planned for can't run the statement; another may (never shown)
};

/// The fixed wording of an error code ("QBE syntax error.").
std::string_view errorWording(ErrorCode code);

/// An error with its place in the text (1-based line and column, in characters; 0 when
/// the error has no place, as for a failure to write the answer) and what was expected.
struct QueryError {
    ErrorCode code = ErrorCode::None;
    int line = 0;
    int column = 0;
    /// For an error two places make, the other: where an example element stands for a
    /// value of another kind before it stands here. 0 when there is none.
    int otherLine = 0;
    int otherColumn = 0;
    std::string detail;
    /// For an answer that could not be written: the table engine's failure, whose code
    /// says what kind it was (a lock, a storage gone, a full disk, ...).
    data::Status cause;

    explicit operator bool() const { return code != ErrorCode::None; }
    /// "line 3, column 14: Field not found in table. CUSTOMER.DB has no field \"Nmae\"."
    std::string message() const;
    /// The same without its place, for one who never saw the text.
    std::string reason() const;
};

} // namespace host::qbe
