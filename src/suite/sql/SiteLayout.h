#pragma once
// Suite SQL layer: the layout of the site's database that the module works with.

#include <optional>

/// The layout version this module works with; the set-up program's `schema` step brings a database to
/// it and records it.
inline constexpr int kSiteLayoutVersion = 4;

/// Throws platform::DatabaseError, saying what to do, unless `found` is kSiteLayoutVersion: on an older
/// layout the saves failed at their commit for what it lacks; a newer one may rely on what this module
/// does not do. Empty `found`: a version the login may not read (a site before version 4).
void refuseOtherLayout(std::optional<int> found);
