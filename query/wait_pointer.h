// The wait pointer for the length of a scope: long work shows it, and the arrow comes
// back when the work is done, however the handler ends.
#pragma once

#include "host/ui/form.h"

namespace query {

class WaitPointer {
public:
    explicit WaitPointer(const host::ui::Form& form)
        : m_form(form)
    {
        m_form.setMouseShape(host::ui::MouseShape::Wait);
    }
    ~WaitPointer() { m_form.setMouseShape(host::ui::MouseShape::Arrow); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;

private:
    const host::ui::Form& m_form;
};

} // namespace query
