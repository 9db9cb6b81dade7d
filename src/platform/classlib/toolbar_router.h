#pragma once
// The frame's toolbar acting on the active child window.
//
// The frame owns the toolbar (buttons 2000 to 2012). Its router forwards a pressed button
// to the thread of the active child window, whose router hands it to the active target
// (a form's FormToolbarTarget, a list's target). A button the target does not offer does
// nothing. While a child is active, the frame shows that target's hints as the buttons'
// tooltips; the other buttons keep the frame's own.

#include "platform/classlib/window_controller_context.h"
#include "platform/ui/window.h"

#include <map>
#include <string>
#include <vector>

namespace platform::classlib {

class WindowController;

namespace toolbar_button {
inline constexpr int insert = 2000;
inline constexpr int change = 2001;
inline constexpr int erase = 2002;
inline constexpr int select = 2003;
inline constexpr int bottom = 2004;    // last page
inline constexpr int top = 2005;       // first page
inline constexpr int page_down = 2006; // next page
inline constexpr int page_up = 2007;   // prior page
inline constexpr int down = 2008;      // next record
inline constexpr int up = 2009;        // prior record
inline constexpr int locate = 2010;
inline constexpr int history = 2011; // "Previous value"
inline constexpr int help = 2012;
inline constexpr int first = insert;
inline constexpr int last = help;
inline bool is_button(int control) {
    return control >= first && control <= last;
}
// The user event a child's router posts to the frame when its hints change.
inline constexpr int hints_event = 0x7fff2000;
} // namespace toolbar_button

// Something the toolbar buttons act on.
class ToolbarTarget {
public:
    virtual ~ToolbarTarget() = default;
    virtual bool offers(int button) const = 0;
    // The tooltip this target gives the button; blank keeps the frame's own.
    virtual std::string hint(int) const { return {}; }
    virtual Level take_action(int button) = 0;
    // True when the target wants the buttons while `control` has the focus (a list).
    virtual bool claims(int) const { return false; }
};

class ToolbarRouter {
public:
    ToolbarRouter() = default;
    ~ToolbarRouter();
    ToolbarRouter(const ToolbarRouter&) = delete;
    ToolbarRouter& operator=(const ToolbarRouter&) = delete;

    // A child or dialog window's router.
    void attach(ui::Window& window);
    // The frame's router: `buttons` gives the frame's own tooltips.
    void attach_frame(ui::Window& frame, const ui::ToolbarDesc& buttons);
    void detach();
    bool attached() const { return window_ != nullptr; }

    void add_target(ToolbarTarget& target);
    void remove_target(ToolbarTarget& target);
    // The target the buttons act on now: the first that claims the focused control, else
    // the first added; null when none.
    ToolbarTarget* active_target() const;

    // An accepted toolbar button: the frame forwards it, a child hands it to its target.
    // Notice for every toolbar button (handled, or doing nothing), benign otherwise.
    Level take_accepted(int control);
    // Window events: a child publishes its hints when it gains the focus, the frame
    // applies them when told.
    void take_event(const ui::Event& event);
    // Publishes this window's hints to the frame (after its targets change).
    void publish();

    // The frame: the tooltip shown now on a button.
    std::string tip(int button) const;

private:
    void apply_hints();

    ui::Window* window_ = nullptr;
    bool frame_ = false;
    std::map<int, std::string> defaults_;
    std::map<int, std::string> shown_;
    std::vector<ToolbarTarget*> targets_;
};

// A form's toolbar target: the navigation buttons and insert complete the form's request
// and leave the button in PendingVcrRequest for the browse; "Previous value" recalls the
// focused field; help presses the form's help button.
class FormToolbarTarget : public ToolbarTarget {
public:
    explicit FormToolbarTarget(WindowController& form, int help_button = 0,
                               bool offer_insert = true);
    bool offers(int button) const override;
    std::string hint(int button) const override;
    Level take_action(int button) override;

private:
    WindowController& form_;
    int help_button_;
    bool offer_insert_;
};

} // namespace platform::classlib
