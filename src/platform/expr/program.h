#pragma once
// The compiled form of an expression: a tree of nodes in one vector. Internal to expr/.

#include "platform/expr/value.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::expr {
class Binding;
}

namespace platform::expr::detail {

enum class Op {
    Constant,
    Name,
    Today,
    Upper,
    Clip,
    Len,
    Sub,
    InString,
    Not,
    Negate,
    And, // n-ary
    Or,  // n-ary
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Concat,
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Power,
};

struct Node {
    Op op = Op::Constant;
    std::vector<int> args;
    Value constant;
    int name_id = -1;
    bool per_record = true; // for Name
};

struct Program {
    std::string text;
    std::vector<Node> nodes;
    int root = -1;
};

// <0, 0, >0: as texts without trailing blanks, byte by byte, or as numbers.
inline int compare(const Value& a, const Value& b, bool numeric) {
    if (!numeric) {
        const int c = clip(a.raw_text()).compare(clip(b.raw_text()));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const double x = a.as_number();
    const double y = b.as_number();
    return x < y ? -1 : x > y ? 1 : 0;
}

// As the comparison operators compare: a number on either side makes the comparison numeric.
inline int compare(const Value& a, const Value& b) {
    return compare(a, b, !(a.is_text() && b.is_text()));
}

// Evaluates the subtree at `node`.
Value evaluate(const Program& program, int node, const Binding& names);

} // namespace platform::expr::detail
