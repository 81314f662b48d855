// The window's face: acts on the widgets, falling back to the models only for controls no window shows.
#include "gui/GuiFace.h"

#include "host/HostCallback.h"
#include "host/HostPanelKeys.h"
#include "platform/ABPeoplePickerView.h"
#include "platform/NSWindow.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPageFormat.h"

namespace {
/// The panel's object under `key` as class T, or empty.
template <class T>
std::shared_ptr<T> panelObject(const std::shared_ptr<PDEPanel>& panel, const char* key) {
    if (!panel) return nullptr;
    KVValue v = panel->valueForKey(key);
    // A value of another kind, such as a number, gives nullptr here, and an object that is not a T
    // gives nullptr in the cast, so callers have one case to test.
    auto object = std::get_if<id>(&v);
    return object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
}
}  // namespace

// `panel` is kept as a function and asked at each use, so the face follows a change of panel. The
// handler set here holds `this`, so the face must live as long as the presenter may call it.
GuiFace::GuiFace(GuiDialog& dialog, GuiPresenter& presenter, std::function<std::shared_ptr<PDEPanel>()> panel)
    : dialog_(dialog), presenter_(presenter), panel_(std::move(panel)) {
    // The picker's To button says what it does, beyond its one word.
    presenter_.onModalShown = [this](GuiModalWindow& window) {
        auto controller = panelObject<NSObject>(panel_(), HostPanelKeys::kPickerController);
        KVValue v = controller ? controller->valueForKey(HostPanelKeys::kPickerToButton) : KVValue{};
        auto object = std::get_if<id>(&v);
        auto to = object ? std::dynamic_pointer_cast<NSButton>(*object) : nullptr;
        // This runs for each modal window shown; the description is set only where that window's
        // tree holds the To button.
        if (auto shown = window.tree().find<GuiButton>(to.get())) {
            Glib::Value<Glib::ustring> text;
            // A Glib::Value has to be given its type before it can hold a text.
            text.init(Glib::Value<Glib::ustring>::value_type());
            text.set("Adds the selected number to the fax destinations");
            shown->widget().update_property(Gtk::Accessible::Property::DESCRIPTION, text);
        }
    };
}

template <class T>
T* GuiFace::find(const NSView* view) const {
    // Modal windows are searched from the last to the first, and before the dialog's panel, so a
    // view found in several places is acted on in the latest window.
    for (auto it = presenter_.modalWindows().rbegin(); it != presenter_.modalWindows().rend(); ++it)
        if (T* found = (*it)->tree().template find<T>(view)) return found;
    if (GuiViewTree* tree = dialog_.panelTree()) return tree->template find<T>(view);
    return nullptr;
}

bool GuiFace::edit(const std::shared_ptr<NSTextField>& field, NSRange range, const std::string& text) {
    // The widget's answer is final. When replace returns false the act has failed, and the model
    // is not tried instead; click, pick, selectRows and pickPerson follow the same rule.
    if (auto entry = find<GuiTextEntry>(field.get())) return entry->replace(range, text);
    return HostFace::edit(field, range, text);
}

bool GuiFace::click(const std::shared_ptr<NSButton>& button) {
    if (auto shown = find<GuiButton>(button.get())) return shown->press();
    return HostFace::click(button);
}

bool GuiFace::pick(const std::shared_ptr<NSPopUpButton>& popup, long index) {
    if (auto shown = find<GuiPopup>(popup.get())) return shown->pick(index);
    return HostFace::pick(popup, index);
}

bool GuiFace::selectRows(const std::shared_ptr<NSTableView>& table, const std::vector<std::size_t>& rows) {
    if (auto shown = find<GuiTable>(table.get())) return shown->selectRows(rows);
    return HostFace::selectRows(table, rows);
}

bool GuiFace::pickPerson(const std::shared_ptr<ABPeoplePickerView>& picker, std::optional<std::size_t> person,
                         std::optional<std::size_t> value) {
    if (auto shown = find<GuiPicker>(picker.get())) return shown->pick(person, value);
    return HostFace::pickPerson(picker, person, value);
}

bool GuiFace::choosePaper(PrintDialogHost& host, const std::string& name) {
    // The host decides first, so a refused name leaves the dialog's choice untouched. showPaper
    // then works silently and does not send the paper to the host a second time.
    if (!host.choosePaper(name)) return false;
    dialog_.showPaper(name);
    return true;
}

void GuiFace::paperChanged() {
    // Until setHost has given a host there is no page format to read, and the choice stays as it
    // is.
    if (!host_) return;
    PMPaper paper;
    std::optional<std::string> name;
    // The name is filled only when both calls succeed and the paper has a PPD name. Otherwise it
    // stays absent, and showPaper clears the choice rather than leaving an outdated one.
    if (PMGetPageFormatPaper(host_->jobPageFormat(), &paper) == noErr && paper)
        if (std::string ppdName; PMPaperGetPPDPaperName(paper, &ppdName) == noErr && !ppdName.empty()) name = ppdName;
    dialog_.showPaper(name);
}

void GuiFace::panelShown(const std::shared_ptr<NSWindow>& window) {
    dialog_.showPanel(window ? window->contentView() : nullptr);
    // showPanel has just built a new tree, and the former bindings went with the old one, so the
    // hooks below are set again on each call.
    GuiViewTree* tree = dialog_.panelTree();
    if (!tree) return;
    auto panel = panel_();
    for (const char* key : {HostPanelKeys::kNumberField, HostPanelKeys::kVerifyField})
        if (auto entry = tree->find<GuiTextEntry>(panelObject<NSTextField>(panel, key).get()))
            entry->onEnter = [this] { enterInField(); };
    // With dial restriction on, the next number is typed twice again: after Add the number field has the focus.
    if (auto add = tree->find<GuiButton>(panelObject<NSButton>(panel, HostPanelKeys::kAddButton).get()))
        add->afterPress = [this] {
            // The panel and its tree are looked up when Add is pressed, not captured when it is
            // wired, as either may have been replaced in between.
            auto current = panel_();
            auto verify = panelObject<NSTextField>(current, HostPanelKeys::kVerifyField);
            GuiViewTree* shown = dialog_.panelTree();
            // A hidden verify field means the number is typed once, so the focus stays where it
            // is.
            if (!verify || verify->isHidden() || !shown) return;
            if (auto number =
                    shown->find<GuiTextEntry>(panelObject<NSTextField>(current, HostPanelKeys::kNumberField).get()))
                if (number->acceptsPerson()) number->entry().grab_focus();
        };
}

void GuiFace::enterInField() {
    auto add = panelObject<NSButton>(panel_(), HostPanelKeys::kAddButton);
    // Going through click presses the button's widget where one is shown and falls back to the
    // model otherwise.
    if (add && add->isEnabled()) click(add);
}

void GuiFace::panelDidShow() {
    auto panel = panel_();
    if (!panel || !dialog_.panelTree()) return;
    KVValue output = panel->valueForKey(HostPanelKeys::kOutputBin);
    // The pointer looks into `output`, so that value must stay in a variable for as long as `bin`
    // is read.
    auto bin = std::get_if<long long>(&output);
    // The focus moves only for the value 1; a missing value, another type or another number leaves
    // it alone.
    if (!bin || *bin != 1) return;
    if (auto entry =
            dialog_.panelTree()->find<GuiTextEntry>(panelObject<NSTextField>(panel, HostPanelKeys::kNumberField).get()))
        entry->entry().grab_focus();
}
