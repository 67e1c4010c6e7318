// The import of the state system's result workbooks ("Принять данные из ГИС ЖКХ"): the file chosen through the
// file-dialog seam, the column checks of the base, the workbook opened, and one of six readers that read it row by
// row and find the accounts, houses and meters through lookups loaded once per run. What a reader finds to change
// is collected first and then written as one change: all updates or none. Cell texts reach SQL only as bound
// values.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class TDbSession;
namespace xlsx {
class Worksheet;
}

namespace exchange {

class ExchangeWorkbook;
class ImportGisModel;

// The items of the reader list, in the order of their indexes.
QStringList ImportItems();
enum ImportIndex {
    kImportAccountIds = 0,
    kImportPremisesNumbers = 1,
    kImportUnifiedAccounts = 2,
    kImportMeterNumbers = 3,
    kImportHousingStock = 4,
    kImportMeterList = 5,
};

inline const QString kNoImportFile = QStringLiteral("Не выбран файл импорта!!!");

// The 1-based number of the column whose cell in the 1-based row equals the header (both trimmed), -1 when none.
int FindColumn(const ExchangeWorkbook& book, const xlsx::Worksheet& sheet, const QString& header, int row);
// The progress maximum of a sheet: used rows less the two header rows, shortened while probe rows halfway down are
// empty (at most five times); never below 0.
int EstimateRowCount(const ExchangeWorkbook& book, const xlsx::Worksheet& sheet);

// One row change found by a reader.
struct TImportUpdate {
    QString Table;
    qint64 Id = 0;
    std::vector<std::pair<QString, QString>> Values;  // column, value
};

// The lookups of an import over the accounts, houses and meters read once (each table when first needed). Texts
// are compared as the base compares them: without case, trailing blanks ignored.
class ImportLookups {
public:
    explicit ImportLookups(TDbSession& db) : db_(db) {}

    // The account of a stored (padded) code: id, or 0.
    qint64 AccountByCode(const QString& code);
    // The first account whose `accgis` is the text (an empty text finds none).
    qint64 AccountByGis(const QString& accgis);
    // The first account of a house and flat; with a letter also by the flat's letter. Id, or 0; code in code.
    qint64 AccountByFlat(qint64 house, int flat, const QString& letter, QString* code = nullptr);
    // The first house of a street and number; with a letter also by the house's letter; 0 when none.
    qint64 HouseByStreet(const QString& street, int number, const QString& letter);
    // The first house of a unique number (an empty text finds none).
    qint64 HouseByGis(const QString& idHouse);
    // The meters of an owner whose serial number equals the serial without case: their ids.
    std::vector<qint64> MetersBySerial(bool flat, qint64 owner, const QString& serial);
    // The account's `services` list, empty when there is no such account.
    QString ServicesOfAccount(const QString& code);

private:
    struct Account {
        qint64 Id = 0;
        QString Code;
        QString Services;
    };
    void LoadAccounts();
    void LoadHouses();
    void LoadMeters(bool flat);

    TDbSession& db_;
    bool accountsLoaded_ = false, housesLoaded_ = false, flatMetersLoaded_ = false, houseMetersLoaded_ = false;
    std::vector<Account> accounts_;
    QHash<QString, int> byCode_;                                   // lower-cased code -> index
    QHash<QString, qint64> byGis_;                                 // lower-cased accgis -> id
    QHash<QString, std::vector<std::pair<QString, int>>> byFlat_;  // "house|flat" -> letter, index
    QHash<QString, std::vector<std::pair<QString, qint64>>> byStreet_;  // "street|number" -> letter, id
    QHash<QString, qint64> byIdHouse_;
    QHash<qint64, std::vector<std::pair<qint64, QString>>> flatMeters_, houseMeters_;  // owner -> id, lower serial
};

class ResultImport {
public:
    explicit ResultImport(ImportGisModel& model);

    // The run behind "Продолжить" for the reader of the index (-1: none selected): the open dialog, the checks,
    // the workbook, the reader, the change written, the protocol and the closing message. False when nothing was
    // written (cancelled, refused, failed).
    bool Run(int index);
    // The reader of the index on an opened workbook, then the one change and the closing message.
    bool RunReader(int index, ExchangeWorkbook& book);

    // ---- lookups of the readers (errors of the address lookups go to the run's error list)
    qint64 FindHouseByText(const QString& address);
    QString FindAccountByAddress(const QString& address, const QString& flat);
    qint64 FindHouseByAddress(const QString& address, const QString& number);
    int SetFlatMeterNumber(qint64 accountId, const QString& serial, const QString& number);
    int SetHouseMeterNumber(qint64 houseId, const QString& serial, const QString& number);
    qint64 FindFlatMeter(const QString& code, const QString& serial);
    int ResourceServiceOfAccount(const QString& code, const QString& resourceName);
    bool AccountHasService(const QString& code, int serviceId);

    // The changes found by the last reader, and its count of rows or accounts.
    const std::vector<TImportUpdate>& Updates() const { return updates_; }
    int Count() const { return count_; }
    // Called inside the change before each update with its position (tests make a statement fail there).
    std::function<void(size_t)> BeforeUpdate;

private:
    struct Outcome {
        bool Proceed = false;  // a reader that stopped on the workbook's format writes nothing
        QString Closing;       // the information box after a written change
    };
    Outcome ImportAccountIds(ExchangeWorkbook& book);
    Outcome ImportPremisesNumbers(ExchangeWorkbook& book);
    Outcome ImportUnifiedAccounts(ExchangeWorkbook& book);
    Outcome ImportMeterNumbers(ExchangeWorkbook& book);
    Outcome ImportHousingStock(ExchangeWorkbook& book);
    Outcome ImportMeterList(ExchangeWorkbook& book);
    // Sheet 1 when its cells carry the headers, with the progress started at its row estimate; otherwise the
    // wrong-format box and null.
    xlsx::Worksheet* CheckedSheet(ExchangeWorkbook& book, std::initializer_list<std::pair<const char*, QString>> headers,
                                  int& estimate);
    bool CheckColumns(int index);
    bool WriteUpdates();
    void Update(const QString& table, qint64 id, std::vector<std::pair<QString, QString>> values);
    void Step(int position, int count);
    QString StatusWord() const;

    ImportGisModel& model_;
    TDbSession& db_;
    ImportLookups lookups_;
    std::vector<TImportUpdate> updates_;
    int count_ = 0;
};

}  // namespace exchange
