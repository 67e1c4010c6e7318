// What a model did for its window: the one result type of every call a window makes to a model to read for it
// or to change the base. It is built on WriteResult (write_exec.h) and keeps its three states:
// - done, with the call's value;
// - Shown: not done, and the user has been told why already (the session's own box about a lost connection, a
//   register that said what failed); the window shows nothing more;
// - Refused: not done; Message is the Russian text the window shows, alone or at the field it names.
// A refusal always has its text: an empty message never stands for "shown".
//
// Models turn what their calls throw into a refusal (Attempt); windows show the result (ShowResult) and hold no
// try/catch of their own around model calls.
#pragma once

#include "common/messages.h"
#include "database/write_exec.h"
#include "platform/sql.h"

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

// The status both forms of ModelResult share (R is the form): how the call ended and the refusal's message.
template <class R>
class ModelResultStatus {
public:
    static R Refusal(const QString& message) { return R(WriteResult::Refusal(message)); }
    static R AlreadyShown() { return R(WriteResult::AlreadyShown()); }

    bool Ok() const { return status_.Ok(); }
    bool Shown() const { return status_.Shown(); }
    bool Refused() const { return status_.Refused(); }
    // What the user is to read (only when Refused).
    const QString& Message() const { return status_.Message; }
    const WriteResult& Status() const { return status_; }

protected:
    ModelResultStatus() = default;
    explicit ModelResultStatus(WriteResult status) : status_(std::move(status)) {}

private:
    WriteResult status_;
};

template <class T = void>
class [[nodiscard]] ModelResult : public ModelResultStatus<ModelResult<T>> {
    using Base = ModelResultStatus<ModelResult<T>>;

public:
    // Done, with its value.
    ModelResult(T value) : value_(std::move(value)) {}
    // Not done: a failed write's result (Shown or Refused) handed on as it is.
    ModelResult(WriteResult failed) : Base(std::move(failed)) {}
    // Not done, with what the window needs besides the message to show it (the field it is about).
    ModelResult(WriteResult failed, T detail) : Base(std::move(failed)), value_(std::move(detail)) {}

    // The value of a done call (a default value, or the detail given, otherwise).
    const T& Value() const { return value_; }
    T& Value() { return value_; }
    const T* operator->() const { return &value_; }

private:
    T value_{};
};

template <>
class [[nodiscard]] ModelResult<void> : public ModelResultStatus<ModelResult<void>> {
public:
    ModelResult() = default;
    ModelResult(WriteResult status) : ModelResultStatus(std::move(status)) {}
    static ModelResult Done() { return {}; }
};

// Runs Body and gives its value as done. A database error (sql::Error) becomes a refusal with the server's text,
// any other exception a refusal with its own text (the charge calculation's, a script's).
template <class F>
auto Attempt(F&& body) -> ModelResult<std::invoke_result_t<F>> {
    using R = ModelResult<std::invoke_result_t<F>>;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            std::forward<F>(body)();
            return R();
        } else {
            return R(std::forward<F>(body)());
        }
    } catch (const sql::Error& e) {
        return R::Refusal(e.Message());
    } catch (const std::exception& e) {
        return R::Refusal(QString::fromUtf8(e.what()));
    }
}

// Shows what a result says that is not done: a refusal's message in an error box at Control (may be null); a
// result shown already, nothing. True when the call was done.
inline bool ShowResult(QWidget* control, const WriteResult& result) {
    if (result.Refused()) ShowError(control, result.Message);
    return result.Ok();
}
template <class T>
bool ShowResult(QWidget* control, const ModelResult<T>& result) {
    return ShowResult(control, result.Status());
}
// The same with the refusal's message after Lead (the window's own words about what was not written).
inline bool ShowResult(QWidget* control, const WriteResult& result, const QString& lead) {
    if (result.Refused()) ShowError(control, lead + result.Message);
    return result.Ok();
}
template <class T>
bool ShowResult(QWidget* control, const ModelResult<T>& result, const QString& lead) {
    return ShowResult(control, result.Status(), lead);
}
