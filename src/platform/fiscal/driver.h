// The fiscal-register driver base: the one interface through which the program talks to a cash register's driver,
// and the registry that makes driver objects by the driver's ProgID.
//
// A register driver is reached by member name only, as the makers' automation objects are: a property is put or
// read by its name, and a method takes no arguments and returns an integer result code. A result code of 0 means
// success. After every method call the driver also offers the code as the property "ResultCode" and the maker's
// text of it ("ResultDescription" on the АТОЛ driver, "ResultCodeDescription" on the Штрих-М driver). Member names
// are compared without regard to case, as late-bound automation names are.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace fiscal {

// The ProgIDs of the two makers' drivers (kkm.driver); an empty ProgID is the test mode without a driver.
inline const QString kAtolProgId = QStringLiteral("AddIn.FprnM45");
inline const QString kShtrihProgId = QStringLiteral("Addin.DrvFR");

// The register's system-administrator password as a register leaves the factory: the default of the program's
// setting and of the emulated registers alike.
inline constexpr int kDefaultAdminPassword = 30;

// A member the driver does not know, or a value it cannot take. A program error rather than a device answer: the
// device's refusals are result codes.
class DriverError : public std::runtime_error {
public:
    explicit DriverError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

class IFiscalDriver {
public:
    virtual ~IFiscalDriver() = default;

    // Puts a property. Texts, integers, floats, Booleans, dates (QDate) and times (QTime) are the value kinds.
    virtual void Put(const QString& name, const QVariant& value) = 0;
    // Reads a property.
    virtual QVariant Get(const QString& name) = 0;
    // Calls a method without arguments; returns its result code (0 success).
    virtual int Call(const QString& method) = 0;

    // Reading helpers.
    int GetInt(const QString& name) { return Get(name).toInt(); }
    double GetFloat(const QString& name) { return Get(name).toDouble(); }
    bool GetBool(const QString& name) { return Get(name).toBool(); }
    QString GetText(const QString& name) { return Get(name).toString(); }
};

using DriverFactory = std::function<std::unique_ptr<IFiscalDriver>()>;

// Registers the maker of the driver objects of a ProgID (compared without case); a second registration of the same
// ProgID replaces the first.
void RegisterDriver(const QString& progId, DriverFactory factory);
// A new driver object of the ProgID; null when no driver is registered for it (or the ProgID is empty).
std::unique_ptr<IFiscalDriver> CreateDriver(const QString& progId);

}  // namespace fiscal
