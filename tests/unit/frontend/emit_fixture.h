// The emitter driven directly, the way the parser drives it, on a symbol table
// with a set of declared names:
//   n m x   integer            a b   atom          o p   object
//   s q     sequence           u     int_t (a type over integer)
//   w       atom_t (a type over atom)
//   c5      constant 5         cu    constant whose value is not known
//   cs      constant {1,2,3}   c9    constant, not yet given its value
//   i       a top-level for-loop variable
//   f       function f(pa, pb) with parameters pa, pb; g function of two
//           parameters; pr procedure of one parameter
//
// run() reads a line of postfix words and feeds them to the emitter:
//   a declared name          emit_opnd of it
//   12  -7  2.5  "text"      emit_opnd of a literal
//   LESS, ASSIGN, ...        emit_op of the opcode of that name; $ is '$'
//   += -= *= /= &=           emit_assign_op
//   @name  #n                the routine, count, checked variable or loop
//                            variable of the next PROC, RIGHT_BRACE_N,
//                            CONCAT_N, *_CHECK, FOR or ENDFOR_* (a symbol / n)
//   ^n                       the loop top of the next ENDFOR_*
//   &n  &name                emit_addr of a number (a jump word the parser
//                            appends) or of a symbol
//   [name  ]                 push name on / pop dollar_stack
//   in                       in_target_subscripts := 1
//   %path  %copy             emit_opnd of element_copy_temp / element_target_temp
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "frontend/emitter.h"
#include "frontend/il_disasm.h"
#include "tests/unit/frontend/symtab_fixture.h"

class EmitterTest : public SymtabTest {
protected:
    void SetUp() override {
        SymtabTest::SetUp();
        entry_of(compiler.symbols.toplevel_routine).routine().start_line = 1;
        compiler.symbols.current_routine = compiler.symbols.toplevel_routine;
        variable("n", compiler.symbols.integer_type_sym);
        variable("m", compiler.symbols.integer_type_sym);
        variable("x", compiler.symbols.integer_type_sym);
        variable("a", compiler.symbols.atom_type_sym);
        variable("b", compiler.symbols.atom_type_sym);
        variable("o", compiler.symbols.object_type_sym);
        variable("p", compiler.symbols.object_type_sym);
        variable("s", compiler.symbols.sequence_type_sym);
        variable("q", compiler.symbols.sequence_type_sym);
        user_type("int_t", compiler.symbols.integer_type_sym);
        user_type("atom_t", compiler.symbols.atom_type_sym);
        variable("u", names["int_t"]);
        variable("w", names["atom_t"]);
        constant("c5", 5);
        constant("cu", UNASSIGNED);
        add_reference(UNASSIGNED);
        sequence_block* v = alloc_sequence(3);
        for (int k = 1; k <= 3; ++k) elements(v)[k] = k;
        constant("cs", make_sequence_word(v));
        constant("c9", UNASSIGNED);
        add_reference(UNASSIGNED);
        symbol_t i = variable("i", compiler.symbols.object_type_sym);
        entry_of(i).scope = SCOPE_TOPLEVEL_LOOP;
        routine("f", TK_FUNC_NAME, {"pa", "pb"});
        routine("g", TK_FUNC_NAME, {"ga", "gb"});
        routine("pr", TK_PROC_NAME, {"pra"});
    }

    symbol_t variable(const std::string& name, symbol_t type) {
        symbol_t s = declare(name, SCOPE_FILE, MAIN);
        entry_of(s).declared_type = type;
        return names[name] = s;
    }

    void constant(const std::string& name, object value) {
        symbol_t s = declare(name, SCOPE_FILE, MAIN);
        entry_of(s).storage = STORAGE_CONSTANT;
        entry_of(s).declared_type = 0;
        set_start_value(s, value);
        names[name] = s;
    }

    // A type routine and its one parameter, made right after it.
    void user_type(const std::string& name, symbol_t parameter_type) {
        symbol_t t = declare(name, SCOPE_FILE, MAIN, TK_TYPE_NAME);
        widen_to_routine(t);
        entry_of(t).arg_count = 1;
        symbol_t param = declare(name + "_x", SCOPE_ROUTINE, MAIN);
        entry_of(param).declared_type = parameter_type;
        names[name] = t;
    }

    void routine(const std::string& name, int32_t kind, std::vector<std::string> params) {
        symbol_t r = declare(name, SCOPE_FILE, MAIN, kind);
        widen_to_routine(r);
        entry_of(r).arg_count = static_cast<int32_t>(params.size());
        int32_t index = 0;
        for (const std::string& pn : params) {
            symbol_t s = declare(pn, SCOPE_ROUTINE, MAIN);
            entry_of(s).private_index = index++;
            names[pn] = s;
        }
        names[name] = r;
    }

    // Makes a routine the one being compiled, with empty code.
    void enter(const std::string& name) {
        compiler.symbols.current_routine = names.at(name);
        compiler.emitter.active_il.clear();
        compiler.emitter.last_opcode = -1;
    }

    symbol_t sym(const std::string& name) { return names.at(name); }

    // A fresh table and emitter, for each case of a table.
    void restart() {
        TearDown();
        names.clear();
        SetUp();
    }

    void run(const std::string& line) {
        std::istringstream in(line);
        std::string w;
        while (in >> w) word(w);
    }

    // The code so far as a listing.
    std::string listing() { return disassemble_il(compiler.emitter.active_il); }

    // run(line), then the listing.
    std::string emitted(const std::string& line) {
        run(line);
        return listing();
    }

    std::map<std::string, symbol_t> names;

private:
    // The words the instructions with their own emit call take besides the stack.
    int32_t arg1 = 0;
    int32_t arg2 = 0;

    void request(int32_t op) {
        switch (op) {
            case PROC: return emit_call(arg1);
            case RIGHT_BRACE_N: return emit_brace_list(arg1);
            case CONCAT_N: return emit_concat_chain(arg1);
            case INTEGER_CHECK:
            case SEQUENCE_CHECK:
            case ATOM_CHECK: return emit_check(op, arg1);
            case FOR: return emit_for(arg1);
            case ENDFOR_GENERAL:
            case ENDFOR_INT_UP1: return emit_end_for(op, arg1, arg2);
            default: return emit_op(op);
        }
    }

    void word(const std::string& w) {
        if (names.count(w)) return emit_opnd(names[w]);
        if (w == "$") return emit_op(DOLLAR_REQUEST);
        if (w == "in") {
            compiler.emitter.in_target_subscripts = 1;
            return;
        }
        if (w == "]") return compiler.emitter.dollar_stack.pop_back();
        if (w == "%path") return emit_opnd(compiler.emitter.element_copy_temp);
        if (w == "%copy") return emit_opnd(compiler.emitter.element_target_temp);
        static const std::map<std::string, int32_t> assign_ops = {
            {"+=", TK_PLUS_ASSIGN}, {"-=", TK_MINUS_ASSIGN}, {"*=", TK_TIMES_ASSIGN},
            {"/=", TK_DIVIDE_ASSIGN}, {"&=", TK_CONCAT_ASSIGN}};
        if (auto k = assign_ops.find(w); k != assign_ops.end()) return emit_assign_op(k->second);
        std::string rest = w.substr(1);
        switch (w[0]) {
            case '@': arg1 = names.at(rest); return;
            case '#': arg1 = std::stoi(rest); return;
            case '^': arg2 = std::stoi(rest); return;
            case '&':
                if (names.count(rest)) return emit_addr(names[rest]);
                return emit_addr(std::stoi(rest));
            case '[': compiler.emitter.dollar_stack.push_back(names.at(rest)); return;
            case '"': return emit_opnd(NewStringSym(w.substr(1, w.size() - 2)));
            default: break;
        }
        if (int32_t op = find_opcode(w.c_str())) return request(op);
        if (w.find_first_of(".e") != std::string::npos) return emit_opnd(NewDoubleSym(std::stod(w)));
        long long v = std::stoll(w);
        if (v >= MIN_INTEGER_WORD && v <= MAX_INTEGER_WORD)
            return emit_opnd(NewIntSym(static_cast<int32_t>(v)));
        return emit_opnd(NewDoubleSym(static_cast<double>(v)));
    }
};
