// The widgets of one tree of model views: one binding per view, each widget at its view's frame (converted from
// the models' bottom-left origin), laid out again whenever a frame changes, with accessible names and a
// reading-order focus chain.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gui/GuiControls.h"

class GuiViewTree {
public:
    /// Renders `root` and its subviews; an absent root gives a tree without widget.
    explicit GuiViewTree(const std::shared_ptr<NSView>& root);
    ~GuiViewTree();
    GuiViewTree(const GuiViewTree&) = delete;
    GuiViewTree& operator=(const GuiViewTree&) = delete;

    /// The root widget (owned by the tree), or nullptr for an absent root.
    Gtk::Widget* widget();
    /// The root view's size in pixels (its frame at scale 1).
    int width() const;
    int height() const;

    /// The binding of `view` as kind T, or nullptr when the view is not in the tree or is of another kind.
    template <class T>
    T* find(const NSView* view) const {
        for (const auto& c : controls_)
            if (c->modelKey() == view) return dynamic_cast<T*>(c.get());
        return nullptr;
    }
    /// Every binding, the root first, then in the order of the views' tree.
    const std::vector<std::unique_ptr<GuiControl>>& controls() const { return controls_; }

    /// Called by a binding whose model told `change`: it is synced, and the frames are laid out again when a
    /// frame or a view's visibility changed.
    void modelChanged(GuiControl& control, const NSChange& change);
    /// Runs after the root's size changed (the dialog lays itself out again).
    std::function<void()> onResize;

private:
    struct Placement {
        GuiContainer* parent;
        GuiControl* child;
    };
    GuiControl* build(const std::shared_ptr<NSView>& view, GuiContainer* parent);
    void layout();
    void nameControls();
    void orderFocus();
    /// The height a child's frame is flipped in: the container's height as the resource gave it.
    int flipHeight(const GuiContainer& container) const;

    std::vector<std::unique_ptr<GuiControl>> controls_;
    std::vector<Placement> placements_;
    std::map<const GuiContainer*, int> resourceHeights_;  ///< each container's height when it was built
    int width_ = 0;
    int height_ = 0;
    bool building_ = true;
};
