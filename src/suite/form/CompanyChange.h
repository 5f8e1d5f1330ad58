#pragma once
// Suite master form: CompanyChange.

#include <functional>

class PendingChanges;
class TWsCmbCodigo;

/// A change of the master form's company selector: asks about unsaved changes first (Cancel puts the
/// selector back on the company in use), then makes the chosen company the application's and reopens
/// the master on it.
class CompanyChange {
public:
    CompanyChange(TWsCmbCodigo& selector, PendingChanges& pending, std::function<void()> reopen);

    /// The selector's entry changed.
    void run();

private:
    TWsCmbCodigo& selector_;
    PendingChanges& pending_;
    std::function<void()> reopen_;
};
