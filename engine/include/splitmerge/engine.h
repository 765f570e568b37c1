// The split and assemble engine: cut a file into numbered piece files with a
// template beside them, and rebuild the file from the template.
// Standard C++ over one seam to the system; every failure comes back as a value.
#pragma once

#include <splitmerge/assemble.h>
#include <splitmerge/errors.h>
#include <splitmerge/naming.h>
#include <splitmerge/records.h>
#include <splitmerge/split.h>
