// The four arrow buttons: catalogue the selected source table or all of them, take the
// selected catalogue row or all rows back to the source list. A name leaves one list
// only when the catalogue has taken the change.
#include "catalogue/catalogue_edits.h"
#include "catalogue/catalogue_form.h"
#include "query/wait_pointer.h"

#include <vector>

namespace catalogue {

void CatalogueForm::addOne()
{
    const int p = m_sourceList->selection();
    const int n = m_sourceList->count();
    if (p < 1 || p > n) {
        updateLists();
        return;
    }
    const std::string name = m_sourceList->value();

    delayScreenUpdates(true);
    std::vector<std::string> left;
    if (!name.empty())
        show(addTables(session(), {{name, defaultDescription(name)}}, left));
    if (left.empty()) {
        m_sourceList->removeItem(p);
        if (p < n) {
            selectRow(*m_sourceList, p);
        } else {
            // The last item went: nothing is selected now.
            m_sourceList->setSelection(0);
            m_sourceField->setValue(host::data::Value());
        }
    }
    updateLists();
    delayScreenUpdates(false);
}

void CatalogueForm::addAll()
{
    const query::WaitPointer busy(*this);
    delayScreenUpdates(true);
    std::vector<CatalogueRow> tables;
    for (const auto& name : m_sourceList->items())
        tables.push_back({name, defaultDescription(name)});
    std::vector<std::string> left;
    show(addTables(session(), tables, left));
    // What the catalogue did not take stays in the source list.
    setSourceList(left);
    m_sourceField->setValue(host::data::Value());
    updateLists();
    delayScreenUpdates(false);
}

void CatalogueForm::removeOne()
{
    const int p = m_tableList->selection();
    const std::string name = p > 0 ? m_tableList->value() : std::string();

    delayScreenUpdates(true);
    if (!name.empty()) {
        const Outcome outcome = removeTables(session(), {name});
        show(outcome);
        // A name the catalogue no longer holds (or never held) is offered again.
        if (outcome.done() || outcome.status == Status::Refused)
            appendToSourceList(name);
    }
    updateLists();
    delayScreenUpdates(false);

    const int n = m_tableList->count();
    selectRow(*m_tableList, 1);
    if (p > 0)
        selectRow(*m_tableList, p < n ? p : n);
    m_tableField->moveTo();
}

void CatalogueForm::removeAll()
{
    const query::WaitPointer busy(*this);
    delayScreenUpdates(true);
    std::vector<std::string> removed;
    show(removeAllTables(session(), removed));
    for (const auto& name : removed)
        appendToSourceList(name);
    updateLists();
    delayScreenUpdates(false);
}

} // namespace catalogue
