#pragma once

namespace pdv::db {

// For a program that ends on SIGTERM and SIGINT by its own handler, closing
// its connections itself: the embedded engine then leaves those signals alone
// instead of shutting down and dropping the connections under it.
void keepEngineOnSignals();

}
