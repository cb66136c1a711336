// Keeps the core library non-empty whatever folders add to it.
