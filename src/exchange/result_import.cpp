/*
 * Reads result workbooks of the state housing system and copies the identifiers in them into the
 * accounts, houses and meter tables. Run asks for a file, checks that the needed columns exist,
 * opens the workbook and gives it to RunReader, which picks one reader by index. A reader goes
 * down its sheet row by row, finds the matching record through ImportLookups and only queues its
 * changes with Update. WriteUpdates then sends the whole queue in one transaction, so a reader
 * that fails half way leaves the base as it was. Rows that find no record do not stop a run;
 * several readers note them in model_.Errors, which is shown at the end.
 */
#include "exchange/result_import.h"

#include "common/convert_error.h"
#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/tariffs.h"
#include "database/write_exec.h"
#include "exchange/exchange_workbook.h"
#include "exchange/importgis_model.h"
#include "exchange/meter_export.h"
#include "exchange/pre_export_checks.h"
#include "platform/sql.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace exchange {

namespace {

// Texts as the base compares them: without case, trailing blanks ignored.
QString Key(const QString& text) { return text.trimmed().toLower(); }

// The bar keeps pairs apart that would otherwise run together: 1 and 23 give "1|23", 12 and 3 give
// "12|3", while plain joining gives "123" for both.
QString JoinKey(qint64 a, qint64 b) { return QString::number(a) + QLatin1Char('|') + QString::number(b); }

// A house or flat number split into number and letter; false when the text has no leading digits (it finds
// nothing).
bool SplitNumber(const QString& text, TNumber& number) {
    if (LeadingDigitsPart(text, 1).isEmpty()) return false;
    try {
        SplitNumberSuffix(text, number);
    } catch (const EConvertError&) {
        // A number part that does not read: the text finds nothing.
        return false;
    }
    return true;
}

// Codes from a workbook must pass through here before AccountByCode, which compares whole codes
// and would miss one that lacks the padding of the stored code.
QString Padded(const QString& code) { return TLookups::Ret_acc(code, true); }

// The text of a cell by 0-based row and column letters.
QString CellAt(const ExchangeWorkbook& book, const xlsx::Worksheet& sheet, int row, const char* column) {
    return book.Text(sheet, row, xlsx::ColumnIndex(QLatin1String(column)));
}

// Ends in a blank because the readers append the count and its unit directly.
const QString kDone = QStringLiteral("Успешное завершение операции, обработано ");

}  // namespace

// The texts stand in the same order as the cases in RunReader. Moving one without the other would
// make a menu choice start a different reader.
QStringList ImportItems() {
    return {QStringLiteral("Шаблон импорта ЛС_Результат-> \"ЕЛС ГИС ЖКХ\" + \"Идентификатор ЖКУ\""),
            QStringLiteral("Шаблон импорт сведений о МКД_Результат -> \"Уникальный номер дома, помещения\" "),
            QStringLiteral("ЕЛС -> \"ЕЛС ГИС ЖКХ\" + \"Идентификатор ЖКУ\" + \"Уникальный номер помещения\""),
            QStringLiteral("Шаблон импорта сведений о ПУ_Результат -> \"Номер прибора учета в ГИС ЖКХ\""),
            QStringLiteral("Объекты жилищного фонда"),
            QStringLiteral("Экспорт сведений о приборах учета")};
}

// Both the row argument and the result count from 1, while Text counts from 0, hence the shifts by
// one. The result is -1 for an empty sheet or a missing header; when a header occurs twice, the
// leftmost column wins. Only the wanted text is trimmed here, the cell is compared as Text returns
// it.
int FindColumn(const ExchangeWorkbook& book, const xlsx::Worksheet& sheet, const QString& header, int row) {
    const xlsx::Range used = sheet.UsedRange();
    if (used.IsEmpty()) return -1;
    const QString wanted = header.trimmed();
    for (int c = 0; c <= used.lastColumn; ++c)
        if (book.Text(sheet, row - 1, c) == wanted) return c + 1;
    return -1;
}

// Guesses how many data rows a sheet has, for the progress bar only; the readers find the real end
// themselves. A used range may reach far below the data, so column A is probed half way down and
// the guess shrinks while the probe is empty, five times at most. With 1000 used rows and 100
// filled ones the probes at 499, 248 and 123 are empty, row 60 is filled, and the guess is 121.
int EstimateRowCount(const ExchangeWorkbook& book, const xlsx::Worksheet& sheet) {
    const xlsx::Range used = sheet.UsedRange();
    const int n = used.IsEmpty() ? 0 : used.lastRow + 1;
    int estimate = n - 2;
    int probe = (n - 2) / 2;
    for (int i = 0; i < 5 && probe >= 1; ++i) {
        // The probe counts rows from 1 and Text from 0. A filled cell shows that the data reach at
        // least this far, so the current guess stands.
        if (!book.Text(sheet, probe - 1, 0).isEmpty()) break;
        estimate = probe - 2;
        probe = (probe - 2) / 2;
    }
    // With no rows or a single one the subtraction above goes below zero, and a progress count
    // must not be negative.
    return qMax(estimate, 0);
}

// ---- lookups

void ImportLookups::LoadAccounts() {
    // The table is read once per ImportLookups object. Later changes in the base, including those
    // this import writes, are not seen by the lookups.
    if (accountsLoaded_) return;
    accountsLoaded_ = true;
    auto ds = db_.OpenRead({QStringLiteral("select `id`, `code`, `addres`, `flat`, `flat_alpha`, `accgis`, `services` from `accounts`"),
                            QStringLiteral("order by `id`")});
    accounts_.reserve(static_cast<size_t>(ds->RecordCount()));
    for (int r = 0; r < ds->RecordCount(); ++r) {
        Account a;
        a.Id = ds->AsIntegerAt(r, 0);
        a.Code = ds->AsStringAt(r, 1);
        a.Services = ds->AsStringAt(r, 6);
        const int index = static_cast<int>(accounts_.size());
        accounts_.push_back(a);
        // Insert replaces an earlier entry, so among codes that are equal after Key the account
        // with the highest id is found. The index for accgis below does the opposite and keeps the
        // lowest id.
        byCode_.insert(Key(a.Code), index);
        const QString gis = Key(ds->AsStringAt(r, 5));
        // Blank identifiers are left out, otherwise an empty cell in a workbook would find the
        // first account that has none.
        if (!gis.isEmpty() && !byGis_.contains(gis)) byGis_.insert(gis, a.Id);
        // House and flat number form the key, and the letters are kept in a list beside it in
        // order of id. AccountByFlat can therefore choose by letter or take the first entry.
        byFlat_[JoinKey(ds->AsIntegerAt(r, 2), ds->AsIntegerAt(r, 3))].emplace_back(Key(ds->AsStringAt(r, 4)), index);
    }
}

void ImportLookups::LoadHouses() {
    if (housesLoaded_) return;
    housesLoaded_ = true;
    auto ds = db_.OpenRead({QStringLiteral("select `id`, `street`, `home`, `home_alpha`, `id_house` from `houses` order by `id`")});
    for (int r = 0; r < ds->RecordCount(); ++r) {
        const qint64 id = ds->AsIntegerAt(r, 0);
        // Same layout as for flats: street and house number make the key, the letter waits in the
        // list for HouseByStreet to compare.
        byStreet_[Key(ds->AsStringAt(r, 1)) + QLatin1Char('|') + QString::number(ds->AsIntegerAt(r, 2))].emplace_back(
            Key(ds->AsStringAt(r, 3)), id);
        const QString gis = Key(ds->AsStringAt(r, 4));
        if (!gis.isEmpty() && !byIdHouse_.contains(gis)) byIdHouse_.insert(gis, id);
    }
}

// Flat and house meters are two separate caches with a flag each, so an import that needs one kind
// does not read the other table. The owner is an account id for `counters` and a house id for
// `countershome`.
void ImportLookups::LoadMeters(bool flat) {
    bool& loaded = flat ? flatMetersLoaded_ : houseMetersLoaded_;
    if (loaded) return;
    loaded = true;
    auto ds = db_.OpenRead({flat ? QStringLiteral("select `id`, `idowner`, `sn` from `counters` order by `id`")
                                 : QStringLiteral("select `id`, `idowner`, `sn` from `countershome` order by `id`")});
    auto& meters = flat ? flatMeters_ : houseMeters_;
    for (int r = 0; r < ds->RecordCount(); ++r)
        meters[ds->AsIntegerAt(r, 1)].emplace_back(ds->AsIntegerAt(r, 0), Key(ds->AsStringAt(r, 2)));
}

qint64 ImportLookups::AccountByCode(const QString& code) {
    LoadAccounts();
    const auto it = byCode_.constFind(Key(code));
    return it == byCode_.constEnd() ? 0 : accounts_[static_cast<size_t>(*it)].Id;
}

// An unknown code and an account without services both give an empty text; AccountHasService
// treats the two alike.
QString ImportLookups::ServicesOfAccount(const QString& code) {
    LoadAccounts();
    const auto it = byCode_.constFind(Key(code));
    return it == byCode_.constEnd() ? QString() : accounts_[static_cast<size_t>(*it)].Services;
}

// Gives 0 when nothing matches, and also for an empty argument, since blank identifiers never
// enter the index.
qint64 ImportLookups::AccountByGis(const QString& accgis) {
    LoadAccounts();
    return byGis_.value(Key(accgis), 0);
}

// An empty letter accepts the first account of that flat number whatever its own letter is: with
// 12а and 12б stored, "12" gives the one with the lower id. A given letter must match exactly,
// there is no falling back to the bare number. The optional code is filled only when an account is
// found.
qint64 ImportLookups::AccountByFlat(qint64 house, int flat, const QString& letter, QString* code) {
    LoadAccounts();
    const auto it = byFlat_.constFind(JoinKey(house, flat));
    if (it == byFlat_.constEnd()) return 0;
    const QString wanted = Key(letter);
    for (const auto& [alpha, index] : *it)
        if (wanted.isEmpty() || alpha == wanted) {
            const Account& a = accounts_[static_cast<size_t>(index)];
            if (code) *code = a.Code;
            return a.Id;
        }
    return 0;
}

// Follows the same letter rule as AccountByFlat: no letter takes the house with the lowest id
// under that street and number, a letter must be equal. The street must match as a whole after
// trimming and lower-casing, so callers with other spellings have to try them one by one.
qint64 ImportLookups::HouseByStreet(const QString& street, int number, const QString& letter) {
    LoadHouses();
    const auto it = byStreet_.constFind(Key(street) + QLatin1Char('|') + QString::number(number));
    if (it == byStreet_.constEnd()) return 0;
    const QString wanted = Key(letter);
    for (const auto& [alpha, id] : *it)
        if (wanted.isEmpty() || alpha == wanted) return id;
    return 0;
}

qint64 ImportLookups::HouseByGis(const QString& idHouse) {
    LoadHouses();
    return byIdHouse_.value(Key(idHouse), 0);
}

// Returns every meter of the owner with this serial, in order of id, because one owner may have
// several records with the same serial. The caller decides whether to use them all or only the
// first.
std::vector<qint64> ImportLookups::MetersBySerial(bool flat, qint64 owner, const QString& serial) {
    LoadMeters(flat);
    std::vector<qint64> ids;
    const auto& meters = flat ? flatMeters_ : houseMeters_;
    const auto it = meters.constFind(owner);
    if (it == meters.constEnd()) return ids;
    const QString wanted = Key(serial);
    for (const auto& [id, sn] : *it)
        if (sn == wanted) ids.push_back(id);
    return ids;
}

// ---- the run

ResultImport::ResultImport(ImportGisModel& model) : model_(model), db_(model.Session()), lookups_(model.Session()) {}

// With an estimate of 100 the callback fires at 64 and at 100, then at 128 with the count raised
// to 128.
void ResultImport::Step(int position, int count) {
    // The window lets events through on each step; a step every 64 rows keeps large workbooks quick.
    // The estimate may fall short of the rows there are: the bar then grows with them.
    if (model_.Progress && (position % 64 == 0 || position == count)) model_.Progress(position, qMax(count, position));
}

// Reflects the errors gathered so far, so a reader must ask for it after its last row and not
// before.
QString ResultImport::StatusWord() const {
    return model_.Errors.IsEmpty() ? QStringLiteral("успешно") : QStringLiteral("с ОШИБКАМИ");
}

// Nothing reaches the base here, the change only joins the queue. Since WriteUpdates works through
// the queue in order, a later entry for the same record and column overrides an earlier one.
void ResultImport::Update(const QString& table, qint64 id, std::vector<std::pair<QString, QString>> values) {
    updates_.push_back({table, id, std::move(values)});
}

// Reports every missing column at once instead of stopping at the first, and returns false if
// there was one. The two account columns are demanded for each kind of import, the meter columns
// only for the import of meter numbers.
bool ResultImport::CheckColumns(int index) {
    model_.Errors.Clear();
    if (!HasColumn(db_, QStringLiteral("accounts"), QStringLiteral("ACCGIS")))
        model_.Errors.Add(QStringLiteral("В справочнике л/с нет символьного поля \"AccGis\"!!!"), QString());
    if (!HasColumn(db_, QStringLiteral("accounts"), QStringLiteral("ACCGISJKU")))
        model_.Errors.Add(QStringLiteral("В справочнике л/с нет символьного поля \"AccGisJku\"!!!"), QString());
    if (index == kImportMeterNumbers) {
        // The readers write `accpu`; the meter editor's `accgispu` is checked too.
        for (const char* column : {"accgispu", "accpu"}) {
            const QString name = QString::fromLatin1(column);
            const QString shown = name == u"accpu" ? QStringLiteral("AccPU") : QStringLiteral("AccGisPU");
            if (!HasColumn(db_, QStringLiteral("counters"), name))
                model_.Errors.Add(QStringLiteral("В списке ИПУ нет символьного поля \"%1\"!!!").arg(shown), QString());
            if (!HasColumn(db_, QStringLiteral("countershome"), name))
                model_.Errors.Add(QStringLiteral("В списке ОДПУ нет символьного поля \"%1\"!!!").arg(shown), QString());
        }
    }
    if (model_.Errors.IsEmpty()) return true;
    model_.OpenErrorProtocol();
    return false;
}

// Returns true only when the reader has finished and its changes are written. Each refusal before
// that shows its own message or protocol, so the caller need not add one; a cancelled dialog
// counts as a refusal too.
bool ResultImport::Run(int index) {
    FileDialogRequest request;
    request.Kind = FileDialogKind::Open;
    request.Filter = QStringLiteral("All files (*.xlsx)");
    // The dialog opens in the folder of the previous file when there was one.
    request.Folder = model_.InputFile.isEmpty() ? QString() : QFileInfo(model_.InputFile).absolutePath();
    const QString file = FileDialogs().Choose(request);
    if (file.isEmpty()) {
        ShowError(nullptr, kNoImportFile);
        return false;
    }
    model_.InputFile = file;
    if (!QFileInfo(file).isFile()) {
        ShowError(nullptr, QStringLiteral("Файл \"") + file + QStringLiteral("\" не существует!!!"));
        return false;
    }
    // The path is remembered before the columns and the content are checked, so it stays in the
    // settings even when this import fails.
    Shell().SetSetting(QStringLiteral("gis.gisin"), file);
    try {
        // The check queries the base and can throw. It comes before the workbook is opened, which
        // spares reading a large file for a base that cannot take the result.
        if (!CheckColumns(index)) return false;
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        return false;
    }
    QString error;
    auto book = ExchangeWorkbook::OpenValues(file, model_.Separator, error);
    if (!book) {
        ShowError(nullptr, error);
        return false;
    }
    return RunReader(index, *book);
}

bool ResultImport::RunReader(int index, ExchangeWorkbook& book) {
    // The queue and the counter belong to the object and may still hold the previous run. Without
    // the reset, rows of an earlier workbook would be written again.
    updates_.clear();
    count_ = 0;
    model_.Errors.Clear();
    Outcome outcome;
    try {
        switch (index) {
        case kImportAccountIds: outcome = ImportAccountIds(book); break;
        case kImportPremisesNumbers: outcome = ImportPremisesNumbers(book); break;
        case kImportUnifiedAccounts: outcome = ImportUnifiedAccounts(book); break;
        case kImportMeterNumbers: outcome = ImportMeterNumbers(book); break;
        case kImportHousingStock: outcome = ImportHousingStock(book); break;
        case kImportMeterList: outcome = ImportMeterList(book); break;
        default: return false;  // no reader selected: the workbook is opened and closed
        }
    } catch (const sql::Error& e) {
        // A failed lookup in the base is shown with its own text, whereas the handler below blames
        // the workbook.
        outcome.Proceed = false;
        ShowError(nullptr, e.Message());
    } catch (const std::exception& e) {
        // A workbook the reader cannot take (damaged, oversized): reported, nothing written.
        outcome.Proceed = false;
        ShowError(nullptr, QStringLiteral("Файл \"%1\" не читается: %2")
                               .arg(QDir::toNativeSeparators(model_.InputFile), QString::fromUtf8(e.what())));
    }
    // The bar is hidden after success and after failure alike, and before the messages that
    // follow. The readers only switch it on and rely on this line to remove it.
    if (model_.ShowProgress) model_.ShowProgress(false);
    if (!outcome.Proceed) return false;
    // Errors on single rows do not prevent writing: the records that were found are saved first,
    // and the protocol then lists the rest.
    if (!WriteUpdates()) return false;
    if (!model_.Errors.IsEmpty()) model_.OpenErrorProtocol();
    ShowInfo(nullptr, outcome.Closing);
    return true;
}

// Writes the queue in one transaction and shows the message itself when that fails. An empty queue
// counts as success and opens no transaction.
bool ResultImport::WriteUpdates() {
    if (updates_.empty()) return true;
    const WriteResult written = ExecTransaction(db_, [this](sql::Connection& c) {
        // One statement text per table and column list, bound anew for each row.
        std::map<QString, std::unique_ptr<sql::Query>> statements;
        for (size_t n = 0; n < updates_.size(); ++n) {
            const TImportUpdate& u = updates_[n];
            // An optional hook, called inside the transaction with the position in the queue
            // before that row is written.
            if (BeforeUpdate) BeforeUpdate(n);
            // The key holds the table and the column names in order. Rows of one reader usually
            // share it, so thousands of accounts need a single statement; a house row with other
            // columns gets its own.
            QString signature = u.Table;
            for (const auto& v : u.Values) signature += QLatin1Char('|') + v.first;
            auto& q = statements[signature];
            if (!q) {
                q = std::make_unique<sql::Query>(c);
                QStringList sets;
                // Names cannot be bound as parameters, so they are quoted into the text, and the
                // values get numbered places. One change of `id_house` becomes "update houses set
                // id_house=:v0 where id=:id", apart from the quoting.
                for (size_t i = 0; i < u.Values.size(); ++i)
                    sets << sql::QuoteName(u.Values[i].first) + QStringLiteral("=:v") + QString::number(i);
                q->Add(QStringLiteral("update ") + sql::QuoteName(u.Table) + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")));
                q->Add(QStringLiteral("where `id`=:id"));
            }
            // Values are bound as text whatever the column, including the "0" and "1" for
            // `housing_is`. The numbering must follow the order used when the statement was built,
            // which the shared signature guarantees.
            for (size_t i = 0; i < u.Values.size(); ++i) q->BindText(QStringLiteral("v") + QString::number(i), u.Values[i].second);
            q->Bind(QStringLiteral("id"), u.Id);
            q->Exec();
        }
    });
    if (written.Ok()) return true;
    ShowError(nullptr, QStringLiteral("Данные не приняты, изменения отменены. Ошибка записи в базу: ") + written.Message);
    return false;
}

// ---- lookups of the readers

qint64 ResultImport::FindHouseByText(const QString& address) {
    // The last blank separates street and house: "Ленина 5а" gives "ленина" and "5а". Cutting at
    // the last one keeps street names of several words whole. A text without a blank has no street
    // and therefore finds nothing.
    const QString text = address.trimmed().toLower();
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    const QString street = blank < 0 ? QString() : text.left(blank).trimmed();
    const QString house = (blank < 0 ? text : text.mid(blank + 1)).left(20);
    TNumber number;
    qint64 id = 0;
    if (!street.isEmpty() && SplitNumber(house, number)) id = lookups_.HouseByStreet(street, number.Number, number.Suffix);
    // The error is recorded here, so callers simply skip the row on 0 and must not report it a
    // second time.
    if (id == 0)
        model_.Errors.Add(QStringLiteral("Не нахожу дом=") + street + QLatin1Char(',') + house, QString());
    return id;
}

// Returns the account code, not its id, and an empty text when nothing is found. A missing house
// has already been reported by FindHouseByText; only a missing flat is reported here.
QString ResultImport::FindAccountByAddress(const QString& address, const QString& flat) {
    const qint64 house = FindHouseByText(address);
    if (house == 0) return {};
    TNumber number;
    QString code;
    if (SplitNumber(flat, number) && lookups_.AccountByFlat(house, number.Number, number.Suffix, &code) != 0) return code;
    model_.Errors.Add(QStringLiteral("Не нахожу квартиру=") + address + QLatin1Char(',') + flat, QString());
    return {};
}

// Finds a house from a long address separated by commas, trying several spellings of the street in
// turn and stopping at the first hit. The order goes from the text as given to looser forms, so an
// exact name is preferred. Unlike FindHouseByText it records no error; the caller does that when
// it gets 0.
qint64 ResultImport::FindHouseByAddress(const QString& address, const QString& numberText) {
    const QString text = address.toLower();
    // A district ("р-н.") as item 3 pushes the street back by one, from item 4 to item 5.
    const QString item = GetListItem(text, 3, QStringLiteral(",")).contains(QStringLiteral("р-н."))
                             ? GetListItem(text, 5, QStringLiteral(","))
                             : GetListItem(text, 4, QStringLiteral(","));
    QString street = QString(item).replace(QStringLiteral("ул."), QString()).trimmed();
    TNumber number;
    if (!SplitNumber(numberText, number)) return 0;
    QString letter = number.Suffix;
    if (const qint64 id = lookups_.HouseByStreet(street, number.Number, letter)) return id;
    // A suffix such as "/1" is tried again as "\1", for houses stored with the other slash. The
    // changed suffix stays in use for the attempts below.
    if (letter.contains(QLatin1Char('/'))) {
        letter = letter.replace(QLatin1Char('/'), QLatin1Char('\\')).trimmed();
        if (const qint64 id = lookups_.HouseByStreet(street, number.Number, letter)) return id;
    }
    // Without the street's kind in front: "ул", "пр-кт" or "пер" (the blank after it dropped too).
    int skip = 0;
    if (street.startsWith(QStringLiteral("ул"))) skip = 2;
    else if (street.startsWith(QStringLiteral("пр-кт"))) skip = 5;
    else if (street.startsWith(QStringLiteral("пер"))) skip = 3;
    // No kind of street was recognised, so there is no other spelling left to try.
    if (skip == 0) return 0;
    const bool lane = skip == 3;
    // Cuts off the kind and the blank after it: "пр-кт мира" becomes "мира", "пер садовый" becomes
    // "садовый".
    street = street.mid(skip, 100).trimmed();
    if (const qint64 id = lookups_.HouseByStreet(street, number.Number, letter)) return id;
    // Only lanes get one more attempt with the kind put behind the name: "пер садовый" is finally
    // looked up as "садовый пер".
    if (!lane) return 0;
    return lookups_.HouseByStreet(street + QStringLiteral(" пер"), number.Number, letter);
}

// Queues the number for every meter of the account with this serial, and returns how many there
// were. On 0 nothing is queued and no error is recorded.
int ResultImport::SetFlatMeterNumber(qint64 accountId, const QString& serial, const QString& number) {
    const std::vector<qint64> ids = lookups_.MetersBySerial(true, accountId, serial);
    for (qint64 id : ids) Update(QStringLiteral("counters"), id, {{QStringLiteral("accpu"), number}});
    return static_cast<int>(ids.size());
}

// The counterpart for meters of a whole house: the owner is a house id and the change goes to
// `countershome`.
int ResultImport::SetHouseMeterNumber(qint64 houseId, const QString& serial, const QString& number) {
    const std::vector<qint64> ids = lookups_.MetersBySerial(false, houseId, serial);
    for (qint64 id : ids) Update(QStringLiteral("countershome"), id, {{QStringLiteral("accpu"), number}});
    return static_cast<int>(ids.size());
}

// Takes only the meter with the lowest id when several share the serial, unlike
// SetFlatMeterNumber, which changes them all. The code must already be padded.
qint64 ResultImport::FindFlatMeter(const QString& code, const QString& serial) {
    const qint64 account = lookups_.AccountByCode(code);
    if (account == 0) return 0;
    const std::vector<qint64> ids = lookups_.MetersBySerial(true, account, serial);
    return ids.empty() ? 0 : ids.front();
}

bool ResultImport::AccountHasService(const QString& code, int serviceId) {
    const QString list = lookups_.ServicesOfAccount(code);
    // An unknown account and an empty list end here, before the text is parsed as numbers.
    if (list.trimmed().isEmpty()) return false;
    try {
        return TTariffs::CheckServiceList(list, serviceId) > 0;
    } catch (const EConvertError&) {
        // A services list that does not read as numbers: the account has no such service.
        return false;
    }
}

// Returns the first service in the list for this resource that the account has, so the order of
// the numbers matters: an account with both 9 and 115 gives 9 for hot water. Names are accepted
// with and without the blank between the words. An unknown resource leaves the list empty and
// gives 0.
int ResultImport::ResourceServiceOfAccount(const QString& code, const QString& resourceName) {
    std::initializer_list<int> services = {};
    // These have to be static: assigning an initializer_list copies no elements, so `services`
    // points into their arrays and needs them to outlive the assignment.
    static const std::initializer_list<int> cold = {5, 102, 114, 131}, hot = {9, 115}, power = {10, 18, 130};
    if (resourceName == u"Холоднаявода" || resourceName == u"Холодная вода") services = cold;
    else if (resourceName == u"Горячаявода" || resourceName == u"Горячая вода") services = hot;
    else if (resourceName == u"Электрическаяэнергия" || resourceName == u"Электрическая энергия") services = power;
    for (int s : services)
        if (AccountHasService(code, s)) return s;
    return 0;
}

// ---- readers

xlsx::Worksheet* ResultImport::CheckedSheet(ExchangeWorkbook& book, std::initializer_list<std::pair<const char*, QString>> headers,
                                           int& estimate) {
    // Every listed cell must hold exactly the expected header, otherwise the format message is
    // shown and null returned. The test for a missing sheet sits inside the loop, so callers must
    // pass at least one header. Only on success is the estimate set and the progress bar switched
    // on.
    xlsx::Worksheet* s = book.Sheet(0);
    for (const auto& [cell, text] : headers)
        if (!s || book.Text(*s, QLatin1String(cell)) != text) {
            ShowError(nullptr, kWrongFormat);
            return nullptr;
        }
    estimate = EstimateRowCount(book, *s);
    if (model_.ShowProgress) model_.ShowProgress(true);
    return s;
}

// Recognises the workbook by the names of its first two sheets and finds the columns by header
// text, so their order is free. Accounts of type "ЛС КР" go to the columns ACCGIS2 and ACCGISJKU2,
// other types to ACCGIS and ACCGISJKU. The count covers only accounts that were found.
ResultImport::Outcome ResultImport::ImportAccountIds(ExchangeWorkbook& book) {
    xlsx::Worksheet* main = book.Sheet(0);
    xlsx::Worksheet* premises = book.Sheet(1);
    if (!main || !premises || main->Name().trimmed() != u"Основные сведения" || premises->Name().trimmed() != u"Помещения") {
        ShowError(nullptr, kWrongFormat);
        return {};
    }
    const QString headers[] = {QStringLiteral("Номер ЛС (иной идентификатор потребителя)"), QStringLiteral("Идентификатор ЖКУ"),
                               QStringLiteral("Единый лицевой счет"), QStringLiteral("Тип лицевого счета")};
    int columns[4];
    for (int i = 0; i < 4; ++i) {
        columns[i] = FindColumn(book, *main, headers[i], 1);
        if (columns[i] < 0) {
            ShowError(nullptr, QStringLiteral("Не нахожу колонка \"") + headers[i] + QStringLiteral("\"!!!"));
            return {};
        }
        // FindColumn counts from 1, Text from 0. The subtraction must come after the test above,
        // since -1 is the sign for a missing header.
        --columns[i];
    }
    const int codeColumn = columns[0], jkuColumn = columns[1], unifiedColumn = columns[2], typeColumn = columns[3];
    const int estimate = EstimateRowCount(book, *main);
    if (model_.ShowProgress) model_.ShowProgress(true);
    bool capitalRepairChecked = false;
    // Rows count from 0, so reading starts at the third row of the sheet. The first empty code
    // ends it, and rows below a gap are not read.
    for (int row = 2;; ++row) {
        const QString code = book.Text(*main, row, codeColumn);
        if (code.isEmpty()) break;
        Step(row + 1, estimate);
        const bool capitalRepair = book.Text(*main, row, typeColumn) == u"ЛС КР";
        // Checked at the first such account and only once per run, so a base without these columns
        // can still import workbooks that hold no capital-repair accounts.
        if (capitalRepair && !capitalRepairChecked) {
            // Capital-repair accounts carry identifiers of their own; the base must have their columns.
            capitalRepairChecked = true;
            if (!HasColumn(db_, QStringLiteral("accounts"), QStringLiteral("ACCGIS2")))
                model_.Errors.Add(QStringLiteral("В справочнике л/с нет символьного поля \"AccGis2\"!!!"), QString());
            if (!HasColumn(db_, QStringLiteral("accounts"), QStringLiteral("ACCGISJKU2")))
                model_.Errors.Add(QStringLiteral("В справочнике л/с нет символьного поля \"AccGisJku2\"!!!"), QString());
            // This reader records no other errors, so any entry here means a missing column.
            // Changes queued so far are not written.
            if (!model_.Errors.IsEmpty()) {
                model_.OpenErrorProtocol();
                return {};
            }
        }
        const qint64 id = lookups_.AccountByCode(Padded(code));
        // A code that the base does not know is passed over without an entry in the protocol.
        if (id == 0) continue;
        Update(QStringLiteral("accounts"), id,
               {{capitalRepair ? QStringLiteral("ACCGIS2") : QStringLiteral("ACCGIS"), book.Text(*main, row, unifiedColumn)},
                {capitalRepair ? QStringLiteral("ACCGISJKU2") : QStringLiteral("ACCGISJKU"), book.Text(*main, row, jkuColumn)}});
        ++count_;
    }
    return {true, kDone + QString::number(count_) + QStringLiteral(" л/с!!!")};
}

// Goes through three sheets: the first gives numbers for houses, the other two give numbers for
// the accounts of their premises. Houses are found by street and number, accounts by house and
// flat.
ResultImport::Outcome ResultImport::ImportPremisesNumbers(ExchangeWorkbook& book) {
    xlsx::Worksheet* houses = book.Sheet(0);
    if (!houses || book.Text(*houses, QStringLiteral("M1")) != u"Статус обработки") {
        ShowError(nullptr, kWrongFormat);
        return {};
    }
    // One running counter serves all three sheets, so the bar is measured against CountLs instead
    // of the row estimate of a single sheet. Step raises the limit if more rows are read.
    const int total = TLookups(db_).CountLs();
    if (model_.ShowProgress) model_.ShowProgress(true);
    int read = 0;
    for (int row = 2;; ++row) {
        const QString address = book.Text(*houses, row, 0);
        if (address.isEmpty()) break;
        const qint64 house = FindHouseByText(address);
        if (house == 0) continue;
        Step(++read, total);
        Update(QStringLiteral("houses"), house, {{QStringLiteral("id_house"), book.Text(*houses, row, 12)}});
        ++count_;
    }
    // Residential premises (sheet 10, number in H), then non-residential ones (sheet 5, number in F).
    for (const auto& [sheetIndex, numberColumn] : {std::pair{9, 7}, std::pair{4, 5}}) {
        xlsx::Worksheet* sheet = book.Sheet(sheetIndex);
        // The sheets with premises are optional: a missing one is skipped, and the other is still
        // read.
        if (!sheet) continue;
        for (int row = 2;; ++row) {
            const QString address = book.Text(*sheet, row, 0);
            if (address.isEmpty()) break;
            Step(++read, total);
            // The search gives a code, which is then turned into an id, because updates address
            // records by id. A miss has been recorded inside the call.
            const QString code = FindAccountByAddress(address, book.Text(*sheet, row, 1));
            if (code.isEmpty()) continue;
            const qint64 id = lookups_.AccountByCode(Padded(code));
            if (id == 0) continue;
            Update(QStringLiteral("accounts"), id, {{QStringLiteral("accrooms"), book.Text(*sheet, row, numberColumn)}});
            ++count_;
        }
    }
    return {true, kDone + QString::number(count_) + QStringLiteral(" л/с!!!")};
}

// Takes a simple table with the account code in A and three identifiers beside it, starting right
// below the header. The fourth column, D, is read without its header being checked.
ResultImport::Outcome ResultImport::ImportUnifiedAccounts(ExchangeWorkbook& book) {
    int estimate = 0;
    xlsx::Worksheet* s = CheckedSheet(book,
                                      {{"A1", QStringLiteral("Номер ЛС")},
                                       {"B1", QStringLiteral("Номер ЕЛС в ГИС ЖКХ")},
                                       {"C1", QStringLiteral("Идентификатор ЖКУ")}},
                                      estimate);
    if (!s) return {};
    for (int row = 1;; ++row) {
        const QString code = book.Text(*s, row, 0);
        if (code.isEmpty()) break;
        Step(row + 1, estimate);
        // Counted before the lookup, so the closing message gives the rows read and not the
        // accounts changed.
        ++count_;
        const qint64 id = lookups_.AccountByCode(Padded(code));
        if (id == 0) continue;
        Update(QStringLiteral("accounts"), id,
               {{QStringLiteral("accgis"), book.Text(*s, row, 1)},
                {QStringLiteral("accgisjku"), book.Text(*s, row, 2)},
                {QStringLiteral("accrooms"), book.Text(*s, row, 3)}});
    }
    return {true, kDone + QString::number(count_) + QStringLiteral(" строк!!!")};
}

// Copies the meter number from column AD to the meters with the serial in A. The kind in B decides
// how the owner is found: a house by its identifier in F, an account by the one in I. Owners and
// meters that are not found are passed over without an error.
ResultImport::Outcome ResultImport::ImportMeterNumbers(ExchangeWorkbook& book) {
    int estimate = 0;
    xlsx::Worksheet* s = CheckedSheet(
        book, {{"A1", kMeterHeaderSerial}, {"B1", kMeterHeaderKind}, {"C1", kMeterHeaderMake}, {"AD1", kMeterHeaderNumber}}, estimate);
    if (!s) return {};
    const auto cell = [&](int row, const char* column) { return CellAt(book, *s, row, column); };
    for (int row = 1;; ++row) {
        // The end of the data is judged by column E here, not by the serial in A, so a row without
        // a serial does not cut the reading short.
        if (cell(row, "E").isEmpty()) break;
        Step(row + 1, estimate);
        ++count_;
        const QString number = cell(row, "AD");
        // A row without a number still counts as processed, but it must not overwrite a number
        // already stored.
        if (number.isEmpty()) continue;
        const QString kind = cell(row, "B");
        const QString serial = cell(row, "A");
        if (kind == kHouseMeterKind) {
            if (const qint64 house = lookups_.HouseByGis(cell(row, "F"))) SetHouseMeterNumber(house, serial, number);
        } else if (kind == kFlatMeterKind) {
            if (const qint64 account = lookups_.AccountByGis(cell(row, "I"))) SetFlatMeterNumber(account, serial, number);
        }
    }
    return {true, kDone + QString::number(count_) + QStringLiteral(" строк!!!")};
}

// One sheet mixes rows for whole houses with rows for single premises. The house is looked up for
// both; J and L then decide whether the row changes the house or one of its accounts.
ResultImport::Outcome ResultImport::ImportHousingStock(ExchangeWorkbook& book) {
    int estimate = 0;
    xlsx::Worksheet* s = CheckedSheet(book,
                                      {{"A1", QStringLiteral("Адрес ОЖФ")},
                                       {"N1", QStringLiteral("Уникальный номер дома")},
                                       {"O1", QStringLiteral("Уникальный номер помещения")}},
                                      estimate);
    if (!s) return {};
    const auto cell = [&](int row, const char* column) { return CellAt(book, *s, row, column); };
    for (int row = 2;; ++row) {
        const QString address = cell(row, "A");
        if (address.isEmpty()) break;
        Step(row + 1, estimate);
        ++count_;
        // The house number is the text of E followed by that of F ("5" and "/1" give "5/1").
        const qint64 house = FindHouseByAddress(address, cell(row, "E") + cell(row, "F"));
        // FindHouseByAddress stays silent, so the miss is recorded here with the full address, and
        // reading goes on with the next row.
        if (house == 0) {
            model_.Errors.Add(QLatin1Char('"') + address + QStringLiteral("\" не найден"), QString());
            continue;
        }
        const QString living = cell(row, "J"), other = cell(row, "L");
        const QString premises = (living + other).trimmed();
        // Neither a residential nor another number is given, so the row describes the house
        // itself: its `fias`, `cadastral` and `id_house` are taken from C, Q and N.
        if (premises.isEmpty()) {
            Update(QStringLiteral("houses"), house,
                   {{QStringLiteral("fias"), cell(row, "C")}, {QStringLiteral("cadastral"), cell(row, "Q")}, {QStringLiteral("id_house"), cell(row, "N")}});
            continue;
        }
        TNumber flat;
        // A number without leading digits cannot be looked up and is treated like a flat that does
        // not exist. Without a letter, AccountByFlat takes the first account of that number.
        const qint64 account = SplitNumber(premises, flat) ? lookups_.AccountByFlat(house, flat.Number, flat.Suffix) : 0;
        if (account == 0) {
            model_.Errors.Add(QStringLiteral("Квартира \"") + address + QStringLiteral("\" не найдена"), QString());
            continue;
        }
        std::vector<std::pair<QString, QString>> values{{QStringLiteral("cadastral"), cell(row, "Q")},
                                                        {QStringLiteral("accrooms"), cell(row, "O")}};
        // A non-residential number wins over a residential one.
        if (!other.isEmpty()) values.emplace_back(QStringLiteral("housing_is"), QStringLiteral("0"));
        else if (!living.isEmpty()) values.emplace_back(QStringLiteral("housing_is"), QStringLiteral("1"));
        Update(QStringLiteral("accounts"), account, std::move(values));
    }
    // Row errors only change the wording from "успешно" to "с ОШИБКАМИ"; the changes for the rows
    // that were found are written all the same.
    return {true, QStringLiteral("Шаблон принят ") + StatusWord() + QStringLiteral(", обработано ") + QString::number(count_) +
                      QStringLiteral(" строк!!!")};
}

// Sets the numbers of flat meters from an exported meter list, changing existing records only. The
// account comes from W, the resource from AP, and both must fit before the meter is searched by
// serial.
ResultImport::Outcome ResultImport::ImportMeterList(ExchangeWorkbook& book) {
    int estimate = 0;
    xlsx::Worksheet* s = CheckedSheet(book,
                                      {{"A1", kMeterHeaderKind},
                                       {"B1", kMeterHeaderSerial},
                                       {"C1", kMeterHeaderMake},
                                       {"D1", kMeterHeaderModel},
                                       {"E1", kMeterHeaderNumber}},
                                      estimate);
    if (!s) return {};
    const auto cell = [&](int row, const char* column) { return CellAt(book, *s, row, column); };
    for (int row = 2;; ++row) {
        const QString kind = cell(row, "A");
        if (kind.isEmpty()) break;
        Step(row + 1, estimate);
        ++count_;
        const QString serial = cell(row, "B"), number = cell(row, "E");
        // The account is looked up by its stored, padded code, for its services as for itself.
        const QString code = Padded(cell(row, "W"));
        // Only whether a service was found matters, not which one. Rows whose resource is unknown
        // or not supplied to the account are passed over without an error, though they are already
        // counted.
        if (ResourceServiceOfAccount(code, cell(row, "AP")) == 0) continue;
        const qint64 account = lookups_.AccountByCode(code);
        // Meters of other kinds are counted as processed but change nothing.
        if (kind != kFlatMeterKind) continue;
        if (account == 0) {
            model_.Errors.Add(QStringLiteral("л/с \"") + code + QStringLiteral("\" нет в справочнике Лицевых счетов"), QString());
            continue;
        }
        // The first meter of the account with this serial gets the number; if there is none, the
        // protocol names both the account and the serial.
        if (const qint64 meter = FindFlatMeter(code, serial))
            Update(QStringLiteral("counters"), meter, {{QStringLiteral("accpu"), number}});
        else
            model_.Errors.Add(QStringLiteral("л/с \"") + code + QStringLiteral("\" ИПУ номер \"") + serial +
                                  QStringLiteral("\" не найден в БД!!!"),
                              QString());
    }
    // The zero for new meters is fixed text, since this reader queues updates and never adds a
    // record.
    return {true, QStringLiteral("Шаблон принят ") + StatusWord() + QStringLiteral(", обработано всего ") + QString::number(count_) +
                      QStringLiteral(" (новых 0) строк!!!")};
}

}  // namespace exchange
