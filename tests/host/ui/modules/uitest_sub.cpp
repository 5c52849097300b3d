// UITESTB: the sub-form of the runtime's end-to-end session; it reads slot 1 of the
// shared library when it opens and answers through slot 2.
#include "common/hot_key.h"
#include "host/ui/form.h"
#include "host/ui/library.h"
#include "host/ui/module.h"

using namespace host::ui;

namespace {

class SubTestForm final : public Form {
public:
    explicit SubTestForm(Runtime& runtime)
        : Form(runtime, "UITESTB", "Runtime Sub-form", 3000, 2000)
        , m_slots(runtime)
    {
        common::installFormKeyHandler(*this);
        Page& page = addPage("Page");
        // A page's Open comes before that of its controls, so the library is open by the time the
        // handler of Got calls it.
        page.on(EventKind::Open, [this](Event&) { m_slots.open(":VELTA:SLOTLIB"); });
        Field& got = page.addField("Got", {100, 100, 2000, 300});
        got.on(EventKind::Open,
            [this, &got](Event&) { got.setValue(m_slots.call("GetVar1")->display()); });
        page.addButton("AO_Ok", {100, 600, 900, 400}, "Ok")
            .on(EventKind::PushButton, [this](Event&) {
                // The slot is filled before the form closes, because the waiting form reads it as
                // soon as its wait ends with ClosedTrue.
                m_slots.call("SetVar2", {"chosen " + get<Field>("Got").text()});
                close(true);
            });
        // Ends the caller's wait but leaves this form open and slot 2 untouched; closing is then
        // up to the caller.
        page.addButton("VE_Back", {1100, 600, 900, 400}, "Back")
            .on(EventKind::PushButton, [this](Event&) { formReturn(); });
    }

private:
    // A member, because the handlers that open it, read slot 1 and write slot 2 run at different
    // times.
    Library m_slots;
};

} // namespace

VELTA_FORM_MODULE("UITESTB", SubTestForm)
