// The catalogue form VELTATBS: which working-directory tables the query builder offers,
// in which order and under which description, and the links table kept in step.
#pragma once

#include "catalogue/names.h"
#include "catalogue/show_outcome.h"
#include "host/ui/form.h"

#include <string>
#include <vector>

namespace catalogue {

class CatalogueForm final : public host::ui::Form {
public:
    explicit CatalogueForm(host::ui::Runtime& runtime);

private:
    void buildDesign();
    void attachHandlers();

    // Page methods.
    /// Re-binds TableList and DescList to the catalogue, which refills both in table order.
    void updateLists();
    /// Sets the list's selection to `row` and shows that item in its field; an empty list
    /// or a row past its end selects nothing.
    void selectRow(host::ui::List& list, int row);
    /// Appends the name to the end of the source list and selects it there.
    void appendToSourceList(const std::string& name);
    /// Fills the source list with `names` and selects nothing.
    void setSourceList(const std::vector<std::string>& names);
    void show(const Outcome& outcome) const { showOutcome(*this, outcome); }
    /// The links rebuild, with the wait pointer shown while it runs. It leaves the table
    /// list's selection on its last item, as it always has, but takes the names from the
    /// catalogue itself: another user may have changed it since the list was filled.
    void BuildVeltaLinksTable();

    // Opening.
    void openTableList();
    /// Lists the working directory's tables that are not catalogued; a file that matches
    /// the wildcard but does not open as a table is not offered.
    void openSourceList();

    // The buttons (catalogue_membership.cpp, catalogue_order.cpp; the links button here).
    void addOne();
    void addAll();
    void removeOne();
    void removeAll();
    void moveUp();
    void moveDown();
    void modifyDescription();
    void defineLinks();

    host::ui::Field* m_sourceField = nullptr;
    host::ui::Field* m_tableField = nullptr;
    host::ui::Field* m_descField = nullptr;
    host::ui::List* m_sourceList = nullptr;
    host::ui::List* m_tableList = nullptr;
    host::ui::List* m_descList = nullptr;
};

} // namespace catalogue
