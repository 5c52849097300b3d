// Events that handlers receive, and the host's record and edit actions.
#include "host/ui/event.h"

namespace host::ui {

// The names for insert and delete begin with a lower-case letter, unlike the others, so a
// comparison must keep the case. A value outside the enum gives "?", not null.
const char* actionName(ActionId id)
{
    switch (id) {
    case ActionId::DataPostRecord:
        return "DataPostRecord";
    case ActionId::DataNextRecord:
        return "DataNextRecord";
    case ActionId::DataPriorRecord:
        return "DataPriorRecord";
    case ActionId::DataInsertRecord:
        return "dataInsertRecord";
    case ActionId::DataDeleteRecord:
        return "dataDeleteRecord";
    case ActionId::DataCancelRecord:
        return "DataCancelRecord";
    case ActionId::EditCopySelection:
        return "EditCopySelection";
    case ActionId::EditCutSelection:
        return "EditCutSelection";
    case ActionId::EditPaste:
        return "EditPaste";
    case ActionId::EditToggleFieldView:
        return "EditToggleFieldView";
    }
    return "?";
}

void Event::doDefault()
{
    if (m_defaultDone)
        return;
    // Set before the action runs, so an action that comes back to doDefault() on this event
    // returns at once instead of recursing.
    m_defaultDone = true;
    if (m_defaultAction)
        m_defaultAction();
}

// disableDefault() holds back this call alone: a handler that calls doDefault() itself still gets
// the default.
void Event::finishDefault()
{
    if (!m_defaultDisabled)
        doDefault();
}

} // namespace host::ui
