// Whether starting a program by name would succeed, asked without starting it: the search
// along PATH that posix_spawnp makes. Decompressing in the process stands in for a
// decompressor only where the program could have been started.
#pragma once

#include <string>

// Whether posix_spawnp would start `program`: a name with a slash as it is, others at the
// first place along PATH (the system's default path where PATH is unset; an empty element is
// the working directory) that is not passed over. Anything in doubt counts as not started.
bool spawn_would_start(const std::string &program);
