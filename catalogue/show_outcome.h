// An edit's notices shown on a form as its boxes, in order: what the catalogue form and
// the link maintenance form do with the outcome of every edit they make.
#pragma once

#include "catalogue/edit_outcome.h"
#include "host/ui/form.h"

namespace catalogue {

inline void showOutcome(const host::ui::Form& form, const Outcome& outcome)
{
    for (const auto& notice : outcome.notices) {
        if (notice.kind == Notice::Kind::Stop)
            form.msgStop(notice.title, notice.text);
        else
            form.msgInfo(notice.title, notice.text);
    }
}

} // namespace catalogue
