// The script interpreter against Lua 5.4 with both engines running the loop inside themselves: a script that
// loops against a compiled Lua chunk that loops, the same loops and the same arithmetic on both sides, 10^6
// evaluations per round:
//   (a) a*b+c, with a stepping through the loop;
//   (b) a typical charge formula of about 25 operations (conditions, a rounding call, arithmetic on variables),
//       its inputs changing from evaluation to evaluation.
// The script's variables are slots resolved when it is compiled, so Lua's are locals (Lua's fastest form). Each
// side runs ROUNDS rounds (default 7) in alternating order; the medians are printed in ns per evaluation, with
// the ratio script / Lua (1.0 or less: the interpreter is not slower), and a checksum of each side's results
// (they must agree).
// Then the way charge formulas run in the program: C++ sets the inputs, has the prepared formula evaluated once
// and reads its result, 10^6 times with changing inputs, with the same call shape on both sides (the script's
// variables put and the list run; Lua's prepared function called with the inputs as arguments).
//   bench_script_interpreter [ROUNDS]
#include "script/analyzer.h"
#include "script/builtins.h"

#include <lua5.4/lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kEvaluations = 1000000;

// (a) N evaluations of a*b+c, summed.
const char* kScriptA =
    "s = 0\n"
    "FOR a = 1 TO n\n"
    "  s = s + (a * b + c)\n"
    "ENDFOR\n"
    "RETURN s\n";
const char* kLuaA =
    "local n, b, c = ...\n"
    "local s = 0\n"
    "for a = 1, n do\n"
    "  s = s + (a * b + c)\n"
    "end\n"
    "return s\n";

// (b) N evaluations of the charge formula: vol steps 0..99 (0 takes the formula's other branch), norm with it;
// its result summed.
const char* kScriptB =
    "t = 0\n"
    "FOR j = 1 TO n / 100\n"
    "  FOR vol = 0 TO 99\n"
    "    norm = vol * 0.5\n"
    "    IF vol > 0\n"
    "      s = ROUND(vol * tar, 2)\n"
    "    ELSE\n"
    "      s = norm * people * tar\n"
    "    ENDIF\n"
    "    IF s > lim\n"
    "      s = lim + (s - lim) * 1.5\n"
    "    ENDIF\n"
    "    k = s * 20 / 100\n"
    "    IF people = 0 .OR. tar = 0\n"
    "      s = 0\n"
    "    ENDIF\n"
    "    t = t + (s + k - (s * 2 - s * 2))\n"
    "  ENDFOR\n"
    "ENDFOR\n"
    "RETURN t\n";
const char* kLuaB =
    "local n, tar, people, lim = ...\n"
    "local floor = math.floor\n"
    "local function round(x, d) local m = 10 ^ d; return floor(x * m + 0.5) / m end\n"
    "local t = 0\n"
    "for j = 1, n // 100 do\n"
    "  for vol = 0, 99 do\n"
    "    local norm = vol * 0.5\n"
    "    local s\n"
    "    if vol > 0 then s = round(vol * tar, 2) else s = norm * people * tar end\n"
    "    if s > lim then s = lim + (s - lim) * 1.5 end\n"
    "    local k = s * 20 / 100\n"
    "    if people == 0 or tar == 0 then s = 0 end\n"
    "    t = t + (s + k - (s * 2 - s * 2))\n"
    "  end\n"
    "end\n"
    "return t\n";

// The same formulas evaluated once per call.
const char* kCallScriptA = "a*b+c";
const char* kCallLuaA = "return function(a, b, c) return a*b+c end";
const char* kCallScriptB =
    "IF vol > 0\n"
    "  s = ROUND(vol * tar, 2)\n"
    "ELSE\n"
    "  s = norm * people * tar\n"
    "ENDIF\n"
    "IF s > lim\n"
    "  s = lim + (s - lim) * 1.5\n"
    "ENDIF\n"
    "k = s * 20 / 100\n"
    "IF people = 0 .OR. tar = 0\n"
    "  s = 0\n"
    "ENDIF\n"
    "RETURN s + k - (s * 2 - s * 2)\n";
const char* kCallLuaB =
    "local floor = math.floor\n"
    "local function round(x, d) local m = 10 ^ d; return floor(x * m + 0.5) / m end\n"
    "return function(vol, tar, norm, people, lim)\n"
    "  local s\n"
    "  if vol > 0 then s = round(vol * tar, 2) else s = norm * people * tar end\n"
    "  if s > lim then s = lim + (s - lim) * 1.5 end\n"
    "  local k = s * 20 / 100\n"
    "  if people == 0 or tar == 0 then s = 0 end\n"
    "  return s + k - (s * 2 - s * 2)\n"
    "end\n";

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A compiled script with its inputs: the names are set before each run, in order.
struct Script {
    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer an;
    TOperList code;
    std::vector<int> inputs;

    Script(const char* text, std::initializer_list<const char*> names) {
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.Procs = &procs;
        for (const char* n : names) {
            inputs.push_back(vars.Count());
            vars.Add(QString::fromLatin1(n).toUpper(), Value(0.0), 1, QString());
        }
        an.Compile(QString::fromUtf8(text));
        an.GetCode(code);
    }
};

// ns per evaluation; the result added to check.
double TimeScript(Script& s, const std::vector<double>& args, double& check) {
    for (std::size_t k = 0; k < args.size(); ++k) s.vars.PutValue(s.inputs[k], Value(args[k]));
    const auto start = std::chrono::steady_clock::now();
    Value result;
    s.an.Execute(s.code, static_cast<int>(s.code.size()) - 1, result);
    const double ns = Seconds(start) * 1e9 / kEvaluations;
    check += result.ToNumber();
    return ns;
}

struct Lua {
    lua_State* L = luaL_newstate();
    int chunk = LUA_NOREF;
    explicit Lua(const char* text) {
        luaL_openlibs(L);
        if (luaL_loadstring(L, text) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Lua() { lua_close(L); }
};

double TimeLua(Lua& lua, const std::vector<double>& args, double& check) {
    lua_rawgeti(lua.L, LUA_REGISTRYINDEX, lua.chunk);
    lua_pushinteger(lua.L, static_cast<lua_Integer>(args[0]));  // n: an integer, as the loop bounds of Lua
    for (std::size_t k = 1; k < args.size(); ++k) lua_pushnumber(lua.L, args[k]);
    const auto start = std::chrono::steady_clock::now();
    lua_call(lua.L, static_cast<int>(args.size()), 1);
    const double ns = Seconds(start) * 1e9 / kEvaluations;
    check += lua_tonumber(lua.L, -1);
    lua_pop(lua.L, 1);
    return ns;
}

// The inputs of call i: x = i % 100, then 3.25, x / 2, 2 and 150 (as many as the formula takes).
template <class Put>
void CallInputs(int i, int count, Put put) {
    const double x = i % 100;
    const double in[] = {x, 3.25, x * 0.5, 2.0, 150.0};
    for (int k = 0; k < count; ++k) put(k, in[k]);
}

double CallScript(Script& s, double& check) {
    const int count = static_cast<int>(s.inputs.size());
    const int high = static_cast<int>(s.code.size()) - 1;
    Value result;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvaluations; ++i) {
        CallInputs(i, count, [&](int k, double v) { s.vars.PutValue(s.inputs[static_cast<std::size_t>(k)], Value(v)); });
        s.an.Execute(s.code, high, result);
        check += result.ToNumber();
    }
    return Seconds(start) * 1e9 / kEvaluations;
}

// lua.chunk returns the prepared function; called once to get it.
double CallLua(Lua& lua, int count, double& check) {
    lua_rawgeti(lua.L, LUA_REGISTRYINDEX, lua.chunk);
    lua_call(lua.L, 0, 1);
    const int fn = luaL_ref(lua.L, LUA_REGISTRYINDEX);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvaluations; ++i) {
        lua_rawgeti(lua.L, LUA_REGISTRYINDEX, fn);
        CallInputs(i, count, [&](int, double v) { lua_pushnumber(lua.L, v); });
        lua_call(lua.L, count, 1);
        check += lua_tonumber(lua.L, -1);
        lua_pop(lua.L, 1);
    }
    const double ns = Seconds(start) * 1e9 / kEvaluations;
    luaL_unref(lua.L, LUA_REGISTRYINDEX, fn);
    return ns;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Script a(kScriptA, {"n", "b", "c"});
    Script b(kScriptB, {"n", "tar", "people", "lim"});
    Lua la(kLuaA), lb(kLuaB);
    const std::vector<double> argsA{kEvaluations, 3.25, 0.5};
    const std::vector<double> argsB{kEvaluations, 3.25, 2.0, 150.0};

    double checkScriptA = 0, checkLuaA = 0, checkScriptB = 0, checkLuaB = 0;
    std::vector<double> sa, lua_a, sb, lua_b;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            sa.push_back(TimeScript(a, argsA, checkScriptA));
            lua_a.push_back(TimeLua(la, argsA, checkLuaA));
            sb.push_back(TimeScript(b, argsB, checkScriptB));
            lua_b.push_back(TimeLua(lb, argsB, checkLuaB));
        } else {
            lua_a.push_back(TimeLua(la, argsA, checkLuaA));
            sa.push_back(TimeScript(a, argsA, checkScriptA));
            lua_b.push_back(TimeLua(lb, argsB, checkLuaB));
            sb.push_back(TimeScript(b, argsB, checkScriptB));
        }
    }
    const double msa = Median(sa), mla = Median(lua_a), msb = Median(sb), mlb = Median(lua_b);
    std::printf("%d evaluations a round, %d rounds each, alternating; medians; both engines loop inside "
                "themselves\n", kEvaluations, rounds);
    std::printf("operations: (a) %d, (b) %d\n", static_cast<int>(a.code.size()), static_cast<int>(b.code.size()));
    std::printf("(a) a*b+c          script %6.2f ns   lua %6.2f ns   ratio %.2f (target at most 1.0)\n", msa, mla,
                msa / mla);
    std::printf("(b) charge formula script %6.2f ns   lua %6.2f ns   ratio %.2f (target at most 1.0)\n", msb, mlb,
                msb / mlb);
    std::printf("checksums: (a) script %.2f lua %.2f, (b) script %.2f lua %.2f\n", checkScriptA / rounds,
                checkLuaA / rounds, checkScriptB / rounds, checkLuaB / rounds);

    Script ca(kCallScriptA, {"a", "b", "c"});
    Script cb(kCallScriptB, {"vol", "tar", "norm", "people", "lim"});
    Lua cla(kCallLuaA), clb(kCallLuaB);
    double callScriptA = 0, callLuaA = 0, callScriptB = 0, callLuaB = 0;
    std::vector<double> csa, cla_t, csb, clb_t;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            csa.push_back(CallScript(ca, callScriptA));
            cla_t.push_back(CallLua(cla, 3, callLuaA));
            csb.push_back(CallScript(cb, callScriptB));
            clb_t.push_back(CallLua(clb, 5, callLuaB));
        } else {
            cla_t.push_back(CallLua(cla, 3, callLuaA));
            csa.push_back(CallScript(ca, callScriptA));
            clb_t.push_back(CallLua(clb, 5, callLuaB));
            csb.push_back(CallScript(cb, callScriptB));
        }
    }
    const double mca = Median(csa), mcla = Median(cla_t), mcb = Median(csb), mclb = Median(clb_t);
    std::printf("called from C++ once per evaluation (inputs set, formula run, result read; as charge formulas run)\n");
    std::printf("(a) a*b+c          script %6.2f ns   lua %6.2f ns   ratio %.2f\n", mca, mcla, mca / mcla);
    std::printf("(b) charge formula script %6.2f ns   lua %6.2f ns   ratio %.2f\n", mcb, mclb, mcb / mclb);
    std::printf("checksums: (a) script %.2f lua %.2f, (b) script %.2f lua %.2f\n", callScriptA / rounds,
                callLuaA / rounds, callScriptB / rounds, callLuaB / rounds);

    auto close = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::fabs(y); };
    const bool same = close(checkScriptA, checkLuaA) && close(checkScriptB, checkLuaB) &&
                      close(callScriptA, callLuaA) && close(callScriptB, callLuaB);
    if (!same) std::fprintf(stderr, "the two engines' results differ\n");
    return same ? 0 : 1;
}
