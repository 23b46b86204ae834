#pragma once
#include <QString>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/Value.h"

namespace print {

class TReport;

// A report callback giving an R: a constant, a function of nothing or a function of the
// report (for texts such as "Pag. " and the page being closed).
template <class R>
class Cb {
  public:
    Cb() = default;
    Cb(R constant) : f_([c = std::move(constant)](TReport&) { return c; }) {}
    template <class F>
    requires std::is_invocable_r_v<R, F, TReport&> Cb(F f) : f_(std::move(f)) {}
    template <class F>
    requires(std::is_invocable_r_v<R, F> && !std::is_invocable_v<F, TReport&>) Cb(F f)
        : f_([g = std::move(f)](TReport&) { return R(g()); }) {}

    explicit operator bool() const { return bool(f_); }
    R operator()(TReport& report) const { return f_(report); }

  private:
    std::function<R(TReport&)> f_;
};

using TextCb = Cb<QString>;
using ValueCb = Cb<rt::Value>;
using IntCb = Cb<int>;
using BoolCb = Cb<bool>;

// Where a report's records come from when the caller gives no skip and while callbacks:
// the current work area, or an array of rows.
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual void goTop() = 0;
    virtual bool eof() const = 0;
    // Moves by n rows and returns how many it moved.
    virtual int skip(int n) = 0;
    // Where the source stands, to come back to it after the report has looked over the rows
    // ahead; nullopt when it cannot come back.
    virtual std::optional<std::uint64_t> mark() const { return std::nullopt; }
    virtual void restore(std::uint64_t mark) { (void)mark; }
};

// Rows of values in memory, fields by 0-based column.
class ArraySource : public RowSource {
  public:
    explicit ArraySource(std::vector<std::vector<rt::Value>> rows = {}) : rows_(std::move(rows)) {}
    void goTop() override { pos_ = 0; }
    bool eof() const override { return pos_ >= rows_.size(); }
    int skip(int n) override;
    std::optional<std::uint64_t> mark() const override { return pos_; }
    void restore(std::uint64_t mark) override { pos_ = static_cast<std::size_t>(mark); }
    // The field of the current row; nothing at the end or beyond the row's columns.
    rt::Value field(std::size_t column) const;
    std::size_t position() const { return pos_; }
    std::vector<std::vector<rt::Value>>& rows() { return rows_; }

  private:
    std::vector<std::vector<rt::Value>> rows_;
    std::size_t pos_ = 0;
};

}  // namespace print
