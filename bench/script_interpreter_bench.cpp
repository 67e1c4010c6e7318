// The script interpreter against Lua 5.4 on the same two expressions, each run 10^6 times with changing
// arguments:
//   (a) a*b+c over script variables;
//   (b) a typical charge formula of about 25 operations (conditions, a built-in call, arithmetic on variables).
// Prints ns per run for both and the ratio script / Lua (1.0 or less: the interpreter is not slower).
#include "common/messages.h"
#include "script/analyzer.h"
#include "script/builtins.h"

#include <lua5.4/lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kRuns = 1000000;

const char* kScriptA = "a*b+c";
const char* kLuaA = "function f(a, b, c) return a*b+c end";

const char* kScriptB =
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
const char* kLuaB =
    "local function round(x, d) local m = 10 ^ d; return math.floor(x * m + 0.5) / m end\n"
    "function f(vol, tar, norm, people, lim)\n"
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

struct Script {
    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer an;
    TOperList code;

    explicit Script(const char* text, std::initializer_list<const char*> names) {
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.Procs = &procs;
        for (const char* n : names) vars.Add(QString::fromLatin1(n).toUpper(), Value(0.0), 1, QString());
        an.Compile(QString::fromUtf8(text));
        an.GetCode(code);
    }
};

double TimeScript(Script& s, int argCount, double& check) {
    const auto start = std::chrono::steady_clock::now();
    Value result;
    const int high = static_cast<int>(s.code.size()) - 1;
    for (int i = 0; i < kRuns; ++i) {
        const double x = i % 100;
        s.vars.PutValue(0, Value(x));
        s.vars.PutValue(1, Value(3.25));
        s.vars.PutValue(2, Value(x * 0.5));
        if (argCount > 3) {
            s.vars.PutValue(3, Value(2.0));
            s.vars.PutValue(4, Value(150.0));
        }
        s.an.Execute(s.code, high, result);
        check += result.ToNumber();
    }
    return Seconds(start) * 1e9 / kRuns;
}

double TimeLua(const char* chunk, int argCount, double& check) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, chunk) != LUA_OK) {
        std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) {
        const double x = i % 100;
        lua_getglobal(L, "f");
        lua_pushnumber(L, x);
        lua_pushnumber(L, 3.25);
        lua_pushnumber(L, x * 0.5);
        if (argCount > 3) {
            lua_pushnumber(L, 2.0);
            lua_pushnumber(L, 150.0);
        }
        lua_call(L, argCount, 1);
        check += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    const double ns = Seconds(start) * 1e9 / kRuns;
    lua_close(L);
    return ns;
}

}  // namespace

// The best of five rounds, taken in turn, so a busy machine affects both sides alike.
int main() {
    double checkScript = 0, checkLua = 0;
    Script a(kScriptA, {"a", "b", "c"});
    Script b(kScriptB, {"vol", "tar", "norm", "people", "lim"});
    double sa = 1e9, la = 1e9, sb = 1e9, lb = 1e9;
    for (int round = 0; round < 5; ++round) {
        sa = std::min(sa, TimeScript(a, 3, checkScript));
        la = std::min(la, TimeLua(kLuaA, 3, checkLua));
        sb = std::min(sb, TimeScript(b, 5, checkScript));
        lb = std::min(lb, TimeLua(kLuaB, 5, checkLua));
    }
    std::printf("operations: (a) %d, (b) %d\n", static_cast<int>(a.code.size()), static_cast<int>(b.code.size()));
    std::printf("(a) a*b+c          script %7.1f ns/run   lua %7.1f ns/run   ratio %.2f\n", sa, la, sa / la);
    std::printf("(b) charge formula script %7.1f ns/run   lua %7.1f ns/run   ratio %.2f\n", sb, lb, sb / lb);
    std::printf("checksums: script %.2f lua %.2f\n", checkScript, checkLua);
    return 0;
}
