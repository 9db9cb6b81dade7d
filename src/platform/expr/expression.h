#pragma once
// Filter expressions: parsed once into an Expression, evaluated per record.
//
// The language: names of fields and bound names (any letter case), text literals in single
// quotes ('' is a quote), numbers, comparisons = <> ~= < > <= >= (also written => = > =< = <),
// AND, OR, NOT and ~, parentheses, & (concatenation), + - * / % ^ and the functions TODAY,
// UPPER, CLIP, LEN, SUB and INSTRING. Evaluating has no side effects; a malformed text never
// compiles, and nesting is bounded so that no input can exhaust the stack.

#include "platform/expr/binding.h"
#include "platform/expr/value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::expr {

// How deep parentheses and function calls may nest, and how many operands one expression
// may hold; more is refused as too complex.
inline constexpr int max_nesting = 32;
inline constexpr std::size_t max_nodes = 4096;

struct CompileError {
    std::string message;  // "Unknown name DAT:LASTNAM", "Missing )" ...
    std::size_t position; // offset in the text, 0-based
};

namespace detail {
struct Program;
}

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    Expression(const Expression&);
    Expression& operator=(const Expression&);

    // Against the binding it was compiled with (or one that resolves names the same way).
    Value evaluate(const Binding& names) const;
    // A filter's verdict: true only for a value that is true; an error is not a match.
    bool matches(const Binding& names) const;

    const std::string& text() const;
    const detail::Program& program() const { return *program_; }

private:
    friend class Compiler;
    std::unique_ptr<detail::Program> program_;
};

class CompileResult {
public:
    static CompileResult success(Expression e);
    static CompileResult failure(CompileError e);

    bool ok() const { return expression_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Expression& expression() const { return *expression_; }
    Expression take() { return std::move(*expression_); }
    const CompileError& error() const { return error_; }
    // "Unknown name X at 12": for the %ErrorText of a message.
    std::string error_text() const;

private:
    std::optional<Expression> expression_;
    CompileError error_{};
};

// Names are resolved through `names` now; an unknown name or function is an error.
CompileResult compile(std::string_view text, const Binding& names);

// The one way to put a typed value into an expression: a quoted literal in which a quote is
// doubled, so that the value can never become part of the expression's syntax. NUL bytes
// are dropped (filters travel as NUL-terminated texts).
std::string quote(std::string_view value);
// A number written as a literal; a value that is not finite is written as 0.
std::string number_literal(double value);

// What a filter says about one field at its top level, through its AND chain only:
// comparisons of the bare field with a value that is fixed while a view reads (a literal, a
// bound global, TODAY()). A view may read only the records inside this range; the filter is
// still evaluated on each of them.
struct Bound {
    Value value;
    bool inclusive = true;
};
struct FieldRange {
    // True when the comparison is numeric (a number on either side, e.g. a text of digits
    // compared with a day serial); false when both sides are texts (without trailing blanks).
    bool numeric = false;
    std::optional<Bound> lower;
    std::optional<Bound> upper;
    // The conditions contradict each other: no record can pass.
    bool empty = false;
};
// Nothing when the filter neither fixes nor bounds the field. The values are taken now,
// through `names` (bound globals as they stand).
std::optional<FieldRange> field_range(const Expression& filter, std::string_view field,
                                      const Binding& names);

} // namespace platform::expr
