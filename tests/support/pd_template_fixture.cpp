// Writes a payment-document template of the test fixtures for the end-to-end tests:
//
//   pd_template_fixture VERSION OUTPUT [REGISTER CODE NAME]...
//
// VERSION is one of "11.9.0.2", "11.9.7.1", "12.2.2.21", "13.1.0.3"; each triple is a row of the sheet
// "Услуги исполнителя". Exits with 1 when the file cannot be written.
#include "support/exchange_books.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || (args.size() - 3) % 3 != 0) {
        std::fprintf(stderr, "usage: pd_template_fixture VERSION OUTPUT [REGISTER CODE NAME]...\n");
        return 2;
    }
    std::vector<testing_support::PdProvider> providers;
    for (int i = 3; i + 2 < args.size(); i += 3) providers.push_back({args[i], args[i + 1], args[i + 2]});
    try {
        testing_support::WriteBook(testing_support::PdTemplateBook(args[1], providers), args[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
