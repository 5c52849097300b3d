// Binding a parsed text to its tables: blocks grouped into images, fields looked up,
// answer columns and their order, alternatives, and the checks on example elements.
#include "host/qbe/images.h"

#include "host/base/text.h"
#include "host/data/query_storage.h"
#include "host/qbe/calc_types.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <system_error>

namespace host::qbe {

// Only the code, place and detail are filled in. A caller with a cause or a second place to
// report, as in bindBlocks and checkElements, sets those members on the result.
QueryError makeError(ErrorCode code, Pos pos, std::string detail)
{
    QueryError error;
    error.code = code;
    error.line = pos.line;
    error.column = pos.column;
    error.detail = std::move(detail);
    return error;
}

// Types in one class may share an example element: a Short field links to a Money field, but a
// Date field does not link to a Timestamp field. A value outside the enumerators counts as Text.
TypeClass typeClass(data::FieldType type)
{
    using data::FieldType;
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return TypeClass::Text;
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement:
        return TypeClass::Number;
    case FieldType::Date:
        return TypeClass::Date;
    case FieldType::Time:
        return TypeClass::Time;
    case FieldType::Timestamp:
        return TypeClass::Timestamp;
    case FieldType::Logical:
        return TypeClass::Logical;
    case FieldType::Binary:
        return TypeClass::Binary;
    }
    return TypeClass::Text;
}

// A calc counts even without a check mark beside it, because buildColumns turns each calc into an
// answer column.
bool ImageRow::hasCheck() const
{
    if (check != CheckKind::None)
        return true;
    return std::any_of(cells.begin(), cells.end(), [](const ImageCell& cell) {
        return cell.cell->check != CheckKind::None || cell.cell->calc;
    });
}

namespace {

std::string typeName(TypeClass type)
{
    switch (type) {
    case TypeClass::Text:
        return "text";
    case TypeClass::Number:
        return "number";
    case TypeClass::Date:
        return "date";
    case TypeClass::Time:
        return "time";
    case TypeClass::Timestamp:
        return "timestamp";
    case TypeClass::Logical:
        return "logical";
    case TypeClass::Binary:
        return "binary";
    }
    return "text";
}

// Does the binding in passes that each rely on the ones before. The block tables filled by
// bindBlocks let buildColumns walk the text again without resolving names a second time.
class Analyser {
public:
    Analyser(const QueryText& query, data::Session& session, Analysis& analysis)
        : m_query(query)
        , m_session(session)
        , m_analysis(analysis)
    {
    }

    // The order matters: rows need bound images, columns need the schemas, ordering needs the
    // finished column names, and the element checks need the choices. The && chain stops at the
    // first pass that fails and leaves its error in place.
    bool run(QueryError& error)
    {
        return bindBlocks(error) && checkRows(error) && buildColumns(error) && orderColumns(error)
            && buildChoices(error) && checkElements(error);
    }

private:
    // One place where an example element stands in a row, either giving the element its values
    // (defining) or being compared with in a condition.
    struct Occurrence {
        std::size_t image = 0;
        std::size_t row = 0;
        std::size_t field = 0;
        bool defining = false;
        std::string name; // upper case: elements match without case
        Pos pos;
        bool onCalc = false; // compared with a calc's value, not the field's
    };

    // Finds or creates the image of each block, then merges the block into it. An image's index
    // follows the first mention of its table, and image 0 later serves as the anchor of the link
    // check.
    bool bindBlocks(QueryError& error)
    {
        std::map<std::string, std::size_t> imageByFile;
        for (const Block& block : m_query.blocks) {
            auto resolved = m_session.resolve(block.table);
            if (!resolved || !resolved->exists) {
                error = makeError(ErrorCode::CannotOpenTable, block.tablePos,
                    resolved ? "There is no table " + block.table + "."
                             : block.table + " is no valid table path.");
                return false;
            }
            // The key is the identity of the resolved table and not the path as written, so two
            // spellings that resolve to the same table share one image.
            const std::string key = resolved->table().identity();
            auto found = imageByFile.find(key);
            std::size_t index = 0;
            if (found == imageByFile.end()) {
                // The limit is tested only when a new table appears; more blocks of a known table
                // cost no image.
                if (m_analysis.images.size() == MaxImages) {
                    error = makeError(ErrorCode::TooManyTables, block.tablePos,
                        "A query joins at most " + std::to_string(MaxImages) + " tables.");
                    return false;
                }
                auto schema = data::readTableSchema(m_session, resolved->table());
                if (!schema.ok()) {
                    const std::string& reason = schema.status().message();
                    error = makeError(ErrorCode::CannotOpenTable, block.tablePos,
                        block.table + " is no table" + (reason.empty() ? "" : ": " + reason) + ".");
                    error.cause = schema.status();
                    return false;
                }
                Image image;
                image.table = block.table;
                image.pos = block.tablePos;
                image.source = resolved->table();
                image.schema = std::move(*schema);
                index = m_analysis.images.size();
                imageByFile.emplace(key, index);
                m_analysis.images.push_back(std::move(image));
            } else {
                index = found->second;
            }
            // The reference into images is used for this call only, since the next new table may
            // move the vector's contents.
            if (!bindBlock(block, m_analysis.images[index], error))
                return false;
            // bindBlock adds one entry to m_blockFields and this adds one to m_blockImage, so both
            // stay indexed by block number.
            m_blockImage.push_back(index);
        }
        return true;
    }

    // Merges one block into its image, row by row at equal positions. Blocks of 2 and 3 rows for
    // one table give an image of 3 rows, the first two holding cells from both blocks.
    bool bindBlock(const Block& block, Image& image, QueryError& error)
    {
        std::vector<std::size_t> fields;
        for (const FieldName& name : block.fields) {
            auto index = image.schema.indexOf(name.name);
            if (!index) {
                error = makeError(ErrorCode::FieldNotFound, name.pos,
                    block.table + " has no field \"" + name.name + "\".");
                return false;
            }
            fields.push_back(*index);
        }
        m_blockFields.push_back(fields);
        // The image only grows; a shorter later block must not drop rows that an earlier one gave.
        if (image.rows.size() < block.rows.size())
            image.rows.resize(block.rows.size());
        for (std::size_t r = 0; r < block.rows.size(); ++r) {
            const Row& row = block.rows[r];
            ImageRow& imageRow = image.rows[r];
            if (imageRow.pos.line == 0)
                imageRow.pos = row.pos;
            // The first block with a mark under the table name decides the kind for the merged
            // row.
            if (imageRow.check == CheckKind::None)
                imageRow.check = row.check;
            // Cell c stands under field name c of the block, so a row must not have more cells
            // than the block has names. The stored pointers lead into the query text's own cells,
            // which therefore must stay unchanged while the analysis is used.
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                if (!row.cells[c].isEmpty())
                    imageRow.cells.push_back(ImageCell {fields[c], &row.cells[c]});
            }
        }
        return true;
    }

    // Collects only elements used as operands of conditions. Elements inside a calc's expression
    // are left out here, and checkChoice looks at them separately.
    static void collectUses(const Cell& cell, std::vector<const Operand*>& uses)
    {
        for (const Disjunction& disjunction : cell.conditions) {
            for (const Condition& condition : disjunction.alternatives) {
                if (condition.operand.kind == Operand::Kind::Element)
                    uses.push_back(&condition.operand);
            }
        }
    }

    // Lists the elements of one image row, cell by cell, with a cell's definitions before its
    // uses. It is built anew on every call, and names are put in upper case here so that callers
    // can compare them directly.
    std::vector<Occurrence> occurrences(std::size_t image, std::size_t row) const
    {
        std::vector<Occurrence> found;
        for (const ImageCell& cell : m_analysis.images[image].rows[row].cells) {
            for (const ElementOccurrence& definition : cell.cell->definitions)
                found.push_back(Occurrence {
                    image, row, cell.field, true, toUpper(definition.name), definition.pos});
            std::vector<const Operand*> uses;
            collectUses(*cell.cell, uses);
            // In a cell with a calc the conditions apply to the calculated value, so its uses are
            // flagged and escape the field type check.
            const bool onCalc = cell.cell->calc.has_value();
            for (const Operand* use : uses)
                found.push_back(Occurrence {
                    image, row, cell.field, false, toUpper(use->element), use->pos, onCalc});
        }
        return found;
    }

    // Two rules are tested: the query as a whole needs at least one answer column, and each row
    // needs either a check or an element. A row holding nothing but a condition such as > 5 fails
    // the second.
    bool checkRows(QueryError& error)
    {
        bool anyCheck = false;
        for (const Image& image : m_analysis.images) {
            for (const ImageRow& row : image.rows)
                anyCheck = anyCheck || row.hasCheck();
        }
        if (!anyCheck) {
            // A text without blocks has no table to point at, so the error gets an empty place.
            // This pass rejects such a text, and the later passes can count on at least one image.
            const Pos pos = m_query.blocks.empty() ? Pos {} : m_query.blocks.front().tablePos;
            error = makeError(
                ErrorCode::NoCheckedFields, pos, "Check at least one field for the answer.");
            return false;
        }
        for (std::size_t i = 0; i < m_analysis.images.size(); ++i) {
            const Image& image = m_analysis.images[i];
            for (std::size_t r = 0; r < image.rows.size(); ++r) {
                if (image.rows[r].hasCheck() || !occurrences(i, r).empty())
                    continue;
                error = makeError(ErrorCode::UnrelatedQuestions, image.rows[r].pos,
                    "This row of " + image.table
                        + " has neither a check mark nor an example element.");
                return false;
            }
        }
        return true;
    }

    // Gathers every check mark and calc as a candidate, merges the candidates that name the same
    // field of the same image, then sorts the columns by where they stand in the text.
    bool buildColumns(QueryError& error)
    {
        // Must run before the candidates are turned into columns, because calcField reads the
        // element types from this map.
        findElementFields();
        struct Candidate {
            std::size_t block, column, field; // column 0: under the table name
            std::size_t image;
            CheckKind kind;
            bool explicitCheck;
            std::string asName;
            const Cell* calcCell = nullptr;
        };
        std::vector<Candidate> candidates;
        for (std::size_t b = 0; b < m_query.blocks.size(); ++b) {
            const Block& block = m_query.blocks[b];
            const std::size_t image = m_blockImage[b];
            for (const Row& row : block.rows) {
                // A mark under the table name stands for every field of the schema. These
                // candidates are not explicit, so a mark in a single field can still override
                // them.
                if (row.check != CheckKind::None) {
                    const auto& fields = m_analysis.images[image].schema.fields;
                    for (std::size_t f = 0; f < fields.size(); ++f)
                        candidates.push_back({b, 0, f, image, row.check, false, {}});
                }
                for (std::size_t c = 0; c < row.cells.size(); ++c) {
                    const Cell& cell = row.cells[c];
                    // A check mark beside a calc adds nothing: the calc is the column.
                    if (cell.calc)
                        candidates.push_back({b, c + 1, m_blockFields[b][c], image,
                            CheckKind::Check, true, cell.asName, &cell});
                    else if (cell.check != CheckKind::None)
                        candidates.push_back(
                            {b, c + 1, m_blockFields[b][c], image, cell.check, true, cell.asName});
                }
            }
        }
        // The kind and name come from the first explicit check of a field, its place
        // from the first place it is checked at.
        std::map<std::pair<std::size_t, std::size_t>, std::size_t> columnOf;
        // This list, m_explicit and the answer columns grow together, one entry each per column,
        // so a single index serves all three until the sort below.
        std::vector<std::pair<std::size_t, std::size_t>>
            placeOf; // (block, column) per answer column
        for (const Candidate& candidate : candidates) {
            if (candidate.calcCell) {
                // Every calc is a column of its own.
                AnswerColumn column;
                column.image = candidate.image;
                column.field = candidate.field;
                column.calcCell = candidate.calcCell;
                // calcField fills in the column's definition from the calc, the field it stands
                // under and the known elements. A failure in it or in findPerImage ends the whole
                // analysis.
                if (!calcField(*candidate.calcCell->calc,
                        m_analysis.images[candidate.image].schema.fields[candidate.field],
                        candidate.asName, m_analysis.elementFields, column.def, error)
                    || !findPerImage(*candidate.calcCell->calc, column, error))
                    return false;
                m_explicit.push_back(true);
                placeOf.emplace_back(candidate.block, candidate.column);
                m_analysis.columns.push_back(std::move(column));
                continue;
            }
            const auto key = std::make_pair(candidate.image, candidate.field);
            auto found = columnOf.find(key);
            if (found == columnOf.end()) {
                AnswerColumn column;
                column.image = candidate.image;
                column.field = candidate.field;
                column.check = candidate.kind;
                column.def = m_analysis.images[candidate.image].schema.fields[candidate.field];
                // The answer stores numbers taken from source rows, which may repeat after a join,
                // so the column must be a plain Long and not number its own rows.
                if (column.def.type == data::FieldType::AutoIncrement)
                    column.def.type = data::FieldType::Long;
                if (!candidate.asName.empty())
                    column.def.name = candidate.asName;
                columnOf.emplace(key, m_analysis.columns.size());
                m_explicit.push_back(candidate.explicitCheck);
                placeOf.emplace_back(candidate.block, candidate.column);
                m_analysis.columns.push_back(std::move(column));
                continue;
            }
            const std::size_t index = found->second;
            // Places compare by block, then by column. A field checked in column 3 of one row and
            // in column 1 of the next row of the same block moves from (b, 3) to (b, 1).
            placeOf[index]
                = std::min(placeOf[index], std::make_pair(candidate.block, candidate.column));
            // Only the first explicit mark replaces what a mark under the table name gave. Later
            // explicit marks of the same field change neither kind nor name.
            if (candidate.explicitCheck && !m_explicit[index]) {
                m_explicit[index] = true;
                m_analysis.columns[index].check = candidate.kind;
                if (!candidate.asName.empty())
                    m_analysis.columns[index].def.name = candidate.asName;
            }
        }
        // The count is taken after merging, so a field checked in several rows counts once.
        if (m_analysis.columns.size() > MaxAnswerColumns) {
            error = makeError(ErrorCode::TooManyFields, Pos {},
                "An answer has at most " + std::to_string(MaxAnswerColumns) + " fields.");
            return false;
        }
        std::vector<std::size_t> order(m_analysis.columns.size());
        std::iota(order.begin(), order.end(), 0);
        // Columns from one mark under a table name all share place (b, 0), so the field index
        // separates them. Calcs under the same field in different rows tie in both, and the stable
        // sort keeps them in row order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (placeOf[a] != placeOf[b])
                return placeOf[a] < placeOf[b];
            // Under one table name: the table's field order.
            return m_analysis.columns[a].field < m_analysis.columns[b].field;
        });
        std::vector<AnswerColumn> sorted;
        for (std::size_t index : order)
            sorted.push_back(m_analysis.columns[index]);
        m_analysis.columns = std::move(sorted);
        // Done after sorting so that the column further left keeps its plain name, and before
        // orderColumns so that the lists can refer to the final names.
        makeNamesDistinct(m_analysis.columns);
        // A single CheckPlus keeps duplicate rows for the whole answer. Calc columns carry the
        // default Check and so do not change this.
        m_analysis.distinct = std::none_of(m_analysis.columns.begin(), m_analysis.columns.end(),
            [](const AnswerColumn& column) { return column.check == CheckKind::CheckPlus; });
        m_analysis.grouped = std::any_of(m_analysis.columns.begin(), m_analysis.columns.end(),
            [](const AnswerColumn& column) { return column.isSummary(); });
        return true;
    }

    /// The image a summary "per TABLE" counts each row of once.
    bool findPerImage(const Calc& calc, AnswerColumn& column, QueryError& error) const
    {
        // Without "per" the column's perImage stays empty and the summary counts rows as they
        // come.
        if (calc.per.empty())
            return true;
        // The table must exist and also be one of the images already bound; the name alone does
        // not bring a new table into the query.
        if (auto resolved = m_session.resolve(calc.per); resolved && resolved->exists) {
            const std::string key = resolved->table().identity();
            for (std::size_t i = 0; i < m_analysis.images.size(); ++i) {
                if (m_analysis.images[i].source.identity() == key) {
                    column.perImage = i;
                    return true;
                }
            }
        }
        error = makeError(ErrorCode::CannotOpenTable, calc.perPos,
            calc.per + " is no table of the query; \"per\" names one whose rows count once.");
        return false;
    }

    /// The field of every element's first defining occurrence, in text order.
    void findElementFields()
    {
        for (const Image& image : m_analysis.images) {
            for (const ImageRow& row : image.rows) {
                for (const ImageCell& cell : row.cells) {
                    for (const ElementOccurrence& definition : cell.cell->definitions)
                        m_analysis.elementFields.emplace(
                            toUpper(definition.name), image.schema.fields[cell.field]);
                }
            }
        }
    }

    /// The answer column a SORT: or FIELDORDER: entry names.
    bool findColumn(const FieldReference& reference, std::size_t& index, QueryError& error) const
    {
        // A reference with a table is first matched against the field's own name in that table, so
        // a renamed column can still be found by it. Calcs are passed over there, as they have
        // only an answer name. If nothing matches, or no table is given, the answer names are
        // searched.
        const auto& columns = m_analysis.columns;
        if (!reference.table.empty()) {
            if (auto resolved = m_session.resolve(reference.table); resolved && resolved->exists) {
                const std::string key = resolved->table().identity();
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const Image& image = m_analysis.images[columns[i].image];
                    if (!columns[i].calcCell && image.source.identity() == key
                        && equalsIgnoreCase(
                            image.schema.fields[columns[i].field].name, reference.field)) {
                        index = i;
                        return true;
                    }
                }
            }
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (equalsIgnoreCase(columns[i].def.name, reference.field)) {
                index = i;
                return true;
            }
        }
        error = makeError(ErrorCode::FieldNotFound, reference.pos,
            "\"" + reference.field + "\" is no checked field of the answer.");
        return false;
    }

    // Turns a list of references into a complete order of the columns: named ones first, the rest
    // after them in their present order. With four columns and references to 2, 0 and 2, the
    // result is 2, 0, 1, 3. The order passed in must start empty.
    bool resolveList(const std::vector<FieldReference>& references, std::vector<std::size_t>& order,
        QueryError& error) const
    {
        std::vector<bool> taken(m_analysis.columns.size(), false);
        for (const FieldReference& reference : references) {
            std::size_t index = 0;
            if (!findColumn(reference, index, error))
                return false;
            // A repeated reference is ignored, since a second entry would duplicate a column in
            // the answer.
            if (!taken[index]) {
                taken[index] = true;
                order.push_back(index);
            }
        }
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (!taken[i])
                order.push_back(i);
        }
        return true;
    }

    // Applies the field order first and resolves the sort list second. The sort indexes refer to
    // positions in the reordered columns, so swapping the steps would make them point at the wrong
    // ones.
    bool orderColumns(QueryError& error)
    {
        std::vector<std::size_t> order;
        if (!resolveList(m_query.fieldOrder, order, error))
            return false;
        std::vector<AnswerColumn> reordered;
        for (std::size_t index : order)
            reordered.push_back(m_analysis.columns[index]);
        m_analysis.columns = std::move(reordered);
        return resolveList(m_query.sort, m_analysis.sortOrder, error);
    }

    // Lists every combination of one row per image. Images with 2 and 3 rows give 2 * 3 = 6
    // choices.
    bool buildChoices(QueryError& error)
    {
        std::size_t count = 1;
        for (const Image& image : m_analysis.images) {
            count *= image.rows.size();
            // Tested after each factor, so the product never grows from more than MaxChoices and
            // many images cannot overflow it.
            if (count > MaxChoices) {
                error = makeError(ErrorCode::TooManyAlternatives, image.pos,
                    "The rows of the tables give more than " + std::to_string(MaxChoices)
                        + " alternatives.");
                return false;
            }
        }
        Choice choice(m_analysis.images.size(), 0);
        // Counts like an odometer with the last image turning fastest: for 2 and 3 rows it gives
        // (0,0), (0,1), (0,2), (1,0), (1,1), (1,2).
        for (std::size_t n = 0; n < count; ++n) {
            m_analysis.choices.push_back(choice);
            for (std::size_t i = choice.size(); i-- > 0;) {
                // Stops at the first image that still has a next row; otherwise the index returns
                // to 0 and the carry goes to the image before. After the last choice all indexes
                // wrap to 0, and that state is not stored.
                if (++choice[i] < m_analysis.images[i].rows.size())
                    break;
                choice[i] = 0;
            }
        }
        return true;
    }

    // Checks types across all rows at once, even rows that never meet in one choice, then checks
    // definitions and links for each choice by itself.
    bool checkElements(QueryError& error)
    {
        // One element stands for values of one kind wherever it occurs.
        std::map<std::string, std::pair<TypeClass, Pos>> typeOf; // and where it stands first
        for (std::size_t i = 0; i < m_analysis.images.size(); ++i) {
            const Image& image = m_analysis.images[i];
            for (std::size_t r = 0; r < image.rows.size(); ++r) {
                for (const Occurrence& occurrence : occurrences(i, r)) {
                    // The field's type says nothing about a calculated value, so such a use takes
                    // no part in the comparison.
                    if (occurrence.onCalc)
                        continue;
                    const TypeClass type = typeClass(image.schema.fields[occurrence.field].type);
                    const std::string& name = occurrence.name;
                    if (type == TypeClass::Binary) {
                        error = makeError(ErrorCode::TypeMismatch, occurrence.pos,
                            "Binary fields can't be linked by example elements.");
                        return false;
                    }
                    // emplace leaves an existing entry alone, so the first occurrence sets the
                    // type and its place becomes the second position reported on a clash.
                    auto [found, added] = typeOf.emplace(name, std::pair {type, occurrence.pos});
                    if (!added && found->second.first != type) {
                        error = makeError(ErrorCode::TypeMismatch, occurrence.pos,
                            "The example element stands for a " + typeName(found->second.first)
                                + " field elsewhere and for a " + typeName(type) + " field here.");
                        error.otherLine = found->second.second.line;
                        error.otherColumn = found->second.second.column;
                        return false;
                    }
                }
            }
        }
        // An element defined in one alternative row may be missing from another, so passing one
        // choice proves nothing for the next.
        for (const Choice& choice : m_analysis.choices) {
            if (!checkChoice(choice, error))
                return false;
        }
        return true;
    }

    // Follows the parents up to the representative of a group of linked images. On the way each
    // visited entry is pointed at its grandparent, which keeps later searches short.
    std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i) const
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }

    // Treats the images as nodes that shared elements connect, and demands that every element is
    // defined and that all images end up in one group.
    bool checkChoice(const Choice& choice, QueryError& error)
    {
        std::map<std::string, std::size_t> definedIn; // element -> image of a definition
        std::vector<Occurrence> all;
        for (std::size_t i = 0; i < choice.size(); ++i) {
            for (Occurrence& occurrence : occurrences(i, choice[i])) {
                // All occurrences are gathered before any is checked, because a use may stand in
                // an earlier image than its definition. Where several images define an element,
                // the first becomes the one the others link to.
                if (occurrence.defining)
                    definedIn.emplace(occurrence.name, i);
                all.push_back(std::move(occurrence));
            }
        }
        std::vector<std::size_t> parent(choice.size());
        std::iota(parent.begin(), parent.end(), 0);
        for (const Occurrence& occurrence : all) {
            auto found = definedIn.find(occurrence.name);
            if (found == definedIn.end()) {
                error = makeError(ErrorCode::UndefinedElement, occurrence.pos,
                    "Write the element alone in a field to give it its values.");
                return false;
            }
            // Joins the two groups; if both are already one, the root is assigned to itself and
            // nothing changes. When image 0 defines X, image 1 uses X and defines Y, and image 2
            // uses Y, all three share one root.
            parent[findRoot(parent, occurrence.image)] = findRoot(parent, found->second);
        }
        // A calc's elements give no join, but each needs its values in every choice.
        for (const AnswerColumn& column : m_analysis.columns) {
            if (!column.calcCell)
                continue;
            for (const Expression::Node& node : column.calc()->expression.nodes) {
                if (node.kind == Expression::Node::Kind::Element
                    && !definedIn.count(toUpper(node.element))) {
                    error = makeError(ErrorCode::UndefinedElement, node.pos,
                        "Write the element alone in a field to give it its values.");
                    return false;
                }
            }
        }
        // Every choice has an entry for image 0, as checkRows has already refused a query without
        // tables.
        const std::size_t root = findRoot(parent, 0);
        for (std::size_t i = 1; i < choice.size(); ++i) {
            if (findRoot(parent, i) == root)
                continue;
            // The message names the first image outside the group of image 0. Others may be
            // unlinked too, but only one error is reported.
            const Image& image = m_analysis.images[i];
            error = makeError(ErrorCode::UnrelatedQuestions, image.rows[choice[i]].pos,
                image.table + " is not linked to " + m_analysis.images[0].table
                    + " by an example element.");
            return false;
        }
        return true;
    }

    // The analyser holds references only, so the query, the session and the analysis must live as
    // long as it does.
    const QueryText& m_query;
    data::Session& m_session;
    Analysis& m_analysis;
    // For each block, in text order, the index of its image.
    std::vector<std::size_t> m_blockImage;
    // For each block, the schema index of each field it names, in the order written.
    std::vector<std::vector<std::size_t>> m_blockFields;
    // For each answer column in order of creation, whether an explicit mark or a calc has set it.
    // It is not rearranged by the sort, so it is of use only while columns are being collected.
    std::vector<bool> m_explicit;
};

} // namespace

// Both results are cleared first, so an object can be used again without traces of the last query.
// After a failure the analysis may be partly filled and only the error is meaningful.
bool analyseQuery(
    const QueryText& query, data::Session& session, Analysis& analysis, QueryError& error)
{
    analysis = Analysis {};
    error = QueryError {};
    return Analyser(query, session, analysis).run(error);
}

// Goes through the columns from left to right, and a name already in use gets the next number.
// Columns Name, name and NAME become Name, name_1 and NAME_2.
void makeNamesDistinct(std::vector<AnswerColumn>& columns)
{
    // Names compare without case; the table engine keeps some for itself.
    std::set<std::string> taken;
    std::map<std::string, int> nextSuffix;
    for (AnswerColumn& column : columns) {
        const std::string base = column.def.name;
        std::string name = base;
        // The counter is kept per base name, so a further duplicate goes on from the last number
        // used instead of trying all from 1 again.
        int& n = nextSuffix[toUpper(base)];
        // A reserved name gets a suffix even at its first appearance. The loop repeats because the
        // name with a suffix may be taken as well.
        while (taken.count(toUpper(name)) || data::isReservedFieldName(name)) {
            const std::string suffix = "_" + std::to_string(++n);
            // The suffix is always added to the base and not to the last attempt, so numbers do
            // not pile up. With a limit of 40, "_9" leaves room for 38 and "_10" for 37.
            const std::size_t room
                = MaxFieldNameLength > suffix.size() ? MaxFieldNameLength - suffix.size() : 0;
            name = utf8Prefix(base, room) + suffix;
        }
        // The final name is recorded, not the base. In Name, name, Name_1 the second column takes
        // name_1, so the third finds its own name in use and becomes Name_1_1.
        taken.insert(toUpper(name));
        column.def.name = name;
    }
}

} // namespace host::qbe
