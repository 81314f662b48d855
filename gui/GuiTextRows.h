// A list model of text rows made on demand: it holds a count and asks for a row's text only when a list view
// shows that row, so a list of many rows costs one object per row in view, not one per row.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <giomm/listmodel.h>
#include <glibmm/object.h>

// The interface comes first among the bases, so that it is added to the type before the object is made.
class GuiTextRows : public Gio::ListModel, public Glib::Object {
public:
    /// The text of row `position` (always below the count last given to reset).
    using TextOf = std::function<std::string(std::size_t position)>;

    /// An empty model whose rows' texts `textOf` gives; an empty function gives "" for every row.
    static Glib::RefPtr<GuiTextRows> create(TextOf textOf);

    /// Replaces every row by `count` rows, telling the views that all rows changed.
    void reset(std::size_t count);
    /// How many rows the model has.
    std::size_t size() const { return count_; }

protected:
    explicit GuiTextRows(TextOf textOf);
    GType get_item_type_vfunc() override;
    guint get_n_items_vfunc() override;
    /// A new string object with the row's text; null past the last row.
    gpointer get_item_vfunc(guint position) override;

private:
    TextOf textOf_;          ///< the rows' texts; set at creation
    std::size_t count_ = 0;  ///< how many rows there are; written by reset
};
