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
#include <QtGlobal>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// What a refusal says when it was built without a text: a refusal always has one, and an empty one is a fault
// of the code that built it (asserted in a debug build).
inline const QString kRefusedText = QStringLiteral("Действие не выполнено");

// The status both forms of ModelResult share (R is the form): how the call ended and the refusal's message.
template <class R>
class ModelResultStatus {
public:
    static R Refusal(const QString& message) { return R(WriteResult::Refusal(message)); }
    static R AlreadyShown() { return R(WriteResult::AlreadyShown()); }

    bool Ok() const { return status_.Ok(); }
    bool Shown() const { return status_.Shown(); }
    bool Refused() const { return status_.Refused(); }
    // What the user is to read (only when Refused; never empty then).
    const QString& Message() const { return status_.Message; }
    const WriteResult& Status() const { return status_; }

protected:
    ModelResultStatus() = default;
    explicit ModelResultStatus(WriteResult status) : status_(std::move(status)) {
        if (status_.Refused() && status_.Message.trimmed().isEmpty()) {
            Q_ASSERT_X(false, "ModelResult", "a refusal without a text");
            status_.Message = kRefusedText;
        }
    }

private:
    WriteResult status_;
};

// T is the value of a done call: it is there only when done, and reading it otherwise is a fault of the caller
// (asserted in a debug build). A refusal may name what it is about (the field to show it at, how far a save got):
// its Detail, a T of its own that a done call never has.
template <class T = void>
class [[nodiscard]] ModelResult : public ModelResultStatus<ModelResult<T>> {
    using Base = ModelResultStatus<ModelResult<T>>;

public:
    // Done, with its value.
    ModelResult(T value) : value_(std::move(value)) {}
    // Not done: a failed write's result (Shown or Refused) handed on as it is.
    ModelResult(WriteResult failed) : Base(std::move(failed)) { Q_ASSERT(!this->Ok()); }
    // Not done, with what the window needs besides the message to show it (the field it is about).
    ModelResult(WriteResult failed, T detail) : Base(std::move(failed)), detail_(std::move(detail)) {
        Q_ASSERT(!this->Ok());
    }

    // The value of a done call. Reading it from a call not done is a fault of the caller: asserted in a debug
    // build, the Detail (a default T) otherwise.
    const T& Value() const {
        Q_ASSERT(value_.has_value());
        return value_ ? *value_ : detail_;
    }
    T& Value() {
        Q_ASSERT(value_.has_value());
        return value_ ? *value_ : detail_;
    }
    const T* operator->() const { return &Value(); }
    // The value of a done call, or Fallback when it was not done (the window showed why and goes on with it).
    T ValueOr(T fallback = T{}) const { return value_ ? *value_ : std::move(fallback); }
    // What a call not done names besides its message; a default T when it named nothing.
    const T& Detail() const {
        Q_ASSERT(!this->Ok());
        return detail_;
    }

private:
    std::optional<T> value_;
    T detail_{};
};

template <>
class [[nodiscard]] ModelResult<void> : public ModelResultStatus<ModelResult<void>> {
public:
    ModelResult() = default;
    ModelResult(WriteResult status) : ModelResultStatus(std::move(status)) {}
    static ModelResult Done() { return {}; }
};

// Body's value as a done result (Body run).
template <class F>
auto DoneResult(F&& body) -> ModelResult<std::invoke_result_t<F>> {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        std::forward<F>(body)();
        return ModelResult<void>();
    } else {
        return ModelResult<std::invoke_result_t<F>>(std::forward<F>(body)());
    }
}

// Runs Body and gives its value as done. A database error (sql::Error) becomes a refusal with the server's text,
// any other exception a refusal with its own text (the charge calculation's, a script's).
template <class F>
auto Attempt(F&& body) -> ModelResult<std::invoke_result_t<F>> {
    using R = ModelResult<std::invoke_result_t<F>>;
    try {
        return DoneResult(std::forward<F>(body));
    } catch (const sql::Error& e) {
        return R::Refusal(e.Message());
    } catch (const std::exception& e) {
        return R::Refusal(QString::fromUtf8(e.what()));
    }
}

// The same for a body whose errors other than the server's go on to the caller: only a database error (sql::Error)
// becomes a refusal with the server's text.
template <class F>
auto AttemptSql(F&& body) -> ModelResult<std::invoke_result_t<F>> {
    try {
        return DoneResult(std::forward<F>(body));
    } catch (const sql::Error& e) {
        return ModelResult<std::invoke_result_t<F>>::Refusal(e.Message());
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
