#pragma once
// Module edge: the module's application server, with the providers that its forms name.

class SDCOMConnection;

/// Names the module's server on the connection and makes its providers known; idempotent.
void useModuleServer(SDCOMConnection& connection);
