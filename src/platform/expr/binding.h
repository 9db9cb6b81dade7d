#pragma once
// How an expression reaches names: record fields (`Dat:LastName`) and bound names
// (`FltDates`). Names are resolved once, when an expression is compiled, to a number that the
// binding then answers for at every evaluation.

#include "platform/expr/value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::expr {

struct NameRef {
    int id = -1; // never negative once resolved
    // False for a name whose value stays put while a view reads records (a bound global),
    // so that a comparison with it can narrow a view to a key range.
    bool per_record = true;
};

class Binding {
public:
    virtual ~Binding() = default;
    // `name` in any letter case; nothing for an unknown name.
    virtual std::optional<NameRef> resolve(std::string_view name) const = 0;
    virtual Value value(int id) const = 0;
    // The day serial of today, for TODAY().
    virtual std::int32_t today() const;
};

// Today's day serial from the program's clock (platform::format::today()).
std::int32_t clock_today();

// Upper-case copy, ASCII letters only (as the keys compare).
std::string to_upper(std::string_view text);

// A binding made of getters, one per name. Several tables (a record's fields, the globals a
// procedure binds) can be chained; the first table that knows a name answers for it.
class NameTable : public Binding {
public:
    using Getter = std::function<Value()>;

    // A name added twice keeps its latest getter.
    void add(std::string_view name, Getter getter, bool per_record = true);
    // Names not found here are looked up in `next` (which must outlive this table).
    void chain(const Binding* next) { next_ = next; }
    // Where TODAY() reads from; the machine's clock when not set.
    void set_today(std::function<std::int32_t()> source) { today_ = std::move(source); }

    std::optional<NameRef> resolve(std::string_view name) const override;
    Value value(int id) const override;
    std::int32_t today() const override;

private:
    // Our ids are even, the chained table's (never negative) ids are mapped to odd ones.
    struct Entry {
        Getter getter;
        bool per_record;
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, int> index_;
    const Binding* next_ = nullptr;
    std::function<std::int32_t()> today_;
};

} // namespace platform::expr
