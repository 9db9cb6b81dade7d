#pragma once
// The report engine: fed record by record, it lays bands out onto pages.
//
//   Engine engine(layout, formatter);
//   engine.begin();
//   for each record: engine.add_record(source);   // one call per timer tick batch is fine
//   engine.finish();
//   render(engine.document()) ...
//
// Pages come out as plain data (page.h). A page is made only when a band is placed on it,
// so there is never a blank spill page nor an empty page at the end. The page header and
// footer are filled from the first and the last band on the page, so a header shows the
// record that starts its page.

#include "platform/report/layout.h"
#include "platform/report/page.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::report {

class Engine {
public:
    // Without a formatter, the format layer's pictures are used (picture_formatter()).
    explicit Engine(Layout layout, Formatter formatter = {});
    ~Engine();
    Engine(Engine&&) noexcept;
    Engine& operator=(Engine&&) noexcept;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts a run; any pages of an earlier run are dropped.
    void begin();
    // Prints details[detail] for this record, with the group breaks it causes. The source is
    // read during the call only. Throws std::logic_error outside begin()..finish() and
    // std::out_of_range for a detail band the layout does not have.
    void add_record(const FieldSource& record, std::size_t detail = 0);
    // Closes the last groups and the last page.
    void finish();
    bool running() const;

    // Static texts that read `current` read `replacement` on pages finished from now on
    // (a header's date stamp). Returns how many items changed.
    int replace_text(std::string_view current, std::string_view replacement);

    std::size_t records() const;
    // Finished pages; the page being filled joins when it ends.
    const std::vector<Page>& pages() const;
    Document document() const;
    Document take_document();
    const Layout& layout() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A value as text without a picture.
std::string value_text(const Value& value);

} // namespace platform::report
