// The wording of the QBE errors and their message with line and column.
#include "host/qbe/qbe_error.h"

namespace host::qbe {

// Turns an error code, with its place and detail, into the sentence a user reads. message() puts
// line and column in front of reason(), which joins the fixed wording from errorWording() with the
// detail. The wordings are string literals, so a returned view stays valid for the whole run.
std::string_view errorWording(ErrorCode code)
{
    switch (code) {
    case ErrorCode::None:
        return "";
    case ErrorCode::Syntax:
        return "QBE syntax error.";
    case ErrorCode::ExpectingTableName:
        return "Expecting table name.";
    case ErrorCode::ExpectingSeparator:
        return "Expecting a column separator in table header.";
    case ErrorCode::InconsistentColumns:
        return "Expecting consistent number of columns in all rows of table.";
    case ErrorCode::FieldNotFound:
        return "Field not found in table.";
    case ErrorCode::CannotOpenTable:
        return "Cannot open table.";
    case ErrorCode::NoCheckedFields:
        return "Query has no checked fields.";
    case ErrorCode::UnrelatedQuestions:
        return "Query appears to ask two unrelated questions.";
    case ErrorCode::UndefinedElement:
        return "Example element has no defining occurrence.";
    case ErrorCode::ExpressionSyntax:
        return "Syntax error in expression.";
    case ErrorCode::MissingQuote:
        return "Missing right quote.";
    case ErrorCode::TypeMismatch:
        return "Type mismatch in expression.";
    case ErrorCode::NoSuchDate:
        return "Date does not exist.";
    case ErrorCode::TooManyTables:
        return "Query has too many tables.";
    case ErrorCode::TooManyAlternatives:
        return "Query has too many alternative rows.";
    case ErrorCode::TooManyFields:
        return "Query has too many checked fields.";
    case ErrorCode::CannotWriteAnswer:
        return "Cannot write answer table.";
    case ErrorCode::NotRead:
        return "No query has been read.";
    case ErrorCode::Cancelled:
        return "Query cancelled.";
    case ErrorCode::NotHere:
        return "The query can't run where its tables are.";
    }

    // The switch has no default, so a compiler can warn when a new code is given no wording; a
    // value outside the enumeration ends here with an empty text.
    return "";
}

std::string QueryError::message() const
{
    if (line == 0)
        return reason();
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason();
}

std::string QueryError::reason() const
{
    std::string text(errorWording(code));
    // Without a detail the wording stands alone, with no trailing space.
    if (!detail.empty())
        text += " " + detail;
    return text;
}

} // namespace host::qbe
