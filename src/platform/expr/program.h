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

// Evaluates the subtree at `node`.
Value evaluate(const Program& program, int node, const Binding& names);

} // namespace platform::expr::detail
