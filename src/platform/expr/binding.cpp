/*
 * Keeps getters by upper-case name and turns a name into a number that value() later takes apart
 * to find the getter. Even numbers index this table's own entries and odd ones carry a number of
 * the chained binding, so entries must keep their positions once added.
 */
#include "platform/expr/binding.h"

#include "platform/format/clock.h"

namespace platform::expr {

std::int32_t clock_today() {
    return platform::format::today();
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
        // The slot is reused, so numbers already handed out for this name reach the new getter.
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
            // Own entry 3 is number 6, while the chained binding's 3 becomes 7, which value()
            // halves back to 3.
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
