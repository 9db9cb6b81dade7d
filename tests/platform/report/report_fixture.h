#pragma once
// Shared by the report tests: records as maps, a Qt application for font metrics, and the
// lookups tests make on finished pages.

#include "platform/report/engine.h"

#include <QGuiApplication>
#include <map>
#include <string>
#include <vector>

namespace report_test {

using platform::report::FieldSource;
using platform::report::Page;
using platform::report::PageItem;
using platform::report::Value;

using Record = std::map<std::string, Value, std::less<>>;

inline FieldSource source(const Record& record) {
    return [&record](std::string_view name) -> Value {
        auto it = record.find(name);
        return it == record.end() ? Value{} : it->second;
    };
}

// Measuring and painting text needs a Qt application; offscreen is set by the test runner.
inline QGuiApplication& gui() {
    static int argc = 1;
    static char name[] = "report_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// The printed texts of a page, in paint order.
inline std::vector<std::string> texts(const Page& page) {
    std::vector<std::string> out;
    for (const PageItem& item : page.items)
        if (!item.text.empty())
            out.push_back(item.text);
    return out;
}

inline const PageItem* find_text(const Page& page, std::string_view text) {
    for (const PageItem& item : page.items)
        if (item.text == text)
            return &item;
    return nullptr;
}

inline int count_text(const Page& page, std::string_view text) {
    int n = 0;
    for (const PageItem& item : page.items)
        n += item.text == text ? 1 : 0;
    return n;
}

} // namespace report_test
