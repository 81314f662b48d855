// The dialog's calls of the panel as script verbs: open, view, show, hide, its name, kind, options and summary,
// destroy, save, restore and print (which submits a job that may print to the --queue).
#include <memory>

#include "host/HostInputs.h"
#include "host/HostScriptRunner.h"
#include "host/HostSubmit.h"
#include "platform/NSBundle.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"

// Carries out the script's dialog verbs on the panel in panel_, writing one answer line for a
// verb. Opening destroys the previous panel, keeps the list the plug-in returns and takes its
// first panel for the verbs that follow. Verbs other than destroy dereference that panel, so it
// must be there before they run. The view verb puts the panel's view in a window that the host and
// the face are then told about.
void HostScriptRunner::cmdOpen(const Command& c) {
    std::string type = c.rest ? *c.rest : kPrintDialogPDEType;
    destroyPanel();
    panels_ = plugIn_->PDEPanelsForType(type, host_);
    HostJSON j = answer("open");
    // A null list answers null and an empty list answers 0; neither gives a panel to act on.
    if (panels_) {
        j["panels"] = panels_->size();
        if (!panels_->empty()) panel_ = panels_->front();
    } else {
        j["panels"] = nullptr;
    }
    out_.line(j);
}

void HostScriptRunner::cmdView(const Command&) {
    auto view = panel_->panelView();
    // Repeating the verb for the view already shown keeps its window, and the host and face are
    // not told again.
    if (view && (!window_ || window_->contentView() != view)) {
        window_ = std::make_shared<NSWindow>();
        window_->setFrame(view->frame());
        window_->setContentView(view);
        window_->makeKeyAndOrderFront(nullptr);
        host_->setDialogWindow(window_);
        face_->panelShown(window_);
    }
    // Once a view has loaded the flag stays true, even if a later call yields none.
    viewLoaded_ = viewLoaded_ || view != nullptr;
    if (!view && bundle_ && !bundle_->lastNibLoadError().empty()) {
        err_ << HostProgramName() << ": cannot load the panel's interface resource: " << bundle_->lastNibLoadError()
             << "\n";
        resourceFailed_ = true;
    }
    HostJSON j = answer("view");
    j["view"] = view != nullptr;
    out_.line(j);
}

void HostScriptRunner::cmdShow(const Command&) {
    panel_->willShow();
    face_->panelDidShow();
    out_.line(answer("show"));
}

void HostScriptRunner::cmdHide(const Command&) {
    bool result = panel_->shouldHide();
    answerResult("hide", result);
}
void HostScriptRunner::cmdName(const Command&) { answerResult("name", panel_->panelName()); }
void HostScriptRunner::cmdKind(const Command&) { answerResult("kind", panel_->panelKind()); }
void HostScriptRunner::cmdOptions(const Command&) { answerResult("options", panel_->supportedPPDOptionKeys()); }
void HostScriptRunner::cmdSummary(const Command&) {
    HostJSON result = HostJSON::object();
    for (const auto& [title, value] : panel_->summaryInfo()) result[title] = value;
    answerResult("summary", result);
}
void HostScriptRunner::cmdDestroy(const Command&) {
    // The weak pointer does not keep the panel alive, so "released" is false when another shared
    // owner still holds it after destroyPanel.
    std::weak_ptr<PDEPanel> watched = panel_;
    destroyPanel();
    HostJSON j = answer("destroy");
    j["released"] = watched.expired();
    out_.line(j);
}
void HostScriptRunner::cmdSave(const Command&) {
    std::shared_ptr<NSError> error;
    bool result = panel_->saveValuesAndReturnError(&error);
    answerResult("save", result);
}
void HostScriptRunner::cmdRestore(const Command&) {
    std::shared_ptr<NSError> error;
    bool result = panel_->restoreValuesAndReturnError(&error);
    answerResult("restore", result);
}
void HostScriptRunner::cmdPrint(const Command&) {
    bool result = panel_->shouldPrint();
    HostJSON j = answer("print");
    j["result"] = result;
    // A job that may print goes to the queue with the record as the settings now stand; a refused one does not.
    if (result && queue_) {
        HostSubmitResult submitted = HostSubmitJob(*queue_, document_, host_->jobSettings(), job_);
        // A positive job number means success; otherwise the answer carries the error and
        // submitFailed_ remembers it.
        if (submitted.job > 0) {
            j["job"] = submitted.job;
        } else {
            j["submitError"] = submitted.error;
            submitFailed_ = true;
        }
    }
    out_.line(j);
}
