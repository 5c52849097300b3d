// A parsed QBE text bound to its tables: every table is one image (all blocks that
// name it, their rows matched by position), with the fields the blocks name, the
// answer columns the check marks give, and the alternatives the rows give.
#pragma once

#include "host/data/session.h"
#include "host/data/table_ref.h"
#include "host/data/values/field.h"
#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host::qbe {

/// An error found at a place in the text.
QueryError makeError(ErrorCode code, Pos pos, std::string detail);

/// What a field's values are, for conditions and example elements.
enum class TypeClass { Text, Number, Date, Time, Timestamp, Logical, Binary };
TypeClass typeClass(data::FieldType type);

/// One cell of an image row: the field it stands under (an index into the table's
/// schema) and its parsed content.
struct ImageCell {
    std::size_t field = 0;
    const Cell* cell = nullptr;
};

struct ImageRow {
    CheckKind check = CheckKind::None; // under the table name: every field
    Pos pos;
    std::vector<ImageCell> cells; // the cells that hold something, in text order

    /// True when the row gives the answer a column: a check mark or a calc.
    bool hasCheck() const;
};

struct Image {
    std::string table; // as first written
    Pos pos;
    data::TableRef source;
    data::TableSchema schema;
    std::vector<ImageRow> rows;
};

struct AnswerColumn {
    std::size_t image = 0;
    std::size_t field = 0; // in the image's schema (a calc: the field it stands under)
    CheckKind check = CheckKind::Check;
    data::FieldDef def; // name and type in the answer table
    const Cell* calcCell = nullptr; // a calculated column: the cell of its calc
    /// A summary "per TABLE": the image whose rows it counts once each.
    std::optional<std::size_t> perImage;

    const Calc* calc() const { return calcCell ? &*calcCell->calc : nullptr; }
    bool isSummary() const { return calcCell && calcCell->calc->summary != Summary::None; }
};

/// One way to read the query: a row of every image (rows of one image are alternatives).
using Choice = std::vector<std::size_t>;

struct Analysis {
    std::vector<Image> images;
    std::vector<AnswerColumn> columns; // in answer order
    std::vector<std::size_t> sortOrder; // indexes into columns, most significant first
    bool distinct = true; // false when a field is checked with CheckPlus
    bool grouped = false; // a column is a summary: the other columns form the groups
    std::vector<Choice> choices;
    /// The field each example element stands for (by its name in upper case).
    std::map<std::string, data::FieldDef> elementFields;
};

/// Limits that keep every accepted query within what one SQL statement can take.
inline constexpr std::size_t MaxImages = 64;
inline constexpr std::size_t MaxChoices = 256;
inline constexpr std::size_t MaxAnswerColumns = 1000;

/// Binds `query` to its tables: opens each table's schema through `session`, checks
/// field names, element definitions and links, and works out the answer columns.
/// `query` must outlive the analysis (cells point into it). False with `error` set on
/// the first fault.
bool analyseQuery(
    const QueryText& query, data::Session& session, Analysis& analysis, QueryError& error);

/// Makes answer column names distinct (without case), shortening a name so that it
/// and its suffix "_n" stay within 40 characters.
void makeNamesDistinct(std::vector<AnswerColumn>& columns);

} // namespace host::qbe
