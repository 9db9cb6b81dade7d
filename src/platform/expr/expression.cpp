/*
 * Compiles expression text into an array of nodes and computes values from it. The lexer hands
 * over one token at a time to a recursive-descent parser, which adds operands before the node that
 * uses them, so nodes refer to each other by index. Names become ids while parsing, and evaluation
 * passes those ids to a Binding, which must number names as the compiling one did. Compile errors
 * travel as an exception that run() turns into a result, while evaluation errors travel as values.
 * The literal writers at the end produce text that the lexer here can read back.
 */
#include "platform/expr/expression.h"

#include "platform/expr/program.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

namespace platform::expr {

using detail::Node;
using detail::Op;
using detail::Program;

// ---------------------------------------------------------------------------------------
// Lexer

namespace {

// Bad carries the reason in the token's text. End is returned again on each further call.
enum class Tok {
    End,
    Number,
    Text,
    Name,
    LParen,
    RParen,
    Comma,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Amp,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Caret,
    Not,
    And,
    Or,
    Bad,
};

struct Token {
    Tok kind = Tok::End;
    // Offset from 0 of the token's first character; error_text() adds 1 for the reader.
    std::size_t position = 0;
    std::string text; // names (upper case), literal contents, or why a token is bad
    double number = 0;
};

// Tokens of one character, whatever follows them.
constexpr std::pair<char, Tok> single_character_tokens[] = {
    {'(', Tok::LParen},  {')', Tok::RParen}, {',', Tok::Comma}, {'&', Tok::Amp},
    {'+', Tok::Plus},    {'-', Tok::Minus},  {'*', Tok::Star},  {'/', Tok::Slash},
    {'%', Tok::Percent}, {'^', Tok::Caret},
};

bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// The colon may not come first but may follow, which makes Dat:LastName a single name.
bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == ':';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits the text on demand and throws nothing: a faulty spot becomes a Bad token, which
// Compiler::advance() turns into an error.
class Lexer {
public:
    explicit Lexer(std::string_view text)
        : text_(text) {}

    Token next() {
        while (pos_ < text_.size() && is_space(text_[pos_]))
            ++pos_;
        Token t;
        t.position = pos_;
        if (pos_ >= text_.size())
            return t;
        const char c = text_[pos_];
        // A point starts a number only before a digit: .5 is a number, a lone point is an
        // unexpected character.
        if (is_digit(c) || (c == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])))
            return number(t);
        if (c == '\'')
            return literal(t);
        if (is_name_start(c)) {
            std::size_t end = pos_;
            while (end < text_.size() && is_name_char(text_[end]))
                ++end;
            // Upper case makes keywords and function names work in any letter case. The whole word
            // is compared, so ANDY stays a name.
            t.text = to_upper(text_.substr(pos_, end - pos_));
            pos_ = end;
            if (t.text == "AND")
                t.kind = Tok::And;
            else if (t.text == "OR")
                t.kind = Tok::Or;
            else if (t.text == "NOT")
                t.kind = Tok::Not;
            else
                t.kind = Tok::Name;
            return t;
        }
        // Steps past `c` first, because follows() looks at the character at pos_.
        ++pos_;
        for (const auto& [symbol, kind] : single_character_tokens) {
            if (c == symbol) {
                t.kind = kind;
                return t;
            }
        }
        switch (c) {
        case '~':
            t.kind = follows('=') ? Tok::Ne : Tok::Not;
            return t;
        case '<':
            t.kind = follows('>') ? Tok::Ne : follows('=') ? Tok::Le : Tok::Lt;
            return t;
        case '>':
            t.kind = follows('=') ? Tok::Ge : Tok::Gt;
            return t;
        case '=': {
            // "=>", "= >", "=<" and "= <" are written for >= and <= in stored filters.
            std::size_t look = pos_;
            while (look < text_.size() && is_space(text_[look]))
                ++look;
            if (look < text_.size() && (text_[look] == '>' || text_[look] == '<')) {
                t.kind = text_[look] == '>' ? Tok::Ge : Tok::Le;
                // Spaces are consumed only when < or > turns up. In "a = b" pos_ stays right
                // behind the equals sign.
                pos_ = look + 1;
            } else {
                t.kind = Tok::Eq;
            }
            return t;
        }
        default:
            t.kind = Tok::Bad;
            t.text = "Unexpected character";
            return t;
        }
    }

private:
    // Consumes the character when it matches, so a two-character operator is taken whole.
    bool follows(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Reads digits with an optional point and fraction, so "1." is accepted.
    Token number(Token& t) {
        std::size_t end = pos_;
        while (end < text_.size() && is_digit(text_[end]))
            ++end;
        if (end < text_.size() && text_[end] == '.') {
            ++end;
            while (end < text_.size() && is_digit(text_[end]))
                ++end;
        }
        // A letter or underscore directly after the digits is refused, so 12abc does not split
        // into a number and a name, and 1e5 is malformed.
        if (end < text_.size() && is_name_start(text_[end])) {
            t.kind = Tok::Bad;
            t.text = "Malformed number";
            pos_ = end;
            return t;
        }
        double value = 0;
        parse_number(text_.substr(pos_, end - pos_), value);
        pos_ = end;
        t.kind = Tok::Number;
        t.number = value;
        return t;
    }

    // A doubled quote stands for one: 'it''s' gives it's. The token keeps the position of its
    // opening quote, which is where a missing end is reported.
    Token literal(Token& t) {
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) {
                t.kind = Tok::Bad;
                t.text = "Missing closing quote";
                return t;
            }
            const char c = text_[pos_++];
            if (c == '\'') {
                if (pos_ < text_.size() && text_[pos_] == '\'') {
                    out += '\'';
                    ++pos_;
                    continue;
                }
                break;
            }
            out += c;
        }
        t.kind = Tok::Text;
        t.text = std::move(out);
        return t;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Names must be in upper case, as they are compared with the lexer's upper-case text. Both
// argument limits are inclusive.
struct Function {
    std::string_view name;
    Op op;
    std::size_t min_args;
    std::size_t max_args;
};

constexpr Function functions[] = {
    {"TODAY", Op::Today, 0, 0}, {"UPPER", Op::Upper, 1, 1}, {"CLIP", Op::Clip, 1, 1},
    {"LEN", Op::Len, 1, 1},     {"SUB", Op::Sub, 3, 3},     {"INSTRING", Op::InString, 2, 4},
};

// The binary operators of each precedence, lowest first.
struct BinaryOperator {
    Tok token;
    Op op;
};
constexpr BinaryOperator comparisons[] = {{Tok::Eq, Op::Eq}, {Tok::Ne, Op::Ne}, {Tok::Lt, Op::Lt},
                                          {Tok::Gt, Op::Gt}, {Tok::Le, Op::Le}, {Tok::Ge, Op::Ge}};
constexpr BinaryOperator concatenation[] = {{Tok::Amp, Op::Concat}};
constexpr BinaryOperator additive[] = {{Tok::Plus, Op::Add}, {Tok::Minus, Op::Subtract}};
constexpr BinaryOperator multiplicative[] = {
    {Tok::Star, Op::Multiply}, {Tok::Slash, Op::Divide}, {Tok::Percent, Op::Modulo}};
constexpr BinaryOperator power[] = {{Tok::Caret, Op::Power}};

// A null result is what ends the parser's operator loops.
const BinaryOperator* find_operator(std::span<const BinaryOperator> operators, Tok token) {
    for (const BinaryOperator& o : operators)
        if (o.token == token)
            return &o;
    return nullptr;
}

// Nodes deeper than this are refused: keeps evaluation's recursion bounded.
constexpr int max_depth = 128;

// Thrown by Compiler::fail_at() and caught in run(), so it does not leave compile().
struct Failure {
    CompileError error;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Parser

class Compiler {
public:
    // Keeps a reference to `names`, which has to outlive run().
    Compiler(std::string_view text, const Binding& names)
        : lexer_(text)
        , names_(names) {
        program_.text = std::string(text);
    }

    // Can be used once, as the program is moved out at the end. The first advance() loads the
    // token that parsing starts from. Each parse function begins with current_ on its first token
    // and leaves it on the first token that is not its own.
    CompileResult run() {
        try {
            advance();
            if (current_.kind == Tok::End)
                fail("Empty expression");
            int root = parse_or();
            // Parsing stops at the first token that cannot continue the expression: "a b" gives
            // "Unexpected text" and "a)" gives "Unbalanced )".
            if (current_.kind != Tok::End)
                fail(current_.kind == Tok::RParen ? "Unbalanced )" : "Unexpected text");
            program_.root = root;
        } catch (const Failure& f) {
            return CompileResult::failure(f.error);
        }
        Expression e;
        e.program_ = std::make_unique<Program>(std::move(program_));
        return CompileResult::success(std::move(e));
    }

private:
    [[noreturn]] void fail(std::string message) { fail_at(std::move(message), current_.position); }
    [[noreturn]] void fail_at(std::string message, std::size_t position) {
        throw Failure{CompileError{std::move(message), position}};
    }

    void advance() {
        current_ = lexer_.next();
        if (current_.kind == Tok::Bad)
            fail(current_.text);
    }

    // Adds a node and returns its index. The arguments must have been added already, since their
    // depths are looked up here.
    int add(Node node) {
        if (program_.nodes.size() >= max_nodes)
            fail("Expression too complex");
        int depth = 1;
        // A leaf has depth 1, and every left-to-right operator adds one level, so a + b + c has
        // depth 3. At max_depth 128 a sum of 128 plain terms passes and one of 129 is refused.
        for (int a : node.args)
            depth = std::max(depth, depths_[static_cast<std::size_t>(a)] + 1);
        if (depth > max_depth)
            fail("Expression too complex");
        program_.nodes.push_back(std::move(node));
        depths_.push_back(depth);
        return static_cast<int>(program_.nodes.size() - 1);
    }
    int add(Op op, std::vector<int> args) {
        Node n;
        n.op = op;
        n.args = std::move(args);
        return add(std::move(n));
    }

    // Bounds the parser's own recursion, which the depth of nodes cannot do: parentheses add no
    // node, and nodes are added only on the way back up. When the constructor throws, the count
    // stays one too high, which doesn't matter because compiling ends there.
    struct Nest {
        explicit Nest(Compiler& c)
            : c_(c) {
            if (++c_.nesting_ > max_nesting)
                c_.fail("Expression nested too deeply");
        }
        ~Nest() { --c_.nesting_; }
        Compiler& c_;
    };

    // Operands joined by one operator into one n-ary node: AND and OR.
    int parse_chain(Tok joiner, Op op, int (Compiler::*operand)()) {
        // One operand is returned as it is. a AND b AND c becomes a single node with three
        // arguments, so a long chain adds only one level of depth.
        int first = (this->*operand)();
        if (current_.kind != joiner)
            return first;
        std::vector<int> args{first};
        while (current_.kind == joiner) {
            advance();
            args.push_back((this->*operand)());
        }
        return add(op, std::move(args));
    }

    // OR binds loosest and AND next: a OR b AND c means a OR (b AND c).
    int parse_or() { return parse_chain(Tok::Or, Op::Or, &Compiler::parse_and); }
    int parse_and() { return parse_chain(Tok::And, Op::And, &Compiler::parse_not); }

    // NOT takes in a whole comparison: NOT a = b means NOT (a = b).
    int parse_not() {
        if (current_.kind == Tok::Not) {
            Nest nest(*this);
            advance();
            return add(Op::Not, {parse_not()});
        }
        return parse_comparison();
    }

    int parse_comparison() {
        int left = parse_concat();
        const BinaryOperator* comparison = find_operator(comparisons, current_.kind);
        if (comparison == nullptr)
            return left;
        advance();
        int right = parse_concat();
        // A second comparison is refused instead of comparing the first one's 0 or 1: a < b < c is
        // an error.
        if (find_operator(comparisons, current_.kind) != nullptr)
            fail("Comparisons must be joined with AND or OR");
        return add(comparison->op, {left, right});
    }

    // Operators of one precedence, from left to right: a - b - c is (a - b) - c.
    int parse_left_to_right(std::span<const BinaryOperator> operators, int (Compiler::*operand)()) {
        int left = (this->*operand)();
        while (const BinaryOperator* o = find_operator(operators, current_.kind)) {
            advance();
            // The node so far becomes the left operand of the next: 10 - 3 - 2 is first 7, then 5.
            left = add(o->op, {left, (this->*operand)()});
        }
        return left;
    }

    // & binds looser than arithmetic: 'a' & 1 + 2 joins 'a' with 3.
    int parse_concat() { return parse_left_to_right(concatenation, &Compiler::parse_additive); }
    int parse_additive() { return parse_left_to_right(additive, &Compiler::parse_multiplicative); }
    int parse_multiplicative() {
        return parse_left_to_right(multiplicative, &Compiler::parse_power);
    }
    // Powers also group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64. A sign binds tighter still: -2
    // ^ 2 is (-2) ^ 2 = 4.
    int parse_power() { return parse_left_to_right(power, &Compiler::parse_unary); }

    int parse_unary() {
        if (current_.kind == Tok::Minus || current_.kind == Tok::Plus) {
            Nest nest(*this);
            const bool negate = current_.kind == Tok::Minus;
            advance();
            int operand = parse_unary();
            // A plus sign leaves no node, so its operand keeps its kind, text included.
            return negate ? add(Op::Negate, {operand}) : operand;
        }
        return parse_primary();
    }

    int parse_primary() {
        // A copy, because advance() replaces current_ while the token is still needed.
        Token t = current_;
        switch (t.kind) {
        case Tok::Number: {
            advance();
            Node n;
            n.constant = Value::number(t.number);
            return add(std::move(n));
        }
        case Tok::Text: {
            advance();
            Node n;
            n.constant = Value::text(std::move(t.text));
            return add(std::move(n));
        }
        case Tok::LParen: {
            Nest nest(*this);
            advance();
            int inner = parse_or();
            if (current_.kind != Tok::RParen)
                fail("Missing )");
            advance();
            // Parentheses shape the tree only by the order of parsing.
            return inner;
        }
        case Tok::Name:
            advance();
            // The parenthesis alone decides between function and name, so a field called LEN can
            // still be used when none follows it.
            if (current_.kind == Tok::LParen)
                return parse_call(t);
            return parse_name(t);
        case Tok::End:
            fail("Unexpected end of expression");
        default:
            fail("Unexpected " + describe(t.kind));
        }
    }

    int parse_name(const Token& t) {
        // An unknown name already fails here, not at evaluation.
        auto ref = names_.resolve(t.text);
        if (!ref || ref->id < 0)
            fail_at("Unknown name " + t.text, t.position);
        Node n;
        n.op = Op::Name;
        n.name_id = ref->id;
        n.per_record = ref->per_record;
        return add(std::move(n));
    }

    // Entered with current_ on the opening parenthesis.
    int parse_call(const Token& t) {
        const Function* f = nullptr;
        for (const auto& candidate : functions)
            if (candidate.name == t.text)
                f = &candidate;
        if (f == nullptr)
            fail_at("Unknown function " + t.text, t.position);
        Nest nest(*this);
        advance(); // (
        std::vector<int> args;
        // Allows an empty list, as in TODAY(). After a comma an argument has to follow: in LEN(a,)
        // parse_or() meets the parenthesis and reports "Unexpected )".
        if (current_.kind != Tok::RParen) {
            while (true) {
                args.push_back(parse_or());
                if (current_.kind != Tok::Comma)
                    break;
                advance();
            }
        }
        if (current_.kind != Tok::RParen)
            fail("Missing ) after the arguments of " + t.text);
        // Checked when compiling, so the evaluator can choose the operation by the number of
        // arguments.
        if (args.size() < f->min_args || args.size() > f->max_args)
            fail_at("Wrong number of arguments to " + t.text, t.position);
        advance();
        return add(f->op, std::move(args));
    }

    // Needed only for tokens that cannot begin an operand; the others are handled in
    // parse_primary() or before it.
    static std::string describe(Tok kind) {
        switch (kind) {
        case Tok::RParen:
            return ")";
        case Tok::Comma:
            return ",";
        case Tok::And:
            return "AND";
        case Tok::Or:
            return "OR";
        default:
            return "operator";
        }
    }

    Lexer lexer_;
    const Binding& names_;
    // The one token of lookahead; it is all the parser needs to choose its way.
    Token current_;
    Program program_;
    // Depth of each node, at the same index as in program_.nodes. Needed only while compiling, so
    // it is not part of the program.
    std::vector<int> depths_;
    int nesting_ = 0;
};

CompileResult compile(std::string_view text, const Binding& names) {
    return Compiler(text, names).run();
}

CompileResult CompileResult::success(Expression e) {
    CompileResult r;
    r.expression_.emplace(std::move(e));
    return r;
}

CompileResult CompileResult::failure(CompileError e) {
    CompileResult r;
    r.error_ = std::move(e);
    return r;
}

std::string CompileResult::error_text() const {
    if (ok())
        return {};
    // Positions count from 1 here: "a = " fails at offset 4, the end of the text, and reads
    // "Unexpected end of expression at 5".
    return error_.message + " at " + std::to_string(error_.position + 1);
}

// ---------------------------------------------------------------------------------------
// Evaluation

namespace {

// Whether a comparison's outcome (<0, 0, >0) satisfies the comparison `op`.
bool satisfies(Op op, int c) {
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    default:
        return c >= 0;
    }
}

// The most arguments a function takes: INSTRING's four.
constexpr std::size_t max_operands = 4;
// Stops the build when a function is given more arguments than eval() has a case for. Raising
// max_operands then calls for another case and another apply().
static_assert(std::ranges::all_of(functions,
                                  [](const Function& f) { return f.max_args <= max_operands; }));

// Walks the tree recursively. The depth limit applied when compiling keeps the stack use bounded.
class Evaluator {
public:
    Evaluator(const Program& p, const Binding& names)
        : p_(p)
        , names_(names) {}

    Value eval(int index) {
        const Node& n = p_.nodes[static_cast<std::size_t>(index)];
        switch (n.op) {
        case Op::Constant:
            return n.constant;
        case Op::Name:
            return names_.value(n.name_id);
        case Op::Today:
            return Value::number(names_.today());
        case Op::And:
            // Stops at the first false operand, so a later error goes unseen: 0 AND 1 / 0 is 0,
            // while 1 / 0 AND 0 is an error. OR does the same with the first true one.
            for (int a : n.args) {
                Value v = eval(a);
                if (v.is_error())
                    return v;
                if (!v.is_true())
                    return Value::number(0);
            }
            return Value::number(1);
        case Op::Or:
            for (int a : n.args) {
                Value v = eval(a);
                if (v.is_error())
                    return v;
                if (v.is_true())
                    return Value::number(1);
            }
            return Value::number(0);
        default:
            break;
        }
        // Turns the run-time argument count into an array size, which selects the matching
        // apply().
        switch (n.args.size()) {
        case 1:
            return with_operands(n, std::make_index_sequence<1>{});
        case 2:
            return with_operands(n, std::make_index_sequence<2>{});
        case 3:
            return with_operands(n, std::make_index_sequence<3>{});
        case max_operands:
            return with_operands(n, std::make_index_sequence<max_operands>{});
        default:
            return Value::error("Invalid expression");
        }
    }

private:
    // Every operation but AND and OR works on the values of all its arguments, read in order:
    // the first error among them is its value.
    template <std::size_t... I>
    Value with_operands(const Node& n, std::index_sequence<I...>) {
        // Braces guarantee evaluation from left to right, so the error returned is the leftmost.
        // Operands after it have been evaluated too.
        const std::array<Value, sizeof...(I)> v{eval(n.args[I])...};
        for (const Value& operand : v)
            if (operand.is_error())
                return operand;
        return apply(n, v);
    }

    // The operations by the number of their arguments, given their values.
    static Value apply(const Node& n, const std::array<Value, 1>& v) {
        switch (n.op) {
        case Op::Upper:
            return Value::text(to_upper(v[0].as_text()));
        case Op::Clip:
            return Value::text(std::string(clip(v[0].as_text())));
        case Op::Len:
            return Value::number(static_cast<double>(v[0].as_text().size()));
        case Op::Not:
            return Value::number(v[0].is_true() ? 0 : 1);
        case Op::Negate:
            return Value::number(-v[0].as_number());
        default:
            return Value::error("Invalid expression");
        }
    }

    static Value apply(const Node& n, const std::array<Value, 2>& v) {
        switch (n.op) {
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
            // Comparisons yield 1 or 0, so their results can be used as numbers.
            return Value::number(satisfies(n.op, detail::compare(v[0], v[1])) ? 1 : 0);
        case Op::Concat:
            return Value::text(v[0].as_text() + v[1].as_text());
        case Op::Add:
        case Op::Subtract:
        case Op::Multiply:
        case Op::Divide:
        case Op::Modulo:
        case Op::Power:
            return arithmetic(n.op, v[0].as_number(), v[1].as_number());
        case Op::InString:
            return instring(v[0], v[1]);
        default:
            return Value::error("Invalid expression");
        }
    }

    static Value apply(const Node& n, const std::array<Value, 3>& v) {
        switch (n.op) {
        case Op::Sub:
            return sub(v[0], v[1], v[2]);
        case Op::InString:
            // The third argument is the step; the start stays at its default of 1.
            return instring(v[0], v[1], whole(v[2]));
        default:
            return Value::error("Invalid expression");
        }
    }

    static Value apply(const Node& n, const std::array<Value, 4>& v) {
        if (n.op != Op::InString)
            return Value::error("Invalid expression");
        return instring(v[0], v[1], whole(v[2]), whole(v[3]));
    }

    static Value arithmetic(Op op, double x, double y) {
        double r = 0;
        switch (op) {
        case Op::Add:
            r = x + y;
            break;
        case Op::Subtract:
            r = x - y;
            break;
        case Op::Multiply:
            r = x * y;
            break;
        case Op::Divide:
            if (y == 0)
                return Value::error("Division by zero");
            r = x / y;
            break;
        case Op::Modulo:
            if (y == 0)
                return Value::error("Division by zero");
            // The result takes the sign of `x`: -7 % 3 is -1.
            r = std::fmod(x, y);
            break;
        default:
            r = std::pow(x, y);
            break;
        }
        // Catches overflow and undefined powers such as (-8) ^ 0.5, so no infinity or NaN is
        // passed on as a number.
        if (!std::isfinite(r))
            return Value::error("Number out of range");
        return Value::number(r);
    }

    // A whole number argument, clamped so that huge values cannot overflow an index.
    static long long whole(const Value& v) {
        // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
        const double d = std::trunc(v.as_number());
        // Written as a negation so that NaN, for which every comparison is false, ends here too
        // and never reaches the cast.
        if (!(d > -1e12))
            return -1000000000000LL;
        if (d > 1e12)
            return 1000000000000LL;
        return static_cast<long long>(d);
    }

    // SUB(text, start, length): start counts from 1, or from the end when negative.
    static Value sub(const Value& s, const Value& st, const Value& ln) {
        const std::string text = s.as_text();
        const auto size = static_cast<long long>(text.size());
        long long start = whole(st);
        if (start < 0)
            start = size + start + 1;
        // Zero, or a negative start reaching beyond the front, means the first character.
        if (start < 1)
            start = 1;
        long long length = whole(ln);
        if (length <= 0 || start > size)
            return Value::text({});
        // Cut to what is left: start 4 and length 10 in five characters give 2.
        length = std::min(length, size - start + 1);
        return Value::text(
            text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)));
    }

    // INSTRING(sought, text[, step[, start]]): the position where `sought` begins, searching
    // from `start` in steps of `step` (backwards when negative), or 0.
    static Value instring(const Value& a, const Value& b, long long step = 1, long long start = 1) {
        const std::string sought = a.as_text();
        const std::string text = b.as_text();
        const auto last = static_cast<long long>(text.size()) -
                          static_cast<long long>(sought.size()) + 1; // last start that fits
        // A zero step would test the same place forever. An empty or too long `sought` is never
        // found.
        if (sought.empty() || step == 0 || last < 1)
            return Value::number(0);
        long long pos = start < 1 ? 1 : start;
        // Going backwards, a start too far right moves to the last place that fits: INSTRING('ab',
        // 'abcab', -1, 5) starts at 4 and finds it there. Going forwards, such a start finds
        // nothing.
        if (step < 0 && pos > last)
            pos = last;
        for (; pos >= 1 && pos <= last; pos += step)
            if (text.compare(static_cast<std::size_t>(pos - 1), sought.size(), sought) == 0)
                return Value::number(static_cast<double>(pos));
        return Value::number(0);
    }

    const Program& p_;
    const Binding& names_;
};

} // namespace

Expression::Expression()
    : program_(std::make_unique<Program>()) {}
Expression::~Expression() = default;
// Moving takes the program away, so the source may then only be assigned to or destroyed; the
// other members dereference program_.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
// Copies the whole program. Nodes refer to each other by index, so the links hold in the copy as
// well.
Expression::Expression(const Expression& other)
    : program_(std::make_unique<Program>(*other.program_)) {}
Expression& Expression::operator=(const Expression& other) {
    if (this != &other)
        program_ = std::make_unique<Program>(*other.program_);
    return *this;
}

// Evaluates any subtree, not only the root: field_range() uses it for the fixed side of a
// comparison. An index outside the nodes gives an error value.
Value detail::evaluate(const Program& program, int node, const Binding& names) {
    if (node < 0 || static_cast<std::size_t>(node) >= program.nodes.size())
        return Value::error("Empty expression");
    return Evaluator(program, names).eval(node);
}

Value Expression::evaluate(const Binding& names) const {
    return detail::evaluate(*program_, program_->root, names);
}

// An error counts as no match, so a record on which the filter fails is left out.
bool Expression::matches(const Binding& names) const {
    Value v = evaluate(names);
    return !v.is_error() && v.is_true();
}

const std::string& Expression::text() const {
    return program_->text;
}

// ---------------------------------------------------------------------------------------
// Literals

std::string quote(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        // NUL characters are dropped, so they do not survive the way through quote() and back.
        if (c == '\0')
            continue;
        // Doubled, as Lexer::literal() expects: it's becomes 'it''s'.
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string number_literal(double value) {
    // Plain digits only: the expression reader takes no exponents.
    if (!std::isfinite(value) || value == 0)
        return "0";
    // Enough for the largest double: a sign, 309 digits, the point, 15 decimals and the final NUL
    // make 327.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.15f", value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        // 2.5 is printed as 2.500000000000000 and cut to 2.5. For 100 the cutting stops at the
        // point, which then goes too, so the zeros before it stay.
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A negative literal in parentheses reads the same after any operator.
    return text[0] == '-' ? "(" + text + ")" : text;
}

} // namespace platform::expr
