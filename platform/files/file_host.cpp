// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/file_host.hpp"

namespace platform {

namespace {

// Keeps a pointer to the host in force, at first an object that does nothing. Each scope remembers
// the pointer it replaced and puts it back, so nested scopes must end in reverse order.
FileHost none;
FileHost* current = &none;

}  // namespace

FileHost& CurrentFileHost() { return *current; }

FileHostScope::FileHostScope(FileHost& host) : previous_(current) { current = &host; }
FileHostScope::~FileHostScope() { current = previous_; }

}  // namespace platform
