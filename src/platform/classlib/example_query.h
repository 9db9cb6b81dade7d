#pragma once
// Query by example: the operator fills in conditions on a browse's query fields (a
// comparison and a value per field) in the ExampleQueryWindow; the conditions become one
// filter in the evaluator's language. Values are read through the field's picture and put
// into the filter only as quoted literals or numbers, so no typed text can change what the
// filter does. Saved queries are kept per family in the settings file as structured entries
// (field, comparison, value) and read back as data: an entry naming a field the query does
// not have, or an unknown comparison, is dropped with a notice.

#include "platform/classlib/error_reporter.h"
#include "platform/classlib/settings_file.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::classlib {

enum class QueryOperator {
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    begins_with,
    contains,
};

// The operator's text in the query window ("Equal to" ...) and in the settings file ("EQ" ...).
std::string_view operator_caption(QueryOperator op);
std::string_view operator_token(QueryOperator op);
std::optional<QueryOperator> operator_from_token(std::string_view token);
std::optional<QueryOperator> operator_from_caption(std::string_view caption);

struct QueryField {
    std::string expression;   // "UPPER(Dat:ResourceName)"
    std::string title;        // "Resource"
    std::string picture = {}; // "@s20"; blank: text of up to 255 characters
};

struct QueryCondition {
    std::string field; // the field's title
    QueryOperator op = QueryOperator::equal;
    // As the picture stores it: the digits of a date, time or number, the text otherwise.
    std::string value;
};

struct SavedQuery {
    std::string name;
    std::vector<QueryCondition> conditions;
};

// A filter, or why the conditions make none.
struct QueryFilter {
    std::string text;  // "" when there is no condition
    std::string error; // the operator's notice; empty when the filter is good
    bool ok() const { return error.empty(); }
};

class ExampleQuery {
public:
    // The notice hook gets a caption and a text; a message box unless set.
    using Notice = std::function<void(std::string_view caption, std::string_view text)>;

    // `family`: the procedure name the saved queries are kept under; `settings`: the
    // program's settings (AppSettings), or null for no saved queries.
    void set_up(std::string family, SettingsFile* settings, bool saved_queries = true,
                std::string menu_icon = "QkQBE.ico", std::string load_icon = "QkLoad.ico");
    void set_notice(Notice notice) { notice_ = std::move(notice); }
    // The reporter of "Unsupported QBE Column" (AppErrors); the notice hook, when set, takes
    // precedence, and without either a message box shows it.
    void set_errors(ErrorReporter* errors) { errors_ = errors; }
    ErrorReporter* errors() const { return errors_; }

    void add_field(std::string expression, std::string title, std::string picture = {});
    const std::vector<QueryField>& fields() const { return fields_; }
    const QueryField* field(std::string_view title) const;

    const std::string& family() const { return family_; }
    bool saved_queries() const { return saved_ && settings_ != nullptr; }
    const std::string& menu_icon() const { return menu_icon_; }
    const std::string& load_icon() const { return load_icon_; }
    // The settings section of the family's saved queries.
    std::string section() const;

    // The conditions of the query now (set by the window, a saved query or a caller).
    const std::vector<QueryCondition>& conditions() const { return conditions_; }
    void set_conditions(std::vector<QueryCondition> conditions);
    void clear() { conditions_.clear(); }

    // The filter of the present conditions, or of the given ones.
    QueryFilter filter() const { return filter(conditions_); }
    QueryFilter filter(const std::vector<QueryCondition>& conditions) const;

    // Opens the query window on this thread and waits: true when the operator completed it
    // (the conditions are then the new query).
    bool run();

    // Saved queries as the settings file holds them now; malformed entries are dropped with
    // a notice ("Unsupported QBE Column").
    std::vector<SavedQuery> saved() const;
    // Saves (or replaces, by name) a query; the file is rewritten in one replacement.
    SettingsResult save(const SavedQuery& query);
    SettingsResult remove(std::string_view name);
    // Makes a saved query the present one; false when no usable query has that name.
    bool load(std::string_view name);

    void notice(std::string_view caption, std::string_view text) const;

private:
    // Notices are given for the query named `report_for` only.
    std::vector<SavedQuery> read_saved(std::optional<std::string_view> report_for) const;
    void unsupported(std::string_view field) const;
    SettingsResult write_saved(const std::vector<SavedQuery>& queries);

    std::string family_;
    SettingsFile* settings_ = nullptr;
    bool saved_ = true;
    std::string menu_icon_ = "QkQBE.ico";
    std::string load_icon_ = "QkLoad.ico";
    std::vector<QueryField> fields_;
    std::vector<QueryCondition> conditions_;
    Notice notice_;
    ErrorReporter* errors_ = nullptr;
};

// The query window: one line per field (title, comparison, value), an entry for the name to
// save the query under, and the buttons OK, Clear, Save and Cancel. Runs on the calling
// thread until OK or Cancel.
class ExampleQueryWindow {
public:
    explicit ExampleQueryWindow(ExampleQuery& query);
    // True when completed with OK; the query's conditions are then those filled in.
    bool run();

    static constexpr std::string_view title = "Query by Example";

private:
    ExampleQuery& query_;
};

} // namespace platform::classlib
