// Catalogue order and descriptions: move the selected row one place up or down (a row
// moves by being deleted and inserted again, its values carried in an array), and edit
// the description of the row selected in the description list.
#include "catalogue/catalogue_form.h"
#include "host/base/text.h"
#include "host/data/tcursor.h"

#include <vector>

namespace catalogue {

void CatalogueForm::moveUp()
{
    delayScreenUpdates(true);
    const int p = m_tableList->selection();
    const std::string name = p > 0 ? m_tableList->value() : std::string();
    int n = m_tableList->count();

    if (!name.empty()) {
        host::data::TCursor catalogue(session());
        if (!catalogue.open(VeltaSelectedTables)) {
            reportCatalogueNotOpened();
        } else if (!catalogue.locate(tables::TblName, name)) {
            msgStop("Move Error", "Unable to move, " + name + ", up the list.");
        } else if (catalogue.recNo() > 1) {
            std::vector<host::data::Value> row;
            catalogue.copyToArray(row);
            catalogue.edit();
            catalogue.deleteRecord();
            // The cursor now stands on the row below, or on the row above when the last
            // row went; either way the row goes back in before the row that was above it.
            if (p != n)
                catalogue.priorRecord();
            catalogue.insertBeforeRecord();
            catalogue.copyFromArray(row);
            catalogue.endEdit();
        }
    }
    updateLists();

    n = m_tableList->count();
    const int row = p >= 2 && p <= n ? p - 1 : 1;
    selectRow(*m_tableList, row);
    selectRow(*m_descList, row);
    m_tableField->moveTo();
    delayScreenUpdates(false);
}

void CatalogueForm::moveDown()
{
    delayScreenUpdates(true);
    const int p = m_tableList->selection();
    const std::string name = p > 0 ? m_tableList->value() : std::string();

    if (!name.empty()) {
        host::data::TCursor catalogue(session());
        if (!catalogue.open(VeltaSelectedTables)) {
            reportCatalogueNotOpened();
        } else if (!catalogue.locate(tables::TblName, name)) {
            msgStop("Move Error", "Unable to move, " + name + ", Down the list.");
        } else if (catalogue.recNo() < catalogue.nRecords()) {
            std::vector<host::data::Value> row;
            catalogue.copyToArray(row);
            catalogue.edit();
            catalogue.deleteRecord();
            catalogue.insertAfterRecord();
            catalogue.copyFromArray(row);
            catalogue.endEdit();
        }
    }
    updateLists();

    const int n = m_tableList->count();
    const int row = p >= 1 ? (p + 1 > n ? n : p + 1) : 1;
    selectRow(*m_tableList, row);
    selectRow(*m_descList, row);
    m_tableField->moveTo();
    delayScreenUpdates(false);
}

void CatalogueForm::modifyDescription()
{
    constexpr std::size_t maxLength = 20;

    const int p = m_descList->selection();
    m_tableList->setSelection(p);
    std::string name;
    if (p > 0) {
        name = m_tableList->item(p);
    } else {
        msgInfo("Problem?",
            "Sorry, but the program can not determine which description cell that you are "
            "trying to modify, try double clicking on the cell.");
    }

    std::string text = view("Description of " + name, m_descList->value());
    if (host::utf8Length(text) > maxLength)
        text = host::utf8Prefix(text, maxLength);

    delayScreenUpdates(true);
    host::data::TCursor catalogue(session());
    if (!catalogue.open(VeltaSelectedTables)) {
        reportCatalogueNotOpened();
    } else if (catalogue.locate(tables::TblName, name)) {
        catalogue.edit();
        catalogue.setValue(tables::TblDesc, text);
        catalogue.endEdit();
    } else {
        msgStop("Description Error", "Unable to locate, " + name + ", in the list.");
    }

    updateLists();
    const int n = m_tableList->count();
    const int row = p > 0 ? (p > n ? n : p) : 1;
    selectRow(*m_tableList, row);
    selectRow(*m_descList, row);
    m_descField->moveTo();
    delayScreenUpdates(false);
}

} // namespace catalogue
