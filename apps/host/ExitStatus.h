#pragma once

/// The host program's exit statuses, as its manual page lists them.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,         // anything else: the module or the demo database could not be set up
    kExitBadCommandLine = 2, // an unknown option, a missing or wrong value
    kExitRefused = 3,        // the session did not open: connection, login or company refused
    kExitReportFailed = 4,   // the report could not be written
};
