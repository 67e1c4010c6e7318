/*
 * Keeps one emulated register per ProgID in a process-wide table and lets many driver objects talk
 * to it by property and method name. A call goes through EmuDriver::Call, which applies the
 * refusals and injected failures, runs the personality's method and then has the register write
 * its state and tape. The methods that print receipts and reports only change memory, so their
 * effects reach the disk through EndCall. Load reverses that writing when a register is first
 * used, finishing a tape that was cut short. The test hooks reach the same shared register through
 * DeviceFor.
 */
#include "fiscalemu/device.h"

#include "common/money.h"
#include "fiscalemu/settings_dialog.h"
#include "platform/folder_files.h"
#include "platform/tdatetime.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

namespace fiscalemu {

namespace {

// A static inside the function is built on first use, so it exists whatever the order of static
// initialisation. Returning a reference lets RegisterEmulator replace the function that DeviceFor
// later calls.
std::function<QString()>& StateFolderSource() {
    static std::function<QString()> source;
    return source;
}

// Empty until SetDialogRunner fills it; RunSettingsDialog then falls back to the dialog's own
// exec.
std::function<int(QDialog&)>& DialogRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}

// The registers in memory, by lower-case ProgID.
QHash<QString, std::shared_ptr<EmuDevice>>& Devices() {
    static QHash<QString, std::shared_ptr<EmuDevice>> devices;
    return devices;
}

// A ProgID that is not the Штрих-М one, whatever its case or outer spaces, counts as АТОЛ; there
// is no error for an unknown name.
Personality KindOf(const QString& progId) {
    return progId.trimmed().compare(fiscal::kShtrihProgId, Qt::CaseInsensitive) == 0 ? Personality::Shtrih
                                                                                     : Personality::Atol;
}

// The register of a ProgID: the one in memory while the state folder is the same, else read from its file.
std::shared_ptr<EmuDevice> DeviceFor(const QString& progId) {
    const QString key = progId.trimmed().toLower();
    // The folder is asked for on every lookup, so a change of folder is noticed at the next use.
    // With no source set the folder is empty and the register lives in memory only.
    const QString folder = StateFolderSource() ? StateFolderSource()() : QString();
    auto it = Devices().find(key);
    if (it != Devices().end() && (*it)->Folder() == folder) return *it;
    auto device = std::make_shared<EmuDevice>(KindOf(progId), folder);
    device->Load();
    // Replaces a register kept for another folder, along with its log, injected failures and fixed
    // clock. Driver objects made earlier hold the old one by shared pointer and go on using it.
    Devices().insert(key, device);
    return device;
}

// The state and the tape are small: a larger file is no file of the register's.
constexpr qint64 kFileLimit = 64 * 1024 * 1024;

// Pads to two digits, 7 to "07"; a longer number is left whole.
QString Pad2(int n) { return QString::number(n).rightJustified(2, u'0'); }

// Day first and without seconds, for example "05.03.2024 09:07".
QString ClockText(double value) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    tdt::DecodeDate(value, y, m, d);
    tdt::DecodeTime(value, h, n, s, z);
    return Pad2(d) + u'.' + Pad2(m) + u'.' + QString::number(y) + u' ' + Pad2(h) + u':' + Pad2(n);
}

}  // namespace

// ---------------------------------------------------------------- the register

EmuDevice::EmuDevice(Personality kind, QString folder) : kind_(kind), folder_(std::move(folder)) { Defaults(); }

// Runs in the constructor, before Load, because Load falls back on these settings for keys the
// file lacks. Log, tape and hooks are left alone; hooks::Reset clears those itself.
void EmuDevice::Defaults() {
    settings = EmuSettings();
    state = EmuState();
    if (kind_ == Personality::Atol) {
        settings.SerialNumber = QStringLiteral("00106100000001");
        settings.Model = 61;
    } else {
        settings.SerialNumber = QStringLiteral("0000000002");
        settings.Description = QStringLiteral("ШТРИХ-М-ФР-К (эмулятор)");
    }
}

// The empty name doubles as the test for a register without a file: Load, Save and Reset all check
// it before touching the folder.
QString EmuDevice::StateName() const {
    if (folder_.isEmpty()) return {};
    return kind_ == Personality::Atol ? QStringLiteral("emulator-atol.json") : QStringLiteral("emulator-shtrih.json");
}

QString EmuDevice::TapeName() const {
    if (folder_.isEmpty()) return {};
    return kind_ == Personality::Atol ? QStringLiteral("emulator-atol-tape.txt")
                                      : QStringLiteral("emulator-shtrih-tape.txt");
}

// The line joins the tape in memory at once, while the file waits for EndCall. Code that prints
// outside a driver call leaves its lines waiting until the next call ends.
void EmuDevice::Print(const QString& line) {
    tape << line;
    // Written to the tape file when the call ends (EndCall), after the state that counts it.
    if (!TapeName().isEmpty()) unflushed_ << line;
}

void EmuDevice::AppendToTapeFile(const QStringList& lines) {
    if (TapeName().isEmpty() || lines.isEmpty()) return;
    QByteArray bytes;
    // Every line ends with a newline, including the last; Load depends on this when it splits the
    // tape to compare its end.
    for (const QString& line : lines) bytes += (line + u'\n').toUtf8();
    const folderfile::Folder folder(folder_, true);
    QString error;
    if (!folder.Append(TapeName(), bytes, &error)) qWarning("register emulator: %s", qPrintable(error));
}

void EmuDevice::EndCall() {
    if (unflushed_.isEmpty()) {
        Save();
        return;
    }
    // Serialized adds the waiting lines as "pendingtape", so a kill during the append below loses
    // none of them: Load finds them in the state file.
    Save();  // the state with the lines still to go on the tape
    AppendToTapeFile(unflushed_);
    // Must come before the second Save, which would otherwise write the same lines as pending
    // again.
    unflushed_.clear();
    Save();
}

void EmuDevice::ClearTape() {
    tape.clear();
    // Waiting lines go too, or the next EndCall would put them on the emptied tape.
    unflushed_.clear();
    if (TapeName().isEmpty()) return;
    const folderfile::Folder folder(folder_, false);
    QString error;
    if (folder.Ok() && !folder.Truncate(TapeName(), &error)) qWarning("register emulator: %s", qPrintable(error));
}

// Zero means no fixed clock, so a clock fixed at exactly 0 is not possible.
double EmuDevice::Now() const { return fixedClock != 0 ? fixedClock : tdt::Now(); }

// Clock values count days, so 1.0 is 24 hours. Opened at 45000.5, the shift is still good at
// 45001.5 and expired just after it.
bool EmuDevice::ShiftExpired() const { return state.ShiftOpen && Now() - state.ShiftOpenedAt > 1.0; }

// The comparison is case-sensitive, so the member has to come in lower case. The first entry for
// it decides alone: with skip 2 and code -6 three calls give 0, 0 and -6, and a second entry for
// the same member starts counting only after the first is used up.
int EmuDevice::TakeFailure(const QString& member) {
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->member != member) continue;
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        // Copied out first, because erase invalidates the iterator.
        const int code = it->code;
        failures.erase(it);
        return code;
    }
    return 0;
}

void EmuDevice::Load() {
    if (StateName().isEmpty()) return;
    const folderfile::Folder folder(folder_, false);
    if (!folder.Ok()) {
        // A folder that does not exist yet is normal on a first run and passes silently; other
        // trouble is reported. Either way the defaults stay in force.
        if (!folder.Missing()) qWarning("register emulator: %s", qPrintable(folder.Error()));
        return;
    }
    QByteArray bytes;
    QString error;
    const auto read = folder.ReadAll(StateName(), bytes, kFileLimit, &error);
    if (read == folderfile::Folder::Read::Refused || read == folderfile::Folder::Read::TooLarge)
        qWarning("register emulator: %s", qPrintable(error));
    if (read != folderfile::Folder::Read::Done) return;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    // Text that is not a JSON object also ends here, since a failed parse yields an empty object.
    if (o.isEmpty()) return;
    const QJsonObject s = o.value(QStringLiteral("settings")).toObject();
    // A missing key or a value of the wrong type keeps the personality's default, set earlier by
    // Defaults.
    settings.SerialNumber = s.value(QStringLiteral("serial")).toString(settings.SerialNumber);
    settings.Model = s.value(QStringLiteral("model")).toInt(settings.Model);
    settings.Description = s.value(QStringLiteral("description")).toString(settings.Description);
    settings.CodePage = s.value(QStringLiteral("codepage")).toInt(settings.CodePage);
    settings.Fiscal = s.value(QStringLiteral("fiscal")).toBool(settings.Fiscal);
    settings.AdminPassword = s.value(QStringLiteral("adminpassword")).toInt(settings.AdminPassword);
    const QJsonObject t = o.value(QStringLiteral("state")).toObject();
    // State falls back on fixed values instead, matching the initial values in EmuState: shift
    // number 1, receipt type -1 for none open, last receipt a sale.
    state.Mode = t.value(QStringLiteral("mode")).toInt();
    state.ShiftOpen = t.value(QStringLiteral("shiftopen")).toBool();
    state.ShiftNumber = t.value(QStringLiteral("shiftnumber")).toInt(1);
    state.ShiftOpenedAt = t.value(QStringLiteral("shiftopenedat")).toDouble();
    state.LastReceipt = t.value(QStringLiteral("lastreceipt")).toInt();
    // Money travels through JSON as a double, which holds whole kopecks exactly up to 2 to the
    // power 53.
    state.Sales = qint64(t.value(QStringLiteral("sales")).toDouble());
    state.Returns = qint64(t.value(QStringLiteral("returns")).toDouble());
    state.ReceiptType = t.value(QStringLiteral("receipttype")).toInt(-1);
    state.ReceiptTotal = qint64(t.value(QStringLiteral("receipttotal")).toDouble());
    state.ReceiptLines = t.value(QStringLiteral("receiptlines")).toInt();
    state.ZReports = t.value(QStringLiteral("zreports")).toInt();
    state.ReceiptPaid = qint64(t.value(QStringLiteral("receiptpaid")).toDouble());
    state.LastTotal = qint64(t.value(QStringLiteral("lasttotal")).toDouble());
    state.LastSale = t.value(QStringLiteral("lastsale")).toBool(true);
    state.LastAt = t.value(QStringLiteral("lastat")).toDouble();
    state.LastShift = t.value(QStringLiteral("lastshift")).toInt();
    state.Documents = t.value(QStringLiteral("documents")).toInt();
    state.LastDocumentType = t.value(QStringLiteral("lastdocumenttype")).toInt();
    // Taken from the parsed values, so a file that differs only in layout or lacks some keys is
    // not rewritten until something changes.
    saved_ = Serialized();
    // Lines the state counted but a kill kept from the tape: the part of them not on the tape yet is appended.
    QStringList pending;
    for (const QJsonValue& v : o.value(QStringLiteral("pendingtape")).toArray()) pending << v.toString();
    if (pending.isEmpty()) return;
    QStringList onTape;
    QByteArray tapeBytes;
    if (folder.ReadAll(TapeName(), tapeBytes, kFileLimit, &error) == folderfile::Folder::Read::Done) {
        onTape = QString::fromUtf8(tapeBytes).split(u'\n');
        // The newline after the last line leaves one empty piece at the end of the split; it has
        // to go or the tail would never match the pending lines.
        if (!onTape.isEmpty() && onTape.back().isEmpty()) onTape.removeLast();
    }
    // Looks for the longest start of the pending lines that is also the end of the tape. With A,
    // B, C pending and a tape ending in X, A, B, three lines do not match, two do, and only C is
    // appended. With no tape file the count is 0 and all of them are appended.
    qsizetype done = std::min(pending.size(), onTape.size());
    while (done > 0 && onTape.mid(onTape.size() - done) != pending.mid(0, done)) --done;
    AppendToTapeFile(pending.mid(done));
    // The saved bytes were computed without pending lines and would equal the new ones, so Save
    // would skip the write and leave "pendingtape" in the file, to be replayed at a later load.
    saved_.clear();
    Save();
}

// The keys must stay in step with those Load reads. QJsonObject keeps its keys sorted, so equal
// contents give equal bytes, which is what Save compares.
QByteArray EmuDevice::Serialized() const {
    QJsonObject s{{QStringLiteral("serial"), settings.SerialNumber},
                  {QStringLiteral("model"), settings.Model},
                  {QStringLiteral("description"), settings.Description},
                  {QStringLiteral("codepage"), settings.CodePage},
                  {QStringLiteral("fiscal"), settings.Fiscal},
                  {QStringLiteral("adminpassword"), settings.AdminPassword}};
    QJsonObject t{{QStringLiteral("mode"), state.Mode},
                  {QStringLiteral("shiftopen"), state.ShiftOpen},
                  {QStringLiteral("shiftnumber"), state.ShiftNumber},
                  {QStringLiteral("shiftopenedat"), state.ShiftOpenedAt},
                  {QStringLiteral("lastreceipt"), state.LastReceipt},
                  {QStringLiteral("sales"), double(state.Sales)},
                  {QStringLiteral("returns"), double(state.Returns)},
                  {QStringLiteral("receipttype"), state.ReceiptType},
                  {QStringLiteral("receipttotal"), double(state.ReceiptTotal)},
                  {QStringLiteral("receiptlines"), state.ReceiptLines},
                  {QStringLiteral("zreports"), state.ZReports},
                  {QStringLiteral("receiptpaid"), double(state.ReceiptPaid)},
                  {QStringLiteral("lasttotal"), double(state.LastTotal)},
                  {QStringLiteral("lastsale"), state.LastSale},
                  {QStringLiteral("lastat"), state.LastAt},
                  {QStringLiteral("lastshift"), state.LastShift},
                  {QStringLiteral("documents"), state.Documents},
                  {QStringLiteral("lastdocumenttype"), state.LastDocumentType}};
    QJsonObject o{{QStringLiteral("settings"), s}, {QStringLiteral("state"), t}};
    if (!unflushed_.isEmpty()) o.insert(QStringLiteral("pendingtape"), QJsonArray::fromStringList(unflushed_));
    return QJsonDocument(o).toJson();
}

void EmuDevice::Save() {
    if (StateName().isEmpty()) return;
    const QByteArray bytes = Serialized();
    const folderfile::Folder folder(folder_, true);
    // The file's presence is checked as well, so unchanged state is written again if the file has
    // been removed.
    if (bytes == saved_ && folder.HasFile(StateName())) return;
    QString error;
    // The file holds the register's system-administrator password: readable by its owner only.
    if (!folder.Replace(StateName(), bytes, &error, 0600)) {
        qWarning("register emulator: %s", qPrintable(error));
        return;
    }
    // Set only after a successful write; after a failure the next Save tries again.
    saved_ = bytes;
}

void EmuDevice::PrintAligned(const QString& text, int alignment) {
    // Text wider than the tape gets no padding and is printed whole. Centring "ПРОДАЖА", 7
    // characters, leaves room 33 and so 16 spaces in front.
    const int room = std::max<int>(0, kTapeWidth - int(text.size()));
    if (alignment == 1)
        Print(QString(room / 2, u' ') + text);
    else if (alignment == 2)
        Print(QString(room, u' ') + text);
    else
        Print(text);
}

void EmuDevice::PrintPair(const QString& left, const QString& right) {
    // "СМЕНА 1" and "ЧЕК 1" take 12 characters, so 28 spaces fill the line to 40. At least one
    // space always parts the two texts, even if the line then runs past the edge.
    const int room = std::max<int>(1, kTapeWidth - int(left.size()) - int(right.size()));
    Print(left + QString(room, u' ') + right);
}

// The type is the device's own number and differs between personalities, so sale or return comes
// separately. Nothing here tests for a receipt already open or an expired shift; the caller has to
// do that first, as the open receipt's totals are overwritten.
void EmuDevice::OpenReceipt(int type, bool sale) {
    if (!state.ShiftOpen) {
        state.ShiftOpen = true;
        state.ShiftOpenedAt = Now();
    }
    state.ReceiptType = type;
    state.ReceiptTotal = 0;
    state.ReceiptPaid = 0;
    state.ReceiptLines = 0;
    // The number is only shown here and is taken in CloseReceipt, so a cancelled receipt's number
    // goes to the next one.
    PrintPair(QStringLiteral("СМЕНА %1").arg(state.ShiftNumber), QStringLiteral("ЧЕК %1").arg(state.LastReceipt + 1));
    PrintPair(ClockText(Now()), QStringLiteral("ЗН %1").arg(settings.SerialNumber));
    PrintAligned(sale ? QStringLiteral("ПРОДАЖА") : QStringLiteral("ВОЗВРАТ ПРОДАЖИ"), 1);
}

// The amount is taken as given, not worked out from price and quantity, and it alone feeds the
// total. The name is cut to the tape width, and the quantity prints with at most six significant
// digits.
void EmuDevice::AddLine(const QString& name, qint64 price, double quantity, qint64 amount) {
    state.ReceiptTotal += amount;
    ++state.ReceiptLines;
    Print(name.left(kTapeWidth));
    PrintPair(QStringLiteral("%1 X %2").arg(QString::number(quantity), Money(price).FixedText()),
              QStringLiteral("=") + Money(amount).FixedText());
}

// Money is in kopecks: a total of 25000 paid with 30000 prints change of 5000 and adds 25000, not
// 30000, to the shift. A payment below the total is not refused here, so callers must check it
// beforehand.
void EmuDevice::CloseReceipt(bool sale, qint64 paid) {
    const qint64 total = state.ReceiptTotal;
    PrintPair(QStringLiteral("ИТОГ"), QStringLiteral("=") + Money(total).FixedText());
    PrintPair(QStringLiteral("НАЛИЧНЫМИ"), QStringLiteral("=") + Money(paid).FixedText());
    if (paid > total) PrintPair(QStringLiteral("СДАЧА"), QStringLiteral("=") + Money(paid - total).FixedText());
    if (sale)
        state.Sales += total;
    else
        state.Returns += total;
    ++state.LastReceipt;
    state.LastTotal = total;
    state.LastSale = sale;
    state.LastAt = Now();
    // Kept apart from ShiftNumber, which the Z-report moves on while the last receipt still
    // belongs to the old shift.
    state.LastShift = state.ShiftNumber;
    // Receipts and Z-reports share this count, whereas LastReceipt counts receipts alone: two
    // receipts, a Z-report and one more receipt give 4 documents and receipt number 3.
    ++state.Documents;
    state.LastDocumentType = 3;
    state.ReceiptType = -1;
    state.ReceiptTotal = 0;
    state.ReceiptPaid = 0;
    state.ReceiptLines = 0;
}

// Touches only the open receipt. Shift totals and document counters stay, and a shift that this
// receipt opened remains open.
void EmuDevice::CancelReceipt() {
    PrintAligned(QStringLiteral("ЧЕК АННУЛИРОВАН"), 1);
    state.ReceiptType = -1;
    state.ReceiptTotal = 0;
    state.ReceiptPaid = 0;
    state.ReceiptLines = 0;
}

// Prints the running totals and changes no register, so it can be repeated within a shift.
void EmuDevice::XReport() {
    PrintAligned(QStringLiteral("ОТЧЕТ БЕЗ ГАШЕНИЯ"), 1);
    PrintPair(ClockText(Now()), QStringLiteral("СМЕНА %1").arg(state.ShiftNumber));
    PrintPair(QStringLiteral("ПРОДАЖИ"), QStringLiteral("=") + Money(state.Sales).FixedText());
    PrintPair(QStringLiteral("ВОЗВРАТЫ"), QStringLiteral("=") + Money(state.Returns).FixedText());
}

void EmuDevice::ZReport() {
    PrintAligned(QStringLiteral("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ"), 1);
    PrintPair(ClockText(Now()), QStringLiteral("СМЕНА %1").arg(state.ShiftNumber));
    PrintPair(QStringLiteral("ПРОДАЖИ"), QStringLiteral("=") + Money(state.Sales).FixedText());
    PrintPair(QStringLiteral("ВОЗВРАТЫ"), QStringLiteral("=") + Money(state.Returns).FixedText());
    PrintPair(QStringLiteral("ИТОГ"), QStringLiteral("=") + Money(state.Sales - state.Returns).FixedText());
    PrintAligned(QStringLiteral("СМЕНА ЗАКРЫТА"), 1);
    // Zeroed only after printing, since the lines above read these totals and the old shift
    // number. LastReceipt is left out so that receipt numbers run on.
    state.Sales = 0;
    state.Returns = 0;
    state.ShiftOpen = false;
    state.ShiftOpenedAt = 0;
    ++state.ShiftNumber;
    ++state.ZReports;
    ++state.Documents;
    state.LastDocumentType = 5;
}



// ---------------------------------------------------------------- a driver object

EmuDriver::EmuDriver(std::shared_ptr<EmuDevice> device) : dev_(std::move(device)) {}

// Names are matched in lower case but logged as the caller spelt them. An unknown name throws
// before anything is stored or logged.
void EmuDriver::Put(const QString& name, const QVariant& value) {
    const QString key = name.toLower();
    if (!Writable().contains(key))
        throw fiscal::DriverError(QStringLiteral("Драйвер ККМ не имеет свойства \"%1\" для записи").arg(name));
    props_.insert(key, value);
    // A property both put and filled by a call (Summ, CheckType, DocumentNumber) is one value, as on the device.
    outputs_.remove(key);
    dev_->log.push_back({CallEntry::Put, name, value, 0});
}

QVariant EmuDriver::Get(const QString& name) {
    const QString key = name.toLower();
    QVariant value;
    if (key == QLatin1String("resultcode"))
        value = resultCode_;
    else if (key == ResultTextProperty().toLower())
        value = ResultText(resultCode_);
    else if (QVariant live = Live(key); live.isValid())
        value = live;
    else if (Outputs().contains(key) && (outputs_.contains(key) || !Writable().contains(key)))
        value = outputs_.value(key, 0);
    else if (Writable().contains(key))
        value = props_.value(key);
    else
        throw fiscal::DriverError(QStringLiteral("Драйвер ККМ не имеет свойства \"%1\"").arg(name));
    // Reads are logged too, after the value is settled; CallTexts leaves them out.
    dev_->log.push_back({CallEntry::Get, name, value, 0});
    return value;
}

int EmuDriver::Call(const QString& method) {
    const QString key = method.toLower();
    // An unknown method throws, leaving the previous result code and the log as they were.
    if (!Methods().contains(key))
        throw fiscal::DriverError(QStringLiteral("Драйвер ККМ не имеет метода \"%1\"").arg(method));
    int code = 0;
    // Handled ahead of the other checks, so the dialog opens even when the register does not
    // respond, and no injected failure applies to it.
    if (key == QLatin1String("showproperties")) {
        code = RunSettingsDialog();
    } else if (dev_->notResponding) {
        code = kNoLink;
    } else if ((code = Precheck(key)) == 0 && (code = dev_->TakeFailure(key)) == 0) {
        // Reached only when neither the precheck nor an injected failure gave a code, so a refused
        // call prints and writes nothing. A call the precheck refuses does not use up an injected
        // failure either.
        code = Run(key);
        dev_->EndCall();
        if (!dev_->killAfter.isEmpty() && dev_->killAfter == key) {
            // SIGKILL cannot be caught and ends the process without flushing, so buffered output
            // is pushed out first.
            std::fflush(nullptr);
            ::raise(SIGKILL);
        }
    }
    resultCode_ = code;
    dev_->log.push_back({CallEntry::Call, method, QVariant(), code});
    return code;
}

int EmuDriver::RunSettingsDialog() {
    EmuSettingsDialog dialog(*dev_);
    // The dialog works on the shared register, but its values are taken over only through Apply,
    // when it was accepted.
    const int result = DialogRunner() ? DialogRunner()(dialog) : dialog.exec();
    if (result == QDialog::Accepted) {
        dialog.Apply();
        // This path does not pass through EndCall, so the change is saved here. Cancelling also
        // returns 0.
        dev_->Save();
    }
    return 0;
}

QString CallEntry::Text() const {
    switch (kind) {
    case Put:
    case Get: {
        QString v;
        // The quotes show the type in the log: text reads Name='5' and a number Name=5.
        if (value.typeId() == QMetaType::QString)
            v = u'\'' + value.toString() + u'\'';
        else if (value.typeId() == QMetaType::Bool)
            v = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else
            v = value.toString();
        return (kind == Get ? QStringLiteral("?") : QString()) + name + u'=' + v;
    }
    case Call: return name + QStringLiteral(" -> ") + QString::number(result);
    }
    return {};
}

// ---------------------------------------------------------------- registration and hooks

void RegisterEmulator(std::function<QString()> stateFolder) {
    // Only stored here; it is called when a register is looked up.
    StateFolderSource() = std::move(stateFolder);
    // The register is looked up each time a driver object is created, so the object gets the one
    // for the folder in use at that moment.
    fiscal::RegisterDriver(fiscal::kAtolProgId, [] { return MakeAtolDriver(DeviceFor(fiscal::kAtolProgId)); });
    fiscal::RegisterDriver(fiscal::kShtrihProgId, [] { return MakeShtrihDriver(DeviceFor(fiscal::kShtrihProgId)); });
}

void SetDialogRunner(std::function<int(QDialog&)> runner) { DialogRunner() = std::move(runner); }

namespace hooks {

// Like the other hooks, this loads the register if it is not in memory yet. The failure waits in
// the register, so Restart drops it.
void FailNext(const QString& progId, const QString& member, int code, int skip) {
    DeviceFor(progId)->failures.push_back({member.toLower(), member, code, skip});
}
void SetNotResponding(const QString& progId, bool on) { DeviceFor(progId)->notResponding = on; }
void KillAfter(const QString& progId, const QString& member) { DeviceFor(progId)->killAfter = member.toLower(); }
void SetFixedClock(const QString& progId, double value) { DeviceFor(progId)->fixedClock = value; }
std::vector<CallEntry> CallLog(const QString& progId) { return DeviceFor(progId)->log; }
void ClearCallLog(const QString& progId) { DeviceFor(progId)->log.clear(); }
QStringList CallTexts(const QString& progId) {
    QStringList out;
    for (const CallEntry& e : DeviceFor(progId)->log)
        if (e.kind != CallEntry::Get) out << e.Text();
    return out;
}
QStringList Tape(const QString& progId) { return DeviceFor(progId)->tape; }
EmuState State(const QString& progId) { return DeviceFor(progId)->state; }
EmuSettings Settings(const QString& progId) { return DeviceFor(progId)->settings; }
void SetSettings(const QString& progId, const EmuSettings& settings) {
    auto device = DeviceFor(progId);
    device->settings = settings;
    // Saved at once, because no driver call follows to do it.
    device->Save();
}
// The same object is reset in place, so existing driver objects stay connected to it; their own
// properties and last result code are untouched.
void Reset(const QString& progId) {
    auto device = DeviceFor(progId);
    device->Defaults();
    device->log.clear();
    device->ClearTape();
    device->failures.clear();
    device->notResponding = false;
    device->fixedClock = 0;
    device->killAfter.clear();
    if (!device->StateName().isEmpty()) {
        const folderfile::Folder folder(device->Folder(), false);
        QString error;
        if (folder.Ok() && !folder.Remove(device->StateName(), &error)) qWarning("register emulator: %s", qPrintable(error));
    }
}
// Driver objects still alive keep their old register, while new ones get a register read from the
// file. Its log and in-memory tape start empty, since Load does not bring the tape file back into
// memory.
void Restart() { Devices().clear(); }

}  // namespace hooks

}  // namespace fiscalemu
