// The face of a Print dialog: how a person's acts reach the panel's controls and how the dialog shows the panel.
// The headless face (this class) acts on the models directly, as pdehost does; the window's face acts on the
// widgets that show them, whose handlers reach the same model entry points.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSString.h"

class ABPeoplePickerView;
class NSButton;
class NSPopUpButton;
class NSTableView;
class NSTextField;
class NSWindow;
class PrintDialogHost;

class HostFace {
public:
    virtual ~HostFace() = default;

    /// A person replaces the UTF-16 range `range` of `field`'s text by `text` ("" deletes); whether it was taken.
    virtual bool edit(const std::shared_ptr<NSTextField>& field, NSRange range, const std::string& text);
    /// A person clicks `button` (a check box toggles); whether it was taken.
    virtual bool click(const std::shared_ptr<NSButton>& button);
    /// A person picks item `index` of `popup`; whether it was taken.
    virtual bool pick(const std::shared_ptr<NSPopUpButton>& popup, long index);
    /// A person clicks `table` selecting `rows`; whether it was taken.
    virtual bool selectRows(const std::shared_ptr<NSTableView>& table, const std::vector<std::size_t>& rows);
    /// A person clicks person `person` of `picker` (and value `value` of their numbers), or empty space when
    /// `person` is none; whether it was taken.
    virtual bool pickPerson(const std::shared_ptr<ABPeoplePickerView>& picker, std::optional<std::size_t> person,
                            std::optional<std::size_t> value);
    /// A person replaces the text of `picker`'s search field by `text` ("" clears it); whether it was taken.
    virtual bool search(const std::shared_ptr<ABPeoplePickerView>& picker, const std::string& text);
    /// A person chooses the PPD page size `name` in the dialog; false (nothing changed) when the PPD has none.
    /// The paper-change notification is posted on success.
    virtual bool choosePaper(PrintDialogHost& host, const std::string& name);

    /// The dialog now shows the panel's view as the content of `window`; an empty window: the panel is gone.
    virtual void panelShown(const std::shared_ptr<NSWindow>& window) { (void)window; }
    /// The panel has been told it shows (willShow returned).
    virtual void panelDidShow() {}
    /// The job's paper was changed by the host without the person (the dialog's paper choice follows it).
    virtual void paperChanged() {}
};
