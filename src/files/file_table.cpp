// The numbered files of the program.
#include "files/error_trap.h"
