#pragma once

struct SessionOptions;

/// Creates and fills the demo database of the session when it has no tables yet; throws
/// std::runtime_error with the driver's message when it cannot be opened.
void initDemoDatabase(const SessionOptions& options);
