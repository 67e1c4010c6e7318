// Payments, service-amount lists and number checks: the checks of taxpayer and insurance numbers, name splitting,
// date styles and the "service,amount;" list members as tables of script cases; the payment members and the
// penalty against payment rows of a scratch database.
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* expr;
    Value expected;
};

void CheckTable(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const QString text = QStringLiteral("RETURN ") + QString::fromUtf8(c.expr);
        try {
            EXPECT_EQ(RunScriptText(text), c.expected) << c.expr;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.expr << ": " << ScriptErrorMessage(e).toStdString();
        }
    }
}

}  // namespace

TEST(PaymentBuiltins, TaxpayerNumberCheck) {
    CheckTable({
        {"CHECKINN(\"1234567894\")", Value(true)},
        {"CHECKINN(\"1234567895\")", Value(false)},
        {"CHECKINN(\"7707083893\")", Value(true)},
        {"ПРОВИНН(\"500100732259\")", Value(true)},   // twelve digits, both control digits right
        {"CHECKINN(\"500100732258\")", Value(false)},  // second control digit wrong
        {"CHECKINN(\"500100732269\")", Value(false)},  // first control digit wrong
        {"CHECKINN(\"12345678945\")", Value(false)},   // eleven digits
        {"CHECKINN(\"123456789\")", Value(false)},
        {"CHECKINN(\"\")", Value(false)},
        {"CHECKINN(\" 123456789\")", Value(false)},
        {"CHECKINN(\"12345A7894\")", Value(false)},
        {"CHECKINN(\"123456789X\")", Value(false)},
        {"CHECKINN(\"5001007322X9\")", Value(false)},
        {"CHECKINN(1234567894)", Value(true)},  // a number is checked as its digits
    });
}

TEST(PaymentBuiltins, InsuranceNumberCheck) {
    CheckTable({
        {"CHECKPFC(\"112-233-445 95\")", Value(true)},   // weighted sum 95
        {"CHECKPFC(\"112-233-445 96\")", Value(false)},
        {"CHECKPFC(\"000-586-006 00\")", Value(true)},   // weighted sum 100: check number 00
        {"CHECKPFC(\"000-902-766 00\")", Value(true)},   // 101: 00
        {"CHECKPFC(\"000-902-766 01\")", Value(false)},
        {"CHECKPFC(\"000-498-897 49\")", Value(true)},   // 150: 150 mod 101
        {"ПРОВСТРАХНОМ(\"112 233 445-95\")", Value(true)},  // the separators are not read
        {"CHECKPFC(\"11223344595\")", Value(false)},     // without separators the digits fall apart
        {"CHECKPFC(\"112-233-445 9\")", Value(false)},
        {"CHECKPFC(\"112-233-44A 95\")", Value(false)},
        {"CHECKPFC(\"112-233-445 9A\")", Value(false)},
        {"CHECKPFC(\"\")", Value(false)},
    });
}

TEST(PaymentBuiltins, NamesDatesAndPlaceholders) {
    CheckTable({
        {"SHORTHAND(\"Lenina st 5\")", Value("5")},
        {"SHORTHAND(\"Lenina st 5\", 1)", Value("Lenina st")},
        {"SHORTHAND(\"Lenina\")", Value("")},
        {"SHORTHAND(\"Lenina\", 1)", Value("Lenina")},
        {"SHORT(\"  Ленина  ул  \")", Value("ул")},
        {"SHORTHAND(\"Ленина  ул\", .F.)", Value("Ленина")},
        {"SHORTHAND(\"\")", Value("")},
        {"VARDATE(CTOD(\"05.03.2021\"), 0)", Value("05.03.2021")},
        {"VARDATE(CTOD(\"05.03.2021\"), 3)", Value("05.03.21")},
        {"VARDATE(CTOD(\"05.03.2021\"), 4)", Value("2021-03-05")},
        {"VARDATE(CTOD(\"05.03.2021\"), 6)", Value("05/03/2021")},
        {"VARDATE(CTOD(\"05.03.2021\"), 2)", Value("05 марта 2021 года")},
        {"VARDATE(CTOD(\"05.03.2021\"), 99)", Value("")},
        {"KLADR(1, 2, 3, 4, 5)", Value("")},
        {"КЛАДР(\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\", \"h\", \"i\")", Value("")},
        {"SYSTEMENDOFMONTH(\"w\")", Value(0.0)},
        {"ENDOFMONTH()", Value(0.0)},
    });
}

TEST(PaymentBuiltins, ServiceAmountLists) {
    CheckTable({
        {"ADDSTR(\"1,10;2,5;\", \"2,5;3,1;\")", Value("1,10;2,10;3,1;")},
        {"ADDSTR(\"\", \"2,5.555;\")", Value("2,5.56;")},
        {"ADDSTR(\"1,0.1;\", \"1,0.2;\")", Value("1,0.3;")},
        {"ADDSTR(\"1,10;\", \"1,-10;\")", Value("1,0;")},
        {"SORTLIST(\"1,10;2,5;3,1;\", \"3,1\")", Value("3,1;1,10;2,5;")},
        {"SORTLIST(\"1,10;2,5;3,1;\", \"7,2\")", Value("2,5;1,10;3,1;")},
        {"SORTLIST(\"1,10;2,5;\", \"\")", Value("1,10;2,5;")},
        {"DELETESERVICESTR(\"1,10;2,5;3,1;\", 2, 3)", Value("1,10;")},
        {"DELSERVSTR(\"1,10;2,5;3,1;\", 9)", Value("1,10;2,5;3,1;")},
        {"DELETESERVICESTR(\"1,10;2,5;1,4;\", 1)", Value("2,5;")},
        {"LISTBYTEMPLATE(\"service=1,org=5,sum=10.5;service=2,org=6,sum=3;\", \"sum,service\")",
         Value("10.5,1;3,2;")},
        {"LISTBYTEMPLATE(\"service=1,org=5,sum=10.5;\", \"org,sum,\")", Value("5,10.5;")},
    });
}
