/*
 * Links a browse to its window controller and turns the controller's calls into calls on the
 * browse. setup hands over the host, request and error reporter and joins the toolbar; teardown
 * leaves the toolbar and clears the host. Events, and the toolbar actions the browse carries out,
 * are followed by a report of failed reads.
 */
#include "platform/classlib/list_browser_companion.h"

#include "platform/classlib/example_query.h"
#include "platform/ui/dialogs.h"

namespace platform::classlib {

ListBrowserCompanion::ListBrowserCompanion(ListBrowser& browser, int help_button)
    : browser_(browser)
    , help_button_(help_button) {}

Level ListBrowserCompanion::setup(WindowController& controller) {
    controller_ = &controller;
    browser_.set_host(this, controller.vcr_request);
    browser_.set_request(controller.request);
    browser_.set_errors(controller.errors);
    // A query that already has an error reporter keeps it; the controller's is given only where
    // none was set.
    if (ExampleQuery* q = browser_.query(); q != nullptr && q->errors() == nullptr) {
        q->set_errors(controller.errors);
    }
    controller.toolbar().add_target(*this);
    return Level::benign;
}

void ListBrowserCompanion::after_open(WindowController&) {
    browser_.reset();
}

Level ListBrowserCompanion::take_event(WindowController&, const ui::Event& event) {
    const bool taken = browser_.take_event(event) == 5;
    // Comes after the handling so that reads made by this event are covered too; the returned
    // level does not depend on it.
    browser_.report_read_error();
    return taken ? Level::notice : Level::benign;
}

void ListBrowserCompanion::refresh(WindowController&) {
    browser_.reload();
}

void ListBrowserCompanion::teardown(WindowController& controller) {
    controller.toolbar().remove_target(*this);
    browser_.set_host(nullptr, nullptr);
    controller_ = nullptr;
}

bool ListBrowserCompanion::offers(int button) const {
    const BrowseButtons& b = browser_.buttons();
    switch (button) {
    case toolbar::insert:
        return browser_.available(b.insert);
    case toolbar::change:
        return browser_.available(b.change);
    case toolbar::erase:
        return browser_.available(b.erase);
    case toolbar::select:
        // A working button is not enough: the browse must also have been called to select a
        // record.
        return browser_.available(b.select) && browser_.request() == request::select;
    case toolbar::ditto:
        return false;
    default:
        return toolbar_button::is_button(button);
    }
}

Level ListBrowserCompanion::take_action(int button) {
    if (!offers(button)) {
        return Level::notice;
    }
    // Posted as a press of the window's own help button, so help takes the same path either way.
    // With 0 the browse handles it.
    if (button == toolbar::help && help_button_ != 0) {
        browser_.window().post(ui::Event{ui::EventKind::accepted, help_button_});
        return Level::notice;
    }
    browser_.toolbar_button(button);
    browser_.report_read_error();
    return Level::notice;
}

bool ListBrowserCompanion::claims(int control) const {
    return control == browser_.list_control();
}

} // namespace platform::classlib
