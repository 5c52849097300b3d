#include "runtime.h"

#include "host/base/text.h"
#include "host/data/session.h"
#include "host/report/report.h"
#include "host/ui/module.h"
#include "host/ui/post_failure.h"

#include <algorithm>
#include <dlfcn.h>

namespace host::ui {

struct Runtime::Module {
    void* handle = nullptr;
    const VeltaModuleInfo* info = nullptr;
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
};

class Runtime::DriverReportViewer final : public host::report::ReportViewer {
public:
    explicit DriverReportViewer(Driver& driver)
        : m_driver(driver)
    {
    }
    void showReport(const host::report::Report& report) override { m_driver.showReport(report); }

private:
    Driver& m_driver;
};

Runtime::Runtime(host::data::Session& session, Driver& driver)
    : m_session(session)
    , m_driver(driver)
    , m_reportViewer(std::make_unique<DriverReportViewer>(driver))
{
}

Runtime::~Runtime()
{
    // Forms still open at the end go without their handlers: the host is going away.
    m_forms.clear();
}

host::report::ReportViewer& Runtime::reportViewer()
{
    return *m_reportViewer;
}

std::shared_ptr<Runtime::Module> Runtime::loadModule(std::string_view path, std::string& error)
{
    std::string aliased(path);
    if (aliased.empty() || aliased.front() != ':')
        aliased = ":VELTA:" + aliased;
    auto resolved = m_session.resolve(aliased, ".so");
    if (!resolved || !resolved->exists) {
        error = "no module " + std::string(path);
        return nullptr;
    }
    const std::string file = resolved->full().string();
    if (auto cached = m_modules[file].lock())
        return cached;
    auto module = std::make_shared<Module>();
    module->handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->handle) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + file;
        return nullptr;
    }
    using Entry = const VeltaModuleInfo* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module->handle, VeltaModuleEntry));
    const VeltaModuleInfo* info = entry ? entry() : nullptr;
    if (!info || info->magic != VeltaModuleMagic || info->abi != VeltaModuleAbi || !info->create
        || !info->destroy || !info->name) {
        error = file + " is not a Velta module";
        return nullptr;
    }
    module->info = info;
    m_modules[file] = module;
    return module;
}

void Runtime::registerForm(std::string name, FormFactory factory)
{
    m_factories[toUpper(name)] = std::move(factory);
}

std::shared_ptr<Form> Runtime::openForm(std::string_view path, WinStyle style, std::string& error)
{
    std::string bare(
        path.substr(path.rfind(':') == std::string_view::npos ? 0 : path.rfind(':') + 1));
    if (auto it = m_factories.find(toUpper(bare)); it != m_factories.end()) {
        std::shared_ptr<Form> form = it->second(*this);
        return form ? showOpened(std::move(form), style) : nullptr;
    }
    auto module = loadModule(path, error);
    if (!module)
        return nullptr;
    if (module->info->kind != VeltaFormModule) {
        error = std::string(path) + " is not a form";
        return nullptr;
    }
    auto* raw = static_cast<Form*>(module->info->create(this));
    if (!raw) {
        error = std::string(path) + " made no form";
        return nullptr;
    }
    const VeltaModuleInfo* info = module->info;
    // The module must outlive its form's code: the deleter holds it.
    std::shared_ptr<Form> form(raw, [info, module](Form* f) { info->destroy(f); });
    return showOpened(std::move(form), style);
}

std::shared_ptr<Form> Runtime::showOpened(std::shared_ptr<Form> form, WinStyle style)
{
    m_forms.push_back(form);
    m_driver.formOpened(*form);
    form->runOpen();
    if (style == WinStyle::Default && form->isOpen())
        form->bringToTop();
    syncViews();
    return form;
}

std::shared_ptr<LibraryInstance> Runtime::openLibrary(std::string_view path, std::string& error)
{
    auto module = loadModule(path, error);
    if (!module)
        return nullptr;
    if (module->info->kind != VeltaLibraryModule) {
        error = std::string(path) + " is not a library";
        return nullptr;
    }
    const std::string key = module->info->name;
    if (auto running = m_libraries[key].lock())
        return running;
    auto* raw = static_cast<LibraryInstance*>(module->info->create(this));
    if (!raw) {
        error = std::string(path) + " made no library";
        return nullptr;
    }
    const VeltaModuleInfo* info = module->info;
    std::shared_ptr<LibraryInstance> instance(
        raw, [info, module](LibraryInstance* l) { info->destroy(l); });
    m_libraries[key] = instance;
    return instance;
}

std::vector<Form*> Runtime::forms() const
{
    std::vector<Form*> out;
    for (const auto& form : m_forms)
        out.push_back(form.get());
    return out;
}

Form* Runtime::activeForm() const
{
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it) {
        if ((*it)->isOpen() && (*it)->isShown())
            return it->get();
    }
    return nullptr;
}

void Runtime::formClosed(Form& form)
{
    auto it = std::find_if(
        m_forms.begin(), m_forms.end(), [&](const auto& f) { return f.get() == &form; });
    if (it == m_forms.end())
        return;
    auto keep = *it;
    m_forms.erase(it);
    m_driver.formClosed(form);
}

void Runtime::formShown(Form& form)
{
    auto it = std::find_if(
        m_forms.begin(), m_forms.end(), [&](const auto& f) { return f.get() == &form; });
    if (it == m_forms.end())
        return;
    auto keep = *it;
    m_forms.erase(it);
    m_forms.push_back(keep);
    m_driver.formShown(form);
}

void Runtime::msgStop(std::string_view title, std::string_view text)
{
    m_driver.stopBox(title, text);
}

void Runtime::msgInfo(std::string_view title, std::string_view text)
{
    m_driver.infoBox(title, text);
}

void Runtime::message(std::string_view text)
{
    m_status = std::string(text);
    m_driver.statusChanged(m_status);
}

std::string Runtime::view(std::string_view title, const std::string& initial, bool masked)
{
    return m_driver.prompt(title, initial, masked);
}

void Runtime::showMenuBar(const Menu& menu)
{
    m_menuBar = menu;
    m_driver.menuBarChanged();
}

void Runtime::delayScreenUpdates(bool hold)
{
    m_screenHolds = std::max(0, m_screenHolds + (hold ? 1 : -1));
    m_driver.setScreenUpdates(m_screenHolds == 0);
}

void Runtime::syncViews()
{
    for (const auto& form : std::vector<std::shared_ptr<Form>>(m_forms)) {
        if (!form->isOpen())
            continue;
        for (Binding* binding : form->bindings()) {
            if (binding->isOpen())
                binding->currentRow();
        }
    }
}

bool Runtime::acceptsInput(const Control& control) const
{
    return &control.form() == activeForm() && control.isVisible();
}

bool Runtime::clickButton(Control& button)
{
    InputScope input {*this};
    if (!acceptsInput(button) || button.objectClass() != ObjectClass::Button)
        return false;
    return button.pushButton();
}

namespace {

/// Keys on a list-box field are aimed at the list inside it.
Control* keyTarget(Control* active)
{
    if (auto* field = dynamic_cast<Field*>(active);
        field && field->list() && field->display() == FieldDisplay::ListBox)
        return field->list();
    return active;
}

Field* fieldOf(Control& control)
{
    if (auto* list = dynamic_cast<List*>(&control))
        return list->field();
    return dynamic_cast<Field*>(&control);
}

TableFrame* frameOf(Control* control)
{
    for (Control* c = control; c; c = c->container()) {
        if (auto* frame = dynamic_cast<TableFrame*>(c))
            return frame;
    }
    return nullptr;
}

} // namespace

bool Runtime::pressKey(const KeyPress& key)
{
    InputScope input {*this};
    Form* form = activeForm();
    if (!form)
        return false;
    auto keep = form->shared_from_this();
    Control* target = keyTarget(form->active());
    KeyEvent event(target, key);
    event.setDefaultAction([this, form, target, key] { defaultKey(*form, target, key); });
    form->dispatch(event);
    return true;
}

bool Runtime::focus(Control& control)
{
    InputScope input {*this};
    if (!acceptsInput(control))
        return false;
    Control* target = &control;
    if (auto* list = dynamic_cast<List*>(&control); list && list->field())
        target = list->field();
    return target->moveTo();
}

bool Runtime::selectItem(Control& listOrField, int item)
{
    InputScope input {*this};
    Field* field = fieldOf(listOrField);
    if (!field || !field->list() || !acceptsInput(*field))
        return false;
    List* list = field->list();
    if (item < 1 || item > list->count())
        return false;
    field->moveTo();
    list->setSelection(item);
    field->setValue(list->value());
    return true;
}

bool Runtime::doubleClick(Control& control, int item)
{
    InputScope input {*this};
    if (!acceptsInput(control))
        return false;
    Control* target = &control;
    if (Field* field = fieldOf(control); field && field->list()) {
        if (item > 0 && !selectItem(*field, item))
            return false;
        target = field->list();
    } else if (control.canFocus()) {
        control.moveTo();
    }
    Event event(EventKind::MouseDouble, target);
    control.form().dispatch(event);
    return true;
}

bool Runtime::chooseItem(Field& field, std::string_view text)
{
    InputScope input {*this};
    if (!field.list())
        return false;
    const auto& items = field.list()->items();
    auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end())
        return false;
    return selectItem(field, static_cast<int>(it - items.begin()) + 1);
}

bool Runtime::typeText(Field& field, std::string_view text)
{
    InputScope input {*this};
    if (!acceptsInput(field) || field.isReadOnly())
        return false;
    field.moveTo();
    return field.setValue(host::data::Value(text));
}

bool Runtime::moveToRow(TableFrame& frame, int64_t row)
{
    InputScope input {*this};
    if (!acceptsInput(frame))
        return false;
    if (row < 1 || row > frame.rowCount())
        return false;
    // A record that can't be posted keeps the frame where it stands, and the focus with it.
    Control* active = frame.form().active();
    if (!frame.moveToRow(row))
        return false;
    if (frameOf(active) == &frame)
        return true;
    auto columns = frame.columns();
    auto first
        = std::find_if(columns.begin(), columns.end(), [](Field* f) { return f->canFocus(); });
    if (first != columns.end())
        (*first)->moveTo();
    return true;
}

bool Runtime::hover(Control& control)
{
    InputScope input {*this};
    if (!acceptsInput(control))
        return false;
    Event event(EventKind::MouseEnter, &control);
    control.form().dispatch(event);
    return true;
}

std::optional<MenuItem> Runtime::findMenuItem(
    std::string_view menuLabel, std::string_view itemLabel) const
{
    if (!m_menuBar)
        return std::nullopt;
    for (const auto& [label, popUp] : m_menuBar->popUps()) {
        if (label != menuLabel)
            continue;
        for (const auto& item : popUp.items()) {
            if (!item.separator && item.label == itemLabel)
                return item;
        }
    }
    return std::nullopt;
}

bool Runtime::chooseMenu(int id)
{
    InputScope input {*this};
    Form* form = activeForm();
    if (!form || !m_menuBar)
        return false;
    const MenuItem* chosen = nullptr;
    for (const auto& entry : m_menuBar->popUps()) {
        for (const auto& item : entry.second.items()) {
            if (!item.separator && item.id == id)
                chosen = &item;
        }
    }
    if (!chosen || !chosen->isEnabled())
        return false;
    auto keep = form->shared_from_this();
    MenuEvent event(form->active(), id);
    form->dispatch(event);
    return true;
}

bool Runtime::closeBox(Form& form)
{
    InputScope input {*this};
    if (&form != activeForm())
        return false;
    return form.close();
}

void Runtime::closeAll()
{
    while (!m_forms.empty()) {
        auto top = m_forms.back();
        if (!top->close())
            formClosed(*top);
    }
}

void Runtime::defaultKey(Form& form, Control* target, const KeyPress& key)
{
    if (!form.isOpen())
        return;
    const bool plain = !key.alt && !key.control;
    auto* field = dynamic_cast<Field*>(target);
    if (!field && target && target->objectClass() == ObjectClass::List)
        field = static_cast<List*>(target)->field();
    TableFrame* frame = frameOf(target);

    if (key.alt && key.code == vk::F1 + 3) { // Alt+F4 closes the application window
        closeAll();
        return;
    }
    if (key.control && key.code == vk::F1 + 3) {
        form.close();
        return;
    }
    if (key.alt && !key.control && key.vChar().size() == 1 && m_menuBar) {
        for (const auto& [label, popUp] : m_menuBar->popUps()) {
            if (mnemonic(label) == key.vChar()) {
                m_driver.openMenu(label);
                return;
            }
        }
        return;
    }
    if (key.code == vk::Tab || (key.code == vk::Return && plain)) {
        auto order = form.tabOrder();
        if (order.empty())
            return;
        Control* from = field ? static_cast<Control*>(field) : form.active();
        auto it = std::find(order.begin(), order.end(), from);
        std::size_t index = it == order.end() ? 0 : static_cast<std::size_t>(it - order.begin());
        if (key.shift)
            index = (index + order.size() - 1) % order.size();
        else if (it != order.end())
            index = (index + 1) % order.size();
        order[index]->moveTo();
        return;
    }
    if (key.code == vk::F1 + 1 && plain) {
        target->action(ActionId::EditToggleFieldView);
        return;
    }
    if (key.code == vk::Insert && key.control && !key.alt) {
        target->action(ActionId::EditCopySelection);
        return;
    }
    if (frame && key.code == vk::Insert && plain && !key.shift) {
        target->action(ActionId::DataInsertRecord);
        return;
    }
    if (frame && key.code == vk::Delete && key.control) {
        target->action(ActionId::DataDeleteRecord);
        return;
    }
    if (frame && plain && (key.code == vk::Up || key.code == vk::Down)) {
        target->action(key.code == vk::Down ? ActionId::DataNextRecord : ActionId::DataPriorRecord);
        return;
    }
    if (frame && plain && (key.code == vk::Prior || key.code == vk::Next)) {
        int64_t step = frame->rowsInView();
        int64_t row = frame->currentRow() + (key.code == vk::Next ? step : -step);
        frame->moveToRow(std::clamp<int64_t>(row, 1, std::max<int64_t>(1, frame->rowCount())));
        return;
    }
    if (frame && key.code == vk::Escape && plain) {
        target->action(ActionId::DataCancelRecord);
        return;
    }
    if (field && field->list() && plain && (key.code == vk::Up || key.code == vk::Down)) {
        List* list = field->list();
        int next = list->selection() + (key.code == vk::Down ? 1 : -1);
        if (next >= 1 && next <= list->count()) {
            list->setSelection(next);
            field->setValue(list->value());
        }
        return;
    }
    if (!field || field->isReadOnly() || field->list() || !plain)
        return;
    std::string text = field->text();
    if (key.code == vk::Back) {
        if (!text.empty())
            text = utf8Prefix(text, utf8Length(text) - 1);
    } else if (key.code == vk::Delete) {
        text.clear();
    } else if (!key.character.empty()) {
        text += key.character;
    } else {
        return;
    }
    field->setValue(host::data::Value(text));
}

void Runtime::defaultAction(Form& form, Control* target, ActionId id)
{
    if (!form.isOpen() || !target)
        return;
    Binding* binding = target->binding();
    TableFrame* frame = frameOf(target);
    auto* field = dynamic_cast<Field*>(target);
    switch (id) {
    case ActionId::DataPostRecord:
        if (binding) {
            postRecord(*this, *binding);
        } else {
            for (Binding* each : form.bindings())
                postRecord(*this, *each);
        }
        break;
    case ActionId::DataNextRecord:
    case ActionId::DataPriorRecord: {
        const int64_t step = id == ActionId::DataNextRecord ? 1 : -1;
        if (frame) {
            const int64_t row = frame->currentRow() + step;
            if (row >= 1 && row <= frame->rowCount())
                frame->moveToRow(row);
        } else if (binding && postRecords(*this, *binding)) {
            if (step > 0)
                binding->nextRow();
            else
                binding->priorRow();
            changed();
        }
        break;
    }
    case ActionId::DataInsertRecord:
        if (binding)
            binding->insertRecord();
        changed();
        break;
    case ActionId::DataDeleteRecord:
        if (binding)
            binding->deleteRecord();
        changed();
        break;
    case ActionId::DataCancelRecord:
        if (binding)
            binding->cancelRecord();
        changed();
        break;
    case ActionId::EditCopySelection:
        if (field)
            m_driver.setClipboard(field->text());
        break;
    case ActionId::EditToggleFieldView:
        if (field) {
            field->setFieldView(!field->isFieldView());
            changed();
        }
        break;
    }
}

} // namespace host::ui
