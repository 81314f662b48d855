// The window's face of the script interpreter and of the dialog: a person's acts go to the widgets that show the
// models (typing inserts into the entry, a click activates the button, a row selection selects in the table), and
// the dialog shows the panel's view when the host has it.
#pragma once

#include "gui/GuiDialog.h"
#include "gui/GuiPresenter.h"
#include "host/HostFace.h"

class PDEPanel;

class GuiFace : public HostFace {
public:
    /// A face on `dialog` and the modal windows of `presenter`; `panel` tells which panel the session drives.
    GuiFace(GuiDialog& dialog, GuiPresenter& presenter, std::function<std::shared_ptr<PDEPanel>()> panel);

    bool edit(const std::shared_ptr<NSTextField>& field, NSRange range, const std::string& text) override;
    bool click(const std::shared_ptr<NSButton>& button) override;
    bool pick(const std::shared_ptr<NSPopUpButton>& popup, long index) override;
    bool selectRows(const std::shared_ptr<NSTableView>& table, const std::vector<std::size_t>& rows) override;
    bool pickPerson(const std::shared_ptr<ABPeoplePickerView>& picker, std::optional<std::size_t> person,
                    std::optional<std::size_t> value) override;
    bool choosePaper(PrintDialogHost& host, const std::string& name) override;

    /// Renders the panel's view in the dialog (or empties it) and wires Enter in its number fields to Add.
    void panelShown(const std::shared_ptr<NSWindow>& window) override;
    /// Gives the number field the focus when the panel shows with fax chosen.
    void panelDidShow() override;
    void paperChanged() override;

    /// Sets the host whose paper the dialog's choice follows.
    void setHost(PrintDialogHost* host) { host_ = host; }

private:
    /// The binding of `view` in the dialog's panel or in a modal window, or nullptr when it is not shown.
    template <class T>
    T* find(const NSView* view) const;
    /// Enter in a number field: presses Add when Add is enabled, else nothing.
    void enterInField();

    GuiDialog& dialog_;
    GuiPresenter& presenter_;
    std::function<std::shared_ptr<PDEPanel>()> panel_;
    PrintDialogHost* host_ = nullptr;
};
