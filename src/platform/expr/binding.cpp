#include "platform/expr/binding.h"

#include <chrono>
#include <ctime>

namespace platform::expr {

namespace {
// Day serial of 1 January 1970 (4 is 1 January 1801).
constexpr std::int64_t serial_of_1970 = 61730;
} // namespace

std::int32_t clock_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Days from the civil date (proleptic Gregorian), so that the local date counts, not UTC.
    std::int64_t y = local.tm_year + 1900;
    unsigned m = static_cast<unsigned>(local.tm_mon + 1);
    unsigned d = static_cast<unsigned>(local.tm_mday);
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return static_cast<std::int32_t>(days + serial_of_1970);
}

std::int32_t Binding::today() const {
    return clock_today();
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void NameTable::add(std::string_view name, Getter getter, bool per_record) {
    const std::string key = to_upper(name);
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[static_cast<std::size_t>(it->second)] = {std::move(getter), per_record};
        return;
    }
    index_.emplace(key, static_cast<int>(entries_.size()));
    entries_.push_back({std::move(getter), per_record});
}

std::optional<NameRef> NameTable::resolve(std::string_view name) const {
    if (auto it = index_.find(to_upper(name)); it != index_.end())
        return NameRef{it->second * 2, entries_[static_cast<std::size_t>(it->second)].per_record};
    if (next_ != nullptr) {
        if (auto ref = next_->resolve(name); ref && ref->id >= 0) {
            ref->id = ref->id * 2 + 1;
            return ref;
        }
    }
    return std::nullopt;
}

Value NameTable::value(int id) const {
    if (id < 0)
        return Value::error("Unknown name");
    if (id % 2 == 1)
        return next_ != nullptr ? next_->value(id / 2) : Value::error("Unknown name");
    const auto index = static_cast<std::size_t>(id / 2);
    if (index >= entries_.size())
        return Value::error("Unknown name");
    return entries_[index].getter();
}

std::int32_t NameTable::today() const {
    if (today_)
        return today_();
    return next_ != nullptr ? next_->today() : clock_today();
}

} // namespace platform::expr
