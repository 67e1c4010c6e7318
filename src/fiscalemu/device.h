// Inside the emulator: the shared register of one ProgID and the driver objects that talk to it.
#pragma once

#include "fiscalemu/emulator.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace fiscalemu {

enum class Personality { Atol, Shtrih };

// One emulated register, shared by all driver objects of its ProgID.
class EmuDevice {
public:
    EmuDevice(Personality kind, QString folder);

    Personality Kind() const { return kind_; }
    const QString& Folder() const { return folder_; }
    // The names of the state file and of the tape's file beside it (every printed line appended, UTF-8, one line
    // each) in the folder; empty when the state is kept in memory only.
    QString StateName() const;
    QString TapeName() const;

    EmuSettings settings;
    EmuState state;
    std::vector<CallEntry> log;
    QStringList tape;
    bool notResponding = false;
    double fixedClock = 0;
    struct Failure {
        QString member;  // lower case
        QString spelling;  // as the caller spelt it, for the settings dialog
        int code = 0;
        int skip = 0;
    };
    std::vector<Failure> failures;

    // The register clock.
    double Now() const;
    // The shift is open and began more than 24 hours ago.
    bool ShiftExpired() const;
    // The code an injected failure gives for this call of the member, 0 when none applies.
    int TakeFailure(const QString& member);

    // Reads the state file; tape lines the state file holds as not yet on the tape (a kill came between the two
    // writes) are appended first, so the tape and the state never disagree.
    void Load();
    // Writes the state file when settings or state changed since it was last read or written.
    void Save();
    // Ends a call: the state with the lines printed in it first (one file, written by rename), then the lines on
    // the tape, then the state without them. A kill at any point leaves a state that Load completes.
    void EndCall();
    QString killAfter;  // lower-case member after whose call the process is killed (hooks::KillAfter)
    // Settings and state to their defaults (the state file stays until Save).
    void Defaults();

    // The tape.
    static constexpr int kTapeWidth = 40;
    void Print(const QString& line);
    // Empties the tape in memory and its file.
    void ClearTape();
    void PrintAligned(const QString& text, int alignment);  // 0 left, 1 centre, 2 right
    void PrintPair(const QString& left, const QString& right);  // left text, right text at the edge
    // Opening, closing and the Z-report, the same on both personalities.
    void OpenReceipt(int type, bool sale);
    void AddLine(const QString& name, qint64 price, double quantity, qint64 amount);
    void CloseReceipt(bool sale, qint64 paid);
    void CancelReceipt();
    void ZReport();
    void XReport();

private:
    QByteArray Serialized() const;
    void AppendToTapeFile(const QStringList& lines);

    QStringList unflushed_;  // printed in the running call, not yet on the tape file

    Personality kind_;
    QString folder_;
    QByteArray saved_;  // the file's content as last read or written
};


// One driver object: its own properties and last result, the register shared.
class EmuDriver : public fiscal::IFiscalDriver {
public:
    explicit EmuDriver(std::shared_ptr<EmuDevice> device);
    void Put(const QString& name, const QVariant& value) override;
    QVariant Get(const QString& name) override;
    int Call(const QString& method) override;

protected:
    // Member tables of a personality, lower-case names.
    virtual const QSet<QString>& Writable() const = 0;
    virtual const QSet<QString>& Methods() const = 0;
    // Properties a call fills (read as 0 before it ran; one the caller also puts reads as put until a call fills it).
    virtual const QSet<QString>& Outputs() const = 0;
    // A property the register answers itself (live), or an invalid QVariant when the name is not one.
    virtual QVariant Live(const QString& lowerName) = 0;
    // Runs a method that passed the common checks; returns its result code.
    virtual int Run(const QString& lowerName) = 0;
    // The text of a result code, and the name of the result-text property.
    virtual QString ResultText(int code) const = 0;
    virtual QString ResultTextProperty() const = 0;
    // A method that must be refused before it runs (АТОЛ: the device is not enabled), else 0.
    virtual int Precheck(const QString& lowerName) { Q_UNUSED(lowerName); return 0; }
    // The not-responding code.
    static constexpr int kNoLink = -1;

    QVariant Prop(const QString& lowerName) const { return props_.value(lowerName); }
    void SetOutput(const QString& lowerName, const QVariant& value) { outputs_.insert(lowerName, value); }
    int RunSettingsDialog();

    std::shared_ptr<EmuDevice> dev_;

private:
    QHash<QString, QVariant> props_;    // properties put by the caller
    QHash<QString, QVariant> outputs_;  // properties filled by the last calls
    int resultCode_ = 0;
};

std::unique_ptr<fiscal::IFiscalDriver> MakeAtolDriver(std::shared_ptr<EmuDevice> device);
std::unique_ptr<fiscal::IFiscalDriver> MakeShtrihDriver(std::shared_ptr<EmuDevice> device);

}  // namespace fiscalemu
