// The conversion driver.
#include "files/error_trap.h"
