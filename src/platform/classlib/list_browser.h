#pragma once
// ListBrowser: the browse of one list control over a record view.
//
// The list shows one page of rows of the view (as many as fit in the control); moving past
// either end reads the next rows from the view, so a browse costs the same over any size of
// file. The list's scroll bar and the wheel move it too: its arrows and the wheel by rows,
// its track by pages, and its thumb, which stands where the order's thumb scale puts the
// highlighted record, to the record at the place it is dragged to. The highlighted row is loaded
// into the file's record buffer. Several orders may be chosen by the tabs of a sheet, each with its
// own seeker and thumb scale. Update requests go to forms through the FormHost (the browse-to-form
// protocol); a form that leaves a navigation request in the record-navigation request moves the
// browse and is called again.
//
// The browse is a companion of the window controller: the controller gives it each event
// after its own handling (take_event).

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/list_browser_host.h"
#include "platform/classlib/seekers.h"
#include "platform/classlib/thumb_scale.h"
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

class ExampleQuery;

struct ListColumn {
    std::string field;   // "DAT:DATE"; blank for a column the row filling provides
    std::string header;  // for query fields taken from the columns
    std::string picture; // likewise
};

// One row as the browse fills it: the list's cells and the row's icon number (from 1; 0 none).
struct BrowseRow {
    ui::ListRow list;
    int icon = 0;
};

// The controls of the window that act on the browse; 0 where the window has none.
struct BrowseButtons {
    int insert = 0;
    int change = 0;
    int erase = 0;
    int select = 0;
    int print = 0; // only offered in the pop-up menu; the procedure handles the button
    int query = 0;
    int toolbox = 0;
    int help = 0;
};

class ListBrowser {
public:
    // `file` is the view's file; all must outlive the browse.
    ListBrowser(ui::Window& window, int list_control, db::File& file, views::View& view);
    virtual ~ListBrowser();
    ListBrowser(const ListBrowser&) = delete;
    ListBrowser& operator=(const ListBrowser&) = delete;

    // --- set-up --------------------------------------------------------------------------
    // The window controller that runs forms, and the address of this thread's record-
    // navigation request (the controller's VCRREQUEST); either may be null.
    void set_host(FormHost* host, std::int32_t* vcr_request);
    // The request the browse itself serves (select offers "&Select").
    void set_request(int request) { request_ = request; }
    int request() const { return request_; }
    // The form number passed to call_form (1 unless set).
    void set_form(int number) { form_ = number; }
    void set_buttons(const BrowseButtons& buttons);
    const BrowseButtons& buttons() const { return buttons_; }
    // Whether the action of a button is offered: the window has it and it is not disabled
    // (a hidden button still acts).
    bool available(int control) const;

    void add_column(std::string field, std::string header = {}, std::string picture = {});
    const std::vector<ListColumn>& columns() const { return columns_; }
    // Resource names of the row icons, icon 1 first.
    void set_icons(std::vector<std::string> icons) { icons_ = std::move(icons); }

    // Orders, in tab order: the first added is shown first. Returns its index.
    int add_order(views::Order order, std::unique_ptr<ListSeeker> seeker = {},
                  std::unique_ptr<ThumbScale> thumb = {});
    // The sheet whose tab number (from 1) chooses the order.
    void set_sheet(int sheet_control) { sheet_ = sheet_control; }
    void set_order(int index); // switches order, staying on the current record
    int order() const { return order_; }
    ListSeeker* seeker() const;
    ThumbScale* thumb_scale() const;

    // The browse's own filter; a query's condition is added to it with " AND ".
    views::FilterStatus set_filter(std::string_view filter);
    // The query the query button and the pop-up menu run.
    void set_query(ExampleQuery* query) { query_ = query; }
    ExampleQuery* query() const { return query_; }
    // The query's fields taken from the columns: field as expression, header, picture.
    void query_fields_from_columns(ExampleQuery& query) const;

    // Where the browse reports a filter that does not compile ("View Open Error"); the
    // window controller's ERRORS when plugged in. Without one, a message box.
    void set_errors(ErrorReporter* errors) { errors_ = errors; }
    // How a notice reaches the operator (caption, text); takes precedence over the reporter.
    void set_notice(std::function<void(std::string_view, std::string_view)> notice) {
        notice_ = std::move(notice);
    }

    // --- running -------------------------------------------------------------------------
    // Loads the first page.
    void reset();
    // One event after the controller's handling: 5 when the browse took it, else 0.
    int take_event(const ui::Event& event);

    // Moves; each loads the new highlighted record into the record buffer.
    bool down();
    bool up();
    void page_down();
    void page_up();
    void home();
    void end();
    // To the first row at or after `value` of the order's leading key field (letter case
    // ignored); false when no row lies there.
    bool locate(const db::Value& value);
    // To the first row whose `field` begins with `prefix` (letter case ignored); false and
    // no move when none does.
    bool locate_prefix(std::string_view field, std::string_view prefix);
    // To the thumb position (0 to 100) through the order's thumb scale.
    bool move_to_thumb(int percent);
    // Moves the rows shown by `rows` (negative: up); the highlight stays on its record while
    // that is shown. False when there is nothing further that way.
    bool scroll_rows(int rows);

    // Reads the page again around the current row (or the first page when empty).
    void reload();
    // Shows the first failure of the reads made since the last call ("Record Retrieval
    // Error" with the file's name and the driver's error); the list keeps the rows it could
    // read. Each page shown calls it, and the companion after each event.
    void report_read_error();
    // Reads the list again from a record's key position in the current order: that record
    // when it still passes the filter, else the next one.
    void reload_at(const void* record, std::int64_t position);

    // The browse-to-form protocol for one request; returns the last response (0 when
    // nothing was asked).
    int ask(int request);
    // Closes the window with completed and the highlighted record in the buffer.
    bool select_current();
    // Runs the query window; on completion the list reloads under the query's filter.
    bool run_query();
    // Applies the query's present conditions (after run or loading a saved query).
    bool apply_query();
    // Right-click menu; returns the item chosen (0 none) after carrying it out.
    int popup_menu();
    // The floating "Browse Actions" window with the toolbar's buttons.
    void open_toolbox();
    // Acts as the frame's toolbar button `button` does on this list.
    bool toolbar_button(int button);

    // The view's whole filter: the browse's own conditions AND the query's.
    const std::string& filter_text() const { return view_.filter_text(); }

    // --- state ---------------------------------------------------------------------------
    const std::vector<views::Row>& page() const { return page_; }
    int highlighted() const { return highlight_; } // index in page(); -1 when empty
    const views::Row* current() const;
    int thumb() const; // 0 to 100 by the order's thumb scale; 0 without one
    // Where the scroll bar's thumb stands: by the thumb scale (at either end only on the
    // first or the last page), or without one at the top on the first page, at the bottom on
    // the last and halfway between.
    int scroll_place() const;
    int page_size() const;
    ui::Window& window() { return window_; }
    db::File& file() { return file_; }
    views::View& view() { return view_; }
    int list_control() const { return list_; }

protected:
    // The standard filling: one cell per column from the column's field (text or number);
    // overrides call it and then set the icon.
    virtual void fill_row(const views::Row& row, BrowseRow& out);

private:
    struct OrderEntry {
        views::Order order;
        std::unique_ptr<ListSeeker> seeker;
        std::unique_ptr<ThumbScale> thumb;
    };

    void show(std::vector<views::Row> rows, int highlight);
    void show_from(std::vector<views::Row> rows);
    void render();
    void load_current();
    void moved(); // a move not made by a seeker
    void update_thumb_range();
    void place_thumb();
    void scroll(ui::KeyCode how, std::int64_t amount);
    // Moves as a toolbar navigation button does; false for any other button.
    bool toolbar_move(int button);
    void list_focus(bool on);
    bool list_key(ui::KeyCode key);
    bool button(int control);
    void notice(std::string_view caption, std::string_view text);
    void view_error(const std::string& error_text);
    void apply_filter();

    ui::Window& window_;
    int list_;
    db::File& file_;
    views::View& view_;
    FormHost* host_ = nullptr;
    std::int32_t* vcr_ = nullptr;
    int request_ = 0;
    int form_ = 1;
    BrowseButtons buttons_;
    std::vector<ListColumn> columns_;
    std::vector<int> column_fields_;
    std::vector<std::string> icons_;
    std::vector<OrderEntry> orders_;
    int order_ = 0;
    int sheet_ = 0;
    std::string own_filter_;
    std::string query_filter_;
    ExampleQuery* query_ = nullptr;
    std::function<void(std::string_view, std::string_view)> notice_;
    ErrorReporter* errors_ = nullptr;

    std::vector<views::Row> page_;
    int highlight_ = -1;
    bool at_top_ = true;    // nothing lies before the page
    bool at_bottom_ = true; // nor after it
    bool list_focused_ = false;
    bool seeking_ = false;
    struct Toolbox {
        ui::WindowHandle window = 0;
        bool running = true;
        bool browse_gone = false;
    };
    std::shared_ptr<Toolbox> toolbox_;
};

} // namespace platform::classlib
