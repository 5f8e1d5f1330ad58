#pragma once

#include "WindowLinks.h"
#include "data/TDtmNmTivar.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

/// The chain module linked to what the chain window gives it (a connection open on a fresh test
/// database, the company list and the lookup query), over a small set of chains:
///   company 12: chain 1 with lines 0 (employee 345), 1 (346) and 5 (999, no such employee);
///               chain 2, header only ("Cadena dos", executed); chain 3 with one line without employee;
///               chain 7, header only.
///   company 13: chain 50 with line 0 (employee 345 of company 13).
/// Employees 345 "ANA PEREZ" and 346 "LUIS GOMEZ" of company 12, 345 "OTRO NOMBRE" of company 13;
/// contracts of company 12: 345 '0042' active, '0043' inactive, "O'B1" and '1/2/2020' active;
/// 346 '0044' active; company 13: 345 '0045' and 'X COD_EMPR' active. The company list holds company 12 only.
/// The current company is 12 and the user CLERK1.
class ChainFixture : public ::testing::Test {
protected:
    ChainFixture();
    ~ChainFixture() override;

    /// Opens the master and moves to chain `chain` (chain numbers are unique across companies here).
    void openOnChain(int chain);
    /// Count of opens of the lookup query since the fixture began.
    int lookups() const { return lookups_; }

    testsupport::TestDatabase db;
    fixtures::WindowLinks links;
    SDCOMConnection& connection = links.connection;
    SClientDataSet& companies = links.companies;
    SClientDataSet& consulta = links.consulta;
    TDtmNmTivar m;

private:
    void seed();
    int lookups_ = 0;
    int savedTag_ = 0;
    QString savedUser_;
};
