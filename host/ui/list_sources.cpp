// The lists of the open forms that are filled from a table, following that table when
// another user changes it.
#include "host/ui/runtime.h"

#include <memory>
#include <string>
#include <vector>

namespace host::ui {

namespace {

void collectLists(Control& container, std::vector<List*>& out)
{
    for (const auto& child : container.children()) {
        if (auto* list = dynamic_cast<List*>(child.get()))
            out.push_back(list);
        collectLists(*child, out);
    }
}

} // namespace

void Runtime::followData()
{
    const Form* active = activeForm();
    std::string movedTable;
    bool moved = false;
    for (const auto& form : std::vector<std::shared_ptr<Form>>(m_forms)) {
        if (!form->isOpen())
            continue;
        std::vector<List*> lists;
        collectLists(*form, lists);
        for (List* list : lists) {
            if (list->followDataSource() && form.get() == active) {
                moved = true;
                movedTable = list->dataSourceFile();
            }
        }
    }
    if (moved)
        noteStatus("Another user changed " + movedTable + ": the lists show it as it stands now.");
}

} // namespace host::ui
