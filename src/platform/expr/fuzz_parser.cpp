// libFuzzer entry: any text must compile or fail cleanly, and a compiled one must evaluate
// and analyse without fault.
#include "platform/expr/expression.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const platform::expr::NameTable& names() {
    static const platform::expr::NameTable table = [] {
        platform::expr::NameTable t;
        t.add("Dat:LastName", [] { return platform::expr::Value::text("O'Brien   "); });
        t.add("Dat:Date", [] { return platform::expr::Value::text("72687     "); });
        t.add("Dat:Time", [] { return platform::expr::Value::number(2880001); });
        t.add(
            "FltDates", [] { return platform::expr::Value::number(72687); }, false);
        t.set_today([] { return 72687; });
        return t;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto result = platform::expr::compile(text, names());
    if (result.ok()) {
        result.expression().evaluate(names());
        platform::expr::field_range(result.expression(), "DAT:DATE", names());
    }
    // A quoted value always reads back as that one value (without its NUL bytes).
    auto round = platform::expr::compile(platform::expr::quote(text), names());
    std::string expected;
    for (char c : text)
        if (c != '\0')
            expected += c;
    if (!round.ok() || round.expression().evaluate(names()).raw_text() != expected)
        __builtin_trap();
    return 0;
}
