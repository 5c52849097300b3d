// Catalogue order and descriptions: move the selected row one place up or down, and edit
// the description of the row selected in the description list.
#include "catalogue/catalogue_edits.h"
#include "catalogue/catalogue_form.h"

namespace catalogue {

// Selection and name are read before updateLists(), and the target row is worked out after it from
// the new count. Screen updates stay off until both lists have their selection.
void CatalogueForm::moveUp()
{
    delayScreenUpdates(true);
    const int p = m_tableList->selection();
    const std::string name = p > 0 ? m_tableList->value() : std::string();
    if (!name.empty())
        show(moveTable(session(), name, Direction::Up));
    updateLists();

    const int n = m_tableList->count();
    // Row 3 of 5 becomes 2. Row 1, no selection (0) and a row beyond the new count all give 1.
    const int row = p >= 2 && p <= n ? p - 1 : 1;
    selectRow(*m_tableList, row);
    selectRow(*m_descList, row);
    m_tableField->moveTo();
    delayScreenUpdates(false);
}

// Works like moveUp(), with the row clamped at the bottom instead of the top.
void CatalogueForm::moveDown()
{
    delayScreenUpdates(true);
    const int p = m_tableList->selection();
    const std::string name = p > 0 ? m_tableList->value() : std::string();
    if (!name.empty())
        show(moveTable(session(), name, Direction::Down));
    updateLists();

    const int n = m_tableList->count();
    // Row 2 of 5 becomes 3, row 5 of 5 stays 5, and no selection gives 1.
    const int row = p >= 1 ? (p + 1 > n ? n : p + 1) : 1;
    selectRow(*m_tableList, row);
    selectRow(*m_descList, row);
    m_tableField->moveTo();
    delayScreenUpdates(false);
}

void CatalogueForm::modifyDescription()
{
    const int p = m_descList->selection();
    // The two lists run parallel, so the row number from the description list also finds the
    // table's name in the other.
    m_tableList->setSelection(p);
    std::string name;
    if (p > 0) {
        name = m_tableList->item(p);
    } else {
        msgInfo("Problem?",
            "Sorry, but the program can not determine which description cell that you are "
            "trying to modify, try double clicking on the cell.");
    }

    const std::string text
        = viewAtMost("Description of " + name, m_descList->value(), MaxDescriptionLength);
    delayScreenUpdates(true);
    show(describeTable(session(), name, text));

    updateLists();
    const int n = m_tableList->count();
    // The count may have shrunk in updateLists(), so a row past the end falls back to the last
    // one.
    const int row = p > 0 ? (p > n ? n : p) : 1;
    selectRow(*m_tableList, row);
    selectRow(*m_descList, row);
    m_descField->moveTo();
    delayScreenUpdates(false);
}

} // namespace catalogue
