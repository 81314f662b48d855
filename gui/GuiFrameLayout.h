// A container widget that gives each child exactly the rectangle it was placed at, in the container's own
// coordinates (origin top left), and asks for a fixed size of its own.
#pragma once

#include <vector>

#include <gtkmm/widget.h>

class GuiFrameLayout : public Gtk::Widget {
public:
    GuiFrameLayout();
    ~GuiFrameLayout() override;

    /// Adds `child` (it becomes this widget's child, after the ones already added) at `rect`.
    void add(Gtk::Widget& child, const Gdk::Rectangle& rect);
    /// Moves a child to `rect`; a widget that is not a child does nothing.
    void place(Gtk::Widget& child, const Gdk::Rectangle& rect);
    /// Removes a child; a widget that is not a child does nothing.
    void remove(Gtk::Widget& child);
    /// The size the container asks for (and lays its children out in).
    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Child {
        Gtk::Widget* widget;
        Gdk::Rectangle rect;
    };
    std::vector<Child> children_;
    int width_ = 0;
    int height_ = 0;
};
