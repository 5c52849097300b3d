// The four arrow buttons: catalogue the selected source table or all of them, take the
// selected catalogue row or all rows back to the source list.
#include "catalogue/catalogue_form.h"
#include "host/data/tcursor.h"
#include "query/wait_pointer.h"

#include <vector>

namespace catalogue {

namespace {

/// Appends a catalogue row for the table, with its default description. False when the
/// row is not written (a row that lacks its name is not left pending either).
bool appendCatalogueRow(host::data::TCursor& catalogue, const std::string& name)
{
    catalogue.end();
    if (!catalogue.insertAfterRecord())
        return false;
    if (!catalogue.setValue(tables::TblName, name)
        || !catalogue.setValue(tables::TblDesc, defaultDescription(name))) {
        catalogue.cancelEdit();
        return false;
    }
    return catalogue.postRecord();
}

} // namespace

void CatalogueForm::refuseLongName(const std::string& name) const
{
    msgInfo("Name Too Long",
        "Unable to include, " + name + ", in the list: a table name may have at most "
            + std::to_string(MaxTableNameLength) + " characters.");
}

void CatalogueForm::addOne()
{
    const int p = m_sourceList->selection();
    const int n = m_sourceList->count();
    if (p < 1 || p > n) {
        updateLists();
        return;
    }
    const std::string name = m_sourceList->value();
    if (!fitsCatalogue(name)) {
        refuseLongName(name);
        updateLists();
        return;
    }

    delayScreenUpdates(true);
    m_sourceList->removeItem(p);
    if (p < n) {
        selectRow(*m_sourceList, p);
    } else {
        // The last item went: nothing is selected now.
        m_sourceList->setSelection(0);
        m_sourceField->setValue(host::data::Value());
    }
    if (!name.empty()) {
        host::data::TCursor catalogue(session());
        if (!catalogue.open(VeltaSelectedTables)) {
            reportCatalogueNotOpened();
        } else {
            catalogue.edit();
            appendCatalogueRow(catalogue, name);
            catalogue.endEdit();
        }
    }
    updateLists();
    delayScreenUpdates(false);
}

void CatalogueForm::addAll()
{
    const query::WaitPointer busy(*this);
    delayScreenUpdates(true);
    const int m = m_sourceList->count();
    std::vector<std::string> refused;
    host::data::TCursor catalogue(session());
    if (!catalogue.open(VeltaSelectedTables)) {
        reportCatalogueNotOpened();
    } else {
        catalogue.edit();
        for (int item = 1; item <= m; ++item) {
            const std::string name = m_sourceList->item(item);
            if (name.empty())
                continue;
            if (!fitsCatalogue(name)) {
                refuseLongName(name);
                refused.push_back(name);
                continue;
            }
            if (!appendCatalogueRow(catalogue, name)) {
                // The table takes no row now (a full disk, a lock): this name and the
                // ones after it stay in the source list.
                catalogue.cancelEdit();
                msgStop("File Error", "Unable to include, " + name + ", in the list.");
                for (; item <= m; ++item) {
                    if (!m_sourceList->item(item).empty())
                        refused.push_back(m_sourceList->item(item));
                }
                break;
            }
        }
        catalogue.endEdit();
    }

    m_sourceList->setCount(0);
    for (const auto& name : refused) {
        m_sourceList->setSelection(m_sourceList->count() + 1);
        m_sourceList->setValue(name);
    }
    m_sourceList->setSelection(0);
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
        host::data::TCursor catalogue(session());
        if (!catalogue.open(VeltaSelectedTables)) {
            reportCatalogueNotOpened();
        } else if (catalogue.locate(tables::TblName, name)) {
            catalogue.edit();
            catalogue.deleteRecord();
            catalogue.endEdit();
        } else {
            msgStop("Delete Error", "Unable to remove, " + name + ", from the list.");
        }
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
    host::data::TCursor catalogue(session());
    if (!catalogue.open(VeltaSelectedTables)) {
        reportCatalogueNotOpened();
    } else {
        const int64_t rows = catalogue.nRecords();
        catalogue.edit();
        for (int64_t row = 0; row < rows; ++row) {
            const std::string name = catalogue.value(tables::TblName).display();
            // A row that cannot be deleted stays catalogued, and so do the rows below it.
            if (!catalogue.deleteRecord())
                break;
            if (!name.empty())
                appendToSourceList(name);
        }
        catalogue.endEdit();
    }
    updateLists();
    delayScreenUpdates(false);
}

} // namespace catalogue
