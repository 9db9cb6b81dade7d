/*
 * Works out which values of one field a filter can accept, so that a view may read a key range
 * instead of all records. The filter's node tree is split into the conditions that must all hold,
 * and those comparing the field with something fixed each tighten a lower or upper bound.
 * Conditions that don't fit are passed over, which makes the range too wide but never too narrow.
 * The filter itself therefore still has to be tested on each record in the range.
 */
#include "platform/expr/expression.h"
#include "platform/expr/program.h"

namespace platform::expr {

using detail::Node;
using detail::Op;
using detail::Program;

namespace {

// True when nothing under `index` changes from one record to the next.
bool is_fixed(const Program& p, int index) {
    // Only a per-record name makes a subtree vary, so constants, bound globals and TODAY() all
    // count as fixed.
    const Node& n = p.nodes[static_cast<std::size_t>(index)];
    if (n.op == Op::Name && n.per_record)
        return false;
    for (int a : n.args)
        if (!is_fixed(p, a))
            return false;
    return true;
}

// For a comparison with the field on the right: 5 < F is read as F > 5.
Op mirrored(Op op) {
    switch (op) {
    case Op::Lt:
        return Op::Gt;
    case Op::Gt:
        return Op::Lt;
    case Op::Le:
        return Op::Ge;
    case Op::Ge:
        return Op::Le;
    default:
        return op;
    }
}

// Keeps the tighter of `bound` and (v, inclusive): the greater for a lower bound (`sign` 1),
// the lesser for an upper one (`sign` -1).
void tighten(std::optional<Bound>& bound, const Value& v, bool inclusive, bool numeric, int sign) {
    if (!bound) {
        bound = Bound{v, inclusive};
        return;
    }
    // `sign` turns the order round for upper bounds: with 10 held and 7 offered, compare gives
    // less, times -1 is greater, and 7 wins. On equal values the exclusive bound is tighter, so F
    // > 5 replaces F >= 5.
    const int c = detail::compare(v, bound->value, numeric) * sign;
    if (c > 0 || (c == 0 && !inclusive))
        bound = Bound{v, inclusive};
}

void tighten_lower(FieldRange& r, const Value& v, bool inclusive) {
    tighten(r.lower, v, inclusive, r.numeric, 1);
}

void tighten_upper(FieldRange& r, const Value& v, bool inclusive) {
    tighten(r.upper, v, inclusive, r.numeric, -1);
}

} // namespace

// `names` must give the same ids as the binding the filter was compiled with, since nodes are
// matched by id. Without a usable condition the result is nullopt. Otherwise at least one bound is
// set.
std::optional<FieldRange> field_range(const Expression& filter, std::string_view field,
                                      const Binding& names) {
    const Program& p = filter.program();
    const auto ref = names.resolve(field);
    if (p.root < 0 || !ref)
        return std::nullopt;

    // "(own conditions) AND (query)" nests one chain in another: take them all.
    std::vector<int> conjuncts;
    std::vector<int> pending{p.root};
    while (!pending.empty()) {
        const int index = pending.back();
        pending.pop_back();
        const Node& n = p.nodes[static_cast<std::size_t>(index)];
        if (n.op == Op::And)
            pending.insert(pending.end(), n.args.rbegin(), n.args.rend());
        else
            conjuncts.push_back(index);
    }

    // The field's own kind decides with the other side how the comparison runs.
    const Value sample = names.value(ref->id);
    if (sample.is_error())
        return std::nullopt;

    std::optional<FieldRange> range;
    for (int c : conjuncts) {
        const Node& n = p.nodes[static_cast<std::size_t>(c)];
        if (n.op != Op::Eq && n.op != Op::Lt && n.op != Op::Gt && n.op != Op::Le && n.op != Op::Ge)
            continue;
        auto is_field = [&](int i) {
            const Node& side = p.nodes[static_cast<std::size_t>(i)];
            return side.op == Op::Name && side.name_id == ref->id;
        };
        Op op = n.op;
        int other = -1;
        if (is_field(n.args[0]) && is_fixed(p, n.args[1])) {
            other = n.args[1];
        } else if (is_field(n.args[1]) && is_fixed(p, n.args[0])) {
            other = n.args[0];
            op = mirrored(op);
        } else {
            continue;
        }
        const Value v = detail::evaluate(p, other, names);
        if (v.is_error())
            continue;
        // Text order applies only when both sides are text. The first usable condition settles
        // this for the whole range.
        const bool numeric = !(sample.is_text() && v.is_text());
        if (!range) {
            range.emplace();
            range->numeric = numeric;
        } else if (range->numeric != numeric) {
            continue; // leaving a condition out only widens the range
        }
        switch (op) {
        case Op::Eq:
            tighten_lower(*range, v, true);
            tighten_upper(*range, v, true);
            break;
        case Op::Gt:
            tighten_lower(*range, v, false);
            break;
        case Op::Ge:
            tighten_lower(*range, v, true);
            break;
        case Op::Lt:
            tighten_upper(*range, v, false);
            break;
        default:
            tighten_upper(*range, v, true);
            break;
        }
    }
    if (range && range->lower && range->upper) {
        const int c = detail::compare(range->lower->value, range->upper->value, range->numeric);
        // F > 5 AND F < 5 is empty, and so is F >= 5 AND F < 5. F = 5 sets both bounds inclusive
        // and keeps one value.
        if (c > 0 || (c == 0 && !(range->lower->inclusive && range->upper->inclusive)))
            range->empty = true;
    }
    return range;
}

} // namespace platform::expr
