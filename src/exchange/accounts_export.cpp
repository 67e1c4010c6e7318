// The accounts template: one record per open account on the account sheet (identifiers, holder, SNILS, areas) and
// on the premises sheet (address, FIAS, kind, number), for the ordinary or the capital-repair identifiers.
#include "exchange/data_exports.h"
#include "exchange/export_steps.h"
#include "exchange/importgis_model.h"

#include "common/messages.h"
#include "database/db_session.h"
#include "platform/sql.h"

#include <QHash>
#include <vector>

namespace exchange {

// The loop does not stop at a match, so the order of residents matters: with two namesakes the
// later one's number is returned. ResidentsOf sorts by `id` within an account, which makes that
// the one with the highest id.
QString OwnerSnils(const QString& lastName, const QString& firstName, const QString& middleName,
                   const std::vector<TResident>& residents) {
    const QString last = lastName.toUpper(), first = firstName.toUpper(), middle = middleName.toUpper();
    QString snils;
    for (const TResident& r : residents) {
        if (r.LastName.toUpper() == last && r.FirstName.toUpper() == first && r.MiddleName.toUpper() == middle)
            snils = r.Snils;
    }
    return snils;
}

namespace {

// Serves both as the text of column D and as the test that leaves column E unwritten.
const QString kCapitalRepairKind = QStringLiteral("ЛС КР");

// The residents of every account of the accounts query, read at once, by account id in the order of their rows.
QHash<qint64, std::vector<TResident>> ResidentsOf(TDbSession& db, const QStringList& accountsQuery) {
    // One query for all accounts replaces a query per account in the export loop. The accounts
    // query is reused as a subquery, so both reads pick accounts by the same conditions.
    QStringList lines{QStringLiteral("select `registered`.`idowner`, `registered`.`last_name`, `registered`.`first_name`,"),
                      QStringLiteral("`registered`.`middle_name`, `registered`.`snils`"),
                      QStringLiteral("from `registered`"),
                      QStringLiteral("where `registered`.`idowner` in (select `accounts`.`id`")};
    // The accounts query's from, joins and conditions select the same accounts.
    bool from = false;
    // The select list is skipped up to the line that starts with "from `accounts`", as the
    // subquery has its own single column. This relies on the layout of the query: the from clause
    // must begin a line, and the order clause must fit on one line, because only the line that
    // starts with "order by" is dropped.
    for (const QString& line : accountsQuery) {
        if (line.startsWith(QLatin1String("from `accounts`"))) from = true;
        if (from && !line.startsWith(QLatin1String("order by"))) lines << line;
    }
    lines << QStringLiteral(")") << QStringLiteral("order by `registered`.`idowner`, `registered`.`id`");
    QHash<qint64, std::vector<TResident>> residents;
    auto rows = db.OpenRead(lines);
    for (rows->First(); !rows->Eof(); rows->Next())
        residents[rows->AsInteger(QStringLiteral("idowner"))].push_back(
            {rows->AsString(QStringLiteral("last_name")), rows->AsString(QStringLiteral("first_name")),
             rows->AsString(QStringLiteral("middle_name")), rows->AsString(QStringLiteral("snils"))});
    return residents;
}

}  // namespace

void ExportAccounts(TExportRun& run) {
    ImportGisModel& m = run.Model;
    // The heading cells are compared before anything is written, so a template with another layout
    // ends the export here.
    auto book = OpenCheckedTemplate(run, 2,
                                    {{"A1", "№ записи"},
                                     {"B1", "Номер ЛС (иной идентификатор потребителя)"},
                                     {"C1", "Идентификатор ЖКУ"},
                                     {"D1", "Тип лицевого счета"},
                                     {"E1", "Является нанимателем?"}});
    if (!book) return;
    const bool capitalRepair = run.Options.AccountType == 1;
    if (capitalRepair) {
        // Each missing field gets its own message before the export gives up, so the user learns
        // of both in one run.
        if (!m.HasAccGis2) ShowError(nullptr, QStringLiteral("Не нахожу поле \"ACCGIS2\" - ЛС по капремонту!!!"));
        if (!m.HasAccGisJku2) ShowError(nullptr, QStringLiteral("Не нахожу поле \"ACCGISJKU2\" - ИдЖКУ по капремонту!!!"));
        if (!m.HasAccGis2 || !m.HasAccGisJku2) return;
    }
    // The type and identifiers of this run; the window's own account type stays as it is.
    const QString kind = capitalRepair ? kCapitalRepairKind : m.AccountKind;
    // Capital repair reads a second pair of identifier fields; the rest of the row comes from the
    // same fields in both kinds of run.
    const QString documentId = capitalRepair ? QStringLiteral("accgisjku2") : QStringLiteral("accgisjku");
    const QString accountId = capitalRepair ? QStringLiteral("accgis2") : QStringLiteral("accgis");

    // Sheets are taken by position, not by name: the accounts sheet must come first and the
    // premises sheet second.
    xlsx::Worksheet& accountsSheet = *book->Sheet(0);
    xlsx::Worksheet& premisesSheet = *book->Sheet(1);
    const QStringList query = m.AccountsQueryLines(QStringLiteral("ls"));
    // The same query lines serve the rows and the residents, which keeps the two results matched
    // by account id.
    auto accounts = m.Session().OpenRead(query);
    const auto residents = ResidentsOf(m.Session(), query);
    // An empty list that outlives the loop, so that people can refer to it for an account without
    // residents.
    const std::vector<TResident> none;
    int n = 0;
    for (accounts->First(); !accounts->Eof(); accounts->Next()) {
        Step(run, n + 1, accounts->RecordCount());
        ++n;
        ++m.DocumentCount;
        // Data starts in row 3: record 1 goes to row 3, record 2 to row 4. Both sheets use the
        // same row and record number for an account.
        const int row = n + 2;
        // Reads from the current record, so its results change with each Next.
        const auto text = [&accounts](const char* field) { return accounts->AsString(QLatin1String(field)); };
        xlsx::Worksheet& s = accountsSheet;
        s.SetNumber(Cell("A", row), n);
        s.SetText(Cell("B", row), text("code"));
        s.SetText(Cell("C", row), accounts->AsString(documentId));
        s.SetText(Cell("D", row), kind);
        // "Да" needs both the option and a non-zero priv_is; with the option off, each ordinary
        // account gets "Нет". The test is on the kind text, so a window kind equal to the
        // capital-repair text also leaves the column alone.
        if (kind != kCapitalRepairKind)
            s.SetText(Cell("E", row), run.Options.TenantColumn && accounts->AsInteger(QStringLiteral("priv_is")) != 0
                                          ? QStringLiteral("Да")
                                          : QStringLiteral("Нет"));
        s.SetText(Cell("F", row), QStringLiteral("Нет"));
        // constFind adds no entry for an account without residents.
        const auto found = residents.constFind(accounts->AsInteger(QStringLiteral("id")));
        const std::vector<TResident>& people = found == residents.cend() ? none : *found;
        s.SetText(Cell("G", row), text("last_name"));
        s.SetText(Cell("H", row), text("first_name"));
        s.SetText(Cell("I", row), text("middle_name"));
        s.SetText(Cell("J", row), OwnerSnils(text("last_name"), text("first_name"), text("middle_name"), people));
        // Writes empty texts over whatever the template holds in these columns.
        for (const char* column : {"K", "L", "M", "N"}) s.SetText(Cell(column, row), QString());
        const double total = accounts->AsFloat(QStringLiteral("space_total"));
        const double heated = accounts->AsFloat(QStringLiteral("space_heated"));
        book->SetNumberAsText(s, Cell("R", row), total, 4);
        book->SetNumberAsText(s, Cell("S", row), accounts->AsFloat(QStringLiteral("space_living")), 4);
        // Falls back to the total area when no heated area is recorded: total 54.3 and heated 0
        // give "54,3000" with the comma separator, while heated 50 gives "50,0000".
        book->SetNumberAsText(s, Cell("T", row), heated > 0 ? heated : total, 4);
        // With the option off the cell keeps the template's content.
        if (run.Options.ResidentsColumn) s.SetNumber(Cell("U", row), accounts->AsInteger(QStringLiteral("num_act")));
        s.SetText(Cell("V", row), accounts->AsString(accountId));

        xlsx::Worksheet& p = premisesSheet;
        const int flat = static_cast<int>(accounts->AsInteger(QStringLiteral("flat")));
        p.SetNumber(Cell("A", row), n);
        p.SetText(Cell("B", row), HouseAddress(text("street"), text("home"), text("home_alpha")));
        p.SetText(Cell("C", row), text("fias"));
        p.SetText(Cell("D", row), accounts->AsInteger(QStringLiteral("housing_is")) == 1 ? QStringLiteral("Жилое помещение")
                                                                                         : QStringLiteral("Нежилое помещение"));
        // A flat number of 0 or less is left out, so only the letter part remains: 12 with "а"
        // gives "12а", 0 with "а" gives "а".
        p.SetText(Cell("E", row), (flat > 0 ? QString::number(flat) : QString()) + text("flat_alpha"));
        SetNumberWithFormat(p, Cell("H", row), 100, QStringLiteral("0"));
    }
    // Reached also when the query returned no accounts; the copy is then saved without records.
    SaveFilled(run, *book);
}

}  // namespace exchange
