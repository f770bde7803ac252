// Results of platform operations: success, or the reason a user is shown.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace gb {

// A library's error text made fit to stand inside one of the program's own
// sentences: no full stop of its own (the sentence has one) and one spelling
// of "recognise", whichever library said it.
inline QString libraryText(QString text) {
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    text.replace(QLatin1String("ecogniz"), QLatin1String("ecognis"));
    return text;
}

// Success or failure with a reason in plain words, for operations that
// give nothing back (write a file, copy a file).
class Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString reason) { return Status(std::move(reason)); }

    bool ok() const { return !reason_.has_value(); }
    explicit operator bool() const { return ok(); }
    // The reason of a failure; empty on success.
    QString reason() const { return reason_.value_or(QString()); }

private:
    Status() = default;
    explicit Status(QString reason) : reason_(std::move(reason)) {}
    std::optional<QString> reason_;
};

// A value, or the reason it could not be had.
template <typename T> class Expected {
public:
    Expected(T value) : data_(std::move(value)) {}
    static Expected failure(QString reason) { return Expected(Failure{std::move(reason)}); }

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(data_); }
    T& value() & { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    QString reason() const { return ok() ? QString() : std::get<1>(data_).reason; }
    Status status() const { return ok() ? Status::success() : Status::failure(reason()); }

private:
    struct Failure {
        QString reason;
    };
    explicit Expected(Failure f) : data_(std::move(f)) {}
    std::variant<T, Failure> data_;
};

} // namespace gb
