#pragma once
// Drop lists filled from a data file: DropList (choose a row) and DropCombo (type a text;
// the first row that begins with it, letter case ignored, is chosen, and a text that no row
// begins with runs the add form with a fresh record that already holds it).
//
// Choosing a row re-reads its record into the file's record buffer and copies the pairs of
// fields into their targets (texts cut or padded to the target's width). A drop combo does
// nothing while its form's completion pass runs.

#include "platform/classlib/list_browser_host.h"
#include "platform/db/file.h"
#include "platform/ui/window.h"
#include "platform/views/view.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::classlib {

class DropList {
public:
    // The drop list control `control` of `window`, filled from `file` (which must be open for
    // this thread when the list loads and outlive the list).
    DropList(ui::Window& window, int control, db::File& file);
    virtual ~DropList();
    DropList(const DropList&) = delete;
    DropList& operator=(const DropList&) = delete;

    // A key order or the record order (the default), and a filter (none by default).
    void set_order(views::Order order);
    views::FilterStatus set_filter(std::string_view filter);
    // The fields of a row's cells, one per column of the control.
    void add_column(std::string field);
    // Copies `from` (a field of this list's file) into `to` of `target`'s record buffer
    // when a row is chosen.
    void add_pair(std::string from, db::File& target, std::string to);
    // On the first load, the row whose `field` equals `target`'s `target_field` (letter case
    // and trailing blanks aside) is shown as chosen; nothing is copied.
    void set_initial(std::string field, db::File& target, std::string target_field);

    // Reads the rows; the first load also applies the initial choice.
    void load();
    // Reads the rows again when the file changed since they were read (a record added or
    // changed from another window or station), keeping the row the control shows and the
    // text typed. True when it read them.
    bool reload_if_changed();
    // One event after the controller's handling: 5 when the list took it, else 0.
    virtual int take_event(const ui::Event& event);
    // Chooses a row (index from 0): reads its record, copies the pairs, shows it chosen.
    // False when the row is gone.
    bool choose(int row);

    const std::vector<views::Row>& rows() const { return rows_; }
    int chosen() const { return chosen_; } // index, -1 when none
    int control() const { return control_; }
    db::File& file() { return file_; }
    ui::Window& window() { return window_; }

protected:
    virtual void fill_row(const views::Row& row, ui::ListRow& out);
    // The index of the row at `position`, -1 when not listed.
    int find_position(std::int64_t position) const;

private:
    struct Pair {
        int from;
        db::File* target;
        int to;
    };

    ui::Window& window_;
    int control_;
    db::File& file_;
    views::View view_;
    std::vector<int> columns_;
    std::vector<Pair> pairs_;
    int initial_field_ = -1;
    db::File* initial_target_ = nullptr;
    int initial_target_field_ = -1;
    bool loaded_ = false;
    std::uint64_t version_ = 0; // the file's version the rows were read at
    std::vector<views::Row> rows_;
    int chosen_ = -1;
};

class DropCombo : public DropList {
public:
    // `entry_field`: the field of this list's file that the typed text matches and that a
    // new record is primed with.
    DropCombo(ui::Window& window, int control, db::File& file, std::string entry_field);

    // The add action: the form number and the host that runs it (insert request).
    void set_add_form(FormHost* host, int form_number);
    // True while the window's completion pass runs: the combo then does nothing.
    void set_completing(std::function<bool()> completing) { completing_ = std::move(completing); }

    int take_event(const ui::Event& event) override;
    // What accepting `text` does: choose the first row that begins with it, or add.
    // Returns the row chosen (index), -1 when none.
    int accept_text(std::string_view text);

private:
    int entry_field_;
    FormHost* host_ = nullptr;
    int form_ = 0;
    std::function<bool()> completing_;
};

} // namespace platform::classlib
