// The links rebuild: a sweep that deletes the links rows naming a table that is no
// longer catalogued, then one row added for every catalogued pair that has none.
#include "catalogue/links_rebuild.h"

#include "catalogue/names.h"
#include "host/data/tcursor.h"
#include "host/ui/form.h"
#include "query/table_pair.h"
#include "query/wait_pointer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace catalogue {

void BuildVeltaLinksTable(host::ui::Form& form, host::ui::List& tableList)
{
    // A sweep over every links row and every pair of catalogued tables.
    const query::WaitPointer busy(form);
    host::data::TCursor links(form.session());
    if (!links.open(LinksTable)) {
        form.msgStop("File Error", "Unable to open the Links Table:" + std::string(LinksTable));
        return;
    }

    std::vector<std::string> names;
    for (int item = 1; item <= tableList.count(); ++item) {
        tableList.setSelection(item);
        names.push_back(tableList.value());
    }
    const auto listed = [&names](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };

    links.edit();
    int64_t examined = 0;
    while (!links.eot()) {
        const std::string first = links.value(tables::TblName1).display();
        const std::string second = links.value(tables::TblName2).display();
        if (listed(first) && listed(second)) {
            links.nextRecord();
        } else {
            form.message("deleting:" + first + "+" + second);
            // A row that cannot be deleted is passed over, so the sweep still ends.
            if (!links.deleteRecord())
                links.nextRecord();
        }
        ++examined;
        form.message(std::to_string(examined));
    }

    for (const auto& first : names) {
        for (const auto& second : names) {
            if (!query::sortsBefore(first, second) || links.qLocate({first, second}))
                continue;
            links.insertRecord();
            links.setValue(tables::TblName1, first);
            links.setValue(tables::TblName2, second);
            links.postRecord();
        }
    }
    links.endEdit();
}

} // namespace catalogue
